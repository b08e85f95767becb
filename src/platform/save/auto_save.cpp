// The automatic-save manager (see auto_save.h). Sections: 1. set-up  2. the plan  3. restore
//   4. saving  5. the writer thread
#include "platform/save/auto_save.h"

#include <fmt/format.h>

#include <unordered_set>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/save/restored_values.h"
#include "platform/threads.h"
#include "platform/save/save_format.h"

namespace sv {

namespace {
AutoSave* g_current = nullptr;
}

// ---------------------------------------------------------------------------------------------
// 1. Set-up
// ---------------------------------------------------------------------------------------------

AutoSave::AutoSave(std::string directory, AutoSaveSettings settings)
    : settings_(std::move(settings)),
      store_(std::move(directory), settings_.fileName),
      mainCapture_(std::make_unique<SaveCapture>()) {
    // At most three background captures exist at once: one being written, one waiting and one
    // being filled. A new one is made only when spare_ is empty, so with room for four the later
    // push_backs never reallocate.
    spare_.reserve(4);
    g_current = this;
}

AutoSave::~AutoSave() {
    {
        std::lock_guard lock(queueMutex_);
        // Set under the mutex so that the writer cannot test its wait condition, miss the flag and
        // then sleep through the notify.
        stop_ = true;
    }
    wake_.notify_all();
    // The thread exists only once a background save was asked for. It is joined before any member
    // goes, because WriterLoop uses the store, the settings and the queue until it returns.
    if (writer_.joinable()) writer_.join();
    if (g_current == this) g_current = nullptr;
}

AutoSave* AutoSave::Current() {
    return g_current;
}

size_t AutoSave::taggedComponentCount() const {
    return plan_ ? plan_->entries.size() : 0;
}

// ---------------------------------------------------------------------------------------------
// 2. The plan: what this scene saves
// ---------------------------------------------------------------------------------------------

void AutoSave::BuildPlan(Scene& scene) {
    // Built aside and published at the end as a new object: captures still queued for the writer
    // may share the previous plan, so that one is not edited in place.
    auto plan = std::make_shared<SavePlan>();
    entriesById_.clear();
    struct Walk {
        static void Run(GameObject* go, std::vector<GameObject*>& out) {
            // A dying object takes its whole subtree out of the plan, while an object without an
            // id is passed over and its children are still visited. Parents come before children,
            // which settles who is first when ids clash.
            if (go->destroyPending()) return;
            if (!go->persistentId().empty()) out.push_back(go);
            for (Transform* c : go->transform()->children()) Run(c->gameObject(), out);
        }
    };
    std::vector<GameObject*> tagged;
    for (GameObject* root : scene.roots()) Walk::Run(root, tagged);

    for (GameObject* go : tagged) {
        const std::string& id = go->persistentId();
        if (entriesById_.count(id)) {
            // The scene loader refuses this for scene files; objects made in code can still do it.
            Log::Warn("Save: two objects share the persistent id '{}'; only the first is saved",
                      id);
            continue;
        }
        // Created even if no component turns out to save anything, so that a later object with the
        // same id is still caught and Prepare can tell a missing object from a component without
        // saved fields. The reference holds because nothing else is inserted into the map during
        // the inner loop.
        auto& indices = entriesById_[id];
        std::vector<std::pair<std::string_view, int>> seen;  // class name -> how many so far
        for (const auto& owned : go->components()) {
            Component* c = owned.get();
            const std::string_view type = c->TypeName();
            if (type.empty() || c->destroyPending()) continue;
            // Numbers components of one class in list order: for three Door components nth is 1, 2
            // and 3 and the keys become Door, Door#2 and Door#3. Saved components are matched by
            // these keys, so reordering same-class components hands saved values to a different
            // one.
            int nth = 1;
            for (auto& [name, count] : seen)
                if (name == type) nth = ++count;
            if (nth == 1) seen.emplace_back(type, 1);
            const ClassInfo* info = ClassRegistry::Get().Find(type);
            if (!info || !info->HasSavedFields()) continue;
            SavePlan::Entry entry;
            entry.objectId = id;
            entry.componentKey = nth == 1 ? std::string(type) : fmt::format("{}#{}", type, nth);
            entry.component = c;
            for (const FieldInfo& f : info->fields)
                if (f.saved) entry.fields.push_back({&f, SaveTypeName(*f.ops)});
            indices.push_back(plan->entries.size());
            plan->entries.push_back(std::move(entry));
        }
    }
    plan_ = std::move(plan);
}

// ---------------------------------------------------------------------------------------------
// 3. Restore
// ---------------------------------------------------------------------------------------------

struct AutoSave::Prepared {
    std::vector<SavedObject> objects;  // owns the values `writes` point at
    struct Write {
        Component* component;
        const FieldInfo* field;
        const nlohmann::json* value;
        std::string path;
        std::string where;  // "object 'X', component Y"
    };
    std::vector<Write> writes;
    std::vector<std::string> notes;
    std::vector<std::string> garbled;  // names that look like a known name with a bit flipped
    std::string otherKeys;
};

namespace {

// True when `a` and `b` have the same length and differ in exactly one character: what a flipped
// bit makes of a name. A renamed or retired field is never that close to a current one.
bool OneCharacterApart(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    int differ = 0;
    for (size_t i = 0; i < a.size() && differ < 2; ++i) differ += a[i] != b[i];
    return differ == 1;
}

// Names found in the file that are a missing known name with one character changed. Linear in
// the names found (a hostile file may hold very many): each is compared with the few known names
// the file lacks.
template <class Known, class Found>
void FindGarbled(const Known& known, const Found& found, std::string_view what,
                 std::vector<std::string>& out) {
    constexpr size_t kMaxReported = 8;
    std::unordered_set<std::string_view> inFile, isKnown;
    for (const auto& f : found) inFile.insert(f);
    for (const auto& k : known) isKnown.insert(k);
    std::vector<std::string_view> missing;
    for (const auto& k : known)
        if (!inFile.count(k)) missing.push_back(k);
    if (missing.empty()) return;
    for (const auto& f : found) {
        const std::string_view name = f;
        if (isKnown.count(name)) continue;
        for (std::string_view k : missing) {
            if (!OneCharacterApart(name, k)) continue;
            if (out.size() < kMaxReported)
                out.push_back(fmt::format("{} '{}' where '{}' is missing", what, name, k));
            else if (out.size() == kMaxReported)
                out.push_back("more damaged names");
            break;
        }
    }
}

}  // namespace

bool AutoSave::Prepare(const std::string& bytes, Prepared& out, std::string* why) const {
    SaveFileContents contents;
    if (!ParseSaveFile(bytes, &contents, why)) return false;
    out.notes = std::move(contents.notes);

    const nlohmann::json* tagged = nullptr;
    for (auto& [key, value] : contents.keys) {
        if (key == settings_.key) {
            tagged = &value;
            continue;
        }
        if (!out.otherKeys.empty()) out.otherKeys += ",\n";
        AppendJsonString(out.otherKeys, key);
        out.otherKeys += ':';
        out.otherKeys += value.dump();
    }
    if (!tagged) {
        // A file without tagged objects restores nothing; a key with a flipped bit says why.
        std::vector<std::string> keys;
        for (auto& [key, value] : contents.keys) keys.push_back(key);
        FindGarbled(std::vector<std::string>{settings_.key}, keys, "key", out.garbled);
        return true;
    }
    if (!DecodeTaggedObjects(*tagged, contents.version, &out.objects, &out.notes, why))
        return false;
    {
        std::vector<std::string_view> known, found;
        for (const auto& [id, entries] : entriesById_) known.push_back(id);
        for (const SavedObject& obj : out.objects) found.push_back(obj.id);
        FindGarbled(known, found, "object", out.garbled);
    }

    for (const SavedObject& obj : out.objects) {
        auto hit = entriesById_.find(obj.id);
        if (hit == entriesById_.end()) {
            out.notes.push_back(fmt::format("object '{}' is not in the scene; ignored", obj.id));
            continue;
        }
        {
            std::vector<std::string_view> known, found;
            for (size_t i : hit->second) known.push_back(plan_->entries[i].componentKey);
            for (const SavedComponent& comp : obj.components) found.push_back(comp.key);
            FindGarbled(known, found, fmt::format("object '{}': component", obj.id), out.garbled);
        }
        for (const SavedComponent& comp : obj.components) {
            const SavePlan::Entry* entry = nullptr;
            for (size_t i : hit->second)
                if (plan_->entries[i].componentKey == comp.key) entry = &plan_->entries[i];
            if (!entry) {
                out.notes.push_back(fmt::format(
                    "object '{}': component {} saves nothing here; ignored", obj.id, comp.key));
                continue;
            }
            Component* target = entry->component.Get();
            // Objects carried over from the previous scene are live already: their values are
            // newer.
            if (!target || target->awake()) continue;
            {
                std::vector<std::string_view> known, found;
                for (const SavePlan::Field& f : entry->fields) known.push_back(f.info->name);
                for (const SavedField& field : comp.fields) found.push_back(field.name);
                FindGarbled(known, found,
                            fmt::format("object '{}', component {}: field", obj.id, comp.key),
                            out.garbled);
            }
            for (const SavedField& field : comp.fields) {
                const SavePlan::Field* planned = nullptr;
                for (const SavePlan::Field& f : entry->fields)
                    if (f.info->name == field.name) planned = &f;
                const std::string where =
                    fmt::format("object '{}', component {}", obj.id, comp.key);
                if (!planned) {
                    out.notes.push_back(fmt::format("{}, field '{}' is not saved any more; ignored",
                                                    where, field.name));
                    continue;
                }
                if (!field.type.empty() && !SaveTypesCompatible(field.type, planned->type)) {
                    if (why)
                        *why = fmt::format("{}, field '{}': saved as {}, but the field is a {}",
                                           where, field.name, field.type, planned->type);
                    return false;
                }
                std::vector<std::string> notes;
                std::string error;
                const bool fits = DecodeSavedValue(*planned->info->ops, nullptr, field.value,
                                                   field.name, &notes, &error);
                for (const std::string& n : notes) out.notes.push_back(where + ": " + n);
                if (!fits) {
                    if (why) *why = where + ": " + error;
                    return false;
                }
                out.writes.push_back(
                    {target, planned->info, &field.value, where + ": " + field.name, where});
            }
        }
    }
    return true;
}

struct AutoSave::Candidate {
    SaveStore::Source source = SaveStore::Source::Main;
    std::string label;
    bool exists = false;
    bool usable = false;   // read, and its values fit their fields
    size_t restores = 0;   // values it restores
    std::vector<std::string> damage;  // why it is not a good save; empty: it is one
    Prepared prepared;
    bool good() const { return usable && damage.empty(); }
};

void AutoSave::Apply(const Prepared& prepared, const std::string& label) {
    for (const Prepared::Write& w : prepared.writes) {
        std::string error;
        // Cannot fail: Prepare read the same value into the same type.
        if (!DecodeSavedValue(*w.field->ops, w.field->access(w.component), *w.value, w.path,
                              nullptr, &error))
            Log::Error("{}: {}", label, error);
    }
}

size_t AutoSave::CheckValues(const Prepared& prepared, const std::string& label, bool log) {
    size_t corrections = 0;
    const Component* last = nullptr;
    for (const Prepared::Write& w : prepared.writes) {
        if (w.component == last) continue;  // a component's fields are next to each other
        last = w.component;
        auto* check = dynamic_cast<IRestoredValuesCheck*>(w.component);
        if (!check) continue;
        RestoredValueReport report;
        check->CheckRestoredValues(report);
        corrections += report.corrections().size();
        if (!log) continue;
        for (const auto& c : report.corrections())
            Log::Warn("{}: {}, field '{}': {}", label, w.where, c.field, c.what);
        for (const auto& n : report.notes())
            Log::Info("{}: {}, field '{}': {}", label, w.where, n.field, n.what);
    }
    return corrections;
}

void AutoSave::Evaluate(Candidate& file, const std::string& sceneValues) {
    const bool isMain = file.source == SaveStore::Source::Main;
    std::string bytes, why;
    if (!store_.Read(file.source, &bytes, &file.exists, &why)) {
        if (file.exists) {
            Log::Warn("{}: {}", file.label, why);
            file.damage.push_back(why);
        }
        return;
    }
    if (!Prepare(bytes, file.prepared, &why)) {
        Log::Warn("{} is not usable ({}){}", file.label, why, isMain ? "; trying the backup" : "");
        file.damage.push_back(why);
        return;
    }
    file.usable = true;
    file.restores = file.prepared.writes.size();
    for (const std::string& note : file.prepared.notes) Log::Info("{}: {}", file.label, note);
    for (const std::string& name : file.prepared.garbled)
        file.damage.push_back("a damaged name: " + name);
    if (file.restores == 0) {
        file.damage.push_back("it restores nothing of the store");
    } else {
        Apply(file.prepared, file.label);
        const size_t corrections = CheckValues(file.prepared, file.label, true);
        if (corrections)
            file.damage.push_back(fmt::format("{} saved value{} made no sense", corrections,
                                              corrections == 1 ? "" : "s"));
        if (file.damage.empty()) return;
        // Undone: the next file starts from the scene's own values again.
        Prepared scene;
        std::string ignored;
        if (Prepare(sceneValues, scene, &ignored)) Apply(scene, file.label);
    }
    std::string reasons;
    for (const std::string& d : file.damage) reasons += (reasons.empty() ? "" : "; ") + d;
    Log::Warn("{} is damaged ({}){}", file.label, reasons, isMain ? "; trying the backup" : "");
}

void AutoSave::Adopt(Candidate& file) {
    const bool isMain = file.source == SaveStore::Source::Main;
    if (!file.damage.empty()) {  // it was undone after it was judged
        Apply(file.prepared, file.label);
        CheckValues(file.prepared, file.label, false);
    }
    if (!file.prepared.otherKeys.empty())
        otherKeys_ = std::make_shared<const std::string>(std::move(file.prepared.otherKeys));
    // Only a good save file may become the backup when the next save replaces it.
    store_.SetMainIsGood(isMain && file.good());
    restoredFrom_ = isMain ? RestoredFrom::SaveFile : RestoredFrom::Backup;
    restoredDamaged_ = !file.good();
    if (restoredDamaged_)
        Log::Warn("{}: restored {} saved values from a damaged file, the best there was",
                  file.label, file.restores);
    else
        Log::Info("{}: restored {} saved values", file.label, file.restores);
}

void AutoSave::Restore() {
    restoredFrom_ = RestoredFrom::Nothing;
    restoredDamaged_ = false;
    keptAside_.clear();
    otherKeys_.reset();
    const std::string& name = settings_.fileName;
    store_.CheckSavePath();

    // The scene's own values, put back when a file turns out damaged after it was applied.
    std::string sceneValues;
    {
        SaveCapture scene;
        CaptureSaveValues(plan_, scene);
        EncodeSaveFile(scene, settings_.key, sceneValues);
    }

    Candidate main, backup;
    main.source = SaveStore::Source::Main;
    main.label = name;
    backup.source = SaveStore::Source::Backup;
    backup.label = name + " backup";
    Evaluate(main, sceneValues);
    Candidate* use = nullptr;
    if (main.good()) {
        use = &main;
    } else {
        Evaluate(backup, sceneValues);
        if (backup.good())
            use = &backup;
        else if (main.usable && main.restores)
            use = &main;  // the newer progress, put right where it made no sense
        else if (backup.usable && backup.restores)
            use = &backup;
    }

    // Damaged files are kept aside before anything new is written over them.
    for (Candidate* file : {&main, &backup}) {
        if (!file->exists || file->good()) continue;
        std::string keptAs, why;
        if (store_.KeepAside(file->source, &keptAs, &why)) {
            if (keptAs.empty()) continue;
            Log::Warn("{} is kept aside as {}", file->label, keptAs);
            keptAside_.push_back(keptAs);
        } else {
            Log::Error("{} could not be kept aside ({})", file->label, why);
        }
    }

    if (use) {
        Adopt(*use);
        return;
    }
    store_.SetMainIsGood(false);
    if (main.exists || backup.exists)
        Log::Warn("{}: no usable save; the game starts from the scene's values", name);
    else
        Log::Info("{}: no save yet; a new game", name);
}

void AutoSave::BeforeSceneAwake(Scene& scene) {
    // The plan has to come first, since Prepare looks up objects and fields in it. It is built
    // even with loading switched off, because both kinds of save need it.
    BuildPlan(scene);
    if (settings_.loadOnSceneStart) Restore();
}

// Drops just the manager's reference: a capture already queued holds its own and is still written.
// otherKeys_ stays until the next Restore or DeleteSave.
void AutoSave::OnSceneUnloading(Scene&) {
    // The scene's components are going; nothing of it is captured from here on.
    plan_.reset();
    entriesById_.clear();
}

void AutoSave::OnApplicationQuit() {
    if (settings_.saveOnQuit) SaveNow();
}

// ---------------------------------------------------------------------------------------------
// 4. Saving
// ---------------------------------------------------------------------------------------------

bool AutoSave::SaveNow() {
    if (!plan_) {
        Log::Info("Save skipped: no scene to save");
        return false;
    }
    SaveCapture& cap = *mainCapture_;
    CaptureSaveValues(plan_, cap);
    cap.otherKeys = otherKeys_;
    cap.sequence = store_.BeginSave();
    Encode(cap);
    return store_.Write(cap.sequence, cap.text) != SaveStore::WriteResult::Failed;
}

bool AutoSave::SaveInBackground() {
    // No writer thread in this build: the save is written whole, here, between frames.
    if constexpr (!kThreadsAvailable) return SaveNow();
    if (!plan_) {
        Log::Info("Save skipped: no scene to save");
        return false;
    }
    std::unique_ptr<SaveCapture> cap;
    {
        std::lock_guard lock(queueMutex_);
        if (!spare_.empty()) {
            cap = std::move(spare_.back());
            spare_.pop_back();
        }
        if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
    }
    if (!cap) cap = std::make_unique<SaveCapture>();
    CaptureSaveValues(plan_, *cap);
    cap->otherKeys = otherKeys_;
    cap->sequence = store_.BeginSave();
    {
        std::lock_guard lock(queueMutex_);
        // A save still waiting is older than this one: this one replaces it.
        if (waiting_) spare_.push_back(std::move(waiting_));
        waiting_ = std::move(cap);
    }
    wake_.notify_one();
    return true;
}

bool AutoSave::DeleteSave() {
    {
        std::lock_guard lock(queueMutex_);
        // Taken off the queue before the delete so that the writer thread cannot pick it up
        // afterwards and bring the file back.
        if (waiting_) spare_.push_back(std::move(waiting_));
    }
    const bool ok = store_.Delete();  // waits for a write in progress and voids it
    // Without a plan both save calls return false, so quitting before the next scene load writes
    // nothing either.
    plan_.reset();
    entriesById_.clear();
    otherKeys_.reset();
    restoredFrom_ = RestoredFrom::Nothing;
    Log::Info("{}: deleted", settings_.fileName);
    return ok;
}

void AutoSave::Encode(SaveCapture& capture) {
    EncodeSaveFile(capture, settings_.key, capture.text);
    if (capture.text.size() <= store_.maxFileBytes() || !capture.otherKeys) return;
    // The keys carried over from the loaded file are written back as the JSON library prints
    // them, which can be much longer than they were read ("1E5" becomes "100000.0"). A save the
    // game cannot read back is worth less than keys it does not use: they go.
    if (!droppedOtherKeys_.exchange(true))
        Log::Warn("Save: the file's other keys ({} bytes) are left out; with them the save "
                  "would be too large to read back",
                  capture.otherKeys->size());
    capture.otherKeys.reset();
    EncodeSaveFile(capture, settings_.key, capture.text);
}

void AutoSave::WaitForBackgroundSaves() {
    std::unique_lock lock(queueMutex_);
    idle_.wait(lock, [this] { return !waiting_ && !writing_; });
}

// ---------------------------------------------------------------------------------------------
// 5. The writer thread: encodes and writes one capture at a time.
// ---------------------------------------------------------------------------------------------

void AutoSave::WriterLoop() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || waiting_; });
        if (!waiting_) return;  // stopping, and nothing left to write
        std::unique_ptr<SaveCapture> job = std::move(waiting_);
        writing_ = true;
        lock.unlock();

        Encode(*job);
        store_.Write(job->sequence, job->text);
        job->plan.reset();  // the old scene's plan need not outlive its save
        job->otherKeys.reset();

        lock.lock();
        spare_.push_back(std::move(job));
        writing_ = false;
        idle_.notify_all();
    }
}

}  // namespace sv

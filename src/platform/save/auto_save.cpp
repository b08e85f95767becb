// The automatic-save manager (see auto_save.h). Sections: 1. set-up  2. the plan  3. restore
//   4. saving  5. the writer thread
#include "platform/save/auto_save.h"

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/reflect.h"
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
    spare_.reserve(4);
    g_current = this;
}

AutoSave::~AutoSave() {
    {
        std::lock_guard lock(queueMutex_);
        stop_ = true;
    }
    wake_.notify_all();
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
    auto plan = std::make_shared<SavePlan>();
    entriesById_.clear();
    struct Walk {
        static void Run(GameObject* go, std::vector<GameObject*>& out) {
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
        auto& indices = entriesById_[id];
        std::vector<std::pair<std::string_view, int>> seen;  // class name -> how many so far
        for (const auto& owned : go->components()) {
            Component* c = owned.get();
            const std::string_view type = c->TypeName();
            if (type.empty() || c->destroyPending()) continue;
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
    };
    std::vector<Write> writes;
    std::vector<std::string> notes;
    std::string otherKeys;
};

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
    if (!tagged) return true;  // a file without tagged objects restores nothing
    if (!DecodeTaggedObjects(*tagged, contents.version, &out.objects, &out.notes, why))
        return false;

    for (const SavedObject& obj : out.objects) {
        auto hit = entriesById_.find(obj.id);
        if (hit == entriesById_.end()) {
            out.notes.push_back(fmt::format("object '{}' is not in the scene; ignored", obj.id));
            continue;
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
                    {target, planned->info, &field.value, where + ": " + field.name});
            }
        }
    }
    return true;
}

void AutoSave::Restore() {
    restoredFrom_ = RestoredFrom::Nothing;
    otherKeys_.reset();
    const std::string& file = settings_.fileName;
    bool anyFile = false;
    for (SaveStore::Source source : {SaveStore::Source::Main, SaveStore::Source::Backup}) {
        const bool isMain = source == SaveStore::Source::Main;
        const std::string label = isMain ? file : file + " backup";
        std::string bytes, why;
        bool exists = false;
        if (!store_.Read(source, &bytes, &exists, &why)) {
            if (exists) {
                anyFile = true;
                Log::Warn("{}: {}", label, why);
            }
            continue;
        }
        anyFile = true;
        Prepared prepared;
        if (!Prepare(bytes, prepared, &why)) {
            Log::Warn("{} is not usable ({}){}", label, why, isMain ? "; trying the backup" : "");
            continue;
        }
        for (const std::string& note : prepared.notes) Log::Info("{}: {}", label, note);
        for (const Prepared::Write& w : prepared.writes) {
            std::string error;
            // Cannot fail: Prepare read the same value into the same type.
            if (!DecodeSavedValue(*w.field->ops, w.field->access(w.component), *w.value, w.path,
                                  nullptr, &error))
                Log::Error("{}: {}", label, error);
        }
        if (!prepared.otherKeys.empty())
            otherKeys_ = std::make_shared<const std::string>(std::move(prepared.otherKeys));
        store_.SetMainIsGood(isMain);
        restoredFrom_ = isMain ? RestoredFrom::SaveFile : RestoredFrom::Backup;
        Log::Info("{}: restored {} saved values", label, prepared.writes.size());
        return;
    }
    store_.SetMainIsGood(false);
    if (anyFile)
        Log::Warn("{}: no usable save; the game starts from the scene's values", file);
    else
        Log::Info("{}: no save yet; a new game", file);
}

void AutoSave::BeforeSceneAwake(Scene& scene) {
    BuildPlan(scene);
    if (settings_.loadOnSceneStart) Restore();
}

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
    EncodeSaveFile(cap, settings_.key, cap.text);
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
        if (waiting_) spare_.push_back(std::move(waiting_));
    }
    const bool ok = store_.Delete();  // waits for a write in progress and voids it
    plan_.reset();
    entriesById_.clear();
    otherKeys_.reset();
    restoredFrom_ = RestoredFrom::Nothing;
    Log::Info("{}: deleted", settings_.fileName);
    return ok;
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

        EncodeSaveFile(*job, settings_.key, job->text);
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

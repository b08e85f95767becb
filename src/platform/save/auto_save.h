// AutoSave: the automatic-save manager. It saves, per tagged scene object, the saved fields of its
// components, and writes them back into the same objects when the scene loads again.
//
//   Tagged object   a scene object with a persistent id ("persistentId" in the scene file).
//   Saved fields    the fields a component class marks with .Saved() in its reflection table
//                   (reflect.h) — the one place a class declares what it saves.
//
// Restore: when a scene's objects are built and before anything in it wakes (so before the
// bootstrap's start-up pass and every Awake, OnEnable and first activation), the file is read,
// checked against the scene as a whole and only then applied. A missing file is a new game. Keys,
// objects, components and fields the game no longer has are ignored with a log line.
//
// A file is good when it restores the store: it reads, its values fit the fields' types, it
// restores at least one value, no name in it is a known name with one character changed (a bit
// flip: "_collectedMonez" where "_collectedMoney" is missing), and every value it restores makes
// sense to its component (IRestoredValuesCheck, restored_values.h). Otherwise it is damaged:
//   - a damaged save file: the backup (the previous good save) is tried; a good backup is used;
//   - when neither is good, the file that restores the most recent progress is used anyway (the
//     save file before the backup), its values that make no sense put right; with neither
//     usable the scene keeps its own values;
//   - every damaged file is kept aside first ("SaveFile.es3.damaged-<UTC time>", the newest few
//     kept, SaveStore::KeepAside) and a damaged save file never becomes the backup, so neither
//     is lost to the saves that follow.
// A restore is never half applied: a file found damaged after its values were written is undone
// (the scene's own values go back) before the next one is tried.
//
// Saves: SaveNow() captures, encodes and writes on the calling (main) thread — the pause save.
// SaveInBackground() captures the values on the main thread, in the frame it is called, and
// encodes and writes them on the writer thread; at most one such save waits behind the one being
// written (a newer request replaces the waiting one). Writes never overlap (SaveStore).
//
// The tagged objects are those of the scene as it was loaded; objects created later are not
// saved. One AutoSave per program, installed as an engine system (Engine::AddSystem); game code
// reaches it as AutoSave::Current().
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/save/save_store.h"

namespace sv {

struct SavePlan;
struct SaveCapture;

struct AutoSaveSettings {
    std::string fileName = SaveStore::kDefaultFileName;
    std::string key = "AutoSave";  // the store key that holds the tagged objects
    bool loadOnSceneStart = true;  // restore when a scene loads
    bool saveOnQuit = true;        // SaveNow when the program closes
};

class AutoSave : public EngineSystem {
public:
    explicit AutoSave(std::string directory, AutoSaveSettings settings = {});
    ~AutoSave() override;  // finishes the background save still waiting, then stops the thread
    AutoSave(const AutoSave&) = delete;
    AutoSave& operator=(const AutoSave&) = delete;

    // The installed manager, or nullptr.
    static AutoSave* Current();

    // EngineSystem hooks.
    void BeforeSceneAwake(Scene& scene) override;
    void OnSceneUnloading(Scene& scene) override;
    void OnApplicationQuit() override;

    // Main thread: saves now and returns when the file is written. False when nothing could be
    // written (logged).
    bool SaveNow();
    // Main thread: captures now; the writer thread encodes and writes. False when there is no
    // scene to save.
    bool SaveInBackground();
    // Deletes the save file and its backup (waiting for a write in progress and dropping a waiting
    // one). The current scene's values are not saved again until the next scene load, so they
    // cannot be written back before a reset's reload. False when a file could not be removed.
    bool DeleteSave();
    // Returns once no background save is waiting or being written (tests, shutdown).
    void WaitForBackgroundSaves();

    enum class RestoredFrom { Nothing, SaveFile, Backup };
    // What the last scene load restored from.
    RestoredFrom restoredFrom() const { return restoredFrom_; }
    // Whether what the last load restored came from a damaged file (the best there was).
    bool restoredDamaged() const { return restoredDamaged_; }
    // The copies of damaged files the last load kept aside.
    const std::vector<std::string>& keptAside() const { return keptAside_; }
    // Components with saved fields on the tagged objects of the current scene.
    size_t taggedComponentCount() const;
    SaveStore& store() { return store_; }
    // What a save of the current scene captures (benchmarks, tests); nullptr between scenes.
    std::shared_ptr<const SavePlan> plan() const { return plan_; }
    const AutoSaveSettings& settings() const { return settings_; }

private:
    struct Prepared;
    struct Candidate;
    void BuildPlan(Scene& scene);
    void Restore();
    // Checks a file against the scene without changing anything; false with the reason.
    bool Prepare(const std::string& bytes, Prepared& out, std::string* why) const;
    // Reads and judges one file; a damaged one is undone (back to `sceneValues`) once judged.
    void Evaluate(Candidate& file, const std::string& sceneValues);
    // Writes a prepared file's values into the components.
    void Apply(const Prepared& prepared, const std::string& label);
    // Runs the components' checks on the values just written; the number of corrections.
    size_t CheckValues(const Prepared& prepared, const std::string& label, bool log);
    void Adopt(Candidate& file);
    void WriterLoop();
    // Any thread: the file for `capture`, never larger than the store reads back when that can be
    // helped (the other keys are left out when they would make it too large).
    void Encode(SaveCapture& capture);

    AutoSaveSettings settings_;
    SaveStore store_;
    std::shared_ptr<const SavePlan> plan_;
    std::unordered_map<std::string, std::vector<size_t>> entriesById_;
    std::shared_ptr<const std::string> otherKeys_;
    RestoredFrom restoredFrom_ = RestoredFrom::Nothing;
    bool restoredDamaged_ = false;
    std::vector<std::string> keptAside_;
    std::unique_ptr<SaveCapture> mainCapture_;

    // Writer thread and its one waiting job.
    std::mutex queueMutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::unique_ptr<SaveCapture> waiting_;
    std::vector<std::unique_ptr<SaveCapture>> spare_;  // recycled captures (buffers kept)
    bool writing_ = false;
    bool stop_ = false;
    std::thread writer_;
    std::atomic<bool> droppedOtherKeys_{false};
};

}  // namespace sv

// The save file ("SaveFile.es3"), restored the way the game restores it: the real automatic-save
// manager reads it from disk into the tagged objects of the real store scene (loaded from
// assets/scenes/Shopvale.json, not woken). Whatever the file holds:
//   * a file that is refused changes nothing and the scene keeps its values;
//   * a file that is restored can be saved again, and that save restores again to the same
//     values (saving once more writes the same bytes): the game never writes a save it cannot
//     read back, nor loses a value on the way.
// Before each input the scene's own values are put back, so every run starts from the same state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/asset.h"
#include "platform/save/auto_save.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

namespace {

struct World {
    sv::AssetDatabase assets;
    sv::Scene scene{"Shopvale"};
    std::unique_ptr<sv::AutoSave> save;
    std::string baseline;  // the scene's own values, as a save file
};
World* g_world = nullptr;

using RestoredFrom = sv::AutoSave::RestoredFrom;

// Puts `bytes` in place as the only save (no backup to fall back on) and restores it.
RestoredFrom Restore(std::string_view bytes) {
    sv::SaveStore& store = g_world->save->store();
    fuzz::RemoveFile(store.backupPath());
    fuzz::RemoveFile(store.tempPath());
    fuzz::WriteFile(store.path(), bytes);
    g_world->save->BeforeSceneAwake(g_world->scene);
    return g_world->save->restoredFrom();
}

std::string SaveNow() {
    if (!g_world->save->SaveNow()) fuzz::Fault("the restored scene could not be saved");
    return fuzz::ReadFile(g_world->save->store().path());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    // Kept to the end of the process and never destroyed (see fuzz_support.h).
    World& world = *new World;
    std::string error;
    const std::string root = SHOPVALE_ASSET_DIR;
    if (!world.assets.LoadDirectory(root + "/data", &error)) fuzz::SetupFailed(error);
    world.scene.BeginLoad();
    if (!sv::LoadSceneFile(world.scene, root + "/scenes/Shopvale.json", world.assets, &error))
        fuzz::SetupFailed(error);
    sv::AutoSaveSettings settings;
    settings.saveOnQuit = false;
    world.save = std::make_unique<sv::AutoSave>(fuzz::ScratchDir(), settings);
    g_world = &world;

    fuzz::RemoveFile(world.save->store().path());
    world.save->BeforeSceneAwake(world.scene);  // no file yet: builds the plan only
    if (world.save->taggedComponentCount() == 0)
        fuzz::SetupFailed("the store scene has no saved components");
    world.baseline = SaveNow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Restore(g_world->baseline) != RestoredFrom::SaveFile)
        fuzz::Fault("the scene's own values do not restore", g_world->baseline);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (Restore(input) != RestoredFrom::SaveFile) return 0;  // refused: nothing to follow

    const std::string first = SaveNow();
    if (Restore(first) != RestoredFrom::SaveFile)
        fuzz::Fault("a save written after a restore cannot be read back", first);
    const std::string second = SaveNow();
    if (second != first)
        fuzz::Fault("a restored save does not save the same values again",
                    first + "\n---- saved again ----\n" + second);
    return 0;
}

// A scene file (assets/scenes/Shopvale.json), loaded against the game's real data assets and
// component classes, as far as the loader goes: objects, components, fields, references and
// prefabs are built, nothing is woken. A refused file names the file and leaves nothing behind;
// an accepted one, discarded unwoken, leaves nothing behind either.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/asset.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

namespace {
sv::AssetDatabase* g_assets = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    // Kept to the end of the process and never destroyed (see fuzz_support.h).
    g_assets = new sv::AssetDatabase;
    std::string error;
    if (!g_assets->LoadDirectory(std::string(SHOPVALE_ASSET_DIR) + "/data", &error))
        fuzz::SetupFailed(error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t liveBefore = sv::Object::LiveCount();
    std::string error;
    bool loaded;
    {
        sv::Scene scene("Fuzz");
        scene.BeginLoad();
        loaded = sv::LoadSceneJson(scene, text, "Shopvale.json", *g_assets, &error);
        if (!loaded && error.rfind("Shopvale.json: ", 0) != 0)
            fuzz::Fault("a refused scene's error does not name the file", error);
    }
    if (sv::Object::LiveCount() != liveBefore)
        fuzz::Fault(loaded ? "a discarded scene left objects behind"
                           : "a refused scene left objects behind",
                    error);
    return 0;
}

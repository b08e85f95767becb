// An input definition (assets/input/PlayerInputActions.json). A broken one is refused with the
// reason; an accepted one is played: its maps are enabled on a real input system, every bound
// control is pressed through the scripted device, held past any Hold duration and released,
// and every action's value stays a finite number through it all.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/input/input_action_asset.h"
#include "platform/input/input_controls.h"
#include "platform/input/input_system.h"

namespace {

sv::InputSystem* g_system = nullptr;

void CheckValues(const sv::InputActionAsset& asset) {
    for (const auto& map : asset.actionMaps())
        for (const auto& action : map->actions()) {
            const sv::Vector2 v = action->ReadValue<sv::Vector2>();
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(action->magnitude()))
                fuzz::Fault("an action's value is not a finite number", action->name());
        }
}

// Presses (or releases) every control the asset binds.
void SetAll(const sv::InputActionAsset& asset, float value) {
    for (const auto& map : asset.actionMaps())
        for (const sv::InputBinding& b : map->bindings()) {
            if (b.isComposite) continue;
            const auto control = sv::FindControl(b.path);
            if (!control) continue;
            if (sv::ControlInfoOf(*control).kind == sv::ControlKind::Stick)
                g_system->scripted().SetVector(*control, {0.6f * value, 0.8f * value});
            else
                g_system->scripted().Set(*control, value);
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    g_system = new sv::InputSystem;  // never destroyed (see fuzz_support.h)
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::unique_ptr<sv::InputActionAsset> asset =
        sv::InputActionAsset::FromJson(text, "PlayerInputActions.json", &error);
    if (!asset) {
        if (error.empty()) fuzz::Fault("a refused input definition gives no reason");
        return 0;
    }
    g_system->ResetDevices();
    asset->Enable();
    double now = 1000.0 * double(g_system->updateCount());  // the input clock only moves on
    g_system->Update(now);
    SetAll(*asset, 1);
    for (double t : {0.0, 0.01, 0.5, 5.0, 100.0}) {
        g_system->Update(now + t);
        CheckValues(*asset);
    }
    SetAll(*asset, 0);
    g_system->Update(now + 101);
    CheckValues(*asset);
    asset->Disable();
    return 0;
}

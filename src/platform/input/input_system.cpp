/*
 * Owns the devices, merges their values into one reading per control and runs the registered
 * action maps against them. Adding or removing a controller rebuilds a flat list of raw device
 * pointers, and reads, resets and the settling at the end of an update all walk that list. An
 * update runs the maps first and settles the devices last; maps that register or unregister while
 * it runs change the map list without disturbing the loop.
 */
#include "platform/input/input_system.h"

#include <algorithm>

#include "platform/input/input_action_asset.h"
#include "platform/log.h"
#include "platform/time.h"

namespace sv {
namespace {
InputSystem* g_current = nullptr;
}

InputSystem::InputSystem()
    : keyboard_(std::make_unique<Keyboard>()),
      joystick_(std::make_unique<FloatingJoystick>()),
      scripted_(std::make_unique<ScriptedInputDevice>()) {
    maps_.reserve(kMaxMaps);
    devices_.reserve(8);
    RebuildDeviceList();
    g_current = this;
}

InputSystem::~InputSystem() {
    for (InputActionMap* m : maps_)
        if (m) m->ForgetSystem();
    // A newer system may have become current since; destroying an older one leaves that pointer
    // alone.
    if (g_current == this) g_current = nullptr;
}

InputSystem* InputSystem::Current() {
    return g_current;
}

void InputSystem::RebuildDeviceList() {
    devices_.clear();
    devices_.push_back(keyboard_.get());
    for (auto& g : gamepads_) devices_.push_back(g.get());
    devices_.push_back(joystick_.get());
    devices_.push_back(scripted_.get());
}

Gamepad* InputSystem::AddGamepad(int32_t instanceId, std::string name) {
    if (Gamepad* known = FindGamepad(instanceId)) return known;
    gamepads_.push_back(std::make_unique<Gamepad>(instanceId, std::move(name)));
    RebuildDeviceList();
    Log::Info("Input: controller '{}' connected", gamepads_.back()->name());
    return gamepads_.back().get();
}

bool InputSystem::RemoveGamepad(int32_t instanceId) {
    auto it = std::find_if(gamepads_.begin(), gamepads_.end(),
                           [&](const auto& g) { return g->instanceId() == instanceId; });
    if (it == gamepads_.end()) return false;
    // The name is logged before the erase, which destroys the pad. The rebuild then drops its raw
    // pointer from the device list, where it would otherwise dangle.
    Log::Info("Input: controller '{}' disconnected", (*it)->name());
    gamepads_.erase(it);
    RebuildDeviceList();
    return true;
}

Gamepad* InputSystem::FindGamepad(int32_t instanceId) const {
    for (auto& g : gamepads_)
        if (g->instanceId() == instanceId) return g.get();
    return nullptr;
}

void InputSystem::ResetDevices() {
    keyboard_->ReleaseAll();
    joystick_->PointerUp();
    for (InputDevice* d : devices_) d->ResetAll();
}

Vector2 InputSystem::ReadControl(ControlId control, const InputActionMap* map,
                                 const InputDevice** from) const {
    Vector2 best{};
    float bestMagnitude = 0;
    const InputDevice* bestDevice = nullptr;
    for (const InputDevice* d : devices_) {
        if (!d->Has(control) || (map && !map->DeviceAllowed(*d))) continue;
        const Vector2 v = d->Read(control);
        const float m = v.x * v.x + v.y * v.y;
        // Squared lengths are enough to rank. A pad at (0.6, 0) gives 0.36 and the joystick at (0,
        // 0.8) gives 0.64, so the joystick wins. The strict comparison lets the earlier device in
        // the list keep a tie, and leaves the device null when everything is at rest.
        if (m > bestMagnitude) {
            bestMagnitude = m;
            best = v;
            bestDevice = d;
        }
    }
    if (from) *from = bestDevice;
    return best;
}

void InputSystem::Register(InputActionMap* map) {
    if (!map || std::find(maps_.begin(), maps_.end(), map) != maps_.end()) return;
    if (maps_.size() >= kMaxMaps)
        Log::Warn("Input: more than {} action maps; the list grows", kMaxMaps);
    maps_.push_back(map);
}

void InputSystem::Unregister(InputActionMap* map) {
    auto it = std::find(maps_.begin(), maps_.end(), map);
    if (it == maps_.end()) return;
    // Erasing during an update would shift the later maps under Update's index loop and make it
    // skip one, so the slot is emptied instead.
    if (updating_) {
        *it = nullptr;  // compacted when the update ends
        mapsHaveHoles_ = true;
    } else {
        maps_.erase(it);
    }
}

void InputSystem::Update(double now) {
    now_ = now;
    ++updates_;
    updating_ = true;
    // Index loop: listeners may register maps (appended, updated from the next update on).
    const size_t n = maps_.size();
    for (size_t i = 0; i < n; ++i)
        if (maps_[i]) maps_[i]->Update(*this, now, updates_);
    updating_ = false;
    if (mapsHaveHoles_) {
        std::erase(maps_, nullptr);
        mapsHaveHoles_ = false;
    }
    for (InputDevice* d : devices_) d->FinishUpdate();
}

void InputSystem::BeforeUpdate() {
    Update(Time::unscaledTime());
}

}  // namespace sv

// The input system: the devices of this run and the action maps that read them.
//
// The engine owns one (Engine::input()) and updates it once per frame, before Update (after the
// frame's fixed steps): every enabled action reads its controls and raises its notifications, then
// the devices settle their quick taps (input_device.h). The input clock is the engine's real time
// (Time::unscaledTime), so a Hold lasts as long while the game is paused as while it runs.
//
// Always present: the keyboard, the on-screen floating joystick and the scripted device (tests
// and the autopilot). Game controllers come and go (the SDL backend adds and removes them).
// Devices are fed by whoever owns the source of their values; the system only reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/input/input_device.h"

namespace sv {

class InputActionMap;

class InputSystem final : public EngineSystem {
public:
    static constexpr size_t kMaxMaps = 64;  // registered maps at once (reserved up front)

    InputSystem();
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The most recently created live system (the engine's), or nullptr.
    static InputSystem* Current();

    Keyboard& keyboard() { return *keyboard_; }
    FloatingJoystick& floatingJoystick() { return *joystick_; }
    ScriptedInputDevice& scripted() { return *scripted_; }

    // A controller was plugged in; returns the existing one for a known instance id.
    Gamepad* AddGamepad(int32_t instanceId, std::string name);
    // Unplugged: its controls read nothing from the next update on. False when unknown.
    bool RemoveGamepad(int32_t instanceId);
    Gamepad* FindGamepad(int32_t instanceId) const;
    size_t gamepadCount() const { return gamepads_.size(); }
    Gamepad* GamepadAt(size_t i) const {
        return i < gamepads_.size() ? gamepads_[i].get() : nullptr;
    }
    std::span<InputDevice* const> devices() const { return devices_; }

    // Every device back to rest (focus lost, a test starting afresh).
    void ResetDevices();

    // The value of `control` across the devices `map` may use (every device when map is null):
    // the one with the largest actuation wins. `from` receives its device (nullptr when none).
    Vector2 ReadControl(ControlId control, const InputActionMap* map,
                        const InputDevice** from = nullptr) const;

    // Runs one input update at input-clock time `now` (seconds).
    void Update(double now);
    void BeforeUpdate() override;
    uint64_t updateCount() const { return updates_; }
    double now() const { return now_; }

    // Map registration (InputActionMap use).
    void Register(InputActionMap* map);
    void Unregister(InputActionMap* map);

private:
    void RebuildDeviceList();

    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<FloatingJoystick> joystick_;
    std::unique_ptr<ScriptedInputDevice> scripted_;
    std::vector<std::unique_ptr<Gamepad>> gamepads_;
    std::vector<InputDevice*> devices_;
    std::vector<InputActionMap*> maps_;
    bool updating_ = false;
    bool mapsHaveHoles_ = false;
    uint64_t updates_ = 0;
    double now_ = 0;
};

}  // namespace sv

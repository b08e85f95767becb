/*
 * Translates SDL events into control values for the input system's keyboard, gamepads and
 * on-screen joystick. HandleEvent dispatches on the event type, and small lookup helpers turn SDL
 * codes into the program's own, with an empty result for codes that have no control. Controllers
 * are opened and closed as SDL reports them, each pad carrying its SDL handle. The joystick has
 * one holder at a time, a mouse press or one finger, and two flags remember which, so that only
 * the holder's motion and release reach it.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>
#include <imgui.h>

#include <optional>

#include "platform/input/input_system.h"
#include "platform/ui/screen_ui.h"
#include "platform/log.h"

namespace sv {
namespace {

// Letters and 1 to 9 are mapped by offset, so Key must list A to Z and Digit1 to Digit9
// consecutively, in SDL's order: SDL_SCANCODE_C is 2 past A and gives Key::A + 2. SDL puts 0 after
// 9, hence its own case.
std::optional<Key> KeyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return Key(int(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return Key(int(Key::Digit1) + (sc - SDL_SCANCODE_1));
    switch (sc) {
        case SDL_SCANCODE_0:
            return Key::Digit0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Enter;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_UP:
            return Key::UpArrow;
        case SDL_SCANCODE_DOWN:
            return Key::DownArrow;
        case SDL_SCANCODE_LEFT:
            return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return Key::RightArrow;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightCtrl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        default:
            return std::nullopt;
    }
}

std::optional<GamepadControl> ButtonOf(uint8_t button) {
    switch (SDL_GameControllerButton(button)) {
        case SDL_CONTROLLER_BUTTON_A:
            return GamepadControl::ButtonSouth;
        case SDL_CONTROLLER_BUTTON_B:
            return GamepadControl::ButtonEast;
        case SDL_CONTROLLER_BUTTON_X:
            return GamepadControl::ButtonWest;
        case SDL_CONTROLLER_BUTTON_Y:
            return GamepadControl::ButtonNorth;
        case SDL_CONTROLLER_BUTTON_BACK:
            return GamepadControl::Select;
        case SDL_CONTROLLER_BUTTON_START:
            return GamepadControl::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return GamepadControl::LeftStickPress;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return GamepadControl::RightStickPress;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return GamepadControl::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return GamepadControl::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return GamepadControl::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return GamepadControl::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return GamepadControl::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return GamepadControl::DpadRight;
        default:
            return std::nullopt;
    }
}

// SDL axes run -32768..32767; SDL's stick y points down, ours up.
float AxisValue(int16_t v) {
    // Each sign has its own divisor because the range is lopsided: -32768 gives exactly -1 and
    // 32767 exactly 1. A trigger, which SDL reports from 0 up, lands in 0..1.
    return v < 0 ? float(v) / 32768.0f : float(v) / 32767.0f;
}

Vector2 StickOf(SDL_GameController* gc, SDL_GameControllerAxis x, SDL_GameControllerAxis y) {
    return {AxisValue(SDL_GameControllerGetAxis(gc, x)),
            -AxisValue(SDL_GameControllerGetAxis(gc, y))};
}

Vector2 WindowSize(uint32_t windowId) {
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
    return {float(w), float(h)};
}

}  // namespace

SdlInputBackend::SdlInputBackend(InputSystem& input) : input_(input) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        controllersUp_ = true;
    } else {
        Log::Warn("Input: game controllers unavailable: {}", SDL_GetError());
    }
}

// Each pass removes the first pad, so the loop ends when none are left. Handles are closed before
// the subsystem shuts down, and the InputSystem must still be alive here because the backend only
// holds a reference to it.
SdlInputBackend::~SdlInputBackend() {
    while (input_.gamepadCount() > 0) CloseController(input_.GamepadAt(0)->instanceId());
    // SDL counts subsystem starts, so only a successful one is paid back here.
    if (controllersUp_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlInputBackend::UiWantsPointer() {
    return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureMouse;
}

bool SdlInputBackend::UiWantsPointer(Vector2 windowPoint, uint32_t windowId) {
    if (UiWantsPointer()) return true;
    ScreenUi* ui = ScreenUi::Current();
    if (!ui) return false;
    // The screen UI lays out in drawable pixels, which a high-DPI window has more of.
    float scale = 1;
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) {
        int w = 0, h = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(win, &w, &h);
        SDL_GL_GetDrawableSize(win, &dw, &dh);
        // A 1280-point window with 2560 drawable pixels gives 2, so point (100, 50) is tested at
        // (200, 100). The width alone sets the scale for both axes; without a window or a size it
        // stays 1.
        if (w > 0 && dw > 0) scale = float(dw) / float(w);
    }
    return ui->HitTest({windowPoint.x * scale, windowPoint.y * scale}) != nullptr;
}

void SdlInputBackend::OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (!gc) {
        Log::Warn("Input: cannot open controller {}: {}", deviceIndex, SDL_GetError());
        return;
    }
    // The device index only says where the pad sits in SDL's current list. The instance id stays
    // with the pad until it is unplugged, and its later events carry that id, so pads are keyed by
    // it.
    const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    if (Gamepad* known = input_.FindGamepad(id)) {
        // Already open (SDL reports pads present at start-up once more): keep the first handle.
        if (known->nativeHandle != gc) SDL_GameControllerClose(gc);
        return;
    }
    const char* name = SDL_GameControllerName(gc);
    Gamepad* pad = input_.AddGamepad(id, name ? name : "Controller");
    pad->nativeHandle = gc;
}

void SdlInputBackend::CloseController(int32_t instanceId) {
    Gamepad* pad = input_.FindGamepad(instanceId);
    if (!pad) return;
    // The handle has to be closed first: RemoveGamepad destroys the pad that holds it.
    if (pad->nativeHandle)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad->nativeHandle));
    input_.RemoveGamepad(instanceId);
}

void SdlInputBackend::HandleEvent(const SDL_Event& e) {
    FloatingJoystick& stick = input_.floatingJoystick();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat sends further key-downs for a held key, which carry no change of state.
            if (e.key.repeat) break;
            // Typing into a text field is not walking.
            if (e.type == SDL_KEYDOWN && ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput)
                break;
            // Only key-downs are dropped while text is typed. Releases still get through, so a key
            // already held when a text field took focus does not stay down. Scancodes without a
            // Key are ignored.
            if (auto key = KeyOf(e.key.keysym.scancode))
                input_.keyboard().SetKey(*key, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys let go while the window was away never send their release to us.
                input_.keyboard().ReleaseAll();
                stick.PointerUp();
                // With both flags cleared, a later motion or release from the abandoned press has
                // no effect on the stick.
                stickByFinger_ = false;
                stickByMouse_ = false;
            }
            break;

        // For an added device SDL's `which` is a device index; for a removed one it is an instance
        // id. The two helpers take their arguments accordingly.
        case SDL_CONTROLLERDEVICEADDED:
            OpenController(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(e.cdevice.which);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            Gamepad* pad = input_.FindGamepad(e.caxis.which);
            if (!pad || !pad->nativeHandle) break;
            auto* gc = static_cast<SDL_GameController*>(pad->nativeHandle);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                case SDL_CONTROLLER_AXIS_LEFTY:
                    // The event carries one axis but the radial dead zone needs both, so the pair
                    // is read back from the controller.
                    pad->SetStick(GamepadControl::LeftStick, StickOf(gc, SDL_CONTROLLER_AXIS_LEFTX,
                                                                     SDL_CONTROLLER_AXIS_LEFTY));
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTX:
                case SDL_CONTROLLER_AXIS_RIGHTY:
                    pad->SetStick(
                        GamepadControl::RightStick,
                        StickOf(gc, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY));
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    pad->SetTrigger(GamepadControl::LeftTrigger, AxisValue(e.caxis.value));
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    pad->SetTrigger(GamepadControl::RightTrigger, AxisValue(e.caxis.value));
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Gamepad* pad = input_.FindGamepad(e.cbutton.which);
            if (!pad) break;
            if (auto control = ButtonOf(e.cbutton.button))
                pad->SetButton(*control, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }

        case SDL_MOUSEBUTTONDOWN:
            // SDL can mirror a touch as mouse events; these are skipped because the finger events
            // below already handle the touch.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // PointerDown refuses while a finger holds the stick, so the flag is set only for a
            // press that took it.
            if (stick.PointerDown({float(e.button.x), float(e.button.y)},
                                  UiWantsPointer({float(e.button.x), float(e.button.y)},
                                                 e.button.windowID)))
                stickByMouse_ = true;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !stickByMouse_) break;
            stick.PointerMove({float(e.motion.x), float(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // A click that began on the UI never took the stick, and its release must not free one
            // held by a finger.
            if (stickByMouse_) {
                stick.PointerUp();
                stickByMouse_ = false;
            }
            break;

        case SDL_FINGERDOWN: {
            if (stickByMouse_ || stickByFinger_) break;  // one hand on the stick at a time
            const Vector2 size = WindowSize(e.tfinger.windowID);
            const Vector2 at{e.tfinger.x * size.x, e.tfinger.y * size.y};
            if (stick.PointerDown(at, UiWantsPointer(at, e.tfinger.windowID))) {
                // The finger's id is kept so that the motion or lift of a second finger is ignored
                // while this one holds the stick.
                stickFinger_ = int64_t(e.tfinger.fingerId);
                stickByFinger_ = true;
            }
            break;
        }
        case SDL_FINGERMOTION: {
            if (!stickByFinger_ || int64_t(e.tfinger.fingerId) != stickFinger_) break;
            const Vector2 size = WindowSize(e.tfinger.windowID);
            stick.PointerMove({e.tfinger.x * size.x, e.tfinger.y * size.y});
            break;
        }
        case SDL_FINGERUP:
            if (!stickByFinger_ || int64_t(e.tfinger.fingerId) != stickFinger_) break;
            stick.PointerUp();
            stickByFinger_ = false;
            break;
        default:
            break;
    }
}

}  // namespace sv

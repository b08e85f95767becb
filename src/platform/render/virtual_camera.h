// Virtual cameras: camera set-ups that aim themselves, and the brain that blends the main
// camera between them.
//
//   VirtualCamera      a pose and a lens. With a follow target it sits at the target's position
//                      plus followOffset (world axes); with a look-at target it turns to face it;
//                      without targets it keeps its own transform. Its transform is moved to the
//                      pose it computes, so game code can read where it is.
//   CameraBrain        on the main camera's object. Every render step it picks the live virtual
//                      camera — the enabled one with the highest priority; on a tie, the one
//                      activated most recently — and copies its pose and field of view to the
//                      camera. When the live camera changes it blends from the pose shown at that
//                      moment to the new camera's (moving) pose over defaultBlend seconds with an
//                      ease-in-out curve; a change in the middle of a blend starts a new blend
//                      from wherever the camera is. Blends run in real time unless
//                      ignoreTimeScale is off, so a paused game still blends at full speed.
//   CameraStateDriver  an animation controller for cameras: named states, each showing one
//                      virtual camera. Play(state) raises that camera to livePriority and puts
//                      the driver's other cameras at idlePriority, so the brain blends to it.
//
// The render world updates all of this in its LateStep, after every LateUpdate (so targets
// moved in Update or LateUpdate are followed in the same frame), before it culls and draws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class RenderWorld;
class Camera;

struct CameraPose {
    Vector3 position{};
    Quaternion rotation{};
    float fieldOfView = 60;  // vertical, degrees
};

class VirtualCamera : public Component {
    SV_COMPONENT(VirtualCamera)
public:
    static void Reflect(FieldTable<VirtualCamera>& t) {
        t.Field("priority", &VirtualCamera::priority_);
        t.Field("follow", &VirtualCamera::follow_);
        t.Field("lookAt", &VirtualCamera::lookAt_);
        t.Field("followOffset", &VirtualCamera::followOffset_);
        t.Field("lookAtOffset", &VirtualCamera::lookAtOffset_);
        t.Field("fieldOfView", &VirtualCamera::fieldOfView_);
        t.Field("damping", &VirtualCamera::damping_);
    }
    ~VirtualCamera() override;

    int Priority() const { return priority_; }
    void SetPriority(int value);
    // Targets; a destroyed target counts as none.
    Transform* Follow() const;
    Transform* LookAt() const;
    void SetFollow(Transform* target);
    void SetLookAt(Transform* target);
    Vector3 FollowOffset() const { return followOffset_; }
    void SetFollowOffset(Vector3 offset) { followOffset_ = offset; }
    // Vertical field of view in degrees [Limit: 1..179].
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees);
    // Seconds to close most (63 %) of the distance to a moving follow target; 0 snaps.
    float Damping() const { return damping_; }

    // The pose computed by the last render step.
    const CameraPose& State() const { return state_; }
    // Computes the pose now (the render world calls it every step; dt in seconds).
    void UpdateState(float dt);
    // Bumped when the camera is enabled or its priority changes; breaks priority ties.
    uint64_t activationSerial() const { return serial_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }

private:
    friend class RenderWorld;
    void Touch();

    int priority_ = 10;
    Transform* follow_ = nullptr;
    Transform* lookAt_ = nullptr;
    Vector3 followOffset_{0, 6, -6};
    // Added to the look-at target's position (world units): aiming below a target shows it
    // higher on the screen, above a panel at the bottom.
    Vector3 lookAtOffset_{};
    float fieldOfView_ = 60;
    float damping_ = 0;
    // Handles that notice when a target's object is deleted.
    Handle<GameObject> followObject_;
    Handle<GameObject> lookAtObject_;
    CameraPose state_;
    bool hasState_ = false;
    uint64_t serial_ = 0;
    RenderWorld* world_ = nullptr;
    int32_t slot_ = -1;
};

class CameraBrain : public Component {
    SV_COMPONENT(CameraBrain)
public:
    static void Reflect(FieldTable<CameraBrain>& t) {
        t.Field("defaultBlend", &CameraBrain::defaultBlend_);
        t.Field("ignoreTimeScale", &CameraBrain::ignoreTimeScale_);
    }
    // Blend length in seconds; 0 cuts.
    float DefaultBlend() const { return defaultBlend_; }
    void SetDefaultBlend(float seconds) { defaultBlend_ = seconds < 0 ? 0 : seconds; }
    bool IgnoreTimeScale() const { return ignoreTimeScale_; }

    VirtualCamera* ActiveVirtualCamera() const { return live_.Get(); }
    bool IsBlending() const { return blending_; }
    // 0..1 through the current blend (1 when not blending).
    float BlendProgress() const;
    // The pose given to the camera by the last step.
    const CameraPose& Output() const { return output_; }

    // Picks the live camera among `cameras`, advances the blend and moves the camera on this
    // object (render world use). dt is the frame's unscaled or scaled step as configured.
    void Step(const std::vector<VirtualCamera*>& cameras, float unscaledDt, float scaledDt);

    uint8_t Ticks() const override { return 0; }

private:
    float defaultBlend_ = 1.0f;
    bool ignoreTimeScale_ = true;
    Handle<VirtualCamera> live_;
    bool hasOutput_ = false;
    bool blending_ = false;
    float blendElapsed_ = 0;
    CameraPose blendFrom_;
    CameraPose output_;
};

struct CameraStateEntry {
    std::string state;
    VirtualCamera* camera = nullptr;
    static void Reflect(FieldTable<CameraStateEntry>& t) {
        t.Field("state", &CameraStateEntry::state);
        t.Field("camera", &CameraStateEntry::camera);
    }
};

class CameraStateDriver : public Component {
    SV_COMPONENT(CameraStateDriver)
public:
    static void Reflect(FieldTable<CameraStateDriver>& t) {
        t.Field("states", &CameraStateDriver::states_);
        t.Field("defaultState", &CameraStateDriver::defaultState_);
        t.Field("livePriority", &CameraStateDriver::livePriority_);
        t.Field("idlePriority", &CameraStateDriver::idlePriority_);
    }

    // Shows the camera of the named state. An unknown name is logged and changes nothing.
    bool Play(std::string_view state);
    const std::string& CurrentState() const { return current_; }
    // How many times a state was played (a replay of the same state counts too).
    uint32_t PlayCount() const { return playCount_; }
    std::vector<CameraStateEntry>& States() { return states_; }
    VirtualCamera* CameraFor(std::string_view state) const;

    // Plays defaultState, when one is set.
    void Awake() override;
    uint8_t Ticks() const override { return 0; }

private:
    std::vector<CameraStateEntry> states_;
    std::string defaultState_;
    int livePriority_ = 20;
    int idlePriority_ = 10;
    std::string current_;
    uint32_t playCount_ = 0;
};

}  // namespace sv

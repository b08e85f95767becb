#include "platform/render/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"

namespace sv {

SV_REGISTER_COMPONENT(VirtualCamera);
SV_REGISTER_COMPONENT(CameraBrain);
SV_REGISTER_COMPONENT(CameraStateDriver);

namespace {

uint64_t g_activationSerial = 0;

CameraPose Blend(const CameraPose& a, const CameraPose& b, float t) {
    return {Vector3::LerpUnclamped(a.position, b.position, t),
            Quaternion::Slerp(a.rotation, b.rotation, t),
            a.fieldOfView + (b.fieldOfView - a.fieldOfView) * t};
}

}  // namespace

// --- VirtualCamera ---------------------------------------------------------------------------

VirtualCamera::~VirtualCamera() {
    // A camera destroyed while still registered would leave a dangling pointer in the world's
    // list.
    if (world_) world_->Remove(*this);
}

void VirtualCamera::SetPriority(int value) {
    // Setting the same value returns before Touch, so it can't win a priority tie.
    if (value == priority_) return;
    priority_ = value;
    Touch();
}

void VirtualCamera::Touch() {
    serial_ = ++g_activationSerial;
}

// The raw pointer is handed out only while the handle to its object still resolves; both fields
// must therefore be set together, as SetFollow does.
Transform* VirtualCamera::Follow() const {
    return follow_ && followObject_ ? follow_ : nullptr;
}

Transform* VirtualCamera::LookAt() const {
    return lookAt_ && lookAtObject_ ? lookAt_ : nullptr;
}

void VirtualCamera::SetFollow(Transform* target) {
    follow_ = target;
    followObject_ = target ? target->gameObject() : nullptr;
}

void VirtualCamera::SetLookAt(Transform* target) {
    lookAt_ = target;
    lookAtObject_ = target ? target->gameObject() : nullptr;
}

void VirtualCamera::SetFieldOfView(float degrees) {
    fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f);
}

void VirtualCamera::Awake() {
    // Targets set by the scene file arrive before Awake; remember their objects.
    SetFollow(follow_);
    SetLookAt(lookAt_);
    // Loaded values are written straight to the field and bypass the clamp in SetFieldOfView.
    fieldOfView_ = std::clamp(fieldOfView_, 1.0f, 179.0f);
}

void VirtualCamera::OnEnable() {
    Touch();
    hasState_ = false;  // a damped camera starts on its target again
    if (RenderWorld* w = RenderWorld::Current()) w->Add(*this);
}

void VirtualCamera::OnDisable() {
    if (world_) world_->Remove(*this);
}

void VirtualCamera::UpdateState(float dt) {
    Transform* t = transform();
    Transform* follow = Follow();
    Transform* lookAt = LookAt();
    Vector3 position = t->position();
    if (follow) {
        const Vector3 target = follow->position() + followOffset_;
        if (damping_ > 0 && hasState_) {
            const float k = 1.0f - std::exp(-std::max(0.0f, dt) / damping_);
            position = Vector3::LerpUnclamped(state_.position, target, k);
        } else {
            position = target;
        }
    }
    Quaternion rotation = t->rotation();
    if (lookAt) {
        const Vector3 dir = lookAt->position() + lookAtOffset_ - position;
        if (dir.SqrMagnitude() > 1e-10f) rotation = Quaternion::LookRotation(dir, Vector3::up());
    }
    state_ = {position, rotation, fieldOfView_};
    hasState_ = true;
    if (follow || lookAt) t->SetPositionAndRotation(position, rotation);
}

// --- CameraBrain -----------------------------------------------------------------------------

float CameraBrain::BlendProgress() const {
    if (!blending_ || defaultBlend_ <= 0) return 1;
    return mathf::Clamp01(blendElapsed_ / defaultBlend_);
}

void CameraBrain::Step(const std::vector<VirtualCamera*>& cameras, float unscaledDt,
                       float scaledDt) {
    const float dt = std::max(0.0f, ignoreTimeScale_ ? unscaledDt : scaledDt);
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : cameras) {
        if (!v->isActiveAndEnabled()) continue;
        if (!best || v->Priority() > best->Priority() ||
            (v->Priority() == best->Priority() && v->activationSerial() > best->activationSerial()))
            best = v;
    }
    // A destroyed live camera reads as null here, so its replacement counts as a change.
    if (best != live_.Get()) {
        // The first camera ever shown cuts in; later changes blend from what is on screen.
        blending_ = hasOutput_ && best && defaultBlend_ > 0;
        blendFrom_ = output_;
        blendElapsed_ = 0;
        live_ = best;
    }
    if (!best) return;  // nothing to show: the camera stays where it is

    const CameraPose& target = best->State();
    if (blending_) {
        const float t = blendElapsed_ / defaultBlend_;
        if (t >= 1) {
            blending_ = false;
            output_ = target;
        } else {
            // Smoothstep easing, with time added only after use. For a 1 s blend and dt 0.25, t
            // runs 0, 0.25, 0.5, and so on: the first step repeats the old pose and the second is
            // about 0.16 of the way.
            output_ = Blend(blendFrom_, target, t * t * (3 - 2 * t));
        }
        blendElapsed_ += dt;
    } else {
        output_ = target;
    }
    hasOutput_ = true;
    transform()->SetPositionAndRotation(output_.position, output_.rotation);
    if (Camera* camera = GetComponent<Camera>()) camera->SetFieldOfView(output_.fieldOfView);
}

// --- CameraStateDriver -----------------------------------------------------------------------

VirtualCamera* CameraStateDriver::CameraFor(std::string_view state) const {
    for (const CameraStateEntry& e : states_)
        if (e.state == state) return e.camera;
    return nullptr;
}

bool CameraStateDriver::Play(std::string_view state) {
    const auto it = std::find_if(states_.begin(), states_.end(),
                                 [&](const CameraStateEntry& e) { return e.state == state; });
    if (it == states_.end()) {
        Log::Warn("CameraStateDriver on '{}': no state named '{}'", gameObject()->name(), state);
        return false;
    }
    // Idle first, so the shown camera is also the most recently touched one.
    for (const CameraStateEntry& e : states_)
        if (e.camera && e.camera != it->camera) e.camera->SetPriority(idlePriority_);
    // Replaying the current state normally changes no priority, so no serial moves, yet playCount_
    // still rises. An entry without a camera becomes current too, with the other cameras idle.
    if (it->camera) it->camera->SetPriority(livePriority_);
    current_ = it->state;
    ++playCount_;
    return true;
}

void CameraStateDriver::Awake() {
    if (!defaultState_.empty()) Play(defaultState_);
}

}  // namespace sv

#include "platform/render/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/time.h"

namespace sv {

SV_REGISTER_COMPONENT(Animator);

namespace {

constexpr float kTwoPi = 2 * mathf::kPi;
// Speeds above this share are treated as this (a sprinting character does not flail).
constexpr float kMaxShare = 1.5f;

// Returns the first match, so of two equal names only the earlier one can be reached by name.
int IndexOf(const std::vector<std::string>& names, std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

}  // namespace

Animator::Animator() : parameterNames_{"Speed"}, layerNames_{"Base Layer", "Holding"} {
    pose_.SetBindPose();
}

void Animator::Awake() {
    EnsureStorage();
}

// Runs in full on first use or when a name count changes; an array whose size no longer fits is
// reset as a whole. The cached speed and carry indices are refreshed nowhere else.
void Animator::EnsureStorage() {
    if (storageReady_ && values_.size() == parameterNames_.size() &&
        weights_.size() == layerNames_.size())
        return;
    storageReady_ = true;
    if (values_.size() != parameterNames_.size()) values_.assign(parameterNames_.size(), 0.0f);
    if (weights_.size() != layerNames_.size()) {
        weights_.assign(layerNames_.size(), 0.0f);
        // The only place that sets the base weight, since SetLayerWeight refuses index 0.
        if (!weights_.empty()) weights_[0] = 1;
    }
    speedIndex_ = IndexOf(parameterNames_, speedParameter_);
    carryIndex_ = IndexOf(layerNames_, carryLayer_);
}

void Animator::WarnUnknown(std::string_view what, std::string_view name) const {
    // One flag covers parameters and layers alike, so a bad layer stays unlogged after a bad
    // parameter.
    if (warned_) return;
    warned_ = true;
    Log::Warn("Animator on {}: no {} named \"{}\"", gameObject() ? gameObject()->name() : "?", what,
              name);
}

int Animator::GetParameterIndex(std::string_view name) const {
    return IndexOf(parameterNames_, name);
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = GetParameterIndex(name);
    if (i < 0) {
        WarnUnknown("parameter", name);
        return;
    }
    SetFloat(i, value);
}

void Animator::SetFloat(int index, float value) {
    EnsureStorage();
    // Drops a bad index, -1 included, without a log; only the overload by name warns.
    if (index < 0 || size_t(index) >= values_.size()) return;
    values_[size_t(index)] = value;
}

float Animator::GetFloat(std::string_view name) const {
    return GetFloat(GetParameterIndex(name));
}

float Animator::GetFloat(int index) const {
    // A const getter cannot size the array; until EnsureStorage has run it is empty and every
    // index gives 0.
    if (index < 0 || size_t(index) >= values_.size()) return 0;
    return values_[size_t(index)];
}

int Animator::GetLayerIndex(std::string_view name) const {
    return IndexOf(layerNames_, name);
}

void Animator::SetLayerWeight(int index, float weight) {
    EnsureStorage();
    if (index <= 0 || size_t(index) >= weights_.size()) {
        // Testing warned_ here as well saves building the number's string once the warning is out.
        if (index != 0 && !warned_) WarnUnknown("layer index", std::to_string(index));
        return;
    }
    // NaN becomes 0 first, because comparisons with it are false and a clamp could let it through.
    weights_[size_t(index)] = mathf::Clamp01(std::isnan(weight) ? 0.0f : weight);
}

float Animator::GetLayerWeight(int index) const {
    if (index < 0 || size_t(index) >= weights_.size()) return 0;
    return weights_[size_t(index)];
}

void Animator::LateUpdate() {
    EvaluateFrame();
}

void Animator::EvaluateFrame() {
    // evaluatedFrame_ starts at the largest value, so frame 0 does not look done already.
    if (evaluatedFrame_ == Time::frameCount()) return;
    evaluatedFrame_ = Time::frameCount();
    Evaluate(Time::deltaTime());
}

float Animator::BonePitch(HumanBone bone) const {
    return pitch_[size_t(bone)];
}

void Animator::Evaluate(float dt) {
    EnsureStorage();
    float share = GetFloat(speedIndex_);
    if (!std::isfinite(share)) share = 0;
    share = std::clamp(share, 0.0f, kMaxShare);
    const float carry = carryIndex_ > 0 ? GetLayerWeight(carryIndex_) : 0.0f;
    if (!(dt > 0)) dt = 0;

    // The gait cycle advances with the speed; standing still freezes it where it is, and the
    // swing (amplitude ~ speed) takes the limbs back to rest.
    phase_ = std::fmod(phase_ + kTwoPi * stridesPerSecond_ * share * dt, kTwoPi);
    const float amp = std::min(share, 1.0f);
    const float s = std::sin(phase_);

    std::array<float, kHumanBoneCount> pitch{};
    pitch[size_t(HumanBone::LegL)] = legSwing_ * amp * s;
    pitch[size_t(HumanBone::LegR)] = -legSwing_ * amp * s;
    // Arms swing against the leg of their side; carrying lifts them forward (negative pitch
    // raises a hanging limb towards +Z) and holds them still.
    const float armWalk = armSwing_ * amp * s;
    pitch[size_t(HumanBone::ArmL)] = mathf::Lerp(-armWalk, -carryPitch_, carry);
    pitch[size_t(HumanBone::ArmR)] = mathf::Lerp(armWalk, -carryPitch_, carry);
    pitch[size_t(HumanBone::Spine)] = lean_ * amp;  // forward lean of the upper body
    const float hips = bobHeight_ * amp * std::fabs(std::cos(phase_));

    if (evaluatedOnce_ && pitch == pitch_ && hips == hips_) return;
    evaluatedOnce_ = true;
    pitch_ = pitch;
    hips_ = hips;
    poseBehind_ = true;
}

void Animator::ComposePose() const {
    poseBehind_ = false;
    for (size_t i = 0; i < pitch_.size(); ++i)
        pose_.local[i] = Quaternion::AngleAxis(pitch_[i], Vector3::right());
    pose_.hipsHeight = hips_;
    pose_.Compose();
    ++pose_.version;
}

}  // namespace sv

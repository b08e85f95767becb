// Animator: the animation controller of a character. Game code writes named float parameters
// and layer weights, as it would to any animation controller:
//
//   animator->SetFloat("Speed", share);                // 0 = standing, 1 = full speed
//   int holding = animator->GetLayerIndex("Holding");
//   animator->SetLayerWeight(holding, 0.5f);           // halfway into the carry pose
//
// and the animator turns them into a procedural pose of the shared skeleton (skeleton.h) once
// per frame, in LateUpdate (after every Update wrote its parameters):
//   * walk: legs and arms swing in opposition, by `legSwing` / `armSwing` degrees at full speed;
//     the amplitude follows the speed parameter, the cadence (`stridesPerSecond` at full speed)
//     too, and the hips bob a little and the spine leans forward.
//   * carry: the weight of the carry layer lifts both arms forward to `carryPitch` degrees
//     (weight 1) and damps their swing, as if holding a stack in front of the chest.
// Skinned renderers (skinned_mesh.h) read pose() in their own LateUpdate (EvaluateFrame makes
// sure the pose is this frame's whichever runs first) and re-skin only when its version changed,
// so a character standing still costs nothing after the first frame. The bone matrices are
// composed when pose() is read, from the newest limb angles: a run that draws nothing keeps
// the gait going every frame but never builds a pose it does not show.
//
// Parameters and layers are declared by the scene ("parameters", "layers"); the defaults are the
// ones every character uses. Setting an unknown parameter or layer does nothing (logged once per
// animator). Nothing here allocates after Awake.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render/skeleton.h"

namespace sv {

class Animator : public Component {
    SV_COMPONENT(Animator)
public:
    static void Reflect(FieldTable<Animator>& t) {
        t.Field("parameters", &Animator::parameterNames_);
        t.Field("layers", &Animator::layerNames_);
        t.Field("speedParameter", &Animator::speedParameter_);
        t.Field("carryLayer", &Animator::carryLayer_);
        t.Field("stridesPerSecond", &Animator::stridesPerSecond_);
        t.Field("legSwing", &Animator::legSwing_);
        t.Field("armSwing", &Animator::armSwing_);
        t.Field("carryPitch", &Animator::carryPitch_);
        t.Field("bobHeight", &Animator::bobHeight_);
        t.Field("lean", &Animator::lean_);
    }

    Animator();

    void Awake() override;
    void LateUpdate() override;
    uint8_t Ticks() const override { return kLateUpdate; }

    // --- Parameters --------------------------------------------------------------------------
    // Index of a float parameter, -1 when there is none of that name.
    int GetParameterIndex(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    void SetFloat(int index, float value);
    // 0 for an unknown parameter.
    float GetFloat(std::string_view name) const;
    float GetFloat(int index) const;

    // --- Layers ------------------------------------------------------------------------------
    // Index of a layer by name, -1 when there is none. Layer 0 is the base layer.
    int GetLayerIndex(std::string_view name) const;
    int layerCount() const { return int(layerNames_.size()); }
    // Weight clamped to [0, 1]; the base layer's weight is always 1 and cannot be changed.
    void SetLayerWeight(int index, float weight);
    float GetLayerWeight(int index) const;

    // --- Pose --------------------------------------------------------------------------------
    // Advances the procedural pose by dt seconds from the current parameters (LateUpdate calls
    // it with the frame's scaled delta). When the pose changed, the next read of pose() has a
    // new version.
    void Evaluate(float dt);
    // Evaluate with the frame's scaled delta, at most once per frame (the animator's own
    // LateUpdate and the renderers it poses both call it, whichever runs first wins).
    void EvaluateFrame();
    const SkeletonPose& pose() const {
        if (poseBehind_) ComposePose();
        return pose_;
    }
    // Gait phase in radians, [0, 2 pi).
    float gaitPhase() const { return phase_; }

    // Rotation the pose gives a limb about its pivot, as its pitch in degrees (positive swings
    // the limb's lower end backwards). For tests and debug drawing.
    float BonePitch(HumanBone bone) const;

private:
    void EnsureStorage();
    // Builds pose_ from pitch_ and hips_ and bumps its version.
    void ComposePose() const;
    void WarnUnknown(std::string_view what, std::string_view name) const;

    std::vector<std::string> parameterNames_;
    std::vector<std::string> layerNames_;
    std::string speedParameter_ = "Speed";
    std::string carryLayer_ = "Holding";
    float stridesPerSecond_ = 1.6f;  // full gait cycles per second at speed 1 [Limit: >= 0]
    float legSwing_ = 32;            // degrees each way at speed 1
    float armSwing_ = 26;            // degrees each way at speed 1
    float carryPitch_ = 75;          // degrees the arms rise forward at carry weight 1
    float bobHeight_ = 0.035f;       // metres of hips bob at speed 1
    float lean_ = 6;                 // degrees of forward lean at speed 1

    std::vector<float> values_;
    std::vector<float> weights_;
    bool storageReady_ = false;
    int speedIndex_ = -1;
    int carryIndex_ = -1;
    float phase_ = 0;
    std::array<float, kHumanBoneCount> pitch_{};
    float hips_ = 0;
    // The pose of pitch_ and hips_, composed on the first read after they changed.
    mutable SkeletonPose pose_;
    mutable bool poseBehind_ = false;
    bool evaluatedOnce_ = false;
    uint64_t evaluatedFrame_ = ~uint64_t(0);
    mutable bool warned_ = false;
};

}  // namespace sv

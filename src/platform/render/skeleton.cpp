#include "platform/render/skeleton.h"

#include <cmath>

namespace sv {
namespace {

struct BoneDef {
    HumanBone parent;
    Vector3 pivot;
};

// Parents come before their children, so one pass composes the whole chain.
constexpr std::array<BoneDef, kHumanBoneCount> kBones = {{
    {HumanBone::Hips, {0, 0.95f, 0}},        // Hips (root)
    {HumanBone::Hips, {0, 1.0f, 0}},         // Spine: the waist
    {HumanBone::Spine, {0, 1.55f, 0}},       // Head: the neck
    {HumanBone::Spine, {-0.28f, 1.45f, 0}},  // ArmL: left shoulder
    {HumanBone::Spine, {0.28f, 1.45f, 0}},   // ArmR
    {HumanBone::Hips, {-0.1f, 0.92f, 0}},    // LegL: left hip joint
    {HumanBone::Hips, {0.1f, 0.92f, 0}},     // LegR
}};

// Regions of BoneForPoint (metres, bind pose).
constexpr float kNeckHeight = 1.55f;
constexpr float kArmInnerX = 0.22f;  // torso half width; arms hang outside it
constexpr float kHandHeight = 0.7f;  // lowest point of a hanging hand
constexpr float kHipHeight = 0.9f;
constexpr float kWaistHeight = 1.0f;
constexpr float kMiddleX = 0.02f;  // parts this close to the middle below the hips stay on the hips

Matrix4x4 AboutPivot(Vector3 pivot, Quaternion r) {
    // T(p) x R x T(-p): the rotation's matrix with the translation p - R p.
    Matrix4x4 m = Matrix4x4::TRS(Vector3::zero(), r, Vector3::one());
    const Vector3 t = pivot - r * pivot;
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    return m;
}

}  // namespace

Vector3 BonePivot(HumanBone bone) {
    return kBones[size_t(bone)].pivot;
}
HumanBone BoneParent(HumanBone bone) {
    return kBones[size_t(bone)].parent;
}

HumanBone BoneForPoint(Vector3 p) {
    if (p.y >= kNeckHeight) return HumanBone::Head;
    if (std::fabs(p.x) >= kArmInnerX && p.y >= kHandHeight)
        return p.x < 0 ? HumanBone::ArmL : HumanBone::ArmR;
    if (p.y < kHipHeight) {
        if (p.x < -kMiddleX) return HumanBone::LegL;
        if (p.x > kMiddleX) return HumanBone::LegR;
        return HumanBone::Hips;
    }
    return p.y >= kWaistHeight ? HumanBone::Spine : HumanBone::Hips;
}

bool ParseHumanBone(std::string_view name, HumanBone* out) {
    for (size_t i = 0; i < kHumanBoneNames.size(); ++i)
        if (kHumanBoneNames[i] == name) {
            *out = HumanBone(i);
            return true;
        }
    return false;
}

void SkeletonPose::SetBindPose() {
    local.fill(Quaternion::identity());
    hipsHeight = 0;
    Compose();
}

void SkeletonPose::Compose() {
    for (size_t i = 0; i < kBones.size(); ++i) {
        const Matrix4x4 own = AboutPivot(kBones[i].pivot, local[i]);
        if (i == size_t(HumanBone::Hips)) {
            bones[i] = own;
            bones[i].m[13] += hipsHeight;
        } else {
            bones[i] = bones[size_t(kBones[i].parent)] * own;
        }
    }
}

}  // namespace sv

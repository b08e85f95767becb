// The one humanoid skeleton every character shares, and a pose of it.
//
// Characters are built from primitive parts (no model files), so the skeleton is small and rigid:
// seven bones, each part of a mesh follows exactly one of them. The bind pose stands on the
// origin (feet at y = 0, about 1.8 m tall), faces +Z, with the character's left at -X.
//
//   Hips ─┬─ Spine ─┬─ Head
//         │         ├─ ArmL, ArmR   (pivot at the shoulder)
//         └─ LegL, LegR             (pivot at the hip joint)
//
// A SkeletonPose holds a local rotation per bone plus a vertical hips offset (the walk's bob),
// and after Compose() the matrix per bone that takes a bind-pose point to its posed place, in
// the character's local space.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/math.h"
#include "platform/render/geometry.h"

namespace sv {

enum class HumanBone : uint8_t { Hips, Spine, Head, ArmL, ArmR, LegL, LegR };
inline constexpr int kHumanBoneCount = 7;

// Bone names as data files write them; index = the bone's value.
inline constexpr std::array<std::string_view, kHumanBoneCount> kHumanBoneNames = {
    "Hips", "Spine", "Head", "ArmL", "ArmR", "LegL", "LegR"};

// Bind-pose joint of a bone (character local, metres).
Vector3 BonePivot(HumanBone bone);
// The bone's parent; Hips is the root and answers itself.
HumanBone BoneParent(HumanBone bone);
// The bone a part centred at `p` (bind pose, character local) follows when its mesh does not
// name one: the head above the neck, the arms out at the sides, the legs below the hips
// (left or right of the middle), the spine above the waist, else the hips.
HumanBone BoneForPoint(Vector3 p);
// Parses a bone name; false when it names no bone.
bool ParseHumanBone(std::string_view name, HumanBone* out);

struct SkeletonPose {
    std::array<Quaternion, kHumanBoneCount> local{};  // rotation about the bone's pivot
    float hipsHeight = 0;                             // vertical offset of the whole body, m
    std::array<Matrix4x4, kHumanBoneCount> bones{};   // filled by Compose()
    // Bumped by whoever changes the pose, so skinned renderers re-skin only when it moved.
    uint32_t version = 0;

    // Resets to the bind pose (identity rotations, no offset) and composes.
    void SetBindPose();
    // Parent-first composition: bone = parent x T(pivot) x R x T(-pivot); the root adds the
    // hips offset. Allocates nothing.
    void Compose();
    const Matrix4x4& Bone(HumanBone b) const { return bones[size_t(b)]; }
};

}  // namespace sv

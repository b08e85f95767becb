// Bullet-side state behind Collider and Rigidbody, shared by physics.cpp and physics_world.cpp.
// Engine-internal: the only physics header that includes Bullet; nothing outside
// src/platform/physics/ includes it.
#pragma once

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "platform/physics/physics.h"

namespace sv::phys {

// Broadphase groups; physics_world.h lists who meets whom.
enum : int {
    kGroupStatic = 1,
    kGroupStaticTrigger = 2,
    kGroupKinematic = 4,
    kGroupDynamic = 8,
    kGroupBodyTrigger = 16,
    kGroupQuery = 32,  // ray casts
};
constexpr int kGroupsSolid = kGroupStatic | kGroupKinematic | kGroupDynamic;
constexpr int kGroupsAll = kGroupsSolid | kGroupStaticTrigger | kGroupBodyTrigger;

constexpr int MaskFor(int group) {
    switch (group) {
        case kGroupStatic: return kGroupDynamic | kGroupBodyTrigger | kGroupQuery;
        case kGroupStaticTrigger: return kGroupKinematic | kGroupDynamic | kGroupBodyTrigger | kGroupQuery;
        case kGroupKinematic: return kGroupStaticTrigger | kGroupDynamic | kGroupBodyTrigger | kGroupQuery;
        default: return kGroupsAll | kGroupQuery;  // dynamic bodies and triggers on bodies
    }
}

// What a Bullet collision object's user pointer names.
struct Tag {
    Collider* collider = nullptr;  // set on a collider's own object (static collider or trigger)
    Rigidbody* body = nullptr;     // the body object itself, or the body a trigger follows
};

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// A collider's shape at a given lossyScale, in metres.
struct ScaledShape {
    Vector3 half{};          // Box: half extents
    float radius = 0;        // Sphere, Capsule
    float halfSegment = 0;   // Capsule: half the distance between the cap centres
};

inline ScaledShape ScaleShape(const ColliderShape& s, Vector3 scale) {
    constexpr float kMin = 1e-3f;  // Bullet wants shapes with some size
    const Vector3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    ScaledShape out;
    switch (s.kind) {
        case ColliderShape::Kind::Box:
            out.half = {std::max(0.5f * std::fabs(s.size.x) * a.x, kMin),
                        std::max(0.5f * std::fabs(s.size.y) * a.y, kMin),
                        std::max(0.5f * std::fabs(s.size.z) * a.z, kMin)};
            break;
        case ColliderShape::Kind::Sphere:
            out.radius = std::max(std::fabs(s.radius) * std::max({a.x, a.y, a.z}), kMin);
            break;
        case ColliderShape::Kind::Capsule:
            out.radius = std::max(std::fabs(s.radius) * std::max(a.x, a.z), kMin);
            out.halfSegment = std::max(0.5f * std::fabs(s.height) * a.y - out.radius, 0.0f);
            break;
    }
    return out;
}

// In-place storage for one convex shape: a size or scale change rebuilds it at the same address
// (so the compound or collision object holding the pointer stays valid) and never allocates.
class ShapeSlot {
public:
    ShapeSlot() = default;
    ShapeSlot(const ShapeSlot&) = delete;
    ShapeSlot& operator=(const ShapeSlot&) = delete;
    ~ShapeSlot() { Reset(); }

    btConvexInternalShape* get() const { return shape_; }

    btConvexInternalShape* Build(const ColliderShape& s, Vector3 scale, void* userPointer) {
        Reset();
        const ScaledShape d = ScaleShape(s, scale);
        void* at = static_cast<void*>(bytes_);
        switch (s.kind) {
            case ColliderShape::Kind::Box: shape_ = ::new (at) btBoxShape(ToBt(d.half)); break;
            case ColliderShape::Kind::Sphere: shape_ = ::new (at) btSphereShape(d.radius); break;
            case ColliderShape::Kind::Capsule:
                shape_ = ::new (at) btCapsuleShape(d.radius, 2 * d.halfSegment);
                break;
        }
        shape_->setUserPointer(userPointer);
        return shape_;
    }

    void Reset() {
        if (shape_) shape_->~btConvexInternalShape();
        shape_ = nullptr;
    }

private:
    static constexpr size_t kBytes =
        std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)});
    alignas(16) unsigned char bytes_[kBytes];
    btConvexInternalShape* shape_ = nullptr;
};

}  // namespace sv::phys

namespace sv {

struct Collider::Body {
    PhysicsWorld* world = nullptr;  // set while registered
    size_t worldIndex = 0;          // slot in the world's collider list
    Rigidbody* rigidbody = nullptr; // the body this is part of, or the body a trigger follows
    int childIndex = -1;            // solid part: child slot in the body's compound
    bool inBullet = false;          // `own` is in the Bullet world
    phys::ShapeSlot shape;
    std::unique_ptr<btCollisionObject> solid;  // own object of a static collider (made once)
    std::unique_ptr<btGhostObject> ghost;      // own object of a trigger (made once)
    btCollisionObject* own = nullptr;          // whichever of the two is in use, or nullptr
    phys::Tag tag;
    uint32_t seenVersion = 0;  // transform version last synced
    // Which contact callbacks the receivers of this collider's events override (the components
    // of its object and of its body's object, Component::ContactMask bits), kept until either
    // object's component list changes or the body does.
    uint8_t heard = 0;
    bool heardKnown = false;
    const GameObject* heardBodyObject = nullptr;
    uint32_t heardVersion = 0, heardBodyVersion = 0;
    Vector3 builtScale{};      // lossyScale the shape was built for
    btTransform partPose = btTransform::getIdentity();  // solid part: pose relative to the body
};

struct Rigidbody::Body {
    PhysicsWorld* world = nullptr;  // set while registered
    size_t worldIndex = 0;          // slot in the world's body list
    btCompoundShape compound{false, 4};
    std::unique_ptr<btRigidBody> object;
    std::vector<Collider*> parts;     // compound child i is parts[i]
    std::vector<Collider*> triggers;  // triggers that follow this body
    phys::Tag tag;
    bool inBullet = false;
    uint32_t seenVersion = 0;  // transform version last synced or written
    bool hasMoveTarget = false;
    Vector3 moveTarget{};
};

}  // namespace sv

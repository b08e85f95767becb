// Physics: colliders, trigger volumes, rigid bodies and ray casts, over Bullet.
//
// Components hold handles; the PhysicsWorld (an EngineSystem, physics_world.h) owns the Bullet
// objects. The world steps once per fixed step (50 Hz of scaled game time):
//   1. kinematic bodies and static colliders follow their transforms,
//   2. Bullet steps,
//   3. dynamic bodies write their pose back to their transforms,
//   4. contacts: OnTriggerEnter / OnTriggerStay / OnTriggerExit on the components of both objects
//      of a trigger pair, OnCollisionEnter for new solid contacts.
// A collider without a Rigidbody on its object (or a parent) is static; with one it is part of
// that body. Disabling a collider or deactivating its object removes it from the world (a trigger
// pair then gets its OnTriggerExit).
//
// Who pairs with whom: two colliders meet only if at least one of them belongs to a Rigidbody.
// Static with static never pairs (not even a static trigger with a static collider), kinematic
// with static or kinematic only through a trigger, and a body never meets its own colliders.
// Contact callbacks go to every awake component of the collider's object (disabled ones too,
// so they can enable themselves in response) and, when the collider is part of a Rigidbody on a
// parent object, to that object's components as well. See physics_world.h for the details.
// Units: metres, seconds, kilograms; gravity (0, -9.81, 0).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class Rigidbody;
class PhysicsWorld;

// The shape a collider describes, in its object's local units (before lossyScale).
struct ColliderShape {
    enum class Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vector3 size = Vector3::one();  // Box: full extents
    float radius = 0.5f;            // Sphere, Capsule
    float height = 2.0f;            // Capsule: total height along local Y, caps included
};

// Base of every collider shape.
class Collider : public Component {
public:
    ~Collider() override;
    bool isTrigger() const { return isTrigger_; }
    // Switching while in the world ends the collider's pairs (OnTriggerExit) and starts afresh.
    void SetTrigger(bool t);
    Vector3 center() const { return center_; }  // local offset of the shape
    void SetCenter(Vector3 c);
    // The body this collider is part of: the nearest enabled Rigidbody on its object or a
    // parent, or nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space axis-aligned bounds of the shape (lossyScale applied).
    void GetBounds(Vector3& min, Vector3& max) const;
    // Shape parameters in local units.
    virtual ColliderShape shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }
    bool HearsVisibility() const override { return false; }

    // Physics world use.
    struct Body;
    Body* body() const { return body_.get(); }
    // Tells the world the shape parameters changed (the setters call it).
    virtual void RebuildShape();

protected:
    Collider();  // out of line, like the destructor: Body is complete only in physics.cpp
    bool isTrigger_ = false;
    Vector3 center_{};
    std::unique_ptr<Body> body_;
    friend class PhysicsWorld;
};

class BoxCollider : public Collider {
    SV_COMPONENT(BoxCollider)
public:
    static void Reflect(FieldTable<BoxCollider>& t) {
        t.Field("isTrigger", &BoxCollider::isTrigger_);
        t.Field("center", &BoxCollider::center_);
        t.Field("size", &BoxCollider::size_);
    }
    Vector3 size() const { return size_; }  // full extents, local units
    void SetSize(Vector3 s);
    ColliderShape shape() const override {
        return {ColliderShape::Kind::Box, size_, 0, 0};
    }

private:
    Vector3 size_ = Vector3::one();
};

class SphereCollider : public Collider {
    SV_COMPONENT(SphereCollider)
public:
    static void Reflect(FieldTable<SphereCollider>& t) {
        t.Field("isTrigger", &SphereCollider::isTrigger_);
        t.Field("center", &SphereCollider::center_);
        t.Field("radius", &SphereCollider::radius_);
    }
    // Local units; the largest axis of lossyScale scales it.
    float radius() const { return radius_; }
    void SetRadius(float r);
    ColliderShape shape() const override {
        return {ColliderShape::Kind::Sphere, Vector3::zero(), radius_, 0};
    }

private:
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
    SV_COMPONENT(CapsuleCollider)
public:
    static void Reflect(FieldTable<CapsuleCollider>& t) {
        t.Field("isTrigger", &CapsuleCollider::isTrigger_);
        t.Field("center", &CapsuleCollider::center_);
        t.Field("radius", &CapsuleCollider::radius_);
        t.Field("height", &CapsuleCollider::height_);
    }
    // The radius scales with the larger of lossyScale x and z, the height with y.
    float radius() const { return radius_; }
    float height() const { return height_; }  // total height along local Y, caps included
    void SetRadius(float r);
    void SetHeight(float h);
    ColliderShape shape() const override {
        return {ColliderShape::Kind::Capsule, Vector3::zero(), radius_, height_};
    }

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

// A simulated body. Dynamic bodies move under gravity, forces and contacts and write their pose
// back to the transform each fixed step; moving a dynamic body's transform from code teleports
// it (its velocity is kept). Kinematic bodies follow their transform and push dynamic bodies
// out of the way. Every setter works both before the body enters the world and while it is in.
class Rigidbody : public Component {
    SV_COMPONENT(Rigidbody)
public:
    static void Reflect(FieldTable<Rigidbody>& t) {
        t.Field("mass", &Rigidbody::mass_);
        t.Field("isKinematic", &Rigidbody::isKinematic_);
        t.Field("useGravity", &Rigidbody::useGravity_);
        t.Field("freezeRotation", &Rigidbody::freezeRotation_);
        t.Field("drag", &Rigidbody::drag_);
    }
    Rigidbody();  // out of line: Body is complete only in physics.cpp
    ~Rigidbody() override;

    bool isKinematic() const { return isKinematic_; }
    // Becoming kinematic stops the body where it is (velocity zero); becoming dynamic starts it
    // at rest from wherever its transform is.
    void SetKinematic(bool k);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool g);
    float mass() const { return mass_; }  // kg [Limit: > 0; smaller values are taken as 0.001]
    void SetMass(float kg);
    Vector3 velocity() const;          // m/s (a kinematic body reports the speed it follows at)
    void SetVelocity(Vector3 v);       // ignored by kinematic bodies
    void AddForce(Vector3 force);      // N, applied at the centre of mass during the next step
    void MovePosition(Vector3 p);      // kinematic move to a world position this step
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool f);
    // Linear drag, 1/s [Limit: >= 0]: with drag d a free body keeps 1/(1 + d * 0.02) of its
    // speed per fixed step.
    float drag() const { return drag_; }
    void SetDrag(float d);
    // A dynamic body that came to rest and is no longer simulated until something touches it.
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }
    bool HearsVisibility() const override { return false; }

    struct Body;
    Body* body() const { return body_.get(); }

private:
    float mass_ = 1;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    bool freezeRotation_ = false;
    float drag_ = 0;
    Vector3 pendingVelocity_{};  // SetVelocity before the body is in the world
    std::unique_ptr<Body> body_;
    friend class PhysicsWorld;
};

struct Collision {
    Collider* collider = nullptr;  // the other collider
    Vector3 point{};               // world position of the deepest contact
    Vector3 normal{};              // unit, from the other collider towards this one
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point{};
    Vector3 normal{};  // unit surface normal at the hit, facing the ray's origin side
    float distance = 0;  // metres from the origin
};

class Physics {
public:
    // Closest hit along the ray within maxDistance; triggers are ignored unless hitTriggers.
    // `direction` need not be unit length; a zero direction or maxDistance <= 0 never hits.
    // The query sees transforms as they are now (it syncs moved colliders first). A ray that
    // starts inside a collider does not hit that collider.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit = nullptr,
                        bool hitTriggers = false);
    static Vector3 gravity();
};

}  // namespace sv

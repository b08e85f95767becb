// PhysicsWorld: the engine system that owns the Bullet world behind the physics components.
//
// Sections: 1. what one fixed step does  2. pairing and contact rules  3. the class
//
// 1. FixedStep(dt), after FixedUpdate in every 50 Hz step:
//    a. sync: static colliders, triggers and kinematic bodies take the pose (and lossyScale) of
//       their transforms; a dynamic body whose transform was moved by code is teleported there
//       (the bounds of awake objects are left to Bullet's step, which updates them anyway),
//    b. Bullet steps exactly once by dt,
//    c. every awake dynamic body writes its world position and rotation to its transform,
//    d. contacts are compared with the previous step's and the callbacks are delivered.
//
// 2. Pairing. Broadphase groups decide who may meet:
//      static collider     - dynamic, trigger on a body
//      static trigger      - kinematic, dynamic, trigger on a body
//      kinematic body      - static trigger, dynamic, trigger on a body
//      dynamic body        - everything
//      trigger on a body   - everything
//    so two colliders without a Rigidbody never pair, and a body never meets its own colliders.
//    A trigger pair is touching while the shapes overlap (share volume; touching faces do not
//    count; against a sphere or capsule a box's edges are rounded by its collision margin):
//    Bullet's broadphase finds the candidates and the world tests the shapes itself
//    (shape_overlap.h), with no contact manifold; a solid pair while Bullet keeps a contact
//    between them. Trigger pairs get OnTriggerEnter once, OnTriggerStay on each later
//    step, OnTriggerExit when they part or when either collider leaves the world (disabled,
//    object deactivated or destroyed, trigger flag switched). Solid pairs get OnCollisionEnter
//    once when they start touching. Both sides hear every event: the receiving collider's
//    object (and its Rigidbody's object when that is a parent) gets the other collider.
//    Callbacks may do anything, including deactivating or destroying the objects involved:
//    events are queued and delivered through handles, and an event whose pair ended meanwhile
//    is dropped (a side that never heard Enter never hears Exit). Leaving the world delivers
//    its Exits at once, before a destroyed collider is deleted.
//    When a scene unloads, its colliders and bodies leave the world silently (no Exit).
//
//    A kinematic body with no solid part of its own (a held product whose collider is off) is
//    kept out of Bullet's world until it gets one or turns dynamic: it could touch nothing,
//    and Bullet would update it every step, as it never sleeps.
//
// 3. Steady state allocates nothing on our side: the collider, body, pair and event lists are
//    reserved and reused, shapes are rebuilt in place. Bullet's own blocks are recycled
//    (bullet_memory.h); LibraryAllocations() counts what it still takes from the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/physics/physics.h"

namespace sv {

class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The most recently created world still alive (the engine's), or nullptr.
    static PhysicsWorld* Current();

    void FixedStep(float dt) override;
    void OnSceneUnloading(Scene& scene) override;
    void OnSceneLoaded(Scene& scene) override;

    // Brings every collider and body in line with its transform now (FixedStep and Raycast do
    // this themselves).
    void SyncTransforms();
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit,
                 bool hitTriggers);
    Vector3 gravity() const { return gravity_; }

    // --- Component use -----------------------------------------------------------------------
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);  // delivers the collider's Exits before returning
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void ShapeChanged(Collider& c);
    void BodyModeChanged(Rigidbody& rb);  // kinematic, gravity, mass, drag, freezeRotation
    // A component going away without OnDisable: leave the world without callbacks.
    void Forget(Collider& c);
    void Forget(Rigidbody& rb);

    // --- Diagnostics -------------------------------------------------------------------------
    size_t colliderCount() const { return colliders_.size(); }
    size_t bodyCount() const { return bodies_.size(); }
    size_t objectCount() const;  // Bullet collision objects in the world
    size_t pairCount() const { return pairs_.size(); }
    // Heap allocations made for Bullet since start-up (all worlds): blocks Bullet frees are kept
    // and handed out again (bullet_memory.h), so a steady world makes none.
    static uint64_t LibraryAllocations();
    // Blocks Bullet has asked for since start-up, served from the kept ones or not.
    static uint64_t LibraryRequests();

private:
    struct Impl;
    struct Pair {
        uint64_t k0 = 0, k1 = 0;  // collider ids, k0 < k1
        Handle<Collider> a, b;    // a has id k0
        Vector3 point{}, normal{};  // normal from b towards a
        bool trigger = false;
        bool entered[2] = {false, false};  // side a heard Enter, side b heard Enter
        bool operator<(const Pair& o) const { return k0 != o.k0 ? k0 < o.k0 : k1 < o.k1; }
    };
    enum class EventType : uint8_t { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
    struct Event {
        EventType type;
        uint8_t side;  // 0: a hears about b, 1: b hears about a
        uint64_t k0, k1;
        Handle<Collider> self, other;
        Vector3 point, normal;  // normal towards `self`
    };

    // Membership
    Rigidbody* FindOwner(const Collider& c) const;
    void Attach(Collider& c);  // puts the collider into Bullet as static, trigger or body part
    void Detach(Collider& c);  // takes it out of Bullet, keeps it registered
    void Rehome(Collider& c);
    void RehomeSubtree(GameObject* go);
    void RemoveBodyObject(Rigidbody& rb);
    void AddBodyObject(Rigidbody& rb);
    void UpdatePresence(Rigidbody& rb);  // in Bullet's world, or out of it while it touches nothing
    void UpdateMass(Rigidbody& rb);
    void SyncCollider(Collider& c, bool force);
    void SyncBody(Rigidbody& rb);
    void WakeAround(Collider& c);
    void Unregister(Collider& c);
    void Unregister(Rigidbody& rb);
    void DropPairs(Collider& c, bool deliverExits);

    // Contacts
    void CollectContacts();
    // Adds this step's pair of the two colliders (normal from b towards a), unless they are one
    // collider or parts of one body.
    void AddPair(Collider* a, Collider* b, Vector3 point, Vector3 normal);
    void ComparePairs();
    void Drain();
    void Deliver(const Event& e);
    Pair* FindPair(uint64_t k0, uint64_t k1);
    // Adds the components of `go` that hear `callback` (a Component::ContactMask bit).
    void CollectTargets(GameObject* go, uint8_t callback);
    static uint8_t CallbackOf(EventType type);  // its Component::ContactMask bit
    // The callbacks some receiver of the collider's events overrides (Component::ContactMask).
    uint8_t Heard(Collider& c);

    std::unique_ptr<Impl> impl_;
    Vector3 gravity_{0, -9.81f, 0};
    std::vector<Collider*> colliders_;   // registered colliders; Body::worldIndex is the slot
    std::vector<Rigidbody*> bodies_;     // registered bodies; Body::worldIndex is the slot
    std::vector<Pair> pairs_;            // touching pairs after the last step, sorted
    std::vector<Pair> current_;          // this step's pairs while comparing
    std::vector<Event> queue_;           // events waiting for delivery
    std::vector<Handle<Component>> targets_;  // receivers of the event being delivered
    bool draining_ = false;
    bool boundsInStep_ = false;  // the sync runs just before Bullet's step updates bounds
    uint32_t epoch_ = 0;  // bumped when a scene unloads; delivery in progress stops
};

}  // namespace sv

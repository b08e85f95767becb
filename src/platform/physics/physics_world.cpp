// PhysicsWorld over Bullet. Sections: 1. set-up  2. membership  3. the fixed step and sync
// 4. contacts and their callbacks  5. scenes  6. ray casts
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/bullet_memory.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/shape_overlap.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace sv {

using namespace phys;

namespace {

PhysicsWorld* g_world = nullptr;

// Bullet's allocations go through the recycling heap (bullet_memory.h) from the start of the
// program, before any Bullet object can exist: a block must be freed by the allocator that
// made it.
void InstallBulletHeap() { btAlignedAllocSetCustom(BulletAllocate, BulletFree); }
const bool g_bulletHeapInstalled = (InstallBulletHeap(), true);

// A kinematic body whose transform moved farther than this in one step was placed there, not
// swept there: it gets no velocity from the jump (metres).
constexpr float kJumpDistance = 1.0f;
// Bodies slower than this for two seconds go to sleep (m/s, rad/s).
constexpr float kSleepLinear = 0.2f;
constexpr float kSleepAngular = 0.2f;
constexpr float kAngularDrag = 0.05f;
// Longest ray we cast (a ray of infinite length is cut to this), metres.
constexpr float kMaxRay = 1e5f;

// Broadphase filter: the group masks, and never a body with its own colliders.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Both masks must accept the other side. Two static colliders fail here, because the
        // static mask holds only the dynamic, body trigger and query groups.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        auto* t0 = static_cast<const Tag*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* t1 = static_cast<const Tag*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        // A trigger's tag names the body it follows, so it is kept apart from that body and from
        // the body's other triggers. The null test matters: two objects without a body must not
        // count as sharing one.
        return !(t0 && t1 && t0->body && t0->body == t1->body);
    }
};

// Bullet's damping keeps (1 - b)^dt of the speed over dt; our drag keeps 1 / (1 + d * dt) per
// fixed step. Same loss per step: 1 - b = (1 / (1 + d * dt))^(1 / dt).
btScalar BulletDamping(float drag) {
    if (drag <= 0) return 0;
    // The fallback keeps the exponent 1 / dt finite when the fixed step is zero.
    const float dt = Time::fixedDeltaTime() > 0 ? Time::fixedDeltaTime() : 0.02f;
    // With drag 1 and dt 0.02 the speed kept per step is 1 / 1.02 = 0.9804; to the power 50 that
    // is 0.372, so the damping is 0.628. Bullet then keeps 0.372^0.02 = 0.9804 per step.
    return btScalar(std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f));
}

btTransform PoseOf(const Transform* t) {
    return btTransform(ToBt(t->rotation()), ToBt(t->position()));
}

// World pose of a collider's shape: its transform's, moved by the scaled centre.
btTransform ShapePose(const Collider& c) {
    const Transform* t = c.transform();
    return btTransform(ToBt(t->rotation()), ToBt(t->TransformPoint(c.center())));
}

// Pose of a collider's shape relative to the body it is part of.
btTransform PartPose(const Collider& c, const Rigidbody& rb) {
    const Transform* ct = c.transform();
    const Transform* bt = rb.transform();
    // On the body's own object the relative rotation is exactly identity and only the scaled
    // centre remains: scale 2 and centre (0, 1, 0) give (0, 2, 0).
    if (ct == bt) return btTransform(btQuaternion::getIdentity(), ToBt(Vector3::Scale(ct->lossyScale(), c.center())));
    // Only the body's rotation and position are undone, not its scale: body poses carry none, and
    // lossyScale is already built into the shape.
    const Quaternion inv = Quaternion::Inverse(bt->rotation());
    const Vector3 origin = inv * (ct->TransformPoint(c.center()) - bt->position());
    return btTransform(ToBt((inv * ct->rotation()).Normalized()), ToBt(origin));
}

bool SamePose(const btTransform& a, const btTransform& b) {
    constexpr btScalar kEps = 1e-6f;
    if ((a.getOrigin() - b.getOrigin()).length2() > kEps * kEps) return false;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    // q and -q are the same rotation, hence the absolute value of the dot product before comparing
    // it with 1.
    return std::fabs(std::fabs(qa.dot(qb)) - 1) < kEps;
}

// Collider behind one side of a contact: the object's own collider, or the compound child.
Collider* ColliderOf(const btCollisionObject* o, int childIndex) {
    const Tag* t = static_cast<const Tag*>(o->getUserPointer());
    if (!t) return nullptr;
    if (t->collider) return t->collider;
    // What is left is a body's compound, whose child index tells which collider was touched.
    // ShapeSlot::Build stored that collider in the child's user pointer.
    if (!t->body || !t->body->body()) return nullptr;
    const btCompoundShape& cs = t->body->body()->compound;
    if (childIndex < 0 || childIndex >= cs.getNumChildShapes()) return nullptr;
    return static_cast<Collider*>(cs.getChildShape(childIndex)->getUserPointer());
}

// Bullet runs its narrowphase (a contact algorithm and a manifold per pair, kept and refreshed
// every step) only for solid pairs. A pair with a trigger needs no contact points, only whether
// the shapes overlap: the dispatcher tests that itself and notes the overlapping parts.
struct TriggerOverlap {
    const btCollisionObject* o0;
    const btCollisionObject* o1;
    int child0, child1;  // compound child on that side, -1 for an object's own shape
};

class Dispatcher : public btCollisionDispatcher {
public:
    explicit Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        setNearCallback(&Dispatcher::Near);
        overlaps_.reserve(1024);
    }
    const std::vector<TriggerOverlap>& overlaps() const { return overlaps_; }
    void ClearOverlaps() { overlaps_.clear(); }

private:
    static void Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        constexpr int kTriggers = kGroupStaticTrigger | kGroupBodyTrigger;
        if (!((pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup) & kTriggers)) {
            btCollisionDispatcher::defaultNearCallback(pair, d, info);
            return;
        }
        static_cast<Dispatcher&>(d).TestTrigger(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject),
                                                static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    }

    // Every part of one side against every part of the other. A body's parts are the children of
    // its compound (numbered from 0); a trigger or static collider is one shape (numbered -1).
    void TestTrigger(const btCollisionObject* o0, const btCollisionObject* o1) {
        const int n0 = PartCount(*o0), n1 = PartCount(*o1);
        for (int i = n0 < 0 ? -1 : 0; i < std::max(n0, 0); ++i) {
            btTransform p0;
            const btCollisionShape& c0 = Part(*o0, i, p0);
            for (int j = n1 < 0 ? -1 : 0; j < std::max(n1, 0); ++j) {
                btTransform p1;
                const btCollisionShape& c1 = Part(*o1, j, p1);
                if (ShapesOverlap(c0, p0, c1, p1)) overlaps_.push_back({o0, o1, i, j});
            }
        }
    }

    // Children of a compound, or -1 for an object of one shape.
    static int PartCount(const btCollisionObject& o) {
        const btCollisionShape* s = o.getCollisionShape();
        return s->isCompound() ? static_cast<const btCompoundShape*>(s)->getNumChildShapes() : -1;
    }

    static const btCollisionShape& Part(const btCollisionObject& o, int child, btTransform& pose) {
        if (child < 0) {
            pose = o.getWorldTransform();
            return *o.getCollisionShape();
        }
        const auto* compound = static_cast<const btCompoundShape*>(o.getCollisionShape());
        pose = o.getWorldTransform() * compound->getChildTransform(child);
        return *compound->getChildShape(child);
    }

    std::vector<TriggerOverlap> overlaps_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// 1. Set-up
// ---------------------------------------------------------------------------------------------

// Bullet's solver keeps its work arrays between steps, but sizes some of them to the exact count
// of a step; reserved ahead, a crowd one body bigger than ever does not cost a heap call there.
struct Solver : btSequentialImpulseConstraintSolver {
    void Reserve(int bodies, int contacts) {
        m_tmpSolverBodyPool.reserve(bodies);
        m_tmpSolverContactConstraintPool.reserve(contacts);
        m_tmpSolverContactFrictionConstraintPool.reserve(contacts);
        m_orderTmpConstraintPool.reserve(contacts);
        m_orderFrictionConstraintPool.reserve(contacts);
    }
};

// Room in the world's per-object arrays, doubled whenever the objects reach it (in the add
// paths, never in the step): the world list, the moving bodies, the islands' union-find (sized
// exactly to the objects on every step), the solver's bodies and contacts.
constexpr int kFirstObjectRoom = 1024;
constexpr int kContactsPerObject = 4;

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    Solver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    int objectRoom = 0;

    void MakeRoom() {
        const int objects = world.getNumCollisionObjects();
        if (objects < objectRoom) return;
        objectRoom = std::max(kFirstObjectRoom, 2 * objects);
        world.getCollisionObjectArray().reserve(objectRoom);
        world.getNonStaticRigidBodies().reserve(objectRoom);
        btUnionFind& islands = world.getSimulationIslandManager()->getUnionFind();
        const int used = islands.getNumElements();
        islands.allocate(objectRoom);  // a resize: the next step sets the count it needs
        islands.allocate(used);
        solver.Reserve(objectRoom, kContactsPerObject * objectRoom);
    }
};

PhysicsWorld::PhysicsWorld() {
    (void)g_bulletHeapInstalled;
    impl_ = std::make_unique<Impl>();
    impl_->world.setGravity(ToBt(gravity_));
    // Static colliders update their bounds when they move; the rest are active anyway.
    impl_->world.setForceUpdateAllAabbs(false);
    impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    impl_->MakeRoom();
    colliders_.reserve(1024);
    bodies_.reserve(512);
    pairs_.reserve(512);
    current_.reserve(512);
    queue_.reserve(512);
    targets_.reserve(64);
    g_world = this;
}

// Colliders go first, so the bodies have no parts or triggers left to rehome. Forget clears each
// component's world pointer, so components that outlive this world do not call back into it.
PhysicsWorld::~PhysicsWorld() {
    while (!colliders_.empty()) Forget(*colliders_.back());
    while (!bodies_.empty()) Forget(*bodies_.back());
    if (g_world == this) g_world = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return g_world; }

// Solid parts of a body are not counted one by one: a body with three of them is a single object.
size_t PhysicsWorld::objectCount() const { return size_t(impl_->world.getNumCollisionObjects()); }

uint64_t PhysicsWorld::LibraryAllocations() { return BulletSystemAllocations(); }
uint64_t PhysicsWorld::LibraryRequests() { return BulletRequests(); }

// ---------------------------------------------------------------------------------------------
// 2. Membership
// ---------------------------------------------------------------------------------------------

Rigidbody* PhysicsWorld::FindOwner(const Collider& c) const {
    // Walks from the collider's own object upwards and takes the nearest Rigidbody registered
    // here. Registration, not enabled(), decides, so AddBody and Unregister control the result
    // through the world pointer. All components are checked because an unregistered Rigidbody must
    // not hide a registered one beside it.
    for (const Transform* t = c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->body_ && rb->body_->world == this) return rb;
    return nullptr;
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.body_ && c.body_->world) return;
    if (!c.body_) c.body_ = std::make_unique<Collider::Body>();
    c.body_->world = this;
    c.body_->worldIndex = colliders_.size();
    colliders_.push_back(&c);
    Attach(c);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (!c.body_ || c.body_->world != this) return;
    // The collider is fully out before any callback runs: it is unregistered, then its pairs are
    // erased and their exits queued, and only then does Drain deliver. If a delivery is already
    // running, the exits wait for that outer loop.
    Unregister(c);
    DropPairs(c, true);
    Drain();
}

void PhysicsWorld::Forget(Collider& c) {
    if (!c.body_ || c.body_->world != this) return;
    Unregister(c);
    // Drops the pairs without queuing exits, so the collider on the other side hears nothing
    // either.
    DropPairs(c, false);
}

// Removes in constant time by moving the last collider into the freed slot and correcting its
// worldIndex. List order is not kept. When c is itself the last entry the move writes it onto
// itself and pop_back removes it.
void PhysicsWorld::Unregister(Collider& c) {
    Detach(c);
    Collider::Body& b = *c.body_;
    Collider* last = colliders_.back();
    colliders_[b.worldIndex] = last;
    last->body_->worldIndex = b.worldIndex;
    colliders_.pop_back();
    b.world = nullptr;
}

void PhysicsWorld::Attach(Collider& c) {
    Collider::Body& b = *c.body_;
    btDiscreteDynamicsWorld& w = impl_->world;
    const Transform* tr = c.transform();
    b.seenVersion = tr->version();
    b.builtScale = tr->lossyScale();
    b.shape.Build(c.shape(), b.builtScale, &c);
    Rigidbody* rb = FindOwner(c);
    b.rigidbody = rb;

    if (rb && !c.isTrigger_) {  // a part of the body's compound
        Rigidbody::Body& rbb = *rb->body_;
        b.partPose = PartPose(c, *rb);
        b.childIndex = rbb.compound.getNumChildShapes();
        rbb.compound.addChildShape(b.partPose, b.shape.get());
        rbb.parts.push_back(&c);
        UpdateMass(*rb);
        UpdatePresence(*rb);
        return;
    }

    int group;
    if (c.isTrigger_) {
        if (!b.ghost) b.ghost = std::make_unique<btGhostObject>();
        b.own = b.ghost.get();
        b.own->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        b.own->forceActivationState(DISABLE_DEACTIVATION);  // always checked, even beside sleepers
        group = rb ? kGroupBodyTrigger : kGroupStaticTrigger;
        if (rb) rb->body_->triggers.push_back(&c);
    } else {
        if (!b.solid) b.solid = std::make_unique<btCollisionObject>();
        b.own = b.solid.get();
        b.own->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        b.own->forceActivationState(ISLAND_SLEEPING);
        group = kGroupStatic;
    }
    b.tag = {&c, rb};
    b.own->setUserPointer(&b.tag);
    b.own->setCollisionShape(b.shape.get());
    b.own->setWorldTransform(ShapePose(c));
    w.addCollisionObject(b.own, group, MaskFor(group));
    b.inBullet = true;
    impl_->MakeRoom();
    if (group == kGroupStatic) WakeAround(c);
}

void PhysicsWorld::Detach(Collider& c) {
    Collider::Body& b = *c.body_;
    if (b.own && b.inBullet) {
        if (b.own == b.solid.get()) WakeAround(c);  // what rested on it falls
        impl_->world.removeCollisionObject(b.own);
        b.inBullet = false;
    }
    b.own = nullptr;
    b.tag = {};
    if (Rigidbody* rb = b.rigidbody) {
        Rigidbody::Body& rbb = *rb->body_;
        if (b.childIndex >= 0) {
            // The compound moves its last child into the freed slot; follow it.
            const int i = b.childIndex;
            rbb.compound.removeChildShapeByIndex(i);
            rbb.compound.recalculateLocalAabb();
            Collider* moved = rbb.parts.back();
            rbb.parts[size_t(i)] = moved;
            rbb.parts.pop_back();
            if (moved != &c) moved->body_->childIndex = i;
            b.childIndex = -1;
            UpdateMass(*rb);
            UpdatePresence(*rb);
        } else {
            auto it = std::find(rbb.triggers.begin(), rbb.triggers.end(), &c);
            if (it != rbb.triggers.end()) {
                *it = rbb.triggers.back();
                rbb.triggers.pop_back();
            }
        }
        b.rigidbody = nullptr;
    }
    b.shape.Reset();
}

void PhysicsWorld::Rehome(Collider& c) {
    // Changes a collider's owner without touching pairs_: pairs are keyed by collider id, so a
    // trigger contact that lasts through the change gets no Exit and second Enter.
    if (FindOwner(c) == c.body_->rigidbody) return;
    Detach(c);
    Attach(c);
}

void PhysicsWorld::RehomeSubtree(GameObject* go) {
    for (const auto& comp : go->components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()))
            if (c->body_ && c->body_->world == this) Rehome(*c);
    // Descends even below other bodies; colliders there find the same nearer owner as before and
    // Rehome leaves them alone.
    for (Transform* child : go->transform()->children()) RehomeSubtree(child->gameObject());
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.body_ && rb.body_->world) return;
    if (!rb.body_) {
        rb.body_ = std::make_unique<Rigidbody::Body>();
        Rigidbody::Body& b = *rb.body_;
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &b.compound);
        b.object = std::make_unique<btRigidBody>(info);
        b.tag = {nullptr, &rb};
        b.object->setUserPointer(&b.tag);
        b.object->setSleepingThresholds(kSleepLinear, kSleepAngular);
    }
    Rigidbody::Body& b = *rb.body_;
    btRigidBody& o = *b.object;
    b.world = this;
    b.worldIndex = bodies_.size();
    bodies_.push_back(&rb);

    const btTransform pose = PoseOf(rb.transform());
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    o.setAngularVelocity(btVector3(0, 0, 0));
    o.setLinearVelocity(rb.isKinematic_ ? btVector3(0, 0, 0) : ToBt(rb.pendingVelocity_));
    o.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    o.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    o.clearForces();
    rb.pendingVelocity_ = {};
    b.seenVersion = rb.transform()->version();
    b.hasMoveTarget = false;
    o.forceActivationState(rb.isKinematic_ ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    o.setDeactivationTime(0);
    UpdateMass(rb);
    RehomeSubtree(rb.gameObject());  // colliders below it join the body
    UpdatePresence(rb);
}

// Runs no callbacks and leaves the pairs in place, since pairs belong to colliders. Forget
// therefore does the same work for a body.
void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    if (!rb.body_ || rb.body_->world != this) return;
    Unregister(rb);
}

void PhysicsWorld::Forget(Rigidbody& rb) {
    if (!rb.body_ || rb.body_->world != this) return;
    Unregister(rb);
}

void PhysicsWorld::Unregister(Rigidbody& rb) {
    Rigidbody::Body& b = *rb.body_;
    RemoveBodyObject(rb);
    Rigidbody* last = bodies_.back();
    bodies_[b.worldIndex] = last;
    last->body_->worldIndex = b.worldIndex;
    bodies_.pop_back();
    b.world = nullptr;
    // Its colliders go to the next body up, or become static. Pairs are kept: they belong to
    // the colliders, which stay in the world. Colliders on an object going inactive with the
    // body (a character returned to the pool) hear OnDisable in a moment and leave the world:
    // they are only taken off the body, not put back in as static for that moment.
    auto leave = [this](Collider& c) {
        if (c.gameObject()->activeInHierarchy())
            Rehome(c);
        else
            Detach(c);
    };
    while (!b.parts.empty()) leave(*b.parts.back());
    while (!b.triggers.empty()) leave(*b.triggers.back());
}

void PhysicsWorld::AddBodyObject(Rigidbody& rb) {
    Rigidbody::Body& b = *rb.body_;
    if (b.inBullet) return;
    const int group = rb.isKinematic_ ? kGroupKinematic : kGroupDynamic;
    impl_->world.addRigidBody(b.object.get(), group, MaskFor(group));
    b.inBullet = true;
    impl_->MakeRoom();
    // addRigidBody hands every dynamic body the world's gravity; ours may have none.
    const bool falls = rb.useGravity_ && !rb.isKinematic_;
    b.object->setGravity(falls ? ToBt(gravity_) : btVector3(0, 0, 0));
}

void PhysicsWorld::RemoveBodyObject(Rigidbody& rb) {
    Rigidbody::Body& b = *rb.body_;
    if (!b.inBullet) return;
    impl_->world.removeRigidBody(b.object.get());
    b.inBullet = false;
}

void PhysicsWorld::UpdatePresence(Rigidbody& rb) {
    Rigidbody::Body& b = *rb.body_;
    if (b.world != this) return;  // leaving the world: it stays out
    // A kinematic body without a solid part touches nothing and nothing touches it: Bullet need
    // not carry it (a held product, whose collider is off). Its triggers are objects of their
    // own and keep working; a dynamic body stays in to fall.
    const bool wanted = !rb.isKinematic_ || !b.parts.empty();
    if (wanted == b.inBullet) return;
    if (!wanted) {
        RemoveBodyObject(rb);
        return;
    }
    // Back in where its transform is now, at rest: the way there was not a sweep.
    btRigidBody& o = *b.object;
    const btTransform pose = PoseOf(rb.transform());
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    if (rb.isKinematic_) {
        o.setLinearVelocity(btVector3(0, 0, 0));
        o.setAngularVelocity(btVector3(0, 0, 0));
    }
    o.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    o.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    b.seenVersion = rb.transform()->version();
    AddBodyObject(rb);
}

// Recomputes all of the Bullet object's settings from the component and its compound, so it can be
// repeated after any change of parts, shape or settings. It leaves a dynamic body awake.
void PhysicsWorld::UpdateMass(Rigidbody& rb) {
    Rigidbody::Body& b = *rb.body_;
    btRigidBody& o = *b.object;
    if (rb.isKinematic_) {
        o.setMassProps(0, btVector3(0, 0, 0));
    } else {
        // Bullet treats zero mass as immovable, so a dynamic body always gets at least 0.001 kg.
        const btScalar mass = std::max(rb.mass_, 0.001f);
        btVector3 inertia(0, 0, 0);
        // An empty compound has no meaningful bounds to compute inertia from. Zero inertia makes
        // Bullet use a zero inverse, so a body without solid parts moves but is not turned by
        // torques.
        if (b.compound.getNumChildShapes() > 0) b.compound.calculateLocalInertia(mass, inertia);
        o.setMassProps(mass, inertia);
    }
    // setMassProps marks a massless body static; a kinematic one is kinematic only.
    int flags = o.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                          btCollisionObject::CF_KINEMATIC_OBJECT);
    if (rb.isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o.setCollisionFlags(flags);
    o.setFlags((o.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) | (rb.useGravity_ ? 0 : BT_DISABLE_WORLD_GRAVITY));
    const bool falls = rb.useGravity_ && !rb.isKinematic_;
    // Set after the mass, because Bullet stores gravity as a force for the current mass: 2 kg at
    // 9.81 m/s² is 19.62 N.
    o.setGravity(falls ? ToBt(gravity_) : btVector3(0, 0, 0));
    o.setAngularFactor(rb.freezeRotation_ ? 0 : 1);
    // The zero angular factor blocks new torques and impulses but leaves existing spin, which has
    // to be stopped separately.
    if (rb.freezeRotation_) o.setAngularVelocity(btVector3(0, 0, 0));
    o.setDamping(BulletDamping(rb.drag_), BulletDamping(kAngularDrag));
    o.updateInertiaTensor();
    // Parts may have been added, moved or resized, so the broadphase needs the new bounds at once.
    if (b.inBullet) impl_->world.updateSingleAabb(&o);
    if (!rb.isKinematic_) o.activate(true);
}

void PhysicsWorld::BodyModeChanged(Rigidbody& rb) {
    if (!rb.body_ || rb.body_->world != this) return;
    Rigidbody::Body& b = *rb.body_;
    btRigidBody& o = *b.object;
    const bool wasKinematic = o.isKinematicObject();
    if (wasKinematic == rb.isKinematic_) {
        UpdateMass(rb);
        return;
    }
    // A change of kind changes the broadphase group: out of the world and back in. The body
    // stays where its transform is and starts (or stops) at rest.
    RemoveBodyObject(rb);
    const btTransform pose = PoseOf(rb.transform());
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    o.setLinearVelocity(btVector3(0, 0, 0));
    o.setAngularVelocity(btVector3(0, 0, 0));
    o.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    o.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    o.clearForces();
    b.seenVersion = rb.transform()->version();
    b.hasMoveTarget = false;
    o.forceActivationState(rb.isKinematic_ ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    o.setDeactivationTime(0);
    UpdateMass(rb);
    UpdatePresence(rb);
}

void PhysicsWorld::ShapeChanged(Collider& c) {
    if (!c.body_ || c.body_->world != this) return;
    SyncCollider(c, true);
}

void PhysicsWorld::WakeAround(Collider& c) {
    Collider::Body& b = *c.body_;
    if (!b.own || !b.inBullet) return;
    btVector3 mn, mx;
    b.own->getCollisionShape()->getAabb(b.own->getWorldTransform(), mn, mx);
    // Five centimetres of margin, so that bodies which rest against the collider without
    // overlapping its box are found too.
    const btVector3 pad(0.05f, 0.05f, 0.05f);
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* p) override {
            // upcast gives null for ghosts and plain static objects, so only rigid bodies are
            // considered, and of those only dynamic ones are woken.
            if (auto* body = btRigidBody::upcast(static_cast<btCollisionObject*>(p->m_clientObject)))
                if (!body->isStaticOrKinematicObject()) body->activate(true);
            return true;
        }
    } waker;
    impl_->broadphase.aabbTest(mn - pad, mx + pad, waker);
}

// ---------------------------------------------------------------------------------------------
// 3. The fixed step and sync
// ---------------------------------------------------------------------------------------------

void PhysicsWorld::FixedStep(float dt) {
    if (!(dt > 0)) return;
    // Bullet's step updates the bounds of every awake object itself: the sync leaves those to
    // it and updates only the sleeping ones it moves (static colliders).
    boundsInStep_ = true;
    SyncTransforms();
    boundsInStep_ = false;
    impl_->world.stepSimulation(dt, 0);  // no sub-stepping: exactly one step of dt
    for (Rigidbody* rb : bodies_) {
        if (rb->isKinematic_) continue;
        Rigidbody::Body& b = *rb->body_;
        if (!b.object->isActive()) continue;  // asleep: it did not move
        const btTransform& t = b.object->getWorldTransform();
        Transform* tr = rb->transform();
        tr->SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
        b.seenVersion = tr->version();
    }
    CollectContacts();
    ComparePairs();
    Drain();
}

void PhysicsWorld::SyncTransforms() {
    for (Collider* c : colliders_) SyncCollider(*c, false);
    for (Rigidbody* rb : bodies_) SyncBody(*rb);
}

void PhysicsWorld::SyncCollider(Collider& c, bool force) {
    Collider::Body& b = *c.body_;
    const Transform* tr = c.transform();
    const uint32_t version = tr->version();
    if (!force && version == b.seenVersion) return;
    b.seenVersion = version;
    const Vector3 scale = tr->lossyScale();
    const bool rebuild = force || !(scale == b.builtScale);
    if (rebuild) {
        b.builtScale = scale;
        b.shape.Build(c.shape(), scale, &c);  // same address: holders stay valid
    }
    if (b.childIndex >= 0) {
        Rigidbody& rb = *b.rigidbody;
        if (!rebuild && tr == rb.transform()) return;  // moved with its body
        const btTransform pose = PartPose(c, rb);
        if (!rebuild && SamePose(pose, b.partPose)) return;
        b.partPose = pose;
        rb.body_->compound.updateChildTransform(b.childIndex, pose, true);
        UpdateMass(rb);
        return;
    }
    if (!b.own) return;
    b.own->setWorldTransform(ShapePose(c));
    if (b.inBullet) {
        if (!(boundsInStep_ && b.own->isActive())) impl_->world.updateSingleAabb(b.own);
        if (b.own == b.solid.get()) WakeAround(c);
    }
}

void PhysicsWorld::SyncBody(Rigidbody& rb) {
    Rigidbody::Body& b = *rb.body_;
    btRigidBody& o = *b.object;
    Transform* tr = rb.transform();
    if (rb.isKinematic_) {
        if (b.hasMoveTarget) {
            b.hasMoveTarget = false;
            tr->SetPosition(b.moveTarget);
        }
        // Out of Bullet's world (a held product): UpdatePresence takes the pose and the version
        // when it comes back, so the transform need not be read now (most products are held).
        if (!b.inBullet) return;
        if (tr->version() == b.seenVersion) return;
        b.seenVersion = tr->version();
        // Bullet gives a kinematic body the velocity from its last stepped pose to this one,
        // so following a moving hand pushes what it meets; a long jump is a placement.
        const btTransform pose = PoseOf(tr);
        const bool jump = (pose.getOrigin() - o.getInterpolationWorldTransform().getOrigin()).length2() >
                          kJumpDistance * kJumpDistance;
        o.setWorldTransform(pose);
        if (jump) o.setInterpolationWorldTransform(pose);
        if (b.inBullet && !boundsInStep_) impl_->world.updateSingleAabb(&o);  // always awake
        return;
    }
    if (tr->version() == b.seenVersion) return;
    // Moved by code: teleport, keep the velocity.
    b.seenVersion = tr->version();
    const btTransform pose = PoseOf(tr);
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    o.activate(true);
    if (b.inBullet && !boundsInStep_) impl_->world.updateSingleAabb(&o);  // woken just now
}

// ---------------------------------------------------------------------------------------------
// 4. Contacts and their callbacks
// ---------------------------------------------------------------------------------------------

void PhysicsWorld::CollectContacts() {
    current_.clear();
    // Solid pairs: Bullet's manifolds (a trigger pair has none, see Dispatcher).
    btCollisionDispatcher& d = impl_->dispatcher;
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        int best = 0;
        for (int j = 1; j < points; ++j)
            if (m->getContactPoint(j).getDistance() < m->getContactPoint(best).getDistance()) best = j;
        const btManifoldPoint& pt = m->getContactPoint(best);
        AddPair(ColliderOf(m->getBody0(), pt.m_index0), ColliderOf(m->getBody1(), pt.m_index1),
                FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5)),
                FromBt(pt.m_normalWorldOnB));
    }
    // Trigger pairs: the overlaps the dispatcher found during the step.
    for (const TriggerOverlap& o : impl_->dispatcher.overlaps()) {
        Collider* ca = ColliderOf(o.o0, o.child0);
        Collider* cb = ColliderOf(o.o1, o.child1);
        const Vector3 between = FromBt((o.o0->getWorldTransform().getOrigin() + o.o1->getWorldTransform().getOrigin()) *
                                       btScalar(0.5));
        AddPair(ca, cb, between, Vector3::zero());
    }
    impl_->dispatcher.ClearOverlaps();
    std::sort(current_.begin(), current_.end());
    auto same = [](const Pair& x, const Pair& y) { return x.k0 == y.k0 && x.k1 == y.k1; };
    current_.erase(std::unique(current_.begin(), current_.end(), same), current_.end());
}

void PhysicsWorld::AddPair(Collider* ca, Collider* cb, Vector3 point, Vector3 normal) {
    if (!ca || !cb || ca == cb) return;
    if (ca->body_->rigidbody && ca->body_->rigidbody == cb->body_->rigidbody) return;
    Pair p;
    const uint64_t ka = ca->Id().Key(), kb = cb->Id().Key();
    if (ka < kb) {
        p.k0 = ka, p.k1 = kb, p.a = ca, p.b = cb, p.normal = normal;
    } else {
        p.k0 = kb, p.k1 = ka, p.a = cb, p.b = ca, p.normal = -normal;
    }
    p.point = point;
    p.trigger = ca->isTrigger_ || cb->isTrigger_;
    current_.push_back(p);
}

// Walks the old and new sorted lists side by side. With old pairs (1,2), (1,5) and new pairs
// (1,5), (3,4), the first has ended, (1,5) goes on and (3,4) has begun. Events are only queued
// here.
void PhysicsWorld::ComparePairs() {
    auto event = [this](EventType type, const Pair& p, uint8_t side) {
        // Side 0 reports to a about b, side 1 to b about a. The normal is turned for side 1 so
        // that it points from the other collider towards the receiver.
        Event e{type, side, p.k0, p.k1, side ? p.b : p.a, side ? p.a : p.b, p.point,
                side ? -p.normal : p.normal};
        queue_.push_back(e);
    };
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < current_.size()) {
        if (j == current_.size() || (i < pairs_.size() && pairs_[i] < current_[j])) {
            const Pair& ended = pairs_[i++];
            // Solid pairs end silently, as there is no exit event for them.
            if (ended.trigger)
                for (uint8_t s = 0; s < 2; ++s)
                    if (ended.entered[s]) event(EventType::TriggerExit, ended, s);
        } else if (i == pairs_.size() || current_[j] < pairs_[i]) {
            const Pair& begun = current_[j++];
            for (uint8_t s = 0; s < 2; ++s)
                event(begun.trigger ? EventType::TriggerEnter : EventType::CollisionEnter, begun, s);
        } else {
            Pair& going = current_[j++];
            const Pair& before = pairs_[i++];
            // The new record replaces the old one, so the delivery state must move over. Losing it
            // would send Enter again on every step.
            going.entered[0] = before.entered[0];
            going.entered[1] = before.entered[1];
            for (uint8_t s = 0; s < 2; ++s) {
                // A side whose Enter was never delivered, for instance because the queue was
                // cleared first, gets Enter now instead of Stay.
                if (going.trigger)
                    event(going.entered[s] ? EventType::TriggerStay : EventType::TriggerEnter, going, s);
                else if (!going.entered[s])
                    event(EventType::CollisionEnter, going, s);
            }
        }
    }
    // Must happen before Drain, since Deliver looks its events up in pairs_. Swapping keeps the
    // capacity of both lists.
    pairs_.swap(current_);
}

// The pointer is valid only until pairs_ changes, which a callback can cause through DropPairs.
PhysicsWorld::Pair* PhysicsWorld::FindPair(uint64_t k0, uint64_t k1) {
    Pair key;
    key.k0 = k0;
    key.k1 = k1;
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key);
    return it != pairs_.end() && it->k0 == k0 && it->k1 == k1 ? &*it : nullptr;
}

// Removes the collider's pairs in one pass by shifting the others forward. This keeps their sorted
// order, which FindPair relies on.
void PhysicsWorld::DropPairs(Collider& c, bool deliverExits) {
    const uint64_t k = c.Id().Key();
    size_t w = 0;
    for (size_t r = 0; r < pairs_.size(); ++r) {
        const Pair& p = pairs_[r];
        if (p.k0 != k && p.k1 != k) {
            if (w != r) pairs_[w] = p;
            ++w;
            continue;
        }
        if (!deliverExits || !p.trigger) continue;
        for (uint8_t s = 0; s < 2; ++s) {
            // A side that never got its Enter gets no Exit either.
            if (!p.entered[s]) continue;
            queue_.push_back({EventType::TriggerExit, s, p.k0, p.k1, s ? p.b : p.a, s ? p.a : p.b,
                              p.point, s ? -p.normal : p.normal});
        }
    }
    pairs_.resize(w);
}

void PhysicsWorld::Drain() {
    if (draining_) return;  // the delivery in progress picks the new events up
    draining_ = true;
    // Compares with the current size on each pass, so events queued by callbacks are delivered in
    // the same run.
    for (size_t i = 0; i < queue_.size(); ++i) {
        const Event e = queue_[i];  // by value: callbacks may append and reallocate
        Deliver(e);
    }
    queue_.clear();
    draining_ = false;
}

void PhysicsWorld::CollectTargets(GameObject* go, uint8_t callback) {
    if (!go->activeInHierarchy() || go->destroyPending()) return;
    // A component whose class keeps the empty default of this callback has nothing to hear.
    for (const auto& c : go->components())
        if (c->contactsHeard() & callback) targets_.emplace_back(c.get());
}

uint8_t PhysicsWorld::Heard(Collider& c) {
    Collider::Body& b = *c.body_;
    const GameObject* go = c.gameObject();
    const Rigidbody* rb = c.attachedRigidbody();
    const GameObject* bodyGo = rb && rb->gameObject() != go ? rb->gameObject() : nullptr;
    if (b.heardKnown && b.heardVersion == go->componentsVersion() && b.heardBodyObject == bodyGo &&
        (!bodyGo || b.heardBodyVersion == bodyGo->componentsVersion()))
        return b.heard;
    uint8_t heard = 0;
    for (const auto& comp : go->components()) heard |= comp->contactsHeard();
    if (bodyGo)
        for (const auto& comp : bodyGo->components()) heard |= comp->contactsHeard();
    b.heard = heard;
    b.heardKnown = true;
    b.heardVersion = go->componentsVersion();
    b.heardBodyObject = bodyGo;
    b.heardBodyVersion = bodyGo ? bodyGo->componentsVersion() : 0;
    return heard;
}

uint8_t PhysicsWorld::CallbackOf(EventType type) {
    switch (type) {
        case EventType::TriggerEnter: return Component::kTriggerEnter;
        case EventType::TriggerStay: return Component::kTriggerStay;
        case EventType::TriggerExit: return Component::kTriggerExit;
        case EventType::CollisionEnter: return Component::kCollisionEnter;
    }
    return Component::kAllContacts;
}

void PhysicsWorld::Deliver(const Event& e) {
    if (e.type != EventType::TriggerExit) {
        Pair* p = FindPair(e.k0, e.k1);
        if (!p) return;  // the pair ended before its turn came
        bool& entered = p->entered[e.side];
        if (e.type == EventType::TriggerStay) {
            if (!entered) return;
        } else {
            if (entered) return;
            entered = true;
        }
    }
    Collider* self = e.self.Get();
    if (!self) return;
    const uint8_t callback = CallbackOf(e.type);
    if (!(Heard(*self) & callback)) return;  // no receiver's class overrides it
    GameObject* go = self->gameObject();
    const size_t start = targets_.size();
    CollectTargets(go, callback);
    if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != go)
        CollectTargets(rb->gameObject(), callback);
    const uint32_t epoch = epoch_;
    for (size_t i = start; i < targets_.size(); ++i) {
        Component* c = targets_[i].Get();
        if (!c || !c->awake() || c->destroyPending()) continue;
        GameObject* owner = c->gameObject();
        if (!owner->activeInHierarchy() || owner->destroyPending()) continue;
        Collider* other = e.other.Get();
        if (!other) break;
        switch (e.type) {
            case EventType::TriggerEnter: c->OnTriggerEnter(*other); break;
            case EventType::TriggerStay: c->OnTriggerStay(*other); break;
            case EventType::TriggerExit: c->OnTriggerExit(*other); break;
            case EventType::CollisionEnter: {
                Collision hit{other, e.point, e.normal};
                c->OnCollisionEnter(hit);
                break;
            }
        }
        if (epoch != epoch_) break;  // a callback replaced the scene
    }
    targets_.resize(start);
}

// ---------------------------------------------------------------------------------------------
// 5. Scenes
// ---------------------------------------------------------------------------------------------

void PhysicsWorld::OnSceneUnloading(Scene& scene) {
    // The new epoch makes a delivery in progress stop after its current callback. Clearing the
    // queue and using Forget below means the unloading itself sends no exit events.
    ++epoch_;
    queue_.clear();
    auto leaving = [&scene](const Component* c) {
        GameObject* go = c->gameObject();
        return go->scene() == &scene && !go->transform()->root()->gameObject()->dontDestroyOnLoad();
    };
    // Back to front: Forget swaps the last entry into the freed slot, which was already seen.
    for (size_t i = colliders_.size(); i-- > 0;)
        if (i < colliders_.size() && leaving(colliders_[i])) Forget(*colliders_[i]);
    // Bodies follow the colliders, so a leaving body has no leaving parts or triggers to attach
    // elsewhere first.
    for (size_t i = bodies_.size(); i-- > 0;)
        if (i < bodies_.size() && leaving(bodies_[i])) Forget(*bodies_[i]);
}

void PhysicsWorld::OnSceneLoaded(Scene&) {
    // The new scene's colliders registered as they were enabled; the old scene's left in
    // OnSceneUnloading. Only objects kept across the load are carried over.
}

// ---------------------------------------------------------------------------------------------
// 6. Ray casts
// ---------------------------------------------------------------------------------------------

namespace {
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    // Bullet calls addSingleResult only for hits nearer than the best so far, so the last index
    // stored belongs to the closest hit. It stays -1 for objects that are not compounds.
    int childIndex = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet reports the compound child a ray hit as the "triangle index".
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit,
                           bool hitTriggers) {
    const float length = direction.Magnitude();
    // Negated comparisons reject NaN as well, and the length test prevents a division by zero
    // below.
    if (!(maxDistance > 0) || !(length > 1e-6f)) return false;
    const float reach = std::min(maxDistance, kMaxRay);
    // Besides updating moved colliders, this applies a pending MovePosition of a kinematic body.
    SyncTransforms();
    const btVector3 from = ToBt(origin);
    // Scales the direction to the full reach without normalising it first: direction (0, 0, 2) and
    // maxDistance 10 give a factor of 5 and an end point 10 m along z.
    const btVector3 to = ToBt(origin + direction * (reach / length));
    ClosestRay ray(from, to);
    // Bullet tests both directions here too, which is why every mask from MaskFor includes the
    // query group.
    ray.m_collisionFilterGroup = kGroupQuery;
    ray.m_collisionFilterMask = hitTriggers ? kGroupsAll : kGroupsSolid;
    impl_->world.rayTest(from, to, ray);
    if (!ray.hasHit()) return false;
    Collider* c = ColliderOf(ray.m_collisionObject, ray.childIndex);
    if (!c) return false;
    if (hit) {
        hit->collider = c;
        hit->point = FromBt(ray.m_hitPointWorld);
        hit->normal = FromBt(ray.m_hitNormalWorld.normalized());
        // The fraction runs from 0 at the origin to 1 at the end point: 0.25 of a 10 m reach is
        // 2.5 m.
        hit->distance = ray.m_closestHitFraction * reach;
    }
    return true;
}

}  // namespace sv

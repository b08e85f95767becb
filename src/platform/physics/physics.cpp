// The physics components: they keep their settings and forward to the PhysicsWorld while they
// are in it.
#include "platform/physics/physics.h"

#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"
#include "platform/scene.h"

namespace sv {

// Stores the settings of colliders and rigid bodies in the components themselves and passes
// changes to a PhysicsWorld only while the component's Body points at one. Enabling registers a
// component with the current world; disabling or destroying it takes it out of the world it
// joined. Setters write the field first and then notify, because the world reads the settings back
// from the component. Outside a world the fields are simply kept until the component is next
// added.
SV_REGISTER_COMPONENT(BoxCollider);
SV_REGISTER_COMPONENT(SphereCollider);
SV_REGISTER_COMPONENT(CapsuleCollider);
SV_REGISTER_COMPONENT(Rigidbody);

namespace {
// A Body is made at the first registration and kept after leaving with a null world, so a null
// Body and a null world both mean "not registered".
PhysicsWorld* WorldOf(const Collider::Body* b) { return b ? b->world : nullptr; }
PhysicsWorld* WorldOf(const Rigidbody::Body* b) { return b ? b->world : nullptr; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Collider
// ---------------------------------------------------------------------------------------------

Collider::Collider() = default;

// Uses Forget, not RemoveCollider, so no exit callbacks run for a half-destroyed object. The
// derived part is already gone and shape() is pure virtual, so nothing reached from here may call
// it.
Collider::~Collider() {
    if (PhysicsWorld* w = WorldOf(body_.get())) w->Forget(*this);
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddCollider(*this);
}

void Collider::OnDisable() {
    if (PhysicsWorld* w = WorldOf(body_.get())) w->RemoveCollider(*this);
}

void Collider::SetTrigger(bool t) {
    if (t == isTrigger_) return;
    isTrigger_ = t;
    PhysicsWorld* w = WorldOf(body_.get());
    if (!w) return;
    // Leave as the old kind (its pairs end), come back as the new one. The Exit callbacks may
    // have disabled or re-enabled us meanwhile; only come back if still due.
    w->RemoveCollider(*this);
    if (isActiveAndEnabled() && !destroyPending() && !WorldOf(body_.get())) w->AddCollider(*this);
}

void Collider::SetCenter(Vector3 c) {
    center_ = c;
    RebuildShape();
}

void Collider::RebuildShape() {
    if (PhysicsWorld* w = WorldOf(body_.get())) w->ShapeChanged(*this);
}

// While registered, the answer is the owner cached by Attach. Otherwise the parents are searched;
// a removed collider's OnTriggerExit takes that path, since its world pointer is already cleared
// when the event is delivered.
Rigidbody* Collider::attachedRigidbody() const {
    if (WorldOf(body_.get())) return body_->rigidbody;
    for (const Transform* t = transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>())
            if (rb->enabled()) return rb;
    return nullptr;
}

void Collider::GetBounds(Vector3& min, Vector3& max) const {
    const Transform* tr = transform();
    const ColliderShape s = shape();
    const phys::ScaledShape d = phys::ScaleShape(s, tr->lossyScale());
    const Quaternion q = tr->rotation();
    const Vector3 c = tr->TransformPoint(center_);
    auto absv = [](Vector3 v) { return Vector3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; };
    Vector3 extent;
    switch (s.kind) {
        case ColliderShape::Kind::Box:
            // Each rotated half axis adds its absolute reach along the world axes. Half extents
            // (1, 1, 1) turned 45 degrees about z give 0.707 + 0.707 = 1.414 in x and y, and 1 in
            // z.
            extent = absv(q * Vector3{d.half.x, 0, 0}) + absv(q * Vector3{0, d.half.y, 0}) +
                     absv(q * Vector3{0, 0, d.half.z});
            break;
        case ColliderShape::Kind::Sphere: extent = {d.radius, d.radius, d.radius}; break;
        case ColliderShape::Kind::Capsule:
            // The reach of a cap centre plus the radius: upright, unscaled, with radius 0.5 and
            // height 2, halfSegment is 0.5 and the extent (0.5, 1, 0.5).
            extent = absv(q * Vector3{0, d.halfSegment, 0}) + Vector3{d.radius, d.radius, d.radius};
            break;
    }
    min = c - extent;
    max = c + extent;
}

void BoxCollider::SetSize(Vector3 s) {
    size_ = s;
    RebuildShape();
}

void SphereCollider::SetRadius(float r) {
    radius_ = r;
    RebuildShape();
}

void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    RebuildShape();
}

void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    RebuildShape();
}

// ---------------------------------------------------------------------------------------------
// Rigidbody
// ---------------------------------------------------------------------------------------------

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (PhysicsWorld* w = WorldOf(body_.get())) w->Forget(*this);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = WorldOf(body_.get())) w->RemoveBody(*this);
}

void Rigidbody::SetKinematic(bool k) {
    if (k == isKinematic_) return;
    // Set before the call: BodyModeChanged compares this field with the kind the Bullet object
    // still has.
    isKinematic_ = k;
    if (PhysicsWorld* w = WorldOf(body_.get())) w->BodyModeChanged(*this);
}

void Rigidbody::SetUseGravity(bool g) {
    if (g == useGravity_) return;
    useGravity_ = g;
    if (PhysicsWorld* w = WorldOf(body_.get())) w->BodyModeChanged(*this);
}

void Rigidbody::SetMass(float kg) {
    mass_ = kg;
    if (PhysicsWorld* w = WorldOf(body_.get())) w->BodyModeChanged(*this);
}

void Rigidbody::SetFreezeRotation(bool f) {
    freezeRotation_ = f;
    if (PhysicsWorld* w = WorldOf(body_.get())) w->BodyModeChanged(*this);
}

void Rigidbody::SetDrag(float d) {
    drag_ = d < 0 ? 0 : d;
    if (PhysicsWorld* w = WorldOf(body_.get())) w->BodyModeChanged(*this);
}

Vector3 Rigidbody::velocity() const {
    if (WorldOf(body_.get())) return phys::FromBt(body_->object->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (!WorldOf(body_.get())) {
        // Kept until AddBody hands it to the Bullet object. A body that is kinematic at that
        // moment starts at zero and the value is dropped.
        pendingVelocity_ = v;
        return;
    }
    if (isKinematic_) return;
    body_->object->setLinearVelocity(phys::ToBt(v));
    // Bullet does not integrate a sleeping body, so the new velocity would have no effect without
    // waking it.
    body_->object->activate(true);
}

void Rigidbody::AddForce(Vector3 force) {
    if (!WorldOf(body_.get()) || isKinematic_) return;
    // Bullet clears forces after the step, so a lasting push must be added every fixed step.
    // Without drag, 10 N on 2 kg adds 10 / 2 * 0.02 = 0.1 m/s per 0.02 s step.
    body_->object->applyCentralForce(phys::ToBt(force));
    body_->object->activate(true);
}

void Rigidbody::MovePosition(Vector3 p) {
    if (WorldOf(body_.get()) && isKinematic_) {
        // Only noted here; SyncBody moves the transform at the next fixed step or ray cast. A
        // second call before that replaces the first target.
        body_->hasMoveTarget = true;
        body_->moveTarget = p;
        return;
    }
    transform()->SetPosition(p);
}

bool Rigidbody::IsSleeping() const {
    if (!WorldOf(body_.get()) || isKinematic_) return false;
    return body_->object->getActivationState() == ISLAND_SLEEPING;
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit,
                      bool hitTriggers) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->Raycast(origin, direction, maxDistance, hit, hitTriggers);
}

Vector3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->gravity() : Vector3{0, -9.81f, 0};
}

}  // namespace sv

#include "platform/object.h"

#include <algorithm>
#include <cassert>

#include "platform/scene.h"

namespace sv {

// ---------------------------------------------------------------------------------------------
// Object slot table
// ---------------------------------------------------------------------------------------------
struct Object::Table {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeList;
    size_t live = 0;
};

Object::Table& Object::Slots() {
    static Table t;
    return t;
}

Object::Object() {
    Table& t = Slots();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
        slots_ = t.slots.data();
        slotCount_ = uint32_t(t.slots.size());
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
    ++t.live;
}

Object::~Object() {
    Table& t = Slots();
    Slot& s = t.slots[id_.index];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;
    t.freeList.push_back(id_.index);
    --t.live;
}

size_t Object::LiveCount() { return Slots().live; }

// ---------------------------------------------------------------------------------------------
// Transform
// ---------------------------------------------------------------------------------------------

Transform::Transform(GameObject* owner) : owner_(owner) { MarkDirty(); }

void Transform::MarkDirty() { stamp_ = ++lastStamp_; }

void Transform::ForgetCheckedChains() { ++lastStamp_; }

uint64_t Transform::UpdateChain() const {
    const uint64_t chain = parent_ ? std::max(stamp_, parent_->UpdateWorld()) : stamp_;
    checkedAt_ = lastStamp_;
    if (chain == worldStamp_) return chain;
    if (parent_) {
        const Vector3 pp = parent_->worldPosition_;
        const Quaternion pr = parent_->worldRotation_;
        const Vector3 ps = parent_->worldScale_;
        worldPosition_ = pp + pr * Vector3::Scale(ps, localPosition_);
        worldRotation_ = (pr * localRotation_).Normalized();
        worldScale_ = Vector3::Scale(ps, localScale_);
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldStamp_ = chain;
    return chain;
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q.Normalized();
    MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
}

// Divides per axis and gives 0 where the divisor is almost 0, instead of infinity or NaN: (4, 6,
// 1) by (2, 3, 0) is (2, 2, 0).
static Vector3 SafeDivide(Vector3 v, Vector3 s) {
    auto d = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : 0.0f; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}

// Undoes TransformPoint in reverse order: translation, rotation, then scale. An axis scaled to 0
// cannot be recovered and comes back as 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return SafeDivide(Quaternion::Inverse(rotation()) * (world - position()), lossyScale());
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return position() + rotation() * Vector3::Scale(lossyScale(), local);
}

void Transform::SetPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkDirty();
}

void Transform::SetRotation(Quaternion q) {
    // World rotation is parent times local, so the inverse of the parent's goes on the left.
    localRotation_ = parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).Normalized() : q.Normalized();
    MarkDirty();
}

// Sets both values before a single MarkDirty, so the subtree is walked once and the version rises
// by one.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    if (parent_) {
        localPosition_ = parent_->InverseTransformPoint(p);
        localRotation_ = (Quaternion::Inverse(parent_->rotation()) * q).Normalized();
    } else {
        localPosition_ = p;
        localRotation_ = q.Normalized();
    }
    MarkDirty();
}

void Transform::LookAt(Vector3 worldTarget, Vector3 upHint) {
    Vector3 dir = worldTarget - position();
    // A target within about 1e-6 units gives no usable direction; the rotation stays as it is.
    if (dir.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, upHint));
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::Find(std::string_view childName) const {
    for (Transform* c : children_)
        if (c->owner_->name() == childName) return c;
    return nullptr;
}

size_t Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& list = parent_->children_;
        // Gives the list's size if the transform is not found.
        return size_t(std::find(list.begin(), list.end(), this) - list.begin());
    }
    const auto& roots = owner_->scene()->roots();
    return size_t(std::find(roots.begin(), roots.end(), owner_) - roots.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts positions after the removal, and too large a value means the end. In A, B,
    // C, moving A to 1 gives B, A, C; moving it to 9 gives B, C, A.
    list.insert(list.begin() + std::min(index, list.size()), this);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    Vector3 wp{};
    Quaternion wr{};
    Vector3 ws{};
    // Must be read before parent_ changes, since the getters compute through it.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    Transform* old = parent_;
    if (old) {
        auto& list = old->children_;
        list.erase(std::find(list.begin(), list.end(), this));
    }
    parent_ = newParent;
    // The transform becomes the last sibling, whatever its place under the old parent.
    if (newParent) newParent->children_.push_back(this);
    if (worldPositionStays) {
        if (newParent) {
            localPosition_ = newParent->InverseTransformPoint(wp);
            localRotation_ = (Quaternion::Inverse(newParent->rotation()) * wr).Normalized();
            localScale_ = SafeDivide(ws, newParent->lossyScale());
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Needed even when the world pose is kept, because the cached values were derived through the
    // old parent.
    MarkDirty();
    // Comes last, so the scene sees the new links; old is null if the object was a root.
    owner_->scene()->OnParentChanged(owner_, old);
}

// ---------------------------------------------------------------------------------------------
// Component
// ---------------------------------------------------------------------------------------------

Component::~Component() = default;

Scene* Component::scene() const { return gameObject_->scene(); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    Scene* s = gameObject_->scene();
    // In these cases only the flag changes, and no enable or disable call goes to the scene.
    if (s->loading() || !gameObject_->activeInHierarchy() || destroyPending_) return;
    if (value)
        s->EnableComponent(this);
    else
        s->DisableComponent(this);
}

// ---------------------------------------------------------------------------------------------
// GameObject
// ---------------------------------------------------------------------------------------------

GameObject::GameObject(Scene* scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    // Stored before the scene is asked to refresh, so that it sees the new value.
    activeSelf_ = value;
    scene_->RefreshActive(this);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    assert(c && !c->gameObject_);
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    ++componentsVersion_;
    ++anyComponentsVersion_;
    scene_->OnComponentAttached(raw);
    return raw;
}

}  // namespace sv

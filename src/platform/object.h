// The scene object model: Object (identity and generational handles), GameObject, Transform and
// Component with its lifecycle callbacks.
//
// Sections: 1. Object and Handle  2. Transform  3. Component  4. GameObject
//
// Ownership: a Scene owns its GameObjects; a GameObject owns its Components and its Transform.
// Game code keeps plain pointers to scene objects that live as long as the scene, and a Handle<T>
// to anything that may be destroyed or pooled earlier: a stale handle answers nullptr.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/math.h"

namespace sv {

class GameObject;
class Component;
class Transform;
class Scene;
class Collider;
struct Collision;

// ---------------------------------------------------------------------------------------------
// 1. Object and Handle
// ---------------------------------------------------------------------------------------------

// Identity of a live engine object: a slot index plus the slot's generation at creation.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
};

// Base of everything a handle can name. Registers itself in a global slot table on
// construction and frees the slot (bumping its generation) on destruction.
class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId Id() const { return id_; }

    // The live object for an id, or nullptr when it has been deleted since. Inline: every
    // Handle::Get comes here, many times a frame.
    static Object* Find(ObjectId id) {
        if (id.index >= slotCount_) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    static size_t LiveCount();

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    // The slot table's storage (object.cpp owns it), as plain values any object made during
    // static initialisation already finds in place.
    static inline Slot* slots_ = nullptr;
    static inline uint32_t slotCount_ = 0;
    struct Table;
    static Table& Slots();

    ObjectId id_;
};

// A weak reference that detects deletion: Get() returns nullptr once the object is gone.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(const T* obj) : id_(obj ? obj->Id() : ObjectId{}) {}  // NOLINT: implicit by design
    T* Get() const { return id_.generation ? static_cast<T*>(Object::Find(id_)) : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return id_ == o.id_; }
    bool Is(const T* obj) const { return obj && id_ == obj->Id() && Get(); }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }

private:
    ObjectId id_;
};

// ---------------------------------------------------------------------------------------------
// 2. Transform — position, rotation and scale relative to the parent; world values are cached
// and recomputed lazily after any change up the chain.
// ---------------------------------------------------------------------------------------------

class Transform {
public:
    explicit Transform(GameObject* owner);

    GameObject* gameObject() const { return owner_; }

    Transform* parent() const { return parent_; }
    // Re-parents this transform. With worldPositionStays the world pose is kept, otherwise the
    // local pose is kept. Passing nullptr moves it to the scene root. A cycle is refused.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return children_[i]; }
    // Room for this many children, so that parenting up to that many later allocates nothing.
    void ReserveChildren(size_t n) { children_.reserve(n); }
    size_t ChildCapacity() const { return children_.capacity(); }
    Transform* Find(std::string_view childName) const;  // direct children only
    bool IsChildOf(const Transform* other) const;       // true for itself as well
    Transform* root();
    void SetSiblingIndex(size_t index);
    size_t GetSiblingIndex() const;

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 s);
    void SetLocalEulerAngles(Vector3 deg) { SetLocalRotation(Quaternion::Euler(deg)); }

    Vector3 position() const {
        UpdateWorld();
        return worldPosition_;
    }
    Quaternion rotation() const {
        UpdateWorld();
        return worldRotation_;
    }
    Vector3 lossyScale() const {
        UpdateWorld();
        return worldScale_;
    }
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    void LookAt(Vector3 worldTarget, Vector3 up = Vector3::up());
    void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(Vector3 eulerDeg) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDeg)); }

    // Changes with every change of this transform's world pose (its own or one up the chain);
    // renderers and physics compare it. Reading it brings the world pose up to date.
    uint32_t version() const { return uint32_t(UpdateWorld()); }

private:
    friend class Scene;
    // A new local pose or parent: stamped now, so everything below sees a newer chain.
    void MarkDirty();
    // Brings the cached world pose up to date with the chain and returns the chain's stamp.
    // When no transform anywhere changed since this one was last brought up to date, its chain
    // did not either; after any change, the first read walks the chain (UpdateChain) and leaves
    // every transform on it checked, so its siblings and children stop one step up.
    uint64_t UpdateWorld() const { return checkedAt_ == lastStamp_ ? worldStamp_ : UpdateChain(); }
    uint64_t UpdateChain() const;
    // A parent link changed without a new stamp (an orphaned child keeps its old one): no
    // transform may trust that its chain is as it was last checked.
    static void ForgetCheckedChains();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_ = Vector3::one();

    // World poses are worked out when read, not pushed down on every move: a moving character
    // would otherwise touch every bone below it each frame. The newest stamp up the chain says
    // whether the cached world pose is still the one the chain gives.
    static inline uint64_t lastStamp_ = 0;  // the newest stamp given to any transform
    uint64_t stamp_ = 0;                    // when the local pose or the parent last changed
    mutable uint64_t worldStamp_ = 0;       // the chain's stamp the cached world pose belongs to
    mutable uint64_t checkedAt_ = 0;        // the newest stamp anywhere when last checked
    mutable Vector3 worldPosition_{};
    mutable Quaternion worldRotation_{};
    mutable Vector3 worldScale_ = Vector3::one();
};

// ---------------------------------------------------------------------------------------------
// 3. Component — behaviour attached to a GameObject.
//
// Lifecycle, in the order the engine calls it:
//   Awake        once, when the object is first active in the hierarchy (even if the component
//                is disabled). Scene loading calls it in execution order (see ExecutionOrder).
//   OnEnable     each time the component becomes enabled while its object is active.
//   Start        once, before the first Update of an enabled component, in a later phase of
//                the same or the next frame. Do not rely on other objects' Start having run.
//   FixedUpdate  every fixed step (50 Hz of scaled game time) while enabled.
//   Update       every frame while enabled.
//   LateUpdate   every frame after all Updates, routines and tweens.
//   OnDisable    when disabled, deactivated, or before destruction.
//   OnDestroy    once, at the end of the frame in which Destroy was called, if Awake ran.
// Contacts (OnTrigger*, OnCollisionEnter) and visibility callbacks come from the physics and
// render systems; OnApplicationPause/Quit from the program. Pooled objects also receive
// OnTakenFromPool / OnReturnedToPool.
// ---------------------------------------------------------------------------------------------

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    Scene* scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, on an object active in the hierarchy, and awake.
    bool isActiveAndEnabled() const { return lifecycleEnabled_; }
    bool awake() const { return awoken_; }
    // Destroy was called; the component goes at the end of the frame.
    bool destroyPending() const { return destroyPending_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Registered class name of this component ("" for unregistered classes).
    virtual std::string_view TypeName() const { return {}; }
    // Lower runs earlier in scene start-up (Awake/OnEnable). The bootstrap uses a very low value.
    virtual int ExecutionOrder() const { return 0; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTakenFromPool() {}
    virtual void OnReturnedToPool() {}

    // Which per-frame callbacks this class wants; the scene only ticks what is asked for.
    // Defaults to all three; classes with many instances may narrow it.
    enum TickMask : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAllTicks = 7 };
    virtual uint8_t Ticks() const { return kAllTicks; }
    // Whether this class listens to OnBecameVisible / OnBecameInvisible. A run that draws
    // nothing tests a renderer against the camera only when a component of its object listens
    // (or a reader follows it, MeshRenderer::FollowVisibility). Classes that are sure they do not
    // listen say so; the default counts as listening.
    virtual bool HearsVisibility() const { return true; }
    // Which contact callbacks this class overrides (ContactMask bits): the physics world calls
    // only those, so the empty defaults cost nothing. A registered class (SV_COMPONENT) answers
    // exactly; any other counts as hearing all four.
    enum ContactMask : uint8_t {
        kTriggerEnter = 1, kTriggerStay = 2, kTriggerExit = 4, kCollisionEnter = 8, kAllContacts = 15
    };
    virtual uint8_t ContactsHeard() const { return kAllContacts; }
    // ContactsHeard(), asked once and kept (a component's class never changes).
    uint8_t contactsHeard() const {
        if (contactsHeard_ == kContactsUnknown) contactsHeard_ = ContactsHeard();
        return contactsHeard_;
    }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool lifecycleEnabled_ = false;  // OnEnable ran and OnDisable has not
    bool destroyPending_ = false;
    bool startPending_ = false;
    // Beside the flags, in room the layout has spare: a component stays 40 bytes.
    static constexpr uint8_t kContactsUnknown = 0xFF;
    mutable uint8_t contactsHeard_ = kContactsUnknown;
    int32_t tickIndex_ = -1;  // slot in the scene's tick list, -1 when not ticking
public:
    // Number of routines this component owns; lets deactivation skip the routine scan.
    uint32_t routineCount = 0;
};

// The contact callbacks a class overrides, from the types of its members: a callback it
// inherits unchanged from Component is still a member pointer of Component (SV_COMPONENT).
template <class Enter, class Stay, class Exit, class Collide>
constexpr uint8_t ContactsOverridden() {
    using Trigger = void (Component::*)(Collider&);
    using Collides = void (Component::*)(const Collision&);
    return uint8_t((std::is_same_v<Enter, Trigger> ? 0 : Component::kTriggerEnter) |
                   (std::is_same_v<Stay, Trigger> ? 0 : Component::kTriggerStay) |
                   (std::is_same_v<Exit, Trigger> ? 0 : Component::kTriggerExit) |
                   (std::is_same_v<Collide, Collides> ? 0 : Component::kCollisionEnter));
}

// ---------------------------------------------------------------------------------------------
// 4. GameObject — a named node of the scene with a transform and components.
// ---------------------------------------------------------------------------------------------

class GameObject : public Object {
public:
    GameObject(Scene* scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    // Stable identity used by the save store and scene references ("" when unnamed).
    const std::string& persistentId() const { return persistentId_; }
    void SetPersistentId(std::string id) { persistentId_ = std::move(id); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool destroyPending() const { return destroyPending_; }
    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

    // Adds a component. On an active object of a running scene it wakes and enables at once.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        AttachComponent(std::move(owned));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> c);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = As<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = As<T>(c.get())) out.push_back(t);
    }
    // The component as a T, or null. A final class is only ever itself: comparing the type
    // costs far less than a cast that searches the class's bases.
    template <class T>
    static T* As(Component* c) {
        if constexpr (std::is_final_v<T>)
            return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever a component is added or removed.
    uint32_t componentsVersion() const { return componentsVersion_; }
    // Changes whenever a component is added to or removed from any object.
    static uint64_t anyComponentsVersion() { return anyComponentsVersion_; }

private:
    friend class Scene;
    friend class Transform;

    Scene* scene_;
    std::string name_;
    std::string persistentId_;
    std::string tag_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    uint32_t componentsVersion_ = 0;
    static inline uint64_t anyComponentsVersion_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set by the scene once the object is live
    bool destroyPending_ = false;
    bool dontDestroyOnLoad_ = false;
    size_t sceneIndex_ = 0;  // slot in the scene's object list
};

// ---------------------------------------------------------------------------------------------
// Template definitions
// ---------------------------------------------------------------------------------------------

inline Transform* Component::transform() const { return gameObject_->transform(); }

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
        if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* child : transform_.children())
        child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace sv

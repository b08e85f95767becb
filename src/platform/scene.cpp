#include "platform/scene.h"

#include <algorithm>

#include "platform/log.h"

namespace sv {

Scene::Scene(std::string name) : name_(std::move(name)) {
    ticks_.reserve(1024);
    pendingStarts_.reserve(256);
}

Scene::~Scene() {
    // Tear down as a scene unload does: disable what is enabled, then OnDestroy, then delete.
    tearingDown_ = true;
    // Every tree is marked before the first callback runs, so lookups from OnDestroy no longer
    // find these objects and a Destroy call on one is ignored.
    for (GameObject* r : std::vector<GameObject*>(roots_)) MarkDestroyTree(r);
    for (GameObject* r : std::vector<GameObject*>(roots_)) destroyObjects_.push_back(r);
    ProcessDestroys();
}

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(this, std::move(name));
    GameObject* go = owned.get();
    // The slot the object is about to fill. ReleaseObject relies on objects_[sceneIndex_] being
    // this object, so it needs no search.
    go->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(owned));
    if (parent) {
        go->transform_.parent_ = parent;
        parent->children_.push_back(&go->transform_);
        go->transform_.MarkDirty();
    } else {
        roots_.push_back(go);
    }
    if (!loading_) RefreshActive(go);
    return go;
}

Prefab* Scene::AddPrefab(std::unique_ptr<Prefab> prefab) {
    prefabs_.push_back(std::move(prefab));
    return prefabs_.back().get();
}

Prefab* Scene::FindPrefab(std::string_view id) const {
    for (auto& p : prefabs_)
        if (p->id() == id) return p.get();
    return nullptr;
}

GameObject* Scene::Find(std::string_view name) const {
    struct Walk {
        static GameObject* Run(GameObject* go, std::string_view n) {
            // A dying object hides its whole subtree, even a child whose name matches.
            if (go->destroyPending()) return nullptr;
            if (go->name() == n) return go;
            for (Transform* c : go->transform()->children())
                if (auto* hit = Run(c->gameObject(), n)) return hit;
            return nullptr;
        }
    };
    for (GameObject* r : roots_)
        if (auto* hit = Walk::Run(r, name)) return hit;
    return nullptr;
}

GameObject* Scene::FindByPersistentId(std::string_view id) const {
    // An empty id matches nothing; without this check it would find an object whose persistent id
    // is empty.
    if (id.empty()) return nullptr;
    for (auto& o : objects_)
        if (!o->destroyPending_ && o->persistentId_ == id) return o.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Activation
// ---------------------------------------------------------------------------------------------

void Scene::RefreshActive(GameObject* go) {
    if (loading_) return;
    Transform* p = go->transform_.parent_;
    // An object that is active itself but sits under an inactive parent counts as inactive. The
    // parent's state must therefore be settled before its children are refreshed.
    bool shouldBeActive = go->activeSelf_ && !go->destroyPending_ &&
                          (p ? p->gameObject()->activeInHierarchy_ : true);
    if (shouldBeActive == go->activeInHierarchy_) return;
    if (shouldBeActive)
        ActivateTree(go);
    else
        DeactivateTree(go);
}

// Wakes and enables an object's components before going down to its children. A child that is
// switched off itself stops the descent, so nothing below it wakes.
void Scene::ActivateTree(GameObject* go) {
    if (!go->activeSelf_ || go->destroyPending_) return;
    go->activeInHierarchy_ = true;
    // Index loops: callbacks may add components or children.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        // The pointer survives a callback that grows the vector, because the vector holds
        // unique_ptrs and only the pointers move.
        Component* c = go->components_[i].get();
        if (!go->activeInHierarchy_) return;  // a callback deactivated us again
        if (c->destroyPending_) continue;
        WakeComponent(c);
        // Both flags are read after Awake, which may have disabled the component or deactivated
        // the object.
        if (c->enabled_ && go->activeInHierarchy_) EnableComponent(c);
    }
    for (size_t i = 0; i < go->transform_.children_.size(); ++i) {
        if (!go->activeInHierarchy_) return;
        ActivateTree(go->transform_.children_[i]->gameObject());
    }
}

void Scene::DeactivateTree(GameObject* go) {
    if (!go->activeInHierarchy_) return;
    // Cleared before the callbacks, so OnDisable already sees the object as inactive and a nested
    // deactivation returns at once.
    go->activeInHierarchy_ = false;
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->lifecycleEnabled_) DisableComponent(c);
        // Outside the enabled check on purpose of the rule that routines follow the object: a
        // disabled component's routines stop here too, while DisableComponent alone leaves them
        // running.
        if (c->routineCount && onRoutineOwnerStopped) onRoutineOwnerStopped(c);
    }
    for (size_t i = 0; i < go->transform_.children_.size(); ++i)
        DeactivateTree(go->transform_.children_[i]->gameObject());
}

void Scene::WakeComponent(Component* c) {
    if (c->awoken_) return;
    // Set before the call, so an Awake that leads back here cannot run twice.
    c->awoken_ = true;
    c->Awake();
}

// Callable repeatedly: an enabled, unwoken or dying component is left alone. OnEnable comes last,
// so if it disables the component again, DisableComponent finds the tick entry to remove.
void Scene::EnableComponent(Component* c) {
    if (c->lifecycleEnabled_ || !c->awoken_ || c->destroyPending_) return;
    c->lifecycleEnabled_ = true;
    AddTick(c);
    // A component disabled and enabled again before its Start is still in the queue, and
    // startPending_ keeps it from being queued twice.
    if (!c->started_ && !c->startPending_) {
        c->startPending_ = true;
        pendingStarts_.push_back(c);
    }
    c->OnEnable();
}

void Scene::DisableComponent(Component* c) {
    if (!c->lifecycleEnabled_) return;
    c->lifecycleEnabled_ = false;
    RemoveTick(c);
    c->OnDisable();
}

void Scene::OnComponentAttached(Component* c) {
    ++structureVersion_;
    if (loading_) return;
    GameObject* go = c->gameObject_;
    if (!go->activeInHierarchy_) return;
    WakeComponent(c);
    if (c->enabled_ && go->activeInHierarchy_) EnableComponent(c);
}

// Expects parent_ to hold the new parent already. Keeps roots_ equal to the parentless objects: a
// detached object joins at the end, and a move between two parents leaves the list alone.
void Scene::OnParentChanged(GameObject* go, Transform* oldParent) {
    bool isRoot = go->transform_.parent_ == nullptr;
    if (isRoot && oldParent) roots_.push_back(go);
    if (!isRoot && !oldParent) RemoveRoot(go);
    RefreshActive(go);
}

void Scene::RemoveRoot(GameObject* go) {
    auto it = std::find(roots_.begin(), roots_.end(), go);
    if (it != roots_.end()) roots_.erase(it);
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

void Scene::BeginLoad() { loading_ = true; }

void Scene::FinishLoad() {
    // The hooks run while loading_ is still set, so objects they create wake with the rest below.
    for (auto& hook : beforeAwake) hook(*this);
    loading_ = false;

    // Work out who is active, then wake in execution order (stable, scene order breaks ties).
    struct Walk {
        static void Mark(GameObject* go, bool parentActive) {
            // Sets the flag directly, with no callbacks: the whole hierarchy has its state before
            // the first Awake can look at it.
            go->activeInHierarchy_ = parentActive && go->activeSelf_ && !go->destroyPending_;
            for (Transform* c : go->transform_.children_) Mark(c->gameObject(), go->activeInHierarchy_);
        }
        static void Collect(GameObject* go, std::vector<Component*>& out) {
            if (!go->activeInHierarchy_) return;
            for (auto& c : go->components_) out.push_back(c.get());
            for (Transform* c : go->transform_.children_) Collect(c->gameObject(), out);
        }
    };
    std::vector<Component*> order;
    for (GameObject* r : roots_) {
        if (r->activeInHierarchy_) continue;  // persistent objects carried over are live already
        Walk::Mark(r, true);
        Walk::Collect(r, order);
    }
    // Lower values go first. Orders 0, -10, 0 become -10, 0, 0, with the two zeros still in scene
    // order.
    std::stable_sort(order.begin(), order.end(), [](Component* a, Component* b) {
        return a->ExecutionOrder() < b->ExecutionOrder();
    });
    std::vector<Handle<Component>> handles(order.begin(), order.end());
    for (auto& h : handles) {
        Component* c = h.Get();
        // An earlier Awake may have destroyed this component or deactivated its object. One that
        // was already woken through ActivateTree passes this test, but the calls below then do
        // nothing.
        if (!c || c->destroyPending_ || !c->gameObject_->activeInHierarchy_) continue;
        WakeComponent(c);
        if (c->enabled_ && c->gameObject_->activeInHierarchy_) EnableComponent(c);
    }
}

// ---------------------------------------------------------------------------------------------
// Ticking
// ---------------------------------------------------------------------------------------------

void Scene::AddTick(Component* c) {
    // The mask is read once per enable; a component whose Ticks() changes keeps its old phases
    // until it is added again.
    uint8_t mask = c->Ticks();
    if (!mask) return;
    c->tickIndex_ = int32_t(ticks_.size());
    ticks_.push_back({c, mask});
    ++tickCount_;
}

// Leaves a hole instead of erasing, because an update phase may be walking ticks_. Erasing entry 2
// during its own update would move entry 3 into its place, and the loop would skip it.
void Scene::RemoveTick(Component* c) {
    if (c->tickIndex_ < 0) return;
    ticks_[size_t(c->tickIndex_)].c = nullptr;
    c->tickIndex_ = -1;
    ticksHaveHoles_ = true;
    --tickCount_;
}

// Closes the holes and keeps the tick order. For A, hole, B, the entry of B moves from 2 to 1 and
// its tickIndex_ follows; a stale index would make RemoveTick clear another component's entry.
// Must not run while a phase is looping.
void Scene::CompactTicks() {
    if (!ticksHaveHoles_) return;
    size_t w = 0;
    for (size_t r = 0; r < ticks_.size(); ++r) {
        if (!ticks_[r].c) continue;
        ticks_[w] = ticks_[r];
        ticks_[w].c->tickIndex_ = int32_t(w);
        ++w;
    }
    ticks_.resize(w);
    ticksHaveHoles_ = false;
}

void Scene::RunStarts() {
    // Start may enable more components; they join the end of the list and start in this pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i];
        if (!c) continue;
        c->startPending_ = false;
        // A component disabled before its turn leaves the queue unstarted. With startPending_
        // cleared above, its next enable queues it again.
        if (c->started_ || !c->lifecycleEnabled_) continue;
        c->started_ = true;
        c->Start();
    }
    pendingStarts_.clear();
}

void Scene::RunFixedUpdate() {
    // The count is fixed up front, so components enabled during this phase wait for a later one.
    size_t n = ticks_.size();
    for (size_t i = 0; i < n; ++i) {
        // Copied because a callback may enable a component and reallocate ticks_. The slot is read
        // at its turn, so a component disabled earlier in the phase shows up as a hole.
        const TickEntry e = ticks_[i];
        if (e.c && (e.mask & Component::kFixedUpdate) && e.c->started_) e.c->FixedUpdate();
    }
}

void Scene::RunUpdate() {
    size_t n = ticks_.size();
    for (size_t i = 0; i < n; ++i) {
        const TickEntry e = ticks_[i];
        if (e.c && (e.mask & Component::kUpdate) && e.c->started_) e.c->Update();
    }
}

void Scene::RunLateUpdate() {
    size_t n = ticks_.size();
    for (size_t i = 0; i < n; ++i) {
        const TickEntry e = ticks_[i];
        if (e.c && (e.mask & Component::kLateUpdate) && e.c->started_) e.c->LateUpdate();
    }
}

void Scene::BroadcastApplicationPause(bool paused) {
    // Collected first, since a callback may add objects or components and invalidate the
    // iterators. Components that have woken are told even if they are now disabled or inactive.
    std::vector<Handle<Component>> all;
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->awoken_) all.emplace_back(c.get());
    for (auto& h : all)
        if (Component* c = h.Get()) c->OnApplicationPause(paused);
}

void Scene::BroadcastApplicationQuit() {
    std::vector<Handle<Component>> all;
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->awoken_) all.emplace_back(c.get());
    for (auto& h : all)
        if (Component* c = h.Get()) c->OnApplicationQuit();
}

// ---------------------------------------------------------------------------------------------
// Destruction
// ---------------------------------------------------------------------------------------------

void Scene::MarkDestroyTree(GameObject* go) {
    go->destroyPending_ = true;
    for (Transform* c : go->transform_.children_) MarkDestroyTree(c->gameObject());
}

void Scene::Destroy(GameObject* go) {
    if (!go || go->destroyPending_) return;
    // The subtree is marked now, but only its top is queued, because DestroyNow reaches the
    // children itself. Nothing is deactivated yet, so enabled components keep ticking until
    // ProcessDestroys.
    MarkDestroyTree(go);
    destroyObjects_.push_back(go);
}

void Scene::Destroy(Component* c) {
    if (!c || c->destroyPending_) return;
    c->destroyPending_ = true;
    destroyComponents_.push_back(c);
}

void Scene::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // The flag goes on the root because TakePersistentObjects looks at roots only; calling this on
    // a child keeps its entire tree.
    go->transform_.root()->gameObject()->dontDestroyOnLoad_ = true;
}

void Scene::DestroyComponentNow(Component* c) {
    if (c->lifecycleEnabled_) DisableComponent(c);
    if (c->routineCount && onRoutineOwnerStopped) onRoutineOwnerStopped(c);
    if (c->awoken_) c->OnDestroy();
    if (c->lifecycleEnabled_) DisableComponent(c);  // OnDestroy re-enabled it: undo
    if (c->startPending_) {
        auto it = std::find(pendingStarts_.begin(), pendingStarts_.end(), c);
        if (it != pendingStarts_.end()) *it = nullptr;
    }
    if (onComponentDeleted) onComponentDeleted(c);
    auto& list = c->gameObject_->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) {
        ++structureVersion_;
        ++c->gameObject_->componentsVersion_;
        ++GameObject::anyComponentsVersion_;
        list.erase(it);  // deletes c
    }
}

void Scene::DestroyNow(GameObject* go) {
    // Disable the whole subtree first, then OnDestroy (children before parents), then delete.
    if (go->activeInHierarchy_) DeactivateTree(go);
    std::vector<Transform*> children = go->transform_.children_;
    for (Transform* child : children) {
        child->gameObject()->destroyPending_ = true;
        DestroyNow(child->gameObject());
    }
    for (size_t i = go->components_.size(); i-- > 0;) {
        Component* c = go->components_[i].get();
        c->destroyPending_ = true;
        DestroyComponentNow(c);
    }
    if (Transform* p = go->transform_.parent_) {
        auto& l = p->children_;
        auto it = std::find(l.begin(), l.end(), &go->transform_);
        if (it != l.end()) l.erase(it);
    } else {
        RemoveRoot(go);
    }
    for (Transform* c : go->transform_.children_) c->parent_ = nullptr;  // added by OnDestroy; orphan
    if (!go->transform_.children_.empty()) Transform::ForgetCheckedChains();
    if (onObjectDeleted) onObjectDeleted(go);
    std::unique_ptr<GameObject> doomed = ReleaseObject(go);
}

std::unique_ptr<GameObject> Scene::ReleaseObject(GameObject* go) {
    ++structureVersion_;
    size_t idx = go->sceneIndex_;
    if (idx >= objects_.size() || objects_[idx].get() != go) return nullptr;
    std::unique_ptr<GameObject> out = std::move(objects_[idx]);
    if (idx + 1 != objects_.size()) {
        objects_[idx] = std::move(objects_.back());
        objects_[idx]->sceneIndex_ = idx;
    }
    objects_.pop_back();
    return out;
}

void Scene::ProcessDestroys() {
    // Destroy callbacks may destroy more; loop until quiet.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<Component*> comps;
        // Swapped out, so a Destroy call from a callback goes into the member list for the next
        // round and not into the list being walked.
        comps.swap(destroyComponents_);
        for (Component* c : comps) {
            if (c->gameObject_->destroyPending_) continue;  // goes with its object
            DestroyComponentNow(c);
        }
        std::vector<GameObject*> objs;
        objs.swap(destroyObjects_);
        // An object and its parent can both be queued. Destroying the parent deletes the child
        // too, and the child's handle then reads as null.
        std::vector<Handle<GameObject>> handles(objs.begin(), objs.end());
        for (auto& h : handles)
            if (GameObject* go = h.Get()) DestroyNow(go);
    }
    CompactTicks();
}

// Moves whole trees out without any lifecycle callback. Tick and start entries are dropped because
// they belong to this scene, but lifecycleEnabled_ and started_ stay set as they were, and
// AdoptPersistentObjects rebuilds the entries from them.
std::vector<std::unique_ptr<GameObject>> Scene::TakePersistentObjects() {
    std::vector<std::unique_ptr<GameObject>> out;
    // Gathered first, because RemoveRoot below edits roots_.
    std::vector<GameObject*> keep;
    for (GameObject* r : roots_)
        if (r->dontDestroyOnLoad_) keep.push_back(r);
    for (GameObject* r : keep) {
        struct Walk {
            static void Collect(GameObject* go, std::vector<GameObject*>& all) {
                all.push_back(go);
                for (Transform* c : go->transform_.children_) Collect(c->gameObject(), all);
            }
        };
        std::vector<GameObject*> tree;
        Walk::Collect(r, tree);
        for (GameObject* go : tree) {
            out.push_back(ReleaseObject(go));
            for (auto& c : go->components_) {
                if (c->tickIndex_ >= 0) RemoveTick(c.get());
                if (c->startPending_) {
                    auto it = std::find(pendingStarts_.begin(), pendingStarts_.end(), c.get());
                    if (it != pendingStarts_.end()) *it = nullptr;
                    c->startPending_ = false;
                }
            }
        }
        RemoveRoot(r);
    }
    return out;
}

void Scene::AdoptPersistentObjects(std::vector<std::unique_ptr<GameObject>> objs) {
    ++structureVersion_;
    for (auto& o : objs) {
        GameObject* go = o.get();
        go->scene_ = this;
        go->sceneIndex_ = objects_.size();
        if (!go->transform_.parent_) roots_.push_back(go);
        objects_.push_back(std::move(o));
        for (auto& c : go->components_) {
            if (c->lifecycleEnabled_) AddTick(c.get());
            if (c->lifecycleEnabled_ && !c->started_) {
                c->startPending_ = true;
                pendingStarts_.push_back(c.get());
            }
        }
    }
}

}  // namespace sv

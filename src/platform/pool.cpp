/*
 * Recycles prefab instances, keeping idle ones in per-prefab stacks of handles and under one
 * inactive root. A take pops a usable handle or builds a new instance, places it, then activates
 * it; a return undoes this and pushes the handle back. Delayed returns sit in a separate list that
 * the frame update drains. The marker component on each instance ties these paths together through
 * its taken flag and serial. Until a scene is attached, takes yield nullptr and prewarming does
 * nothing.
 */
#include "platform/pool.h"

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace sv {

namespace {
ObjectPool* g_pool = nullptr;

void NotifyTree(GameObject* go, bool taken) {
    // Index loops: a callback may add components.
    for (size_t i = 0; i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        if (taken)
            c->OnTakenFromPool();
        else
            c->OnReturnedToPool();
    }
    for (size_t i = 0; i < go->transform()->childCount(); ++i)
        NotifyTree(go->transform()->GetChild(i)->gameObject(), taken);
}
}  // namespace

ObjectPool& ObjectPool::Get() {
    static ObjectPool fallback;
    return g_pool ? *g_pool : fallback;
}

void ObjectPool::Attach(Scene* scene) {
    g_pool = this;
    scene_ = scene;
    free_.clear();
    delayed_.clear();
    taken_ = 0;
    built_ = 0;
    root_ = nullptr;
    if (scene_) {
        root_ = scene_->CreateGameObject("[Pool]");
        root_->SetActive(false);
    }
}

GameObject* ObjectPool::Build(Prefab* prefab) {
    GameObject* go = prefab->Instantiate(*scene_, root_->transform());
    if (!go) return nullptr;
    auto* member = go->AddComponent<PoolMember>();
    member->prefab = prefab;
    FreeList& entry = free_[prefab];
    // Capacity grows ahead of need: the first build reserves 2, the second fits, the third
    // reserves 6.
    if (entry.waiting.capacity() < ++entry.built) entry.waiting.reserve(entry.built * 2);
    // Returned instances wait under the root: room for all of them, so a return never grows it.
    Transform* root = root_->transform();
    if (++built_ > root->ChildCapacity()) root->ReserveChildren(built_ * 2);
    return go;
}

GameObject* ObjectPool::Acquire(Prefab* prefab) {
    if (!scene_ || !prefab) return nullptr;
    auto& list = free_[prefab].waiting;
    while (!list.empty()) {
        GameObject* go = list.back().Get();
        list.pop_back();
        // An instance may have been destroyed while it waited; such entries are dropped and the
        // search goes on.
        if (go && !go->destroyPending()) return go;
    }
    return Build(prefab);
}

void ObjectPool::Activate(GameObject* go) {
    auto* member = go->GetComponent<PoolMember>();
    member->taken = true;
    // Bumped before any callback runs, so a delayed return scheduled from one carries this take's
    // number. A return scheduled under serial 4 is ignored once a retake makes it 5.
    ++member->serial;
    ++taken_;
    go->SetActive(true);
    NotifyTree(go, true);
}

GameObject* ObjectPool::Take(Prefab* prefab, Vector3 position, Quaternion rotation, Transform* parent) {
    GameObject* go = Acquire(prefab);
    if (!go) return nullptr;
    go->transform()->SetParent(parent ? parent : nullptr, false);
    go->transform()->SetPositionAndRotation(position, rotation);
    Activate(go);
    return go;
}

GameObject* ObjectPool::Take(Prefab* prefab, Transform* parent) {
    GameObject* go = Acquire(prefab);
    if (!go) return nullptr;
    go->transform()->SetParent(parent, false);
    go->transform()->SetLocalPosition(Vector3::zero());
    go->transform()->SetLocalRotation(Quaternion::identity());
    Activate(go);
    return go;
}

void ObjectPool::Return(GameObject* go) {
    if (!go || go->destroyPending()) return;
    auto* member = go->GetComponent<PoolMember>();
    // Instances of an earlier scene are also refused: Attach zeroed taken_, so counting them down
    // could wrap it.
    if (!member || go->scene() != scene_) {
        Log::Warn("Object '{}' was not taken from the pool; destroying it", go->name());
        go->scene()->Destroy(go);
        return;
    }
    if (!member->taken) return;
    // Cleared before the callbacks, so a nested Return of the same object stops at the check
    // above.
    member->taken = false;
    --taken_;
    NotifyTree(go, false);
    go->SetActive(false);
    go->transform()->SetParent(root_->transform(), false);
    free_[member->prefab].waiting.emplace_back(go);
}

void ObjectPool::Return(GameObject* go, float delay) {
    if (delay <= 0) return Return(go);
    if (!go) return;
    auto* member = go->GetComponent<PoolMember>();
    if (!member) return Return(go);
    // The first schedule wins: a 5 second return followed by a 1 second one still waits 5.
    for (auto& d : delayed_)
        if (d.object.Is(go) && d.serial == member->serial) return;  // already scheduled
    delayed_.push_back({go, member->serial, Time::time() + delay});
}

void ObjectPool::Prewarm(Prefab* prefab, size_t count) {
    if (!scene_ || !prefab) return;
    auto& list = free_[prefab].waiting;
    // The count is a target for waiting entries, not an amount to add: with 3 waiting, 5 builds
    // two.
    while (list.size() < count) {
        GameObject* go = Build(prefab);
        if (!go) return;
        list.emplace_back(go);
    }
}

size_t ObjectPool::FreeCount(const Prefab* prefab) const {
    auto it = free_.find(prefab);
    return it == free_.end() ? 0 : it->second.waiting.size();
}

void ObjectPool::Update(double scaledTime) {
    for (size_t i = 0; i < delayed_.size();) {
        Delayed d = delayed_[i];
        if (scaledTime < d.dueAt) {
            ++i;
            continue;
        }
        // Swap-remove without advancing i, so the entry moved here is examined next. It happens
        // before Return, whose callbacks may append to delayed_.
        delayed_[i] = delayed_.back();
        delayed_.pop_back();
        GameObject* go = d.object.Get();
        if (!go) continue;
        auto* member = go->GetComponent<PoolMember>();
        if (member && member->taken && member->serial == d.serial) Return(go);
    }
}

}  // namespace sv


// Object pool: reuses instances of a prefab instead of building and destroying them.
//
// Take() wakes an instance (activating it runs Awake the first time and OnEnable every time) and
// then calls OnTakenFromPool on each of its components; Return() calls OnReturnedToPool, then
// deactivates the instance and parks it under the pool's inactive root. Returning an object
// twice, or one that is already waiting for a delayed return, is ignored. An object that did not
// come from the pool is destroyed instead (with a log line).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/prefab.h"

namespace sv {

class Scene;

// Marker on a pooled instance's root: where it came from and whether it is out.
class PoolMember : public Component {
public:
    Prefab* prefab = nullptr;
    bool taken = false;
    uint32_t serial = 0;  // bumped on every take, so a delayed return of an old take is ignored
    uint8_t Ticks() const override { return 0; }
};

class ObjectPool {
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    static ObjectPool& Get();  // the current engine's pool

    // Binds the pool to a scene (the engine does this on every scene load; earlier instances are
    // forgotten, they belonged to the old scene).
    void Attach(Scene* scene);

    GameObject* Take(Prefab* prefab, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
    GameObject* Take(Prefab* prefab, Transform* parent);
    void Return(GameObject* instance);
    // Returns after `delay` seconds of scaled game time (0 or less: now).
    void Return(GameObject* instance, float delay);
    // Builds instances ahead of time so that the first takes do not build.
    void Prewarm(Prefab* prefab, size_t count);

    size_t FreeCount(const Prefab* prefab) const;
    size_t TakenCount() const { return taken_; }

    // Engine frame loop: runs the delayed returns that are due.
    void Update(double scaledTime);

private:
    GameObject* Build(Prefab* prefab);
    GameObject* Acquire(Prefab* prefab);
    void Activate(GameObject* go);

    struct Delayed {
        Handle<GameObject> object;
        uint32_t serial;
        double dueAt;
    };

    Scene* scene_ = nullptr;
    GameObject* root_ = nullptr;
    // Per template: the instances waiting, and how many were ever built (the list keeps room for
    // all of them, so a return never grows it).
    struct FreeList {
        std::vector<Handle<GameObject>> waiting;
        size_t built = 0;
    };
    std::unordered_map<const Prefab*, FreeList> free_;
    std::vector<Delayed> delayed_;
    size_t taken_ = 0;
    size_t built_ = 0;  // instances of every template, each of which may wait under the root
};

}  // namespace sv

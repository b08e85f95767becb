// Scene: owns the GameObjects of one loaded scene and drives their component lifecycle.
//
// The engine's frame loop calls the Run* phases; game code creates, finds and destroys objects.
// Destruction is deferred to the end of the frame (ProcessDestroys), so an object destroyed
// during Update stays readable until the frame ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/prefab.h"

namespace sv {

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }

    // A new object under `parent` (scene root when nullptr). In a running scene it is live at
    // once; during loading it wakes when the load finishes.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);

    // Marks for destruction at the end of the frame. Destroying twice is harmless.
    void Destroy(GameObject* go);
    void Destroy(Component* c);
    // Keeps the object (and its children) when the engine loads another scene.
    void DontDestroyOnLoad(GameObject* go);

    // First object with the name, active or not, searching roots then children (depth first).
    GameObject* Find(std::string_view name) const;
    GameObject* FindByPersistentId(std::string_view id) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    // Changes whenever a component joins or leaves the scene (with its object or alone): a list
    // of components gathered from the scene stays complete and valid while it is unchanged.
    uint64_t structureVersion() const { return structureVersion_; }

    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (GameObject* r : roots_) r->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* r : roots_)
            if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    // Prefabs declared by the scene file (or added by code); owned by the scene.
    Prefab* AddPrefab(std::unique_ptr<Prefab> prefab);
    Prefab* FindPrefab(std::string_view id) const;

    // --- Loading -------------------------------------------------------------------------
    // Between BeginLoad and FinishLoad objects are built but not woken. FinishLoad runs the
    // beforeAwake hooks (save restore), then Awake + OnEnable of every component on an active
    // object, sorted by ExecutionOrder (stable: scene order breaks ties).
    void BeginLoad();
    void FinishLoad();
    bool loading() const { return loading_; }
    std::vector<std::function<void(Scene&)>> beforeAwake;

    // --- Frame phases (engine use) -------------------------------------------------------
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void ProcessDestroys();
    void BroadcastApplicationPause(bool paused);
    void BroadcastApplicationQuit();
    size_t tickingCount() const { return tickCount_; }

    // Called when a component stops being able to run routines (its object deactivated or it is
    // being destroyed); the engine stops the routines it owns.
    std::function<void(Component*)> onRoutineOwnerStopped;
    // Called just before a component or an object is deleted.
    std::function<void(Component*)> onComponentDeleted;
    std::function<void(GameObject*)> onObjectDeleted;

    // Detaches and returns the objects marked DontDestroyOnLoad (engine use, on scene change).
    std::vector<std::unique_ptr<GameObject>> TakePersistentObjects();
    void AdoptPersistentObjects(std::vector<std::unique_ptr<GameObject>> objs);

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    void RefreshActive(GameObject* go);
    void ActivateTree(GameObject* go);
    void DeactivateTree(GameObject* go);
    void WakeComponent(Component* c);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void OnComponentAttached(Component* c);
    void OnParentChanged(GameObject* go, Transform* oldParent);
    void AddTick(Component* c);
    void RemoveTick(Component* c);
    void CompactTicks();
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void MarkDestroyTree(GameObject* go);
    void RemoveRoot(GameObject* go);
    std::unique_ptr<GameObject> ReleaseObject(GameObject* go);

    struct TickEntry {
        Component* c;
        uint8_t mask;
    };

    std::string name_;
    std::vector<std::unique_ptr<Prefab>> prefabs_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // every object, any depth
    std::vector<GameObject*> roots_;
    uint64_t structureVersion_ = 0;
    std::vector<TickEntry> ticks_;
    size_t tickCount_ = 0;
    bool ticksHaveHoles_ = false;
    std::vector<Component*> pendingStarts_;
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    bool loading_ = false;
    bool tearingDown_ = false;
};

}  // namespace sv

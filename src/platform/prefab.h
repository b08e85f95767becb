// Prefabs: templates of object trees that the pool and game code instantiate at run time.
// A scene file declares them in its "prefabs" section (same object schema as the scene, ids
// local to the prefab); code may also build one from a function.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/object.h"

namespace sv {

class Scene;

class Prefab : public Object {
public:
    const std::string& id() const { return id_; }
    void SetId(std::string id) { id_ = std::move(id); }
    // Builds a new copy under `parent` (scene root when nullptr), woken as any new object is.
    // Returns nullptr (and logs) if the template cannot be built.
    virtual GameObject* Instantiate(Scene& scene, Transform* parent) = 0;

private:
    std::string id_;
};

// A prefab whose instances are built by code.
class CodePrefab : public Prefab {
public:
    using Builder = std::function<GameObject*(Scene&, Transform*)>;
    CodePrefab(std::string id, Builder build) : build_(std::move(build)) { SetId(std::move(id)); }
    GameObject* Instantiate(Scene& scene, Transform* parent) override { return build_(scene, parent); }

private:
    Builder build_;
};

}  // namespace sv

/*
 * Turns a product definition loaded from data into pooled item objects. OnLoaded first repairs the
 * values, so later code can rely on a known code, non-negative sizes and a bounded angle. The
 * first request for a template creates a code prefab whose builder calls back into this
 * definition, and Spawn takes copies of it from the object pool.
 */
#include "products/collectible_so.h"

#include <cmath>

#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/pool.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene.h"
#include "products/collectible.h"
#include "products/collectibles_manager.h"

namespace shopvale {

SV_REGISTER_ASSET(CollectibleSO);

namespace {

// Physics components are made by the class registry, where their body types are complete (their
// header keeps the Bullet-side body opaque).
template <class T>
T* AddRegisteredComponent(sv::GameObject* go) {
    // Looks the class up by its registered name and lets the registry construct it. An unknown
    // class, one without a factory, or an object of another type gives nullptr, and callers then
    // skip that component's set-up.
    const sv::ClassInfo* info = sv::ClassRegistry::Get().Find(T::kTypeName);
    if (!info || !info->createComponent) return nullptr;
    std::unique_ptr<sv::Component> made = info->createComponent();
    // The raw pointer is taken before ownership moves to the game object; if the cast fails, the
    // unique_ptr destroys the unused component.
    T* raw = dynamic_cast<T*>(made.get());
    if (!raw) return nullptr;
    go->AttachComponent(std::move(made));
    return raw;
}

}  // namespace

CollectibleSO::CollectibleSO() = default;
CollectibleSO::~CollectibleSO() = default;

void CollectibleSO::Reflect(sv::FieldTable<CollectibleSO>& t) {
    t.Field("_name", &CollectibleSO::_name);
    t.Field("_textName", &CollectibleSO::_textName);
    t.Field("_langKey", &CollectibleSO::_langKey);
    ReflectEnumList(t, "_types", &CollectibleSO::_types, CollectibleTypeNames());
    t.Field("_size", &CollectibleSO::_size);
    t.Field("_price", &CollectibleSO::_price);
    t.Field("_weight", &CollectibleSO::_weight);
    t.Field("_yAngleRange", &CollectibleSO::_yAngleRange);
    t.Enum("_axis", &CollectibleSO::_axis, CollectibleRotateAxisNames());
    t.Field("_mesh", &CollectibleSO::_mesh);
    t.Field("_meshCollider", &CollectibleSO::_meshCollider);
}

void CollectibleSO::OnLoaded() {
    // The code is checked before SetName, so a repaired definition without a text name is labelled
    // "Default" rather than left blank.
    if (!IsCollectibleName(static_cast<int32_t>(_name))) {
        sv::Log::Warn("CollectibleSO '{}': {} is not a product code; using Default (0)", id(),
                      static_cast<int32_t>(_name));
        _name = CollectibleName::Default;
    }
    SetName();
    auto fixNegative = [this](float& v, const char* field) {
        // Written as a negated comparison so that NaN, which fails every ordering test, is
        // replaced by 0 too.
        if (!(v >= 0)) {
            sv::Log::Warn("CollectibleSO '{}': {} must not be negative; using 0", id(), field);
            v = 0;
        }
    };
    fixNegative(_size.x, "_size.x");
    fixNegative(_size.y, "_size.y");
    fixNegative(_size.z, "_size.z");
    fixNegative(_price, "_price");
    fixNegative(_weight, "_weight");
    if (!(_yAngleRange >= 0 && _yAngleRange <= 180)) {
        // NaN has no place in a range, so it becomes 0 by itself; other values go to the nearest
        // end, such as 200 to 180 or -5 to 0.
        const float fixed = std::isnan(_yAngleRange) ? 0 : sv::mathf::Clamp(_yAngleRange, 0, 180);
        sv::Log::Warn("CollectibleSO '{}': _yAngleRange must be within 0..180; using {}", id(), fixed);
        _yAngleRange = fixed;
    }
    if (!_meshCollider) _meshCollider = _mesh;
}

void CollectibleSO::SetName() {
    if (_textName.empty()) _textName = std::string(CollectibleNameToString(_name));
}

sv::Prefab* CollectibleSO::Collectible() {
    if (!_collectible) {
        // The builder captures this definition by pointer; the definition also owns the prefab.
        _collectible = std::make_unique<sv::CodePrefab>(
            "collectible:" + id(), [this](sv::Scene& scene, sv::Transform* parent) {
                return BuildInstance(scene, parent);
            });
    }
    return _collectible.get();
}

sv::GameObject* CollectibleSO::BuildInstance(sv::Scene& scene, sv::Transform* parent) {
    const std::string& label = _textName.empty() ? id() : _textName;
    sv::GameObject* root = scene.CreateGameObject(label, parent);

    auto* item = root->AddComponent<shopvale::Collectible>();
    // Awake picks the resting rotation from the definition, so the link must be in place before
    // Awake runs.
    item->SetColSO(this);

    if (auto* collider = AddRegisteredComponent<sv::BoxCollider>(root)) {
        collider->SetSize(_size);
        // Half the height up puts the bottom face at the origin: a box 0.4 high is centred at 0.2
        // and spans 0 to 0.4.
        collider->SetCenter({0, _size.y / 2, 0});
        // Collider and body start in the held state, matching what ToggleActiveRigidbody(false,
        // ...) sets.
        collider->SetEnabled(false);
    }
    if (auto* body = AddRegisteredComponent<sv::Rigidbody>(root)) {
        body->SetKinematic(true);
        body->SetUseGravity(false);
    }

    sv::GameObject* visual = scene.CreateGameObject("Renderer", root->transform());
    visual->transform()->SetLocalPosition({0, _size.y / 2, 0});
    auto* renderer = visual->AddComponent<sv::MeshRenderer>();
    renderer->SetMesh(_mesh);
    if (CollectiblesManager* catalogue = CollectiblesManager::I()) renderer->SetMaterial(catalogue->Clean());
    return root;
}

shopvale::Collectible* CollectibleSO::Spawn(sv::Vector3 position, sv::Quaternion rotation,
                                            sv::Transform* parent) {
    sv::GameObject* go = sv::ObjectPool::Get().Take(Collectible(), position, rotation, parent);
    return go ? go->GetComponent<shopvale::Collectible>() : nullptr;
}

}  // namespace shopvale

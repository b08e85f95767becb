#include "products/collectible.h"

#include "platform/physics/physics.h"
#include "platform/random.h"
#include "platform/render/mesh_renderer.h"
#include "platform/time.h"
#include "products/collectible_so.h"
#include "products/collectibles_manager.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Collectible);

namespace {
// Types() returns a reference, so the case without a definition needs an empty list that outlives
// the call.
const std::vector<CollectibleType> kNoTypes;
}

void Collectible::Reflect(sv::FieldTable<Collectible>& t) {
    t.Field("_colSO", &Collectible::_colSO);
    t.Field("_collider", &Collectible::_collider);
    t.Field("_rigidbody", &Collectible::_rigidbody);
    t.Field("_meshRenderer", &Collectible::_meshRenderer);
}

void Collectible::Awake() {
    if (!_collider) _collider = GetComponent<sv::Collider>();
    if (!_rigidbody) _rigidbody = GetComponent<sv::Rigidbody>();
    if (!_meshRenderer) _meshRenderer = gameObject()->GetComponentInChildren<sv::MeshRenderer>(true);
    SetBaseRotation();
    ToggleActiveRigidbody(/*value=*/false, /*makeDirty=*/true);
    _fallen = false;
}

void Collectible::OnDestroy() {
    if (CollectiblesManager* catalogue = CollectiblesManager::I()) catalogue->Forget(this);
}

void Collectible::OnTakenFromPool() { MakeClean(); }

void Collectible::OnReturnedToPool() {
    if (!_fallen) return;
    if (CollectiblesManager* catalogue = CollectiblesManager::I()) catalogue->Forget(this);
}

void Collectible::SetBaseRotation() {
    float quarter = 0;
    const CollectibleRotateAxis axis = _colSO ? _colSO->Axis() : CollectibleRotateAxis::No;
    switch (axis) {
        case CollectibleRotateAxis::FourWay: quarter = 90.0f * static_cast<float>(sv::Random::Range(0, 4)); break;
        case CollectibleRotateAxis::TwoWay: quarter = 180.0f * static_cast<float>(sv::Random::Range(0, 2)); break;
        case CollectibleRotateAxis::No: break;
    }
    const float range = _colSO ? _colSO->YAngleRange() : 0;
    _yAngle = {0, quarter + sv::Random::Range(-range, range), 0};
    _restingRotation = sv::Quaternion::Euler(_yAngle);
}

void Collectible::RefreshPositionsUpdater(float value) { _updatePositionsUntil = sv::Time::time() + value; }

void Collectible::ToggleActiveRigidbody(bool value, bool makeDirty) {
    if (value && makeDirty) MakeDirty();
    if (_collider) _collider->SetEnabled(value);
    if (_rigidbody) {
        _rigidbody->SetKinematic(!value);
        _rigidbody->SetUseGravity(value);
    }
}

void Collectible::MakeDirty() {
    // Set before the catalogue lookup, so the item counts as fallen even when no catalogue is
    // registered.
    _fallen = true;
    CollectiblesManager* catalogue = CollectiblesManager::I();
    if (!catalogue) return;
    if (_meshRenderer) _meshRenderer->SetMaterial(catalogue->Dirty());
    catalogue->CollectibleOnTheGround(this, true);
}

void Collectible::MakeClean() {
    _fallen = false;
    CollectiblesManager* catalogue = CollectiblesManager::I();
    if (!catalogue) return;
    if (_meshRenderer) _meshRenderer->SetMaterial(catalogue->Clean());
    catalogue->CollectibleOnTheGround(this, false);
}

sv::Mesh* Collectible::MeshFilter() const { return _meshRenderer ? _meshRenderer->mesh() : nullptr; }

float Collectible::Volume() const { return _colSO ? _colSO->Volume() : 0; }
sv::Vector3 Collectible::Size() const { return _colSO ? _colSO->Size() : sv::Vector3{}; }
float Collectible::Price() const { return _colSO ? _colSO->Price() : 0; }
float Collectible::Weight() const { return _colSO ? _colSO->Weight() : 0; }
CollectibleName Collectible::Name() const { return _colSO ? _colSO->Name() : CollectibleName::Default; }
const std::vector<CollectibleType>& Collectible::Types() const { return _colSO ? _colSO->Types() : kNoTypes; }

}  // namespace shopvale

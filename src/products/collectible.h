// Collectible: one physical copy of a product, a component on a pooled object built from its
// definition's template (CollectibleSO). An item is almost always held by a container, which
// parents it and animates it into place; the item carries only what that animation needs (its
// resting rotation, a decaying "jump" height, the game time until which it keeps being animated)
// plus the physics switch for the moment it falls to the floor.
//
// States:
//   held        physics off, clean           (taken from the pool, added to a container)
//   fallen      physics on, dirty            (dropped: RemoveCollectible + ToggleActiveRigidbody(true, true))
//   picked up   physics off, still dirty     (a trash collector took it: ToggleActiveRigidbody(false, true))
//   pooled      unchanged                    (a container deleted it)
// A dirty item is cleaned when the pool hands it out again (OnTakenFromPool). It leaves the
// catalogue's dirty list (and stops lowering the rating) as soon as it goes back to the pool:
// an item a trash can swallowed no longer lies anywhere in the store.
//
// Lifecycle hooks:
//   Awake            once per object, at its first take from the pool: picks the resting
//                    rotation (kept across reuse), switches physics off, clears the fallen flag.
//   OnTakenFromPool  every take: MakeClean().
//   OnReturnedToPool a dirty item leaves the catalogue's dirty list.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "products/collectible_types.h"

namespace sv {
class Collider;
class MeshRenderer;
class Mesh;
class Rigidbody;
}  // namespace sv

namespace shopvale {

class CollectibleSO;

class Collectible final : public sv::Component {
    SV_COMPONENT(Collectible)
public:
    // Seconds of placement animation granted by one refresh (containers use the same value).
    static constexpr float _defaultRefreshTime = 0.75f;
    // Rate per second of every placement interpolation.
    static inline float movetime = 7;

    // File fields: _colSO, _collider, _rigidbody, _meshRenderer.
    static void Reflect(sv::FieldTable<Collectible>& t);

    uint8_t Ticks() const override { return 0; }
    // First references missing from the file are filled from the object and its children.
    void Awake() override;
    // A destroyed (not pooled) item leaves the catalogue's dirty list.
    void OnDestroy() override;
    void OnTakenFromPool() override;
    void OnReturnedToPool() override;

    // UpdatePositionsUntil = now + value (scaled game time, seconds).
    void RefreshPositionsUpdater(float value);
    // The extra height above the slot while placing, world units.
    void SetLerpValue(float value) { _lerpValue = value; }
    // Held (false: physics off) or falling (true: collider on, dynamic, gravity). Falling with
    // makeDirty also makes the item dirty first.
    void ToggleActiveRigidbody(bool value, bool makeDirty);
    void MakeDirty();
    void MakeClean();

    // Picks a new resting rotation by the definition's axis and angle range. Awake calls it once.
    void SetBaseRotation();

    CollectibleSO* ColSO() const { return _colSO; }
    // Resting rotation, Euler degrees, always (0, yaw, 0).
    sv::Vector3 YAngle() const { return _yAngle; }
    // The same rotation as a quaternion, worked out once per new angle: containers set it on
    // every item they place, every frame while placing.
    sv::Quaternion RestingRotation() const { return _restingRotation; }
    // Game time (seconds) until which the container keeps moving the item to its slot.
    double UpdatePositionsUntil() const { return _updatePositionsUntil; }
    float LerpValue() const { return _lerpValue; }
    bool Fallen() const { return _fallen; }
    sv::MeshRenderer* MeshRenderer() const { return _meshRenderer; }
    // The renderer holds the mesh in this engine (there is no separate mesh filter).
    sv::Mesh* MeshFilter() const;
    sv::Collider* ItemCollider() const { return _collider; }
    sv::Rigidbody* ItemRigidbody() const { return _rigidbody; }

    // From the definition (0 / Default / empty when none is set).
    float Volume() const;
    sv::Vector3 Size() const;
    float Price() const;
    float Weight() const;
    CollectibleName Name() const;
    const std::vector<CollectibleType>& Types() const;

    // The definition; set by the template builder (and by tests building items by hand).
    void SetColSO(CollectibleSO* so) { _colSO = so; }

private:
    CollectibleSO* _colSO = nullptr;
    sv::Vector3 _yAngle{0, 0, 0};
    sv::Quaternion _restingRotation = sv::Quaternion::Euler(_yAngle);
    double _updatePositionsUntil = 0;  // game time, as the engine clock keeps it (double)
    float _lerpValue = 0;
    sv::Collider* _collider = nullptr;
    sv::Rigidbody* _rigidbody = nullptr;
    bool _fallen = false;
    sv::MeshRenderer* _meshRenderer = nullptr;
};

}  // namespace shopvale

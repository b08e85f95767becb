// CollectibleIconUI: a product's own 3D model shown as the icon of a shelf label. The model sits
// in a holder (_spawnPosition) under a parent (_spawnPositionParent); the holder is turned so the
// product shows its long side and scaled by 1 / (x + y + z) of the product's size, so every
// product fills about the same icon area:
//
//   h = size.y x 1.65
//   x > h and x >= 0.9 z   lying on its side: 90 degrees about z
//   else z > h             90 degrees about x
//   else                   not turned
//
// The parent's scale is its own scale normalised to length 1 (zero when shorter than 0.00001),
// times _spawnScaleFactor. The model casts no shadows. _collectibleIcon (the icon's object) shows
// only while a product is set. A product with no size (broken content) is logged and shown
// unscaled.
#pragma once

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render/mesh_renderer.h"
#include "products/collectible_so.h"

namespace shopvale {

class CollectibleIconUI : public sv::Component {
    SV_COMPONENT(CollectibleIconUI)
public:
    static constexpr float proportion = 1.65f;

    // File fields: _collectibleIcon, _currentCollectible, _spawnPosition, _spawnPositionParent,
    // _spawnScaleFactor, _meshRenderer (the renderer holds the mesh too).
    static void Reflect(sv::FieldTable<CollectibleIconUI>& t) {
        t.Field("_collectibleIcon", &CollectibleIconUI::_collectibleIcon);
        t.Field("_currentCollectible", &CollectibleIconUI::_currentCollectible);
        t.Field("_spawnPosition", &CollectibleIconUI::_spawnPosition);
        t.Field("_spawnPositionParent", &CollectibleIconUI::_spawnPositionParent);
        t.Field("_spawnScaleFactor", &CollectibleIconUI::_spawnScaleFactor);
        t.Field("_meshRenderer", &CollectibleIconUI::_meshRenderer);
    }

    uint8_t Ticks() const override { return 0; }
    // The icon shows only if a product is set.
    void Awake() override;

    void SetNewCollectible(CollectibleSO* collectible);
    // The model holder's local position and rotation.
    void SetRotationAndPosition(sv::Vector3 position, sv::Quaternion rotation);
    // sqrt(2 x max(a, b)^2) / 2: half the diagonal of a square of the larger side.
    static float ZDepth(float parm1, float parm2);

    CollectibleSO* CurrentCollectible() const { return _currentCollectible; }

    // Set-up from code (label templates built in code, tests).
    void Configure(sv::GameObject* icon, sv::Transform* spawnPosition, sv::Transform* spawnParent,
                   sv::MeshRenderer* renderer, float scaleFactor) {
        _collectibleIcon = icon;
        _spawnPosition = spawnPosition;
        _spawnPositionParent = spawnParent;
        _meshRenderer = renderer;
        _spawnScaleFactor = scaleFactor;
    }

private:
    sv::GameObject* _collectibleIcon = nullptr;
    CollectibleSO* _currentCollectible = nullptr;
    sv::Transform* _spawnPosition = nullptr;
    sv::Transform* _spawnPositionParent = nullptr;
    float _spawnScaleFactor = 1;
    sv::MeshRenderer* _meshRenderer = nullptr;
};

}  // namespace shopvale

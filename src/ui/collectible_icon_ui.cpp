/*
 * Fits a product's mesh into the label's icon area. SetNewCollectible does the work in one pass:
 * mesh, turn, holder scale, parent scale, then visibility. Without a product it clears the mesh
 * and leaves the transforms as they were.
 */
#include "ui/collectible_icon_ui.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/render/mesh_renderer.h"
#include "products/collectible_so.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CollectibleIconUI);

// Settles visibility only; the mesh and transforms wait for SetNewCollectible.
void CollectibleIconUI::Awake() {
    if (_collectibleIcon) _collectibleIcon->SetActive(_currentCollectible != nullptr);
}

void CollectibleIconUI::SetNewCollectible(CollectibleSO* collectible) {
    _currentCollectible = collectible;
    if (_meshRenderer) {
        _meshRenderer->SetMesh(collectible ? collectible->Mesh() : nullptr);
        _meshRenderer->SetCastShadows(false);
    }
    if (collectible) {
        const sv::Vector3 size = collectible->Size();
        const float h = size.y * proportion;
        sv::Quaternion rotation = sv::Quaternion::identity();
        // Size (2, 1, 1) has h = 1.65 and turns about z; (2, 1, 3) fails 2 >= 2.7 and turns about
        // x; (1.5, 1, 1) stays upright.
        if (size.x > h && size.x >= 0.9f * size.z) {
            rotation = sv::Quaternion::Euler(0, 0, 90);
        } else if (size.z > h) {
            rotation = sv::Quaternion::Euler(90, 0, 0);
        }
        SetRotationAndPosition(sv::Vector3::zero(), rotation);
        const float sum = size.x + size.y + size.z;
        if (_spawnPosition) {
            // Size (2, 1, 1) gives a scale of 0.25. A zero, infinite or NaN sum would spoil the
            // transform.
            if (sum > 0 && std::isfinite(sum)) {
                _spawnPosition->SetLocalScale(sv::Vector3::one() / sum);
            } else {
                sv::Log::Warn("CollectibleIconUI: product '{}' has no size; its icon is not scaled",
                              collectible->id());
                _spawnPosition->SetLocalScale(sv::Vector3::one());
            }
        }
        if (_spawnPositionParent) {
            // Normalising first keeps repeated calls from compounding the factor: with factor 2,
            // (1, 1, 1) becomes about 1.155 per axis and stays there.
            const sv::Vector3 s = _spawnPositionParent->localScale();
            const float length = s.Magnitude();
            const sv::Vector3 unit = length > 0.00001f ? s / length : sv::Vector3::zero();
            _spawnPositionParent->SetLocalScale(unit * _spawnScaleFactor);
        }
    }
    if (_collectibleIcon) _collectibleIcon->SetActive(collectible != nullptr);
}

void CollectibleIconUI::SetRotationAndPosition(sv::Vector3 position, sv::Quaternion rotation) {
    if (!_spawnPosition) return;
    _spawnPosition->SetLocalPosition(position);
    _spawnPosition->SetLocalRotation(rotation);
}

// Sides 3 and 4 give sqrt(32) / 2, about 2.83.
float CollectibleIconUI::ZDepth(float parm1, float parm2) {
    const float m = std::max(parm1, parm2);
    return std::sqrt(2 * m * m) / 2;
}

}  // namespace shopvale

#include "products/collectibles_manager.h"

#include <algorithm>

#include "products/rating_effectors.h"
#include "platform/engine.h"
#include "platform/render/mesh_renderer.h"
#include "products/collectible.h"
#include "products/collectible_so.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CollectiblesManager);

namespace {
constexpr size_t kDirtyListCapacity = 256;
}

void CollectiblesManager::Reflect(sv::FieldTable<CollectiblesManager>& t) {
    t.Field("_all", &CollectiblesManager::_all);
    t.Field("_clean", &CollectiblesManager::_clean);
    t.Field("_dirty", &CollectiblesManager::_dirty);
    t.Field("maxDirtyItems", &CollectiblesManager::maxDirtyItems);
}

void CollectiblesManager::Awake() {
    _dirtyCollectibles.reserve(kDirtyListCapacity);
    // A list set in the scene is kept as it is; only an empty one is filled with the loaded
    // definitions.
    if (_all.empty())
        if (sv::Engine* engine = sv::Engine::Current()) engine->assets().All(_all);
}

CollectibleSO* CollectiblesManager::GetCollectible(CollectibleName name) const {
    for (CollectibleSO* so : _all)
        if (so && so->Name() == name) return so;
    return nullptr;
}

void CollectiblesManager::CollectibleOnTheGround(Collectible* collectible, bool status) {
    if (status) {
        _dirtyCollectibles.push_back(collectible);
    } else {
        // Removes one listing per call, so an item listed twice still counts once afterwards.
        auto it = std::find(_dirtyCollectibles.begin(), _dirtyCollectibles.end(), collectible);
        if (it != _dirtyCollectibles.end()) _dirtyCollectibles.erase(it);
    }
    UpdateTrashEffector();
}

void CollectiblesManager::UpdateTrashEffector() {
    if (IRatingEffectors* rating = Provider<IRatingEffectors>::I()) {
        const float count = static_cast<float>(_dirtyCollectibles.size());
        rating->SetEffectorValue(RatingEffector::TrashEffector, 1.0f - count / static_cast<float>(maxDirtyItems));
    }
}

void CollectiblesManager::Forget(Collectible* collectible) {
    const size_t before = _dirtyCollectibles.size();
    // Removes every listing, unlike the clean case, because the pointer is about to dangle.
    std::erase(_dirtyCollectibles, collectible);
    if (_dirtyCollectibles.size() != before) UpdateTrashEffector();
}

}  // namespace shopvale

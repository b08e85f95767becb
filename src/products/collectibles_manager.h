// CollectiblesManager: the product catalogue. Holds every product definition, finds one by code
// (the save restore does this), owns the clean and dirty item materials, and keeps the list of
// dirty items lying on the floor, from which it sets the rating's trash factor:
//
//   trash factor = 1 - dirty items / maxDirtyItems     (the rating clamps it to 0..1)
//
// Scene fields: _all (definition ids; left empty, it takes every loaded CollectibleSO in load
// order), _clean, _dirty (Material ids), maxDirtyItems.
#pragma once

#include <cstddef>
#include <vector>

#include "core/singleton.h"
#include "platform/reflect.h"
#include "products/collectible_types.h"

namespace sv {
class Material;
}

namespace shopvale {

class Collectible;
class CollectibleSO;

class CollectiblesManager : public Singleton<CollectiblesManager> {
    SV_COMPONENT(CollectiblesManager)
public:
    static void Reflect(sv::FieldTable<CollectiblesManager>& t);

    uint8_t Ticks() const override { return 0; }
    // Sizes the dirty list once so that dropping items does not allocate; fills an empty _all.
    void Awake() override;

    // First definition in All() whose code is `name`; nullptr when none carries it.
    CollectibleSO* GetCollectible(CollectibleName name) const;

    // An item became dirty (status true: appended, duplicates allowed) or clean (status false:
    // its first occurrence removed, if any); then sets the rating's trash factor.
    void CollectibleOnTheGround(Collectible* collectible, bool status);

    // An item object is being destroyed (not pooled): every listing of it goes, so the list never
    // names a dead object; the trash factor follows.
    void Forget(Collectible* collectible);

    const std::vector<CollectibleSO*>& All() const { return _all; }
    sv::Material* Clean() const { return _clean; }
    sv::Material* Dirty() const { return _dirty; }
    // Dirty items in the order they became dirty (an item dropped twice is listed twice).
    const std::vector<Collectible*>& DirtyCollectibles() const { return _dirtyCollectibles; }

    // Set-up from code (tests, tools): the scene normally configures these.
    std::vector<CollectibleSO*>& MutableAll() { return _all; }
    void SetMaterials(sv::Material* clean, sv::Material* dirty) {
        _clean = clean;
        _dirty = dirty;
    }

private:
    // trash factor = 1 - dirty count / maxDirtyItems, handed to the rating.
    void UpdateTrashEffector();

    std::vector<CollectibleSO*> _all;
    sv::Material* _clean = nullptr;
    sv::Material* _dirty = nullptr;
    std::vector<Collectible*> _dirtyCollectibles;

public:
    // Number of dirty items at which the trash factor reaches 0 [Limit: > 0].
    int maxDirtyItems = 10;
};

}  // namespace shopvale

// SkinRandomizer: the scene-wide catalogue of every clothing item and costume, and the random
// dressing of bots. A bot manager dresses each new bot with RandomizeSkin or RandomCostume.
//
// Scene fields: _allSkins (list of SkinSO), _allCostumes (list of SkinCostumeSO).
#pragma once

#include <vector>

#include "characters/character_skin.h"
#include "characters/skin_so.h"
#include "core/singleton.h"
#include "platform/reflect.h"

namespace shopvale {

class SkinRandomizer : public Singleton<SkinRandomizer> {
    SV_COMPONENT(SkinRandomizer)
public:
    static void Reflect(sv::FieldTable<SkinRandomizer>& t) {
        t.Field("_allSkins", &SkinRandomizer::_allSkins);
        t.Field("_allCostumes", &SkinRandomizer::_allCostumes);
    }

    uint8_t Ticks() const override { return 0; }

    // Dresses with random items: as many uniform draws (with repetition) as there are items,
    // skipping restricted items (unless allowed), items without slots and items that would
    // take a slot already taken; then merges. At most one item per slot; some slots may stay
    // empty. Nothing happens when there are no items.
    void RandomizeSkin(CharacterSkin* characterSkin, bool allowRestricted);
    // Dresses with one outfit drawn uniformly from the costumes that are not restricted (all of
    // them when allowed), and merges. When every costume is restricted and that is not allowed,
    // the character is dressed with random items instead (RandomizeSkin), so it is never left
    // half-dressed. Nothing happens when there are no costumes.
    void RandomCostume(CharacterSkin* characterSkin, bool allowRestricted);

    const std::vector<SkinSO*>& AllSkins() const { return _allSkins; }
    const std::vector<SkinCostumeSO*>& AllCostumes() const { return _allCostumes; }
    std::vector<SkinSO*>& MutableSkins() { return _allSkins; }
    std::vector<SkinCostumeSO*>& MutableCostumes() { return _allCostumes; }

private:
    std::vector<SkinSO*> _allSkins;
    std::vector<SkinCostumeSO*> _allCostumes;
};

}  // namespace shopvale

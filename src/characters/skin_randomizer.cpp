/*
 * Dresses a character from the catalogue, either item by item or as one costume. Both ways reset
 * the old clothes first, and the costume path falls back to single items when no costume is
 * allowed.
 */
#include "characters/skin_randomizer.h"

#include <array>

#include "platform/random.h"

namespace shopvale {

SV_REGISTER_COMPONENT(SkinRandomizer);

void SkinRandomizer::RandomizeSkin(CharacterSkin* characterSkin, bool allowRestricted) {
    if (_allSkins.empty() || !characterSkin) return;
    characterSkin->ResetSkin();
    std::array<bool, kSkinTypeCount> taken{};
    auto isTaken = [&](SkinType t) {
        const int i = int(t);
        // Type values outside the range never count as taken, and the test keeps the array index
        // valid.
        return i >= 0 && i < kSkinTypeCount && taken[size_t(i)];
    };
    for (size_t draw = 0; draw < _allSkins.size(); ++draw) {
        const SkinSO* skin = _allSkins[size_t(sv::Random::Range(0, int(_allSkins.size())))];
        if (!skin || (skin->Restricted() && !allowRestricted) || skin->SkinTypes().empty())
            continue;
        bool clash = false;
        // All slots are checked before one is marked, so an item is worn whole or not at all. An
        // item drawn again clashes with its own slots.
        for (SkinType t : skin->SkinTypes()) clash = clash || isTaken(t);
        if (clash) continue;
        for (SkinType t : skin->SkinTypes()) {
            const int i = int(t);
            if (i >= 0 && i < kSkinTypeCount) taken[size_t(i)] = true;
        }
        characterSkin->ApplySkin(skin);
    }
    characterSkin->MergeMesh();
}

void SkinRandomizer::RandomCostume(CharacterSkin* characterSkin, bool allowRestricted) {
    if (_allCostumes.empty() || !characterSkin) return;
    characterSkin->ResetSkin();
    auto candidate = [&](const SkinCostumeSO* c) {
        return c && (allowRestricted || !c->Restricted());
    };
    int count = 0;
    for (const SkinCostumeSO* c : _allCostumes) count += candidate(c) ? 1 : 0;
    if (count == 0) {
        RandomizeSkin(characterSkin, allowRestricted);
        return;
    }
    int pick = sv::Random::Range(0, count);
    for (const SkinCostumeSO* c : _allCostumes) {
        if (!candidate(c)) continue;
        // The pick counts candidates only: with A, a disallowed costume and B, count is 2, and
        // pick 1 passes A, skips the second and applies B.
        if (pick-- == 0) {
            characterSkin->ApplyCostume(c);
            return;
        }
    }
}

}  // namespace shopvale

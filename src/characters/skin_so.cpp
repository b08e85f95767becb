/*
 * Keeps costume slots consistent with the items in them. SlotField is the single mapping from slot
 * type to member, and reading, setting and validating by type go through it. Loading runs the
 * validation, so a mismatched item named in the data is dropped.
 */
#include "characters/skin_so.h"

#include <algorithm>

#include "platform/log.h"

namespace shopvale {

SV_REGISTER_ASSET(SkinSO);
SV_REGISTER_ASSET(SkinCostumeSO);

bool SkinSO::HasType(SkinType type) const {
    return std::find(_skinTypes.begin(), _skinTypes.end(), type) != _skinTypes.end();
}

SkinSO** SkinCostumeSO::SlotField(SkinType type) {
    switch (type) {
        case SkinType::SkinHatHair:
            return &_hatHairSkin;
        case SkinType::SkinFaceMask:
            return &_faceMaskSkin;
        case SkinType::SkinChest:
            return &_chestSkin;
        case SkinType::SkinLegs:
            return &_legsSkin;
        case SkinType::SkinBackpack:
            return &_backpackSkin;
        case SkinType::SkinOverChest:
            return &_overChestSkin;
        case SkinType::SkinShoes:
            return &_shoesSkin;
        default:
            return nullptr;
    }
}

SkinSO* SkinCostumeSO::SlotSkin(SkinType type) const {
    // The cast only lets this const method share SlotField; the slot is read, not written.
    SkinSO** field = const_cast<SkinCostumeSO*>(this)->SlotField(type);
    return field ? *field : nullptr;
}

bool SkinCostumeSO::SetSlotSkin(SkinType type, SkinSO* skin) {
    SkinSO** field = SlotField(type);
    if (!field) return false;
    *field = skin && skin->HasType(type) ? skin : nullptr;
    // Null equals null, so emptying a slot returns true. A misfit item returns false and has
    // already displaced the old one.
    return *field == skin;
}

int SkinCostumeSO::Validate() {
    int dropped = 0;
    for (int t = 0; t < kSkinTypeCount; ++t) {
        const SkinType type = SkinType(t);
        SkinSO** field = SlotField(type);
        if (!field || !*field || (*field)->HasType(type)) continue;
        sv::Log::Warn("SkinCostumeSO {}: {} does not fit the slot {}; the slot is left empty", id(),
                      (*field)->id(), SkinTypeNames()[size_t(t)]);
        *field = nullptr;
        ++dropped;
    }
    return dropped;
}

void SkinCostumeSO::OnLoaded() {
    Validate();
}

// Clears the slot members by name, so a new slot has to be added here as well as in SlotField.
void SkinCostumeSO::Reset() {
    _name.clear();
    _restricted = false;
    _skinCostume = Costume::NotACostume;
    _hatHairSkin = _faceMaskSkin = _chestSkin = _legsSkin = nullptr;
    _backpackSkin = _overChestSkin = _shoesSkin = nullptr;
}

}  // namespace shopvale

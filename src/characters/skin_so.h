// Clothing data: SkinSO is one clothing item (a mesh that fills one or more slots), SkinCostumeSO
// a complete outfit with one item per slot. Both are read-only data assets (assets/data/).
//
//   { "type": "SkinSO", "id": "skin.chest.tshirt.red", "fields": {
//       "_name": "Red T-shirt", "_mesh": "mesh.skin.chest.tshirt.red",
//       "_skinTypes": ["SkinChest"], "_skinCostume": "CasualMan01" } }
//   { "type": "SkinCostumeSO", "id": "costume.thief", "fields": {
//       "_name": "Thief", "_restricted": true, "_skinCostume": "Thief",
//       "_faceMaskSkin": "skin.face.mask", "_chestSkin": "skin.chest.hoodie.black", ... } }
//
// Loading keeps the costume's invariant: each slot holds only an item whose _skinTypes contains
// that slot's type; an item that does not is removed from the slot (with a log line).
#pragma once

#include <string>
#include <vector>

#include "characters/skin_types.h"
#include "platform/asset.h"
#include "platform/reflect.h"
#include "platform/render/mesh_renderer.h"

namespace shopvale {

class SkinSO : public sv::Asset {
    SV_ASSET(SkinSO)
public:
    static void Reflect(sv::FieldTable<SkinSO>& t) {
        t.Field("_name", &SkinSO::_name);
        t.Field("_mesh", &SkinSO::_mesh);
        t.Field("_restricted", &SkinSO::_restricted);
        t.Field("_gender", &SkinSO::_gender);
        t.Field("_skinTypes", &SkinSO::_skinTypes);
        t.Field("_skinCostume", &SkinSO::_skinCostume);
    }

    const std::string& Name() const { return _name; }
    // The item's mesh, built on the shared skeleton (parts follow the bones; skinned_mesh.h).
    sv::Mesh* Mesh() const { return _mesh; }
    // Not given to bots by the random dressing unless allowed.
    bool Restricted() const { return _restricted; }
    ClothGender Gender() const { return _gender; }
    // The slots the item occupies; the first is where its mesh shows, the others are emptied.
    const std::vector<SkinType>& SkinTypes() const { return _skinTypes; }
    Costume SkinCostume() const { return _skinCostume; }
    bool HasType(SkinType type) const;

    // Set-up for code-built catalogues (tests, tools).
    void Set(std::string name, sv::Mesh* mesh, std::vector<SkinType> types,
             bool restricted = false) {
        _name = std::move(name);
        _mesh = mesh;
        _skinTypes = std::move(types);
        _restricted = restricted;
    }

private:
    std::string _name;
    sv::Mesh* _mesh = nullptr;
    bool _restricted = false;
    ClothGender _gender = ClothGender::Universal;  // carried as data
    std::vector<SkinType> _skinTypes;
    Costume _skinCostume = Costume::NotACostume;  // carried as data
};

class SkinCostumeSO : public sv::Asset {
    SV_ASSET(SkinCostumeSO)
public:
    static void Reflect(sv::FieldTable<SkinCostumeSO>& t) {
        t.Field("_name", &SkinCostumeSO::_name);
        t.Field("_restricted", &SkinCostumeSO::_restricted);
        t.Field("_skinCostume", &SkinCostumeSO::_skinCostume);
        t.Field("_hatHairSkin", &SkinCostumeSO::_hatHairSkin);
        t.Field("_faceMaskSkin", &SkinCostumeSO::_faceMaskSkin);
        t.Field("_chestSkin", &SkinCostumeSO::_chestSkin);
        t.Field("_legsSkin", &SkinCostumeSO::_legsSkin);
        t.Field("_backpackSkin", &SkinCostumeSO::_backpackSkin);
        t.Field("_overChestSkin", &SkinCostumeSO::_overChestSkin);
        t.Field("_shoesSkin", &SkinCostumeSO::_shoesSkin);
    }

    // Removes every slot item whose types do not contain the slot's type.
    void OnLoaded() override;

    const std::string& Name() const { return _name; }
    bool Restricted() const { return _restricted; }
    Costume SkinCostume() const { return _skinCostume; }
    SkinSO* HatHairSkin() const { return _hatHairSkin; }
    SkinSO* FaceMaskSkin() const { return _faceMaskSkin; }
    SkinSO* ChestSkin() const { return _chestSkin; }
    SkinSO* LegsSkin() const { return _legsSkin; }
    SkinSO* BackpackSkin() const { return _backpackSkin; }
    SkinSO* OverChestSkin() const { return _overChestSkin; }
    SkinSO* ShoesSkin() const { return _shoesSkin; }

    // The item of a slot (nullptr for an empty slot and for OverLegs, which has none).
    SkinSO* SlotSkin(SkinType type) const;
    // Puts `skin` into the slot of `type`, or empties the slot when the item does not fill that
    // slot. Returns whether the item was kept. OverLegs has no slot: false.
    bool SetSlotSkin(SkinType type, SkinSO* skin);
    // Drops every slot item that does not fit its slot; returns how many were dropped.
    int Validate();
    // Empties the name and every field.
    void Reset();

    void SetName(std::string name) { _name = std::move(name); }
    void SetRestricted(bool value) { _restricted = value; }
    void SetSkinCostume(Costume costume) { _skinCostume = costume; }

private:
    SkinSO** SlotField(SkinType type);

    std::string _name;
    bool _restricted = false;
    Costume _skinCostume = Costume::NotACostume;
    SkinSO* _hatHairSkin = nullptr;
    SkinSO* _faceMaskSkin = nullptr;
    SkinSO* _chestSkin = nullptr;
    SkinSO* _legsSkin = nullptr;
    SkinSO* _backpackSkin = nullptr;
    SkinSO* _overChestSkin = nullptr;
    SkinSO* _shoesSkin = nullptr;
};

}  // namespace shopvale

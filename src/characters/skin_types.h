// The enumerations of the clothing system: the slots an item fills, the cloth gender and the
// outfit an item or costume belongs to. Values are fixed (data files may name them or give the
// numbers).
//
// Data files write these enums by name, in single fields and in lists alike ("_skinTypes":
// ["SkinChest", "SkinLegs"]), so their reflection descriptions carry the names; the
// specialisations below must be seen before any table uses the types, which including this
// header guarantees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/reflect.h"

namespace shopvale {

enum class SkinType : int32_t {
    SkinHatHair = 0,
    SkinFaceMask = 1,
    SkinChest = 2,
    SkinLegs = 3,
    SkinBackpack = 4,
    SkinOverChest = 5,
    SkinShoes = 6,
    OverLegs = 7,  // no slot shows items of this type
};
inline constexpr int kSkinTypeCount = 8;

enum class ClothGender : int32_t { Universal = 0, Male = 1, Female = 2 };

enum class Costume : int32_t {
    NotACostume = 0,
    Empty = 1,
    Builder = 10,
    Worker = 11,
    Miner = 13,
    Prisoner = 14,
    Rapper = 15,
    BusinessWoman = 20,
    Nurse = 21,
    Cashier = 30,
    Security = 31,
    CasualMan01 = 40,
    CasualMan02 = 41,
    CasualMan03 = 42,
    CasualWoman01 = 50,
    CasualWoman02 = 51,
    CasualWoman03 = 52,
    CasualWoman04 = 53,
    Fisherman = 60,
    Chef = 61,
    Police = 70,
    Thief = 71,
    Pirate_01 = 72,
    Pirate_Captain_01 = 75,
    English_Soldier_01 = 76,
};

// Names indexed by value ("" for the unused numbers of Costume).
const std::vector<std::string>& SkinTypeNames();
const std::vector<std::string>& ClothGenderNames();
const std::vector<std::string>& CostumeNames();

}  // namespace shopvale

namespace sv {

template <>
inline const TypeOps& OpsFor<shopvale::SkinType>() {
    static const TypeOps ops = [] {
        TypeOps o = MakeOps<shopvale::SkinType>();
        o.enumNames = shopvale::SkinTypeNames();
        return o;
    }();
    return ops;
}

template <>
inline const TypeOps& OpsFor<shopvale::ClothGender>() {
    static const TypeOps ops = [] {
        TypeOps o = MakeOps<shopvale::ClothGender>();
        o.enumNames = shopvale::ClothGenderNames();
        return o;
    }();
    return ops;
}

template <>
inline const TypeOps& OpsFor<shopvale::Costume>() {
    static const TypeOps ops = [] {
        TypeOps o = MakeOps<shopvale::Costume>();
        o.enumNames = shopvale::CostumeNames();
        return o;
    }();
    return ops;
}

}  // namespace sv

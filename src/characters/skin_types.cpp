/*
 * Supplies the name tables that reflection uses for enum values in data files. Each table is
 * indexed by enum value, built once on the first call and returned by reference, so it has to
 * agree with the numbers in the header.
 */
#include "characters/skin_types.h"

#include <utility>

namespace shopvale {

const std::vector<std::string>& SkinTypeNames() {
    // The position is the value: SkinShoes sits at index 6 because its enum value is 6, and a name
    // inserted earlier would shift it.
    static const std::vector<std::string> names = {"SkinHatHair", "SkinFaceMask", "SkinChest",
                                                   "SkinLegs",    "SkinBackpack", "SkinOverChest",
                                                   "SkinShoes",   "OverLegs"};
    return names;
}

const std::vector<std::string>& ClothGenderNames() {
    static const std::vector<std::string> names = {"Universal", "Male", "Female"};
    return names;
}

const std::vector<std::string>& CostumeNames() {
    static const std::vector<std::string> names = [] {
        // Costume values have gaps, so each name is paired with its value.
        const std::pair<Costume, const char*> values[] = {
            {Costume::NotACostume, "NotACostume"},
            {Costume::Empty, "Empty"},
            {Costume::Builder, "Builder"},
            {Costume::Worker, "Worker"},
            {Costume::Miner, "Miner"},
            {Costume::Prisoner, "Prisoner"},
            {Costume::Rapper, "Rapper"},
            {Costume::BusinessWoman, "BusinessWoman"},
            {Costume::Nurse, "Nurse"},
            {Costume::Cashier, "Cashier"},
            {Costume::Security, "Security"},
            {Costume::CasualMan01, "CasualMan01"},
            {Costume::CasualMan02, "CasualMan02"},
            {Costume::CasualMan03, "CasualMan03"},
            {Costume::CasualWoman01, "CasualWoman01"},
            {Costume::CasualWoman02, "CasualWoman02"},
            {Costume::CasualWoman03, "CasualWoman03"},
            {Costume::CasualWoman04, "CasualWoman04"},
            {Costume::Fisherman, "Fisherman"},
            {Costume::Chef, "Chef"},
            {Costume::Police, "Police"},
            {Costume::Thief, "Thief"},
            {Costume::Pirate_01, "Pirate_01"},
            {Costume::Pirate_Captain_01, "Pirate_Captain_01"},
            {Costume::English_Soldier_01, "English_Soldier_01"},
        };
        // Sized from the highest value, 76, giving 77 entries; Builder lands at 10, and 2 to 9
        // stay empty. A new value above 76 needs a larger size, or the write below runs past the
        // end.
        std::vector<std::string> n(size_t(Costume::English_Soldier_01) + 1);
        for (const auto& [value, name] : values) n[size_t(value)] = name;
        return n;
    }();
    return names;
}

}  // namespace shopvale

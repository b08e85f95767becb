/*
 * Holds the text names of product codes, categories and rotation axes. Product codes have gaps, so
 * they are searched in a table of code and name pairs; categories and axes count up from 0, so
 * their lists are indexed by value.
 */
#include "products/collectible_types.h"

namespace shopvale {

namespace {
struct NameEntry {
    CollectibleName code;
    std::string_view name;
};
// A code missing here would count as unknown, and OnLoaded would turn a definition using it into
// Default.
constexpr NameEntry kNames[] = {
    {CollectibleName::Default, "Default"},
    {CollectibleName::Croissant, "Croissant"},
    {CollectibleName::Cupcake, "Cupcake"},
    {CollectibleName::Donut, "Donut"},
    {CollectibleName::CheeseCakeKiwi, "CheeseCakeKiwi"},
    {CollectibleName::Cola, "Cola"},
    {CollectibleName::Milk, "Milk"},
    {CollectibleName::BurgerBox, "BurgerBox"},
    {CollectibleName::Cereal, "Cereal"},
    {CollectibleName::Egg, "Egg"},
    {CollectibleName::Apple, "Apple"},
    {CollectibleName::Banana, "Banana"},
    {CollectibleName::Melon, "Melon"},
    {CollectibleName::Peach, "Peach"},
    {CollectibleName::Pear, "Pear"},
    {CollectibleName::Pineapple, "Pineapple"},
    {CollectibleName::Watermelon, "Watermelon"},
    {CollectibleName::Orange, "Orange"},
    {CollectibleName::Coconut, "Coconut"},
    {CollectibleName::Fish, "Fish"},
    {CollectibleName::FriedChickenWhole, "FriedChickenWhole"},
    {CollectibleName::Ham, "Ham"},
    {CollectibleName::Ribs, "Ribs"},
    {CollectibleName::Meat, "Meat"},
    {CollectibleName::Money, "Money"},
    {CollectibleName::ToiletPaper, "ToiletPaper"},
    {CollectibleName::Jam, "Jam"},
    {CollectibleName::Icecream, "Icecream"},
    {CollectibleName::IcecreamStick, "IcecreamStick"},
    {CollectibleName::Avocado, "Avocado"},
    {CollectibleName::Carrot, "Carrot"},
    {CollectibleName::Cucumber, "Cucumber"},
    {CollectibleName::GreenPepper, "GreenPepper"},
    {CollectibleName::Champignon, "Champignon"},
    {CollectibleName::Lettuce, "Lettuce"},
    {CollectibleName::Onion, "Onion"},
    {CollectibleName::Tomato, "Tomato"},
    {CollectibleName::Pumpkin, "Pumpkin"},
    {CollectibleName::Eggplant, "Eggplant"},
    {CollectibleName::Broccoli, "Broccoli"},
    {CollectibleName::RedPepper, "RedPepper"},
};
// Stops the build when this table and the array in the header differ in length. It compares counts
// alone, so a new kind must be added to both with the same code.
static_assert(std::size(kNames) == kAllCollectibleNames.size());
}  // namespace

std::string_view CollectibleNameToString(CollectibleName name) {
    for (const NameEntry& e : kNames)
        if (e.code == name) return e.name;
    // No match gives an empty view. The other results point at string literals, so they stay valid
    // for the whole run.
    return {};
}

// Takes a plain number so that a value read from data can be tested before it is trusted as an
// enumerator: 104 passes, 105 does not.
bool IsCollectibleName(int32_t code) {
    for (const NameEntry& e : kNames)
        if (static_cast<int32_t>(e.code) == code) return true;
    return false;
}

const std::vector<std::string>& CollectibleTypeNames() {
    // Position is meaning here: "Sweets" stands at index 4 because its enumerator is 4. Reordering
    // would change what names in data files select.
    static const std::vector<std::string> names = {"Frozen", "Drinks", "Meat", "FruitVegetable", "Sweets", "Boxed"};
    return names;
}

const std::vector<std::string>& CollectibleRotateAxisNames() {
    // The order follows the enumerator values 0, 1 and 2, as above.
    static const std::vector<std::string> names = {"No", "TwoWay", "FourWay"};
    return names;
}

}  // namespace shopvale

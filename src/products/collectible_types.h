// Product kinds, categories and placement symmetry: the small value types every product rule,
// container and save record uses.
//
//   CollectibleName        the kind's numeric code. The codes are written into save files, so a
//                          value never changes once shipped; new kinds get new codes.
//   CollectibleType        a category; a kind may have several, containers may restrict by them
//   CollectibleRotateAxis  quarter-turn symmetry used when a copy is laid on a shelf
//
// In data and scene files the codes are written as numbers ("_name": 501); the category and the
// axis also accept their names ("FourWay").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect.h"

namespace shopvale {

enum class CollectibleName : int32_t {
    Default = 0,
    Croissant = 101,
    Cupcake = 102,
    Donut = 103,
    CheeseCakeKiwi = 104,
    Cola = 201,
    Milk = 202,
    BurgerBox = 301,
    Cereal = 401,
    Egg = 402,
    Apple = 501,
    Banana = 502,
    Melon = 503,
    Peach = 504,
    Pear = 505,
    Pineapple = 506,
    Watermelon = 507,
    Orange = 508,
    Coconut = 509,
    Fish = 601,
    FriedChickenWhole = 602,
    Ham = 603,
    Ribs = 604,
    Meat = 605,
    Money = 701,
    ToiletPaper = 702,
    Jam = 801,
    Icecream = 802,
    IcecreamStick = 803,
    Avocado = 901,
    Carrot = 902,
    Cucumber = 903,
    GreenPepper = 904,
    Champignon = 905,
    Lettuce = 906,
    Onion = 907,
    Tomato = 908,
    Pumpkin = 909,
    Eggplant = 910,
    Broccoli = 911,
    RedPepper = 912,
};

// Every code, in code order (Default first).
inline constexpr std::array<CollectibleName, 41> kAllCollectibleNames = {
    CollectibleName::Default,     CollectibleName::Croissant,       CollectibleName::Cupcake,
    CollectibleName::Donut,       CollectibleName::CheeseCakeKiwi,  CollectibleName::Cola,
    CollectibleName::Milk,        CollectibleName::BurgerBox,       CollectibleName::Cereal,
    CollectibleName::Egg,         CollectibleName::Apple,           CollectibleName::Banana,
    CollectibleName::Melon,       CollectibleName::Peach,           CollectibleName::Pear,
    CollectibleName::Pineapple,   CollectibleName::Watermelon,      CollectibleName::Orange,
    CollectibleName::Coconut,     CollectibleName::Fish,            CollectibleName::FriedChickenWhole,
    CollectibleName::Ham,         CollectibleName::Ribs,            CollectibleName::Meat,
    CollectibleName::Money,       CollectibleName::ToiletPaper,     CollectibleName::Jam,
    CollectibleName::Icecream,    CollectibleName::IcecreamStick,   CollectibleName::Avocado,
    CollectibleName::Carrot,      CollectibleName::Cucumber,        CollectibleName::GreenPepper,
    CollectibleName::Champignon,  CollectibleName::Lettuce,         CollectibleName::Onion,
    CollectibleName::Tomato,      CollectibleName::Pumpkin,         CollectibleName::Eggplant,
    CollectibleName::Broccoli,    CollectibleName::RedPepper,
};

// The enumerator's name ("Croissant"), or "" for a number that is no code.
std::string_view CollectibleNameToString(CollectibleName name);
// True when `code` is one of the codes above.
bool IsCollectibleName(int32_t code);

enum class CollectibleType : int32_t {
    Frozen = 0,
    Drinks = 1,
    Meat = 2,
    FruitVegetable = 3,
    Sweets = 4,
    Boxed = 5,
};

enum class CollectibleRotateAxis : int32_t {
    No = 0,       // no quarter turns
    TwoWay = 1,   // 0 or 180 degrees
    FourWay = 2,  // 0, 90, 180 or 270 degrees
};

// Names indexed by value, for the reflection tables (t.Enum(...)).
const std::vector<std::string>& CollectibleTypeNames();
const std::vector<std::string>& CollectibleRotateAxisNames();

// Adds a list-of-enum field whose elements may be written by name (names[i] is the value i) as
// well as by number, e.g. "_types": ["Drinks", "Frozen"]. Use inside a class's Reflect.
template <class T, class E, class B>
    requires std::is_enum_v<E> && std::is_base_of_v<B, T>
void ReflectEnumList(sv::FieldTable<T>& t, std::string name, std::vector<E> B::*member,
                     const std::vector<std::string>& names) {
    static const sv::TypeOps element = [&] {
        sv::TypeOps o = sv::MakeOps<E>();
        o.enumNames = names;
        return o;
    }();
    static const sv::TypeOps list = [] {
        sv::TypeOps o = sv::MakeOps<std::vector<E>>();
        o.element = &element;
        return o;
    }();
    t.out->push_back({std::move(name), &list, [member](void* obj) -> void* {
                          return &(sv::FromFieldOwner<T>(obj)->*member);
                      }});
}

}  // namespace shopvale

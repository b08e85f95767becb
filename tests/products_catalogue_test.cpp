// The product catalogue: the shipped definitions file, definition look-up, the data checks made
// when definitions load, and the dirty-item list that drives the rating's trash factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "platform/log.h"
#include "store_fixture.h"

namespace shopvale::test {
namespace {

// ---------------------------------------------------------------------------------------------
// The shipped catalogue (assets/data/products.json)
// ---------------------------------------------------------------------------------------------

class ShippedCatalogueTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
    // catalogue that failed to load. The list is filled only after the load has succeeded.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(engine.LoadAssets(&error)) << error;
        engine.assets().All(definitions);
    }
    sv::Engine engine;
    // Plain pointers to objects that the engine's assets hand out; the vector deletes nothing, so
    // they are only good while the engine above is alive.
    std::vector<CollectibleSO*> definitions;
};

// Checks both directions. The first loop finds codes with no definition (n is 0) or with several
// (n is 2 or more); the second finds definitions that never received a code, which the first loop
// skips.
TEST_F(ShippedCatalogueTest, EveryProductCodeHasExactlyOneDefinition) {
    for (CollectibleName code : kAllCollectibleNames) {
        if (code == CollectibleName::Default) continue;
        const auto n = std::count_if(definitions.begin(), definitions.end(),
                                     [&](CollectibleSO* so) { return so->Name() == code; });
        EXPECT_EQ(n, 1) << CollectibleNameToString(code);
    }
    for (CollectibleSO* so : definitions)
        EXPECT_NE(so->Name(), CollectibleName::Default) << so->id() << " carries no product code";
}

TEST_F(ShippedCatalogueTest, DefinitionsAreCompleteAndTheirMeshesFitTheirSizeBox) {
    std::set<std::string> keys;
    for (CollectibleSO* so : definitions) {
        SCOPED_TRACE(so->id());
        EXPECT_EQ(so->TextName(), CollectibleNameToString(so->Name()));
        EXPECT_EQ(so->LangKey().rfind("product_", 0), 0u) << so->LangKey();
        EXPECT_TRUE(keys.insert(so->LangKey()).second) << "language key used twice";
        const sv::Vector3 size = so->Size();
        EXPECT_GT(size.x, 0.02f);
        EXPECT_GT(size.y, 0.02f);
        EXPECT_GT(size.z, 0.02f);
        EXPECT_LT(std::max({size.x, size.y, size.z}), 0.5f) << "bigger than any product on a shelf";
        EXPECT_GT(so->Price(), 0);
        EXPECT_GT(so->Weight(), 0);
        EXPECT_GE(so->YAngleRange(), 0);
        EXPECT_LE(so->YAngleRange(), 180);
        if (so->Name() != CollectibleName::Money) {
            EXPECT_FALSE(so->Types().empty());
        }
        ASSERT_NE(so->Mesh(), nullptr);
        EXPECT_EQ(so->MeshCollider(), so->Mesh()) << "the collision mesh defaults to the visual one";
        ASSERT_GE(so->Mesh()->parts.size(), 2u) << "a recognisable product has more than one part";
        // The renderer sits at the centre of the size box, so the mesh must stay within
        // +-size/2 (5 % slack) and fill most of it.
        sv::Vector3 lo, hi;
        so->Mesh()->GetBounds(lo, hi);
        const float s[3] = {size.x, size.y, size.z};
        const float l[3] = {lo.x, lo.y, lo.z};
        const float h[3] = {hi.x, hi.y, hi.z};
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(h[a], s[a] * 0.55f) << "axis " << a;
            EXPECT_GE(l[a], -s[a] * 0.55f) << "axis " << a;
            EXPECT_GE(h[a] - l[a], s[a] * 0.6f) << "axis " << a;
        }
    }
}

TEST_F(ShippedCatalogueTest, ItemMaterialsAreCleanWhiteAndDirtyBrown) {
    auto* cleanMat = engine.assets().Get<sv::Material>("material.item.clean");
    auto* dirtyMat = engine.assets().Get<sv::Material>("material.item.dirty");
    ASSERT_NE(cleanMat, nullptr);
    ASSERT_NE(dirtyMat, nullptr);
    EXPECT_EQ(cleanMat->color, sv::Color::white());
    // Brown is tested as an order, red above green above blue, with red kept under 0.8. The shade
    // can be tuned within that, for example (0.5, 0.35, 0.2), while the clean colour must be
    // exactly white.
    EXPECT_GT(dirtyMat->color.r, dirtyMat->color.g);
    EXPECT_GT(dirtyMat->color.g, dirtyMat->color.b);
    EXPECT_LT(dirtyMat->color.r, 0.8f);
}

// Samples a few products and asks only that the expected category is among their types; further
// categories on the same product do not fail the test.
TEST_F(ShippedCatalogueTest, CategoriesFollowTheKinds) {
    // Returns a copy of the types of the first definition with this code. A code without a
    // definition gives an empty list, so the check fails normally instead of reading a null
    // pointer.
    auto types = [&](CollectibleName n) {
        for (CollectibleSO* so : definitions)
            if (so->Name() == n) return so->Types();
        return std::vector<CollectibleType>{};
    };
    auto has = [&](CollectibleName n, CollectibleType t) {
        // The copy is kept in a local so that begin and end belong to the same vector; calling
        // types(n) twice would mix iterators of two temporaries.
        const auto list = types(n);
        return std::find(list.begin(), list.end(), t) != list.end();
    };
    EXPECT_TRUE(has(CollectibleName::Cola, CollectibleType::Drinks));
    EXPECT_TRUE(has(CollectibleName::Milk, CollectibleType::Drinks));
    EXPECT_TRUE(has(CollectibleName::Apple, CollectibleType::FruitVegetable));
    EXPECT_TRUE(has(CollectibleName::Broccoli, CollectibleType::FruitVegetable));
    EXPECT_TRUE(has(CollectibleName::Ribs, CollectibleType::Meat));
    EXPECT_TRUE(has(CollectibleName::Icecream, CollectibleType::Frozen));
    EXPECT_TRUE(has(CollectibleName::Donut, CollectibleType::Sweets));
    EXPECT_TRUE(has(CollectibleName::Cereal, CollectibleType::Boxed));
}

TEST_F(ShippedCatalogueTest, AnEmptyCatalogueListTakesEveryLoadedDefinition) {
    // The component is added without setting its list, which is the condition under test: the
    // manager must then offer as many definitions as the assets hold.
    engine.scene().CreateGameObject("catalogue")->AddComponent<CollectiblesManager>();
    auto* manager = engine.scene().FindObjectOfType<CollectiblesManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->All().size(), definitions.size());
    // Null because no shipped definition carries Default, not because the look-up treats that code
    // specially; the look-up test below finds one when it exists.
    EXPECT_EQ(manager->GetCollectible(CollectibleName::Default), nullptr);
    ASSERT_NE(manager->GetCollectible(CollectibleName::Watermelon), nullptr);
    EXPECT_GT(manager->GetCollectible(CollectibleName::Watermelon)->Volume(),
              5 * manager->GetCollectible(CollectibleName::Cola)->Volume());
}

// ---------------------------------------------------------------------------------------------
// Loading checks
// ---------------------------------------------------------------------------------------------

TEST(CollectibleDefinitionLoadTest, ReadsNamesAndNumbersAndRepairsBadValues) {
    sv::Engine engine;
    std::string logged;
    // Capture has to start before the load, since the messages about repaired values are written
    // while the definitions are read.
    sv::Log::SetCapture(&logged);
    std::string error;
    // Definition a mixes the accepted notations: a code by number, categories by name and by
    // number, an axis by name. Definition b holds values that have to be repaired.
    const bool ok = engine.assets().LoadJson(R"({ "assets": [
        { "type": "CollectibleSO", "id": "a", "fields": { "_name": 905, "_types": ["Frozen", 4],
            "_axis": "FourWay", "_size": [0.1, 0.2, 0.3] } },
        { "type": "CollectibleSO", "id": "b", "fields": { "_name": 150, "_textName": "Mystery",
            "_price": -3, "_yAngleRange": 270, "_size": [0.1, -1, 0.1] } }
    ] })", "load.json", &error);
    // Capture ends before the first fatal check. A failed ASSERT returns at once, and the log
    // would otherwise keep a pointer to a local string that no longer exists.
    sv::Log::SetCapture(nullptr);
    ASSERT_TRUE(ok) << error;
    auto* a = engine.assets().Get<CollectibleSO>("a");
    auto* b = engine.assets().Get<CollectibleSO>("b");
    EXPECT_EQ(a->Name(), CollectibleName::Champignon);
    // No display name was given for a, so the name of its code is used.
    EXPECT_EQ(a->TextName(), "Champignon");
    // The entry 4 is read as Sweets, and the order of the file is kept.
    EXPECT_EQ(a->Types(), (std::vector<CollectibleType>{CollectibleType::Frozen, CollectibleType::Sweets}));
    EXPECT_EQ(a->Axis(), CollectibleRotateAxis::FourWay);
    EXPECT_FLOAT_EQ(a->Volume(), 0.1f * 0.2f * 0.3f);

    EXPECT_EQ(b->Name(), CollectibleName::Default) << "150 is no product code";
    EXPECT_EQ(b->TextName(), "Mystery") << "a set display name is kept";
    // Out-of-range numbers move to the nearest limit: price -3 becomes 0, angle range 270 becomes
    // 180 and size -1 becomes 0. The load itself still succeeds.
    EXPECT_EQ(b->Price(), 0);
    EXPECT_EQ(b->YAngleRange(), 180);
    EXPECT_EQ(b->Size().y, 0);
    EXPECT_NE(logged.find("150 is not a product code"), std::string::npos) << logged;
    EXPECT_NE(logged.find("_price"), std::string::npos) << logged;
}

// Unlike an unknown product number, which is logged and replaced, an unknown category name fails
// the whole load. The message must name the field so the entry can be found.
TEST(CollectibleDefinitionLoadTest, AnUnknownCategoryNameIsALoadError) {
    sv::Engine engine;
    std::string error;
    EXPECT_FALSE(engine.assets().LoadJson(
        R"({ "assets": [ { "type": "CollectibleSO", "id": "a", "fields": { "_types": ["Fresh"] } } ] })",
        "bad.json", &error));
    EXPECT_NE(error.find("_types"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// Look-up
// ---------------------------------------------------------------------------------------------

class CatalogueLookupTest : public StoreTest {};

TEST_F(CatalogueLookupTest, FindsTheFirstDefinitionCarryingACode) {
    std::string error;
    // apple2 shares code 501 with the fixture's apple, and plain carries code 0, which is Default.
    // The cases need both a duplicate and a definition without a product code.
    ASSERT_TRUE(engine.assets().LoadJson(R"({ "assets": [
        { "type": "CollectibleSO", "id": "apple2", "fields": { "_name": 501 } },
        { "type": "CollectibleSO", "id": "plain", "fields": { "_name": 0 } } ] })", "more.json", &error))
        << error;
    auto* apple2 = engine.assets().Get<CollectibleSO>("apple2");
    auto* plain = engine.assets().Get<CollectibleSO>("plain");

    struct Case {
        std::vector<CollectibleSO*> all;
        CollectibleName code;
        CollectibleSO* expected;
    };
    // The two apple cases differ only in list order, which decides the winner. Default is looked
    // up like any other code: null in one list, plain in another.
    const Case cases[] = {
        {{apple, cola}, CollectibleName::Cola, cola},
        {{apple, apple2}, CollectibleName::Apple, apple},
        {{apple2, apple}, CollectibleName::Apple, apple2},
        {{apple, cola}, CollectibleName::Default, nullptr},
        {{apple, plain}, CollectibleName::Default, plain},
        {{apple, cola}, CollectibleName::Pumpkin, nullptr},
        {{}, CollectibleName::Apple, nullptr},
    };
    for (const Case& c : cases) {
        // The list is replaced in place between look-ups, so the manager has to answer from its
        // current content and not from an index built earlier.
        catalogue->MutableAll() = c.all;
        EXPECT_EQ(catalogue->GetCollectible(c.code), c.expected) << static_cast<int>(c.code);
    }
}

// ---------------------------------------------------------------------------------------------
// Dirty items and the trash factor
// ---------------------------------------------------------------------------------------------

class DirtyListTest : public StoreTest {};

// The factor is 1 - dirty / allowed, held at 0 from below: 3 of 4 gives 0.25, while 12 of 10 would
// be -0.2 and is held as 0.
TEST_F(DirtyListTest, TrashFactorFollowsTheDirtyCount) {
    struct Case {
        int maxDirty;
        int dirtyItems;
        float trashFactor;  // as the rating holds it (clamped to 0..1)
    };
    const Case cases[] = {
        {10, 0, 1.0f}, {10, 1, 0.9f}, {10, 5, 0.5f}, {10, 10, 0.0f}, {10, 12, 0.0f}, {20, 5, 0.75f}, {4, 3, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dirtyItems << " of " << c.maxDirty);
        // Set before any item becomes dirty, so that the updates raised by the loop below already
        // use this limit.
        catalogue->maxDirtyItems = c.maxDirty;
        std::vector<Collectible*> items;
        for (int i = 0; i < c.dirtyItems; ++i) {
            items.push_back(Spawn(apple));
            items.back()->MakeDirty();
        }
        EXPECT_EQ(catalogue->DirtyCollectibles().size(), size_t(c.dirtyItems));
        EXPECT_NEAR(rating->TrashEffector(), c.trashFactor, 1e-5f);
        // All cases share one catalogue, so each must leave the list empty or its items would be
        // counted in the next case.
        for (Collectible* item : items) item->MakeClean();
        EXPECT_TRUE(catalogue->DirtyCollectibles().empty());
        EXPECT_FLOAT_EQ(rating->TrashEffector(), 1.0f);
    }
}

TEST_F(DirtyListTest, ValueBelowZeroReachesTheRatingAsZero) {
    std::vector<Collectible*> items;
    for (int i = 0; i < 12; ++i) items.push_back(Spawn(apple));  // each take cleans: one update each
    std::vector<float> seen;
    // Added after spawning, because the updates caused by taking the items would otherwise be
    // counted too.
    rating->EffectorValueChanged.AddListener([&](float r) { seen.push_back(r); });
    for (Collectible* item : items) item->MakeDirty();
    EXPECT_EQ(rating->TrashEffector(), 0.0f);
    EXPECT_FLOAT_EQ(rating->Rating(), RatingManager::kMinRating);
    // Three entries cost 0.3 in the next test, so ten bring the factor to 0. The eleventh and
    // twelfth leave it there and must still raise the event.
    EXPECT_EQ(seen.size(), 12u) << "every change of the dirty list updates the rating";
}

TEST_F(DirtyListTest, AnItemMadeDirtyTwiceIsListedTwiceAndCleanedOnce) {
    Collectible* a = Spawn(apple);
    Collectible* b = Spawn(cola);
    a->MakeDirty();
    b->MakeDirty();
    a->MakeDirty();
    EXPECT_EQ(catalogue->DirtyCollectibles(), (std::vector<Collectible*>{a, b, a}));
    // Entries are counted, not distinct items: three entries from two items give 1 - 3/10.
    EXPECT_NEAR(rating->TrashEffector(), 0.7f, 1e-5f);
    a->MakeClean();
    EXPECT_EQ(catalogue->DirtyCollectibles(), (std::vector<Collectible*>{b, a})) << "first occurrence only";
    a->MakeClean();
    a->MakeClean();  // not listed: nothing to remove
    EXPECT_EQ(catalogue->DirtyCollectibles(), (std::vector<Collectible*>{b}));
}

TEST_F(DirtyListTest, ADestroyedItemLeavesTheList) {
    Collectible* a = Spawn(apple);
    a->MakeDirty();
    a->MakeDirty();
    // Destruction must remove both entries of the item, where one MakeClean call would remove only
    // the first. The list is checked after an engine step, not straight after Destroy.
    scene().Destroy(a->gameObject());
    engine.Step(0.01f);
    EXPECT_TRUE(catalogue->DirtyCollectibles().empty());
    EXPECT_FLOAT_EQ(rating->TrashEffector(), 1.0f);
}

}  // namespace
}  // namespace shopvale::test

// Containers and managers configured from a scene file, and the cost of a steady-state frame.
#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "store_fixture.h"

namespace shopvale::test {
namespace {

TEST(ProductsSceneTest, ContainersAndManagersTakeTheirSceneFields) {
    sv::Engine engine;
    std::string error;
    ASSERT_TRUE(engine.assets().LoadJson(kTestCatalogue, "test_catalogue.json", &error)) << error;
    ASSERT_TRUE(engine.LoadSceneJson(R"({
      "objects": [
        { "id": "boot", "components": [ { "type": "BootstrapManager",
            "fields": { "_initList": ["catalogue", "rating", "registry", "money"] } } ] },
        { "id": "managers", "components": [
            { "type": "CollectiblesManager", "id": "catalogue", "fields": {
                "_all": ["t.apple", "t.cola"], "_clean": "t.clean", "_dirty": "t.dirty", "maxDirtyItems": 4 } },
            { "type": "RatingManager", "id": "rating", "fields": { "_ratingSlider": "bar" } },
            { "type": "RatingSlider", "id": "bar", "fields": {
                "_gradient": [ { "time": 0, "color": [1, 0, 0] }, { "time": 1, "color": [0, 1, 0] } ],
                "_lerpValue": 0.5 } },
            { "type": "LevelManager", "id": "registry", "fields": { "AssignerDistanceMultiplier": 2 } },
            { "type": "PlayerManager", "id": "money", "fields": { "_collectedMoney": 120, "_playerHands": "hands" } } ] },
        { "id": "player", "position": [2, 0, 0], "components": [
            { "type": "HandsCollector", "id": "hands", "fields": {
                "maxObjects": 3, "_acceptedAll": true, "_excludedCollectibles": [201],
                "_propTypes": ["FruitVegetable", 4], "_UIOffset": [0, 3, 0], "_actionOnMove": true,
                "_visitorsCanTake": true, "_readyToInteractDelay": 0.5 } } ],
          "children": [ { "id": "look", "components": [ { "type": "VisibleObserver", "id": "observer" } ] } ] }
      ] })", "products_scene.json", &error))
        << error;
    auto* catalogue = CollectiblesManager::I();
    auto* rating = RatingManager::I();
    auto* registry = LevelManager::I();
    auto* money = PlayerManager::I();
    ASSERT_TRUE(catalogue && rating && registry && money);
    auto* hands = engine.scene().FindObjectOfType<HandsCollector>();
    ASSERT_NE(hands, nullptr);

    EXPECT_EQ(catalogue->All().size(), 2u);
    EXPECT_EQ(catalogue->maxDirtyItems, 4);
    EXPECT_NE(catalogue->Clean(), nullptr);
    EXPECT_EQ(rating->Slider(), engine.scene().FindObjectOfType<RatingSlider>());
    EXPECT_FLOAT_EQ(registry->AssignerDistanceMultiplier, 2);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 120);
    EXPECT_FLOAT_EQ(money->CollectedMoneyVisualValue(), 120) << "a loaded balance is shown at once";
    EXPECT_EQ(money->PlayerHands(), hands);

    EXPECT_EQ(hands->Limit(), 3);
    EXPECT_TRUE(hands->ActionOnMove());
    EXPECT_FLOAT_EQ(hands->ReadyToInteractDelay(), 0.5f);
    EXPECT_EQ(hands->PropTypes(), (std::vector<CollectibleType>{CollectibleType::FruitVegetable, CollectibleType::Sweets}));
    EXPECT_EQ(hands->HoverAbove(), (sv::Vector3{2, 3, 0}));
    EXPECT_EQ(registry->VisitorsCanTake(), (std::vector<Collector*>{hands}));
    auto* observer = engine.scene().FindObjectOfType<VisibleObserver>();
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(observer->TargetCollector(), hands);

    Collectible* a = catalogue->GetCollectible(CollectibleName::Apple)->Spawn({}, sv::Quaternion::identity());
    Collectible* c = catalogue->GetCollectible(CollectibleName::Cola)->Spawn({}, sv::Quaternion::identity());
    EXPECT_EQ(
        hands->AddCollectible(a, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false), a);
    EXPECT_EQ(hands->AddCollectible(c, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr)
        << "excluded";
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), 1);
}

// A store at work: items animate on three containers and move between them every frame.
TEST_F(StoreTest, ASteadyStateFrameAllocatesNothing) {
    auto* shelf = MakeContainer<TestContainer>("shelf", [](TestContainer& t) {
        t._acceptedAll = true;
        t._visitorsCanTake = true;
        t.limit = 16;
    });
    auto* hands = MakeHands("hands", 16);
    auto* bin = MakeContainer<TestContainer>("bin", [](TestContainer& t) {
        t._acceptedAll = true;
        t._acceptsFallen = true;
        t.limit = 16;
    });
    Fill(shelf, apple, 6);
    Fill(hands, cola, 6);
    auto frame = [&](int i) {
        shelf->RefreshPositionsUpdater();
        hands->RefreshPositionsUpdater();
        if (i % 2 == 0) {
            hands->MoveFrom(shelf, /*force=*/true, /*playSound=*/true, /*ignoreLimits=*/false);
            bin->MoveFrom(hands, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
        } else {
            shelf->MoveFrom(bin, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
            shelf->MoveFrom(hands, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
        }
        engine.Step(1.0f / 60);
    };
    for (int i = 0; i < 300; ++i) frame(i);  // warm-up: lists, routine slots and pools settle
    sv::test::AllocationCounter allocations;
    for (int i = 300; i < 600; ++i) frame(i);
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_EQ(shelf->Count() + hands->Count() + bin->Count(), 12);
}

}  // namespace
}  // namespace shopvale::test

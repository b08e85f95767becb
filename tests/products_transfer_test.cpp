// Moving items between containers, switching a container's product, the carried stack and the
// two bulk operations.
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "store_fixture.h"

namespace shopvale::test {
namespace {

using N = CollectibleName;

// Fixture for the tests in which items change containers. A transfer is called on the receiver, as
// receiver->MoveFrom(giver, force, ..., ignoreLimits), and returns the moved item or nullptr when
// it is refused.
class TransferTest : public StoreTest {
protected:
    // Makes a container that takes just the listed products. Tests that need one for everything
    // set _acceptedAll instead.
    TestContainer* Shelf(const std::string& name, std::vector<N> accepted, int limit = 8) {
        return MakeContainer<TestContainer>(name, [&](TestContainer& t) {
            t._acceptedCollectibles = accepted;
            t.limit = limit;
        });
    }
};

TEST_F(TransferTest, AGiverThatMayNotGiveRefusesEvenForced) {
    auto* from = Shelf("from", {N::Apple});
    auto* to = MakeHands("hands");
    Fill(from, apple, 2);
    Run(0.3);
    from->SetCanGive(false);
    EXPECT_EQ(to->MoveFrom(from, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true),
              nullptr);
    EXPECT_EQ(from->Count(), 2);
    from->SetCanGive(true);
    EXPECT_NE(to->MoveFrom(from, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);
}

TEST_F(TransferTest, TheFirstAcceptableItemMoves) {
    auto* from = MakeHands("giver");
    auto* to = Shelf("apples only", {N::Apple});
    Collectible* c = Spawn(cola);  // the biggest: first in the sorted hands
    Collectible* a = Spawn(apple);
    from->AddCollectible(a, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
    from->AddCollectible(c, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
    ASSERT_EQ(from->Objects(), (std::vector<Collectible*>{c, a}));
    Run(0.3);
    EXPECT_EQ(to->MoveFrom(from, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false), a);
    EXPECT_EQ(to->Objects(), (std::vector<Collectible*>{a}));
    EXPECT_EQ(from->Objects(), (std::vector<Collectible*>{c}));
    EXPECT_EQ(a->transform()->parent(), to->transform());
    Run(0.3);
    EXPECT_EQ(to->MoveFrom(from, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true),
              nullptr)
        << "nothing acceptable left";
    EXPECT_EQ(from->Count(), 1);
}

TEST_F(TransferTest, FallenItemsGoOnlyToContainersThatTakeThem) {
    auto* floorPile = MakeContainer<TestContainer>("pile", [](TestContainer& t) {
        t._acceptedAll = true;
        t._acceptsFallen = true;
    });
    Collectible* fallen = Spawn(apple);
    Collectible* fresh = Spawn(apple);
    fallen->ToggleActiveRigidbody(/*value=*/true, /*makeDirty=*/true);
    floorPile->AddCollectible(fresh, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
    floorPile->AddCollectible(fallen, /*force=*/true, /*playSound=*/false,
                              /*ignoreLimits=*/true);  // index 0
    Run(0.3);

    auto* shelf = Shelf("shelf", {N::Apple});
    EXPECT_EQ(
        shelf->MoveFrom(floorPile, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        fresh)
        << "the fallen one is skipped";
    auto* bin = MakeContainer<TestContainer>("bin", [](TestContainer& t) {
        t._acceptedAll = true;
        t._acceptsFallen = true;
    });
    EXPECT_EQ(bin->MoveFrom(floorPile, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              fallen);
    EXPECT_TRUE(fallen->Fallen()) << "moving does not clean it";
}

// MoveFrom applies the receiver's room and the giver's readiness; the item always enters forced.
TEST_F(TransferTest, MoveTable) {
    struct Case {
        const char* what;
        bool receiverFull;
        bool receiverReady;
        bool giverReady;
        bool force;
        bool ignoreLimits;
        bool moves;
    };
    const Case cases[] = {
        {"both ready", false, true, true, false, false, true},
        {"receiver busy", false, false, true, false, false, false},
        {"giver busy", false, true, false, false, false, false},
        {"both busy, forced", false, false, false, true, false, true},
        {"receiver full", true, true, true, false, false, false},
        {"receiver full, forced", true, true, true, true, false, false},
        {"receiver full, ignoring limits", true, true, true, false, true, true},
        {"receiver full and busy, ignoring limits", true, false, true, false, true, false},
        {"receiver full, forced past its limits", true, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* giver = Shelf("giver", {N::Apple});
        auto* receiver = Shelf("receiver", {N::Apple}, 2);
        Fill(giver, apple, 1);
        Fill(receiver, apple, c.receiverFull ? 2 : 1);
        Run(0.3);
        if (!c.giverReady) Fill(giver, apple, 1);
        if (!c.receiverReady) {
            Collectible* extra = receiver->Objects().front();
            receiver->RemoveCollectible(extra);
            receiver->AddCollectible(extra, /*force=*/true, /*playSound=*/false,
                                     /*ignoreLimits=*/true);
        }
        const int giverBefore = giver->Count();
        const int receiverBefore = receiver->Count();
        Collectible* moved = receiver->MoveFrom(giver, c.force, false, c.ignoreLimits);
        EXPECT_EQ(moved != nullptr, c.moves);
        EXPECT_EQ(giver->Count(), giverBefore - (c.moves ? 1 : 0));
        EXPECT_EQ(receiver->Count(), receiverBefore + (c.moves ? 1 : 0));
    }
}

TEST_F(TransferTest, WeightLimitOfTheReceiverRefusesAndFlags) {
    auto* giver = Shelf("giver", {N::Melon});
    auto* hands = MakeContainer<TestContainer>("weak hands", [](TestContainer& t) {
        t._acceptedAll = true;
        t._maxCarriedWeight = 3;
    });
    Fill(giver, melon, 3);
    Run(0.3);
    EXPECT_NE(hands->MoveFrom(giver, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);  // 2
    EXPECT_EQ(hands->MoveFrom(giver, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);  // 4 > 3
    EXPECT_TRUE(hands->ForceFull());
    EXPECT_EQ(giver->Count(), 2) << "a refused move changes nothing";
    EXPECT_NE(hands->MoveFrom(giver, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true),
              nullptr)
        << "ignoring the limits";
}

TEST_F(TransferTest, MovingFromItselfDoesNothing) {
    auto* box = Shelf("box", {N::Apple});
    Fill(box, apple, 1);
    int events = 0;
    box->ObjectAdded.AddListener([&](int) { ++events; });
    EXPECT_EQ(box->MoveFrom(box, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true),
              nullptr);
    EXPECT_EQ(events, 0);
}

// ---------------------------------------------------------------------------------------------
// Switching the product
// ---------------------------------------------------------------------------------------------

TEST_F(TransferTest, SwitchingMovesTheOldItemsIntoTheHandsPastTheirLimit) {
    auto* shelf = MakeContainer<TestContainer>("shelf", [&](TestContainer& t) {
        t._mainCollectible = apple;
        t._collectibleChangable = true;
    });
    auto* hands = MakeHands("player", 2);
    Fill(shelf, apple, 5);
    hands->AddCollectible(Spawn(cola), /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
    shelf->MutableProjObjects() = {Spawn(apple)};
    std::vector<CollectibleSO*> changes;
    shelf->MainCollectibleChanged.AddListener([&](CollectibleSO* so) { changes.push_back(so); });

    CollectibleSO* result = apple;
    EXPECT_TRUE(shelf->SetNewCollectible(cola, hands, false, &result)) << "a dry run";
    EXPECT_EQ(result, cola);
    EXPECT_EQ(shelf->MainCollectible(), apple);
    EXPECT_EQ(shelf->Count(), 5);
    EXPECT_TRUE(changes.empty());

    EXPECT_TRUE(shelf->SetNewCollectible(cola, hands, true, &result));
    EXPECT_EQ(result, cola);
    EXPECT_EQ(shelf->MainCollectible(), cola);
    EXPECT_EQ(shelf->DefinedAcceptedCollectibles(), (std::vector<N>{N::Cola}));
    EXPECT_EQ(shelf->Count(), 0);
    EXPECT_EQ(hands->Count(), 6) << "limit 2, but the old product all comes back";
    EXPECT_TRUE(shelf->ProjObjects().empty());
    EXPECT_EQ(changes, (std::vector<CollectibleSO*>{cola}));
}

TEST_F(TransferTest, ASwitchTheDefinitionTestRefusesChangesNothing) {
    auto* shelf = MakeContainer<TestContainer>("fridge", [&](TestContainer& t) {
        t._mainCollectible = cola;
        t._propTypes = {CollectibleType::Drinks};
    });
    auto* hands = MakeHands("player");
    Fill(shelf, cola, 2);
    // Starts as cola so that the nullptr below shows that a refusal clears the result instead of
    // leaving it untouched.
    CollectibleSO* result = cola;
    EXPECT_FALSE(shelf->SetNewCollectible(apple, hands, true, &result));
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(shelf->MainCollectible(), cola);
    EXPECT_EQ(shelf->Count(), 2);
    // A product with several types needs all of them in _propTypes. One type outside the list is
    // enough for a refusal.
    EXPECT_FALSE(shelf->SetMainCollectible(milk, true)) << "milk is also Frozen";
    EXPECT_TRUE(shelf->SetMainCollectible(cola, false));
}

// A shelf whose places fit only items up to a given volume.
class SizedShelf : public TestContainer {
public:
    float maxVolume = 100;
    // Returning 0 places marks the item as too big. With maxVolume at 4, a cola of volume 3 gets 4
    // places and a melon of volume 8 gets none.
    int CalculateShelfPlacesCount(const Collectible* item) const override { return item->Volume() <= maxVolume ? 4 : 0; }
    int recalculations = 0;
    // Counts the calls, so a test can tell that a switch recalculates the places once and that a
    // mere question does not.
    void RecalculateShelfPlaces() override { ++recalculations; }
};

TEST_F(TransferTest, PlayerProductChoiceTable) {
    struct Case {
        const char* what;
        bool changeable;
        bool registerHands;
        std::vector<CollectibleSO*> carried;
        CollectibleSO* current;
        float maxVolume;
        std::vector<N> excluded;
        CollectibleSO* expected;
    };
    const Case cases[] = {
        {"not changeable", false, true, {cola}, apple, 100, {}, nullptr},
        {"no player yet", true, false, {cola}, apple, 100, {}, nullptr},
        {"empty hands", true, true, {}, apple, 100, {}, nullptr},
        {"only the current product", true, true, {apple, apple}, apple, 100, {}, nullptr},
        {"largest other product first", true, true, {apple, cola, melon}, apple, 100, {}, melon},
        {"current product skipped", true, true, {melon, cola}, melon, 100, {}, cola},
        {"too big for the places", true, true, {melon, cola}, apple, 4, {}, cola},
        {"excluded kind", true, true, {melon, cola}, apple, 100, {N::Melon}, cola},
        {"nothing fits", true, true, {melon}, apple, 1, {}, nullptr},
        {"no current product", true, true, {apple}, nullptr, 100, {}, apple},
    };
    for (bool apply : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (apply ? " (apply)" : " (ask)"));
            auto* shelf = MakeContainer<SizedShelf>("shelf", [&](SizedShelf& t) {
                t._collectibleChangable = c.changeable;
                t._mainCollectible = c.current;
                t.maxVolume = c.maxVolume;
                t._excludedCollectibles = c.excluded;
            });
            if (c.current) Fill(shelf, c.current, 2);
            auto* hands = MakeHands("player");
            for (CollectibleSO* so : c.carried)
                hands->AddCollectible(Spawn(so), /*force=*/true, /*playSound=*/false,
                                      /*ignoreLimits=*/true);
            money->SetPlayerHands(c.registerHands ? hands : nullptr);

            EXPECT_EQ(shelf->SetPlayerHeldObjectAsMainCollectible(apply), c.expected);
            const bool switched = apply && c.expected;
            EXPECT_EQ(shelf->MainCollectible(), switched ? c.expected : c.current);
            EXPECT_EQ(shelf->recalculations, switched ? 1 : 0);
            EXPECT_EQ(shelf->Count(), switched ? 0 : (c.current ? 2 : 0));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The carried stack
// ---------------------------------------------------------------------------------------------

TEST_F(TransferTest, HandsKeepTheLargestItemAtTheBottom) {
    auto* hands = MakeHands("hands");
    Collectible* v1 = Spawn(apple);  // volume 1
    Collectible* v3 = Spawn(cola);   // 3
    Collectible* v2 = Spawn(milk);   // 2
    hands->AddCollectible(v1, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    hands->AddCollectible(v3, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    hands->AddCollectible(v2, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    EXPECT_EQ(hands->Objects(), (std::vector<Collectible*>{v3, v2, v1}));
    hands->RefreshPositionsUpdater();
    hands->UpdateCollectiblesPosition(true);
    EXPECT_EQ(v3->transform()->localPosition().y, 0) << "index 0 is the bottom of the stack";
    EXPECT_EQ(v2->transform()->localPosition().y, 3);

    Collectible* v8 = Spawn(melon);
    hands->AddCollectible(v8, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    hands->RemoveCollectible(v3);
    EXPECT_EQ(hands->Objects(), (std::vector<Collectible*>{v8, v2, v1}));
}

TEST_F(TransferTest, HandsGiveTheirLargestAcceptableItemFirst) {
    auto* hands = MakeHands("hands");
    for (CollectibleSO* so : {apple, melon, cola})
        hands->AddCollectible(Spawn(so), /*force=*/true, /*playSound=*/false,
                              /*ignoreLimits=*/false);
    auto* anyShelf = MakeContainer<TestContainer>("any", [](TestContainer& t) { t._acceptedAll = true; });
    Run(0.3);
    Collectible* first =
        anyShelf->MoveFrom(hands, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ColSO(), melon);
}

// Zero is a valid capacity, and empty hands then count as full because 0 items already reach the
// limit. A negative value leaves the old capacity in place.
TEST_F(TransferTest, HandsCapacityUpgradeIgnoresNegativeValues) {
    auto* hands = MakeHands("hands", 3);
    hands->SetMaxObjects(-1);
    EXPECT_EQ(hands->Limit(), 3);
    hands->SetMaxObjects(0);
    EXPECT_EQ(hands->Limit(), 0);
    EXPECT_TRUE(hands->IsFull());
    hands->SetMaxObjects(12);
    EXPECT_EQ(hands->Limit(), 12);
}

TEST_F(TransferTest, TakingFromPayingHandsPaysTwiceThePrice) {
    auto* hands = MakeHands("customer's hands");
    hands->SetActionOnMove(true);
    Collectible* c = Spawn(cola);
    hands->AddCollectible(c, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    auto* till = MakeContainer<TestContainer>("till", [](TestContainer& t) { t._acceptedAll = true; });
    std::vector<std::pair<float, sv::Vector3>> shown;
    money->MoneyNotificationRequested.AddListener([&](float v, sv::Vector3 at) { shown.emplace_back(v, at); });
    const float before = money->CollectedMoney();
    Run(0.3);
    c->transform()->SetPosition({4, 0, 2});
    ASSERT_EQ(till->MoveFrom(hands, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false),
              c);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), before + 6);
    EXPECT_FLOAT_EQ(money->EarnedMoney(), 6);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].first, 6);
    EXPECT_EQ(shown[0].second, (sv::Vector3{4, 0, 2})) << "shown where the product was";

    // Ordinary hands pay nothing.
    auto* plain = MakeHands("plain");
    plain->AddCollectible(Spawn(cola), /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    Run(0.3);
    ASSERT_NE(till->MoveFrom(plain, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), before + 6);
}

// ---------------------------------------------------------------------------------------------
// Bulk operations
// ---------------------------------------------------------------------------------------------

TEST_F(TransferTest, DropAllItemsLetsEverythingFallDirty) {
    auto* belt = MakeContainer<TestContainer>("belt", [](TestContainer& t) { t._acceptedAll = true; });
    auto items = Fill(belt, apple, 3);
    // Remembered before the drop, because the list is empty afterwards.
    Collectible* lastInList = belt->Objects().back();
    std::vector<int> deltas;
    belt->ObjectAdded.AddListener([&](int d) { deltas.push_back(d); });
    belt->DropAllItems();
    // Each item leaves with its own event of -1, not with one event of -3.
    EXPECT_EQ(deltas, (std::vector<int>{-1, -1, -1}));
    EXPECT_TRUE(belt->IsEmpty());
    EXPECT_EQ(catalogue->DirtyCollectibles().size(), 3u);
    // Three dirty items bring the effector from 1 down to about 0.7.
    EXPECT_NEAR(rating->TrashEffector(), 0.7f, 1e-5f);
    // Dropped items end up as after ToggleActiveRigidbody(true, true), dirty and with physics on.
    // They are also detached from the belt, so they no longer follow it.
    for (Collectible* item : items) {
        EXPECT_TRUE(item->Fallen());
        EXPECT_EQ(item->transform()->parent(), nullptr);
        EXPECT_TRUE(item->ItemCollider()->enabled());
        EXPECT_FALSE(item->ItemRigidbody()->isKinematic());
    }
    EXPECT_EQ(catalogue->DirtyCollectibles().front(), lastInList) << "the last item drops first";
    belt->DropAllItems();
    EXPECT_EQ(deltas.size(), 3u) << "an empty container drops nothing";
}

TEST_F(TransferTest, DropAllItemsEmptiesHandsThatReorderOnRemoval) {
    auto* hands = MakeHands("hands");
    for (CollectibleSO* so : {apple, melon, cola, milk})
        hands->AddCollectible(Spawn(so), /*force=*/true, /*playSound=*/false,
                              /*ignoreLimits=*/false);
    hands->DropAllItems();
    EXPECT_TRUE(hands->IsEmpty());
    EXPECT_EQ(catalogue->DirtyCollectibles().size(), 4u);
}

TEST_F(TransferTest, DeleteAllObjectsReturnsEverythingToThePool) {
    auto* hands = MakeHands("leaving shopper");
    for (CollectibleSO* so : {apple, melon, cola})
        hands->AddCollectible(Spawn(so), /*force=*/true, /*playSound=*/false,
                              /*ignoreLimits=*/false);
    const size_t taken = sv::ObjectPool::Get().TakenCount();
    hands->DeleteAllObjects();
    EXPECT_TRUE(hands->IsEmpty());
    EXPECT_EQ(sv::ObjectPool::Get().TakenCount(), taken - 3);
    EXPECT_TRUE(catalogue->DirtyCollectibles().empty()) << "deleting is not dropping";
}

}  // namespace
}  // namespace shopvale::test

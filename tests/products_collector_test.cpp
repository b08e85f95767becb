// Containers: what they accept, their count and weight limits, readiness pacing, the events,
// placement of the items and visibility.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/mesh_renderer.h"
#include "store_fixture.h"

namespace shopvale::test {
namespace {

using N = CollectibleName;
using T = CollectibleType;

class CollectorTest : public StoreTest {};

// ---------------------------------------------------------------------------------------------
// Acceptance
// ---------------------------------------------------------------------------------------------

TEST_F(CollectorTest, ItemAcceptanceTable) {
    struct Case {
        const char* what;
        bool acceptedAll;
        std::vector<N> accepted;
        std::vector<N> excluded;
        bool mainIsApple;
        bool fallen;
        bool acceptsFallen;
        bool expected;
    };
    const Case cases[] = {
        {"nothing configured", false, {}, {}, false, false, false, false},
        {"accept all", true, {}, {}, false, false, false, true},
        {"accept all but apples", true, {}, {N::Apple}, false, false, false, false},
        {"listed", false, {N::Cola, N::Apple}, {}, false, false, false, true},
        {"listed and excluded", false, {N::Apple}, {N::Apple}, false, false, false, false},
        {"main product", false, {N::Cola}, {}, true, false, false, true},
        {"main product excluded", false, {}, {N::Apple}, true, false, false, false},
        {"other kind listed", false, {N::Cola}, {}, false, false, false, false},
        {"fallen refused", true, {}, {}, false, true, false, false},
        {"fallen taken by a trash taker", true, {}, {}, false, true, true, true},
        {"fallen but not listed", false, {N::Cola}, {}, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* box = MakeContainer<TestContainer>(c.what, [&](TestContainer& t) {
            t._acceptedAll = c.acceptedAll;
            t._acceptedCollectibles = c.accepted;
            t._excludedCollectibles = c.excluded;
            t._mainCollectible = c.mainIsApple ? apple : nullptr;
            t._acceptsFallen = c.acceptsFallen;
        });
        Collectible* item = Spawn(apple);
        if (c.fallen) item->ToggleActiveRigidbody(/*value=*/true, /*makeDirty=*/true);
        EXPECT_EQ(box->CanInteractWithCollectible(item), c.expected);
        EXPECT_EQ(box->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                      /*ignoreLimits=*/false) == item,
                  c.expected);
        EXPECT_EQ(box->Count(), c.expected ? 1 : 0);
    }
}

// A kind has no physical state, so only the lists decide. Milk is on neither list and is refused
// for not being accepted, cola for being excluded.
TEST_F(CollectorTest, KindAcceptanceIgnoresTheFallenRule) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) {
        t._acceptedCollectibles = {N::Apple};
        t._excludedCollectibles = {N::Cola};
    });
    EXPECT_TRUE(box->CanInteractWithCollectibleName(N::Apple));
    EXPECT_FALSE(box->CanInteractWithCollectibleName(N::Cola));
    EXPECT_FALSE(box->CanInteractWithCollectibleName(N::Milk));
}

TEST_F(CollectorTest, PropTypeSupportTable) {
    struct Case {
        std::vector<T> propTypes;
        std::vector<T> types;
        bool expected;
    };
    // An empty list on either side supports everything. Otherwise each category of the product
    // must be among the prop types, in whatever order: a Drinks container refuses a product that
    // is both Drinks and Frozen.
    const Case cases[] = {
        {{}, {}, true},
        {{}, {T::Drinks, T::Frozen}, true},
        {{T::Drinks}, {}, true},
        {{T::Drinks}, {T::Drinks}, true},
        {{T::Drinks}, {T::Drinks, T::Frozen}, false},
        {{T::Drinks}, {T::Frozen, T::Drinks}, false},
        {{T::Frozen, T::Drinks}, {T::Drinks, T::Frozen}, true},
        {{T::Meat}, {T::Drinks}, false},
    };
    auto* box = MakeContainer<TestContainer>("box");
    for (const Case& c : cases) {
        // One container serves all the cases, so a changed list must take effect on the next call
        // without any rebuild.
        box->_propTypes = c.propTypes;
        EXPECT_EQ(box->SupportsPropType(c.types), c.expected)
            << c.propTypes.size() << " prop types, " << c.types.size() << " types";
    }
}

TEST_F(CollectorTest, DefinitionAcceptanceUsesExclusionsAndCategoriesOnly) {
    auto* fridge = MakeContainer<TestContainer>("fridge", [](TestContainer& t) {
        t._acceptedCollectibles = {N::Apple};  // not consulted for a product switch
        t._propTypes = {T::Drinks};
        t._excludedCollectibles = {N::Cola};
    });
    // The cast selects the overload for definitions, which asks whether the container could be
    // switched to this product. The apple is refused although it is on the accepted list, because
    // its categories do not fit Drinks.
    EXPECT_FALSE(fridge->CanInteractWithCollectible(static_cast<const CollectibleSO*>(apple)));
    EXPECT_FALSE(fridge->CanInteractWithCollectible(static_cast<const CollectibleSO*>(cola)));
    EXPECT_FALSE(fridge->CanInteractWithCollectible(static_cast<const CollectibleSO*>(milk)))
        << "milk is Drinks and Frozen";
    fridge->_propTypes = {T::Drinks, T::Frozen};
    EXPECT_TRUE(fridge->CanInteractWithCollectible(static_cast<const CollectibleSO*>(milk)));
    // The cast also gives the null a type, without which the overload could not be chosen. A null
    // definition is answered with false.
    EXPECT_FALSE(fridge->CanInteractWithCollectible(static_cast<const CollectibleSO*>(nullptr)));
}

TEST_F(CollectorTest, DefinedKindsAreTheAcceptedListThenTheMainProduct) {
    auto* shelf = MakeContainer<TestContainer>("shelf", [&](TestContainer& t) {
        t._acceptedCollectibles = {N::Cola, N::Apple};
        t._mainCollectible = apple;
    });
    // The lists are joined without removing duplicates, so apple appears twice: once as listed and
    // once as the main product.
    EXPECT_EQ(shelf->DefinedAcceptedCollectibles(), (std::vector<N>{N::Cola, N::Apple, N::Apple}));
    EXPECT_TRUE(shelf->CanInteractWithCollectible(Spawn(apple)));
    shelf->_acceptedCollectibles.clear();
    shelf->_mainCollectible = nullptr;
    // Rebuilds the joined list after the fields behind it were edited directly.
    shelf->DefineAcceptedCollectibles();
    EXPECT_TRUE(shelf->DefinedAcceptedCollectibles().empty());
}

// ---------------------------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------------------------

TEST_F(CollectorTest, WeightLimitAcceptsExactlyFullAndFlagsAnOverweightAddFor50ms) {
    auto* cart = MakeContainer<TestContainer>("cart", [](TestContainer& t) {
        t._acceptedAll = true;
        t.limit = 100;
        t._maxCarriedWeight = 10;
    });
    Fill(cart, melon, 4);  // weight 8
    Fill(cart, apple, 1);  // 9
    ASSERT_FLOAT_EQ(cart->CurrentCarriedWeight(), 9);
    auto* crate = MakeContainer<TestContainer>("crate", [](TestContainer& t) { t._acceptedAll = true; });
    Fill(crate, feather, 1);
    Run(0.3);

    Collectible* heavy = Spawn(melon);  // weight 2: 11 > 10
    EXPECT_EQ(
        cart->AddCollectible(heavy, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    EXPECT_TRUE(cart->ForceFull());
    EXPECT_TRUE(cart->IsFull());
    EXPECT_EQ(cart->Count(), 5) << "a refusal changes nothing else";
    EXPECT_FLOAT_EQ(cart->CurrentCarriedWeight(), 9);

    // While flagged, nothing can be pulled in without ignoring the limits, even forced, even a
    // light item.
    EXPECT_FALSE(cart->AnyNewCollectibleCanBeAdded(/*force=*/true, /*ignoreLimits=*/false));
    EXPECT_EQ(cart->MoveFrom(crate, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);
    EXPECT_EQ(crate->Count(), 1);
    EXPECT_TRUE(cart->AnyNewCollectibleCanBeAdded(/*force=*/true, /*ignoreLimits=*/true));

    // The flag drops 0.05 s after the check that raised it.
    const double raisedAt = sv::Time::time();
    Run(0.03);
    EXPECT_TRUE(cart->ForceFull());
    Run(0.03);
    EXPECT_FALSE(cart->ForceFull());
    EXPECT_LT(sv::Time::time() - raisedAt, 0.07);
    EXPECT_NE(cart->MoveFrom(crate, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);  // 9.25: fits

    Collectible* last = Spawn(apple);  // 9.25 + 1 > 10
    EXPECT_EQ(
        cart->AddCollectible(last, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    Run(0.06);
    cart->RemoveCollectible(cart->Objects()[0]);  // the feather goes: 9
    Run(0.25);
    EXPECT_EQ(
        cart->AddCollectible(last, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false),
        last)
        << "exactly 10 is not above 10";
    EXPECT_FLOAT_EQ(cart->CurrentCarriedWeight(), 10);
    EXPECT_FALSE(cart->IsFull());
}

TEST_F(CollectorTest, IgnoringLimitsGetsPastTheWeightFlag) {
    auto* cart = MakeContainer<TestContainer>("cart", [](TestContainer& t) {
        t._acceptedAll = true;
        t._maxCarriedWeight = 1;
    });
    Collectible* heavy = Spawn(melon);
    EXPECT_EQ(
        cart->AddCollectible(heavy, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/true),
        heavy);
    EXPECT_TRUE(cart->IsFull()) << "2 > 1";
}

// Room to add, for every combination of the container's state and the two switches.
TEST_F(CollectorTest, RoomToAddTable) {
    // The first three fields describe the container, the next two are the arguments of the call,
    // and the last is the answer wanted from both the query and the add.
    struct Case {
        bool full;
        bool ready;
        bool canTake;
        bool force;
        bool ignoreLimits;
        bool expected;
    };
    const Case cases[] = {
        // not ignoring limits: full refuses whatever the force
        {true, true, true, false, false, false},
        {true, true, true, true, false, false},
        {false, true, true, false, false, true},
        {false, false, true, false, false, false},
        {false, true, false, false, false, false},
        {false, false, false, true, false, true},
        // ignoring limits and forced: always
        {true, false, false, true, true, true},
        {false, true, true, true, true, true},
        // ignoring limits, not forced: ready and willing
        {true, true, true, false, true, true},
        {true, false, true, false, true, false},
        {true, true, false, false, true, false},
        {false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "full " << c.full << " ready " << c.ready << " canTake " << c.canTake
                                        << " force " << c.force << " ignoreLimits " << c.ignoreLimits);
        auto* box = MakeContainer<TestContainer>("box", [&](TestContainer& t) {
            t._acceptedAll = true;
            t.limit = 2;
        });
        // With a limit of 2, two apples make the container full and one leaves room. Filling also
        // makes it not ready, which the run below undoes by waiting longer than 0.2 s.
        Fill(box, apple, c.full ? 2 : 1);
        if (c.ready) Run(0.25);
        // Confirms the prepared state first, so that a wrong set-up is not mistaken for a wrong
        // answer.
        ASSERT_EQ(box->Ready(), c.ready);
        ASSERT_EQ(box->IsFull(), c.full);
        // Changed after filling, so the switch cannot affect the set-up itself.
        box->SetCanTake(c.canTake);
        EXPECT_EQ(box->AnyNewCollectibleCanBeAdded(c.force, c.ignoreLimits), c.expected);
        Collectible* item = Spawn(apple);
        // The add must agree with the query for the same two switches. The item is an accepted
        // kind, so room is the only thing that decides.
        EXPECT_EQ(box->AddCollectible(item, c.force, false, c.ignoreLimits) == item, c.expected);
    }
}

TEST_F(CollectorTest, SomethingToRemoveTable) {
    struct Case {
        int count;
        bool ready;
        bool canGive;
        bool force;
        bool expected;
    };
    // Force overrides both the readiness and the permission to give, but it cannot take an item
    // out of an empty container.
    const Case cases[] = {
        {0, true, true, true, false}, {1, true, true, false, true},  {1, false, true, false, false},
        {1, true, false, false, false}, {1, false, false, true, true},
    };
    for (const Case& c : cases) {
        auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) { t._acceptedAll = true; });
        Fill(box, apple, c.count);
        if (c.ready) Run(0.25);
        box->SetCanGive(c.canGive);
        EXPECT_EQ(box->AnyCollectibleCanBeRemoved(c.force), c.expected)
            << c.count << c.ready << c.canGive << c.force;
    }
}

TEST_F(CollectorTest, ProjectedItemsCountForWillBeFullButNotForIsFull) {
    auto* shelf = MakeContainer<TestContainer>("shelf", [](TestContainer& t) {
        t._acceptedAll = true;
        t.limit = 3;
    });
    Fill(shelf, apple, 1);
    Collectible* planned1 = Spawn(apple);
    Collectible* planned2 = Spawn(apple);
    shelf->MutableProjObjects() = {planned1, planned2};
    EXPECT_EQ(shelf->ProjCount(), 3);
    EXPECT_TRUE(shelf->WillBeFull());
    EXPECT_FALSE(shelf->IsFull());
    // An arriving projected item leaves the projected list.
    shelf->AddCollectible(planned1, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    EXPECT_EQ(shelf->ProjObjects(), (std::vector<Collectible*>{planned2}));
    EXPECT_EQ(shelf->ProjCount(), 3);
}

// ---------------------------------------------------------------------------------------------
// Readiness
// ---------------------------------------------------------------------------------------------

TEST_F(CollectorTest, ReadyAgainOneDelayAfterTheFirstOfTwoAdds) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) { t._acceptedAll = true; });
    ASSERT_FLOAT_EQ(box->ReadyToInteractDelay(), 0.2f);
    const double first = sv::Time::time();
    ASSERT_NE(box->AddCollectible(Spawn(apple), /*force=*/false, /*playSound=*/false,
                                  /*ignoreLimits=*/false),
              nullptr);
    EXPECT_FALSE(box->Ready());
    Run(0.1);
    EXPECT_EQ(box->AddCollectible(Spawn(apple), /*force=*/false, /*playSound=*/false,
                                  /*ignoreLimits=*/false),
              nullptr)
        << "not ready: refused";
    ASSERT_NE(box->AddCollectible(Spawn(apple), /*force=*/true, /*playSound=*/false,
                                  /*ignoreLimits=*/false),
              nullptr)
        << "forced: accepted";
    double readyAt = -1;
    while (sv::Time::time() - first < 0.35) {
        engine.Step(0.01f);
        if (box->Ready()) {
            readyAt = sv::Time::time();
            break;
        }
    }
    ASSERT_GE(readyAt, 0) << "never became ready";
    EXPECT_NEAR(readyAt - first, 0.2, 0.011) << "the first routine to finish wins";
}

TEST_F(CollectorTest, WithoutForceAContainerTakesOneItemPerDelay) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) {
        t._acceptedAll = true;
        t.limit = 100;
    });
    // A mover that tries every frame for one second.
    const double start = sv::Time::time();
    while (sv::Time::time() - start < 1.0 - 1e-9) {
        box->AddCollectible(Spawn(apple), /*force=*/false, /*playSound=*/false,
                            /*ignoreLimits=*/false);
        engine.Step(0.01f);
    }
    EXPECT_EQ(box->Count(), 5) << "one every 0.2 s";
}

TEST_F(CollectorTest, AContainerDeactivatedWhileNotReadyIsReadyWhenItComesBack) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) {
        t._acceptedAll = true;
        t._maxCarriedWeight = 1;
    });
    ASSERT_NE(box->AddCollectible(Spawn(apple), /*force=*/true, /*playSound=*/false,
                                  /*ignoreLimits=*/false),
              nullptr);  // readiness delay
    ASSERT_EQ(box->AddCollectible(Spawn(melon), /*force=*/true, /*playSound=*/false,
                                  /*ignoreLimits=*/false),
              nullptr);  // weight flag
    ASSERT_FALSE(box->Ready());
    ASSERT_TRUE(box->ForceFull());
    box->gameObject()->SetActive(false);                    // the routines stop with it
    Run(0.5);
    box->gameObject()->SetActive(true);
    EXPECT_TRUE(box->Ready());
    EXPECT_FALSE(box->ForceFull());
}

// ---------------------------------------------------------------------------------------------
// Content and events
// ---------------------------------------------------------------------------------------------

TEST_F(CollectorTest, AddAndRemoveRaiseTheirEventsInOrder) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) { t._acceptedAll = true; });
    std::vector<std::string> log;
    box->ObjectAdded.AddListener([&](int d) { log.push_back("added " + std::to_string(d)); });
    box->OnObjectsChange.AddListener(
        [&](int count, int shown) { log.push_back("change " + std::to_string(count) + "/" + std::to_string(shown)); });
    Collectible* a = Spawn(apple);
    Collectible* b = Spawn(cola);
    box->AddCollectible(a, /*force=*/true, /*playSound=*/true, /*ignoreLimits=*/false);
    box->AddCollectible(b, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    EXPECT_EQ(box->RemoveCollectible(a), a);
    EXPECT_EQ(box->RemoveCollectible(a), nullptr) << "no longer held";
    EXPECT_EQ(log, (std::vector<std::string>{"added 1", "change 1/1", "added 1", "change 2/2", "added -1",
                                             "change 1/1"}));
}

TEST_F(CollectorTest, NewItemsGoInFrontUnlessConfiguredOtherwise) {
    for (bool front : {true, false}) {
        auto* box = MakeContainer<TestContainer>("box", [&](TestContainer& t) {
            t._acceptedAll = true;
            t._insertFront = front;
        });
        Collectible* a = Spawn(apple);
        Collectible* b = Spawn(apple);
        box->AddCollectible(a, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
        box->AddCollectible(b, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
        EXPECT_EQ(box->Objects(), front ? (std::vector<Collectible*>{b, a}) : (std::vector<Collectible*>{a, b}));
    }
}

TEST_F(CollectorTest, HeldItemsAreParentedAndKeepTheirWorldPositionBothWays) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) { t._acceptedAll = true; });
    box->transform()->SetPosition({5, 0, 0});
    Collectible* item = Spawn(apple, {1, 2, 3});
    box->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    EXPECT_EQ(item->transform()->parent(), box->transform());
    EXPECT_EQ(item->transform()->position(), (sv::Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(item->LerpValue(), 0.5f) << "the jump starts at the container's jump height";
    box->RemoveCollectible(item);
    EXPECT_EQ(item->transform()->parent(), nullptr);
    EXPECT_EQ(item->transform()->position(), (sv::Vector3{1, 2, 3}));
}

TEST_F(CollectorTest, DeletingAnItemReturnsItToThePool) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) { t._acceptedAll = true; });
    Collectible* item = Spawn(apple);
    Collectible* elsewhere = Spawn(apple);
    box->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    const size_t taken = sv::ObjectPool::Get().TakenCount();
    box->DeleteCollectible(item);
    EXPECT_EQ(sv::ObjectPool::Get().TakenCount(), taken - 1);
    EXPECT_FALSE(item->gameObject()->activeSelf());
    EXPECT_TRUE(box->IsEmpty());
    box->DeleteCollectible(elsewhere);
    EXPECT_TRUE(elsewhere->gameObject()->activeSelf()) << "an item the container does not hold stays out";
}

TEST_F(CollectorTest, CarriedWeightReturnsToExactlyZeroWhenEmptied) {
    std::string error;
    // A weight of 0.1 has no exact binary form, so adding it seven times and subtracting it seven
    // times can leave a small remainder.
    ASSERT_TRUE(engine.assets().LoadJson(R"({ "assets": [ { "type": "CollectibleSO", "id": "odd",
        "fields": { "_name": 905, "_size": [1, 1, 1], "_weight": 0.1 } } ] })", "odd.json", &error));
    auto* odd = engine.assets().Get<CollectibleSO>("odd");
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) {
        t._acceptedAll = true;
        t.limit = 100;
    });
    auto items = Fill(box, odd, 7);
    for (Collectible* item : items) box->RemoveCollectible(item);
    // Compared exactly and not with a float tolerance, since even a tiny remainder has to be gone
    // once the container is empty.
    EXPECT_EQ(box->CurrentCarriedWeight(), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------------------------

TEST_F(CollectorTest, EnablingPlacesItemsInstantlyStackedFromIndexZero) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) {
        t._acceptedAll = true;
        t._padding = {0.3f, 0.1f, 0.3f};   // only y counts in the base cursor
        t._offsetPoint = {0, 5, 0};         // not applied by an instant placement
        t._collectibleScaler = {2, 2, 2};   // nor is the scale
    });
    Collectible* a = Spawn(apple, {9, 9, 9});
    Collectible* c = Spawn(cola, {9, 9, 9});
    Collectible* m = Spawn(milk, {9, 9, 9});
    box->AddCollectible(a, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    box->AddCollectible(c, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    box->AddCollectible(m, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    // The order is now m, c, a.
    box->gameObject()->SetActive(false);
    box->gameObject()->SetActive(true);
    EXPECT_EQ(m->transform()->localPosition(), (sv::Vector3{0, 0, 0}));
    EXPECT_NEAR(c->transform()->localPosition().y, 2.1f, 1e-5f);
    EXPECT_NEAR(a->transform()->localPosition().y, 2.1f + 3.1f, 1e-5f);
    EXPECT_EQ(a->transform()->localScale(), sv::Vector3::one());
    EXPECT_EQ(a->LerpValue(), 0);
    EXPECT_NEAR(a->UpdatePositionsUntil(), sv::Time::time() + 0.75, 1e-6)
        << "the cursor step refreshes each item's window";
}

TEST_F(CollectorTest, AnimatedPlacementArcsIntoTheSlot) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) {
        t._acceptedAll = true;
        t._offsetPoint = {0, 0.5f, 0};
        t._collectibleScaler = {1.5f, 1.5f, 1.5f};
    });
    Collectible* item = Spawn(apple, {0, 4, 0});
    box->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    // One frame of 0.02 s: step 0.14 of the way to slot + jump + offset.
    engine.Step(0.02f);
    const float stepClamped = Collectible::movetime * 0.02f;
    const float expected = 4 + (0 + 0.5f + 0.5f - 4) * stepClamped;
    EXPECT_NEAR(item->transform()->localPosition().y, expected, 1e-4f);
    EXPECT_NEAR(item->LerpValue(), 0.5f * (1 - stepClamped), 1e-5f);
    EXPECT_NEAR(item->transform()->localScale().x, 1 + 0.5f * stepClamped, 1e-5f);

    // Keep the container's window open for two seconds: the item settles on its slot.
    for (int i = 0; i < 3; ++i) {
        box->RefreshPositionsUpdater();
        Run(0.7);
    }
    EXPECT_NEAR(item->transform()->localPosition().y, 0.5f, 1e-3f);
    EXPECT_NEAR(item->LerpValue(), 0, 1e-3f);
    EXPECT_NEAR(item->transform()->localScale().x, 1.5f, 1e-3f);

    // Once the window has closed, nothing moves it any more.
    Run(0.1);
    item->transform()->SetLocalPosition({3, 3, 3});
    Run(0.1);
    EXPECT_EQ(item->transform()->localPosition(), (sv::Vector3{3, 3, 3}));
}

TEST_F(CollectorTest, AnimatedPlacementTurnsTheItemToItsRestingRotation) {
    std::string error;
    ASSERT_TRUE(engine.assets().LoadJson(R"({ "assets": [ { "type": "CollectibleSO", "id": "turned",
        "fields": { "_name": 401, "_size": [1, 1, 1], "_axis": "TwoWay", "_yAngleRange": 0 } } ] })",
                                         "turned.json", &error));
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) { t._acceptedAll = true; });
    Collectible* item = Spawn(engine.assets().Get<CollectibleSO>("turned"));
    item->transform()->SetRotation(sv::Quaternion::Euler(0, 90, 0));
    box->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    Run(0.7);
    box->RefreshPositionsUpdater();
    Run(0.7);
    const float angle = sv::Quaternion::Angle(item->transform()->localRotation(), sv::Quaternion::Euler(item->YAngle()));
    EXPECT_LT(angle, 0.5f);
}

TEST_F(CollectorTest, OffScreenItemsArePlacedInOneStep) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) { t._acceptedAll = true; });
    sv::GameObject* look = scene().CreateGameObject("look", box->transform());
    auto* observer = look->AddComponent<VisibleObserver>();
    ASSERT_EQ(observer->TargetCollector(), box) << "found among the parents";
    std::vector<bool> seen;
    observer->OnChangedVisible.AddListener([&](bool v) {
        seen.push_back(v);
        EXPECT_EQ(box->IsVisible(), !v) << "the event comes before the container's flag";
    });

    observer->OnBecameInvisible();
    EXPECT_FALSE(box->IsVisible());
    Collectible* a = Spawn(apple, {7, 7, 7});
    Collectible* b = Spawn(apple, {7, 7, 7});
    box->AddCollectible(a, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    box->AddCollectible(b, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    engine.Step(0.01f);
    EXPECT_EQ(b->transform()->localPosition(), (sv::Vector3{0, 0, 0}));
    EXPECT_EQ(a->transform()->localPosition(), (sv::Vector3{0, 1, 0}));
    EXPECT_EQ(a->LerpValue(), 0);

    observer->OnBecameVisible();
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(CollectorTest, AContainerWhoseRendererWasNeverSeenCountsAsOffScreen) {
    // No camera: the renderer is out of view from the start and never reports a change.
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) { t._acceptedAll = true; });
    ASSERT_TRUE(box->IsVisible());
    sv::GameObject* look = scene().CreateGameObject("look", box->transform());
    look->AddComponent<sv::MeshRenderer>();
    look->AddComponent<VisibleObserver>();
    engine.Step(0.01f);
    EXPECT_FALSE(box->IsVisible());
    Collectible* a = Spawn(apple, {7, 7, 7});
    box->AddCollectible(a, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    engine.Step(0.01f);
    EXPECT_EQ(a->transform()->localPosition(), (sv::Vector3{0, 0, 0}));
}

TEST_F(CollectorTest, OnlyTheRegistryTicksContainers) {
    auto* box = MakeContainer<TestContainer>("box", [](TestContainer& t) { t._acceptedAll = true; });
    EXPECT_EQ(box->Ticks(), 0);
    Collectible* item = Spawn(apple, {0, 3, 0});
    box->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false);
    registry->SetEnabled(false);  // the registry stops ticking
    Run(0.2);
    EXPECT_EQ(item->transform()->localPosition(), (sv::Vector3{0, 3, 0}));
    registry->SetEnabled(true);
    engine.Step(0.02f);
    EXPECT_LT(item->transform()->localPosition().y, 3);
}

}  // namespace
}  // namespace shopvale::test

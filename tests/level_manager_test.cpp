// The registry of containers: its lists, the per-frame tick, the kinds shoppers can find and the
// shopper-facing product counter, which must equal the items on shopper-facing shelves whatever
// happens to the shelves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/random.h"
#include "store_fixture.h"

namespace shopvale::test {
namespace {

using N = CollectibleName;

// Names of the containers in the order their Tick ran. All TickRecorders share this one list, so a
// test clears it before each step it measures.
std::vector<std::string> g_ticks;

// Writes down the container's name before handing over to TestContainer::Tick, so recording adds
// to the container's per-frame work instead of replacing it.
class TickRecorder : public TestContainer {
public:
    void Tick() override {
        g_ticks.push_back(gameObject()->name());
        TestContainer::Tick();
    }
};

// Answers yes to both questions, which makes the order in which the registry asks them visible: it
// has to end up in TrashCans() and stay out of Banks().
class TestTrashCan : public TestContainer {
public:
    bool IsTrashCan() const override { return true; }
    bool IsBank() const override { return true; }  // a trash can stops before the bank test
};

class TestBank : public TestContainer {
public:
    bool IsBank() const override { return true; }
};

class RegistryTest : public StoreTest {
protected:
    // Builds a shelf that belongs to two lists at once, VisitorsCanTake() and
    // RequiredFullShelfs(). The flags are set in the callback given to MakeContainer. Passing
    // active as false gives a shelf that is still switched off, so a test can fill it before it
    // first enables.
    TestContainer* ShopperShelf(const std::string& name, CollectibleSO* product = nullptr, bool active = true) {
        return MakeContainer<TestContainer>(
            name,
            [&](TestContainer& t) {
                t._visitorsCanTake = true;
                t._requiredFull = true;
                t._acceptedAll = true;
                t._mainCollectible = product;
                t.limit = 100;
            },
            active);
    }
    // The rule every test checks: counter == items on the shopper-facing shelves.
    void ExpectCounterExact(const char* when) {
        EXPECT_EQ(registry->AvailableCollectiblesCounter(), registry->CountAvailableCollectibles()) << when;
    }
};

TEST_F(RegistryTest, ContainersJoinTheListsTheirFlagsName) {
    auto* shelf = ShopperShelf("shelf");
    auto* source = MakeContainer<TestContainer>("source", [](TestContainer& t) { t._workersCanTake = true; });
    auto* trash = MakeContainer<TestTrashCan>("trash");
    auto* bank = MakeContainer<TestBank>("bank");
    // No flag and no override, so this one may show up in All() and nowhere else.
    auto* plain = MakeContainer<TestContainer>("plain");
    using L = std::vector<Collector*>;
    // Comparing whole vectors checks order as well as membership: containers are listed in the
    // order they were made.
    EXPECT_EQ(registry->All(), (L{shelf, source, trash, bank, plain}));
    EXPECT_EQ(registry->VisitorsCanTake(), (L{shelf}));
    EXPECT_EQ(registry->RequiredFullShelfs(), (L{shelf}));
    EXPECT_EQ(registry->WorkersCanTake(), (L{source}));
    EXPECT_EQ(registry->TrashCans(), (L{trash}));
    EXPECT_EQ(registry->Banks(), (L{bank})) << "a trash can is not also listed as a bank";

    // Enabling again adds nothing twice.
    registry->AddCollector(shelf);
    EXPECT_EQ(registry->All().size(), 5u);
    EXPECT_EQ(registry->VisitorsCanTake().size(), 1u);

    // The plain container stays on, so the check on All() shows that leaving takes out the
    // disabled containers and not their neighbours.
    for (Collector* c : L{shelf, source, trash, bank}) c->gameObject()->SetActive(false);
    EXPECT_EQ(registry->All(), (L{plain}));
    EXPECT_TRUE(registry->VisitorsCanTake().empty());
    EXPECT_TRUE(registry->RequiredFullShelfs().empty());
    EXPECT_TRUE(registry->WorkersCanTake().empty());
    EXPECT_TRUE(registry->TrashCans().empty());
    EXPECT_TRUE(registry->Banks().empty());
}

TEST_F(RegistryTest, TicksEveryEnabledContainerOncePerFrameInRegistrationOrder) {
    g_ticks.clear();
    // Made in the order b, a, c, so a registry that sorted by name would fail here.
    MakeContainer<TickRecorder>("b");
    auto* a = MakeContainer<TickRecorder>("a");
    MakeContainer<TickRecorder>("c");
    // Made inactive, so it never registers and its name must not appear among the ticks.
    MakeContainer<TickRecorder>("off", {}, false);
    engine.Step(0.01f);
    EXPECT_EQ(g_ticks, (std::vector<std::string>{"b", "a", "c"}));
    g_ticks.clear();
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);  // registers again: now last
    engine.Step(0.01f);
    EXPECT_EQ(g_ticks, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(RegistryTest, ShoppersCanFindEveryKindAShopperShelfEverAccepted) {
    // Apple is both an accepted kind and the main product, yet the expected list holds it once.
    auto* fruit = MakeContainer<TestContainer>("fruit", [&](TestContainer& t) {
        t._visitorsCanTake = true;
        t._acceptedCollectibles = {N::Melon, N::Apple};
        t._mainCollectible = apple;
    });
    // Not open to visitors, so Fish must stay out of the findable kinds.
    MakeContainer<TestContainer>("back room", [&](TestContainer& t) { t._acceptedCollectibles = {N::Fish}; });
    ShopperShelf("drinks", cola);
    // The drinks shelf accepts everything but contributes just its main product, Cola, behind the
    // two kinds of the fruit shelf.
    EXPECT_EQ(registry->AvailableCollectibles(), (std::vector<N>{N::Melon, N::Apple, N::Cola}));
    // Changing the main product of a shelf that is already registered has to add the new kind too,
    // at the end of the list.
    fruit->SetMainCollectible(milk, true);
    EXPECT_EQ(registry->AvailableCollectibles(), (std::vector<N>{N::Melon, N::Apple, N::Cola, N::Milk}));
    fruit->gameObject()->SetActive(false);
    EXPECT_EQ(registry->AvailableCollectibles().size(), 4u) << "kinds are never forgotten";
}

TEST_F(RegistryTest, CounterFollowsAddsAndRemovalsOnShopperShelvesOnly) {
    auto* shelf = ShopperShelf("shelf", apple);
    auto* backRoom = MakeContainer<TestContainer>("back room", [](TestContainer& t) { t._acceptedAll = true; });
    std::vector<int> maxima;
    registry->AvailableCollectiblesCounterChanged().AddListener([&](int m) { maxima.push_back(m); });

    auto items = Fill(shelf, apple, 5);
    Fill(backRoom, apple, 3);
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), 5);
    EXPECT_EQ(registry->MaxAvailableCollectiblesCounter(), 5);
    EXPECT_EQ(maxima, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(rating->ShelvesFillEffector(), 1.0f) << "1.2 clamps to 1";

    shelf->RemoveCollectible(items[0]);
    shelf->RemoveCollectible(items[1]);
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), 3);
    EXPECT_EQ(registry->MaxAvailableCollectiblesCounter(), 5) << "the best ever stays";
    EXPECT_NEAR(rating->ShelvesFillEffector(), 3 * 1.2f / 5, 1e-5f);
    EXPECT_EQ(maxima.size(), 7u);
    ExpectCounterExact("after removals");

    // A shopper moving an item between two shopper shelves leaves the total unchanged.
    auto* other = ShopperShelf("other");
    Run(0.3);
    ASSERT_NE(other->MoveFrom(shelf, /*force=*/false, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), 3);
    ExpectCounterExact("after a move");
}

TEST_F(RegistryTest, TheFirstCounterUpdateMakesTheMaximumAtLeastOne) {
    auto* shelf = ShopperShelf("shelf");
    Collectible* item = Spawn(apple);
    shelf->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
    shelf->RemoveCollectible(item);
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), 0);
    EXPECT_EQ(registry->MaxAvailableCollectiblesCounter(), 1);
    EXPECT_EQ(rating->ShelvesFillEffector(), 0.0f);
}

// Disabling and enabling a shelf must not subscribe it twice: each later change counts once.
TEST_F(RegistryTest, DisablingAndEnablingAShelfKeepsTheCounterExact) {
    auto* shelf = ShopperShelf("shelf");
    Fill(shelf, apple, 2);
    // The shelf keeps its items while it is off, so the rounds go from 2 to 3, 3 to 4 and 4 to 5.
    // A second subscription would count the single add twice and break the later expectation of
    // that round.
    for (int round = 0; round < 3; ++round) {
        shelf->gameObject()->SetActive(false);
        EXPECT_EQ(registry->AvailableCollectiblesCounter(), 0) << "a disabled shelf offers nothing";
        shelf->SetEnabled(false);  // both ways of switching it off
        shelf->gameObject()->SetActive(true);
        shelf->SetEnabled(true);
        EXPECT_EQ(registry->AvailableCollectiblesCounter(), 2 + round);
        Fill(shelf, apple, 1);
        EXPECT_EQ(registry->AvailableCollectiblesCounter(), 3 + round) << "one add counts once";
        ExpectCounterExact("after re-enabling");
    }
    // Checks the listeners directly: one while the shelf is on, none once it is off. A leftover
    // listener would let the add below reach the counter.
    EXPECT_EQ(shelf->ObjectAdded.Count(), 1u) << "one subscription";
    shelf->gameObject()->SetActive(false);
    EXPECT_EQ(shelf->ObjectAdded.Count(), 0u);
    Fill(shelf, apple, 1);  // changes on a disabled shelf do not count
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), 0);
}

// A save restore puts the saved items into a shelf around the moment the shelf enables. Whatever
// the order, the counter ends equal to the items on the shelves — never the saved count twice.
TEST_F(RegistryTest, RestoringShelvesInAnyOrderCountsEachItemOnce) {
    enum class Order { ItemsThenEnable, EnableThenItems, HalfAndHalf, EnableDisableItemsEnable, RestoredWhileLocked };
    struct Case {
        const char* what;
        Order order;
        int saved;
    };
    const Case cases[] = {
        {"items before the shelf enables", Order::ItemsThenEnable, 6},
        {"items after the shelf enabled", Order::EnableThenItems, 6},
        {"some before, some after", Order::HalfAndHalf, 7},
        {"enabled, disabled, filled, enabled", Order::EnableDisableItemsEnable, 5},
        {"restored while locked (never enabled)", Order::RestoredWhileLocked, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = registry->AvailableCollectiblesCounter();
        auto restore = [&](Collector* shelf, int n) {
            for (int i = 0; i < n; ++i)
                shelf->AddCollectible(Spawn(apple), /*force=*/true, /*playSound=*/false,
                                      /*ignoreLimits=*/true);
        };
        auto* shelf = ShopperShelf("restored", apple, false);
        switch (c.order) {
            case Order::ItemsThenEnable:
                restore(shelf, c.saved);
                shelf->gameObject()->SetActive(true);
                break;
            case Order::EnableThenItems:
                shelf->gameObject()->SetActive(true);
                restore(shelf, c.saved);
                break;
            case Order::HalfAndHalf:
                restore(shelf, c.saved / 2);
                shelf->gameObject()->SetActive(true);
                restore(shelf, c.saved - c.saved / 2);
                break;
            case Order::EnableDisableItemsEnable:
                shelf->gameObject()->SetActive(true);
                shelf->gameObject()->SetActive(false);
                restore(shelf, c.saved);
                shelf->gameObject()->SetActive(true);
                break;
            case Order::RestoredWhileLocked:
                restore(shelf, c.saved);
                break;
        }
        const int expected = c.order == Order::RestoredWhileLocked ? 0 : c.saved;
        EXPECT_EQ(registry->AvailableCollectiblesCounter() - before, expected);
        ExpectCounterExact(c.what);
    }
}

// Random adds, removals, moves and switching shelves on and off: the counter never drifts.
TEST_F(RegistryTest, CounterStaysExactUnderRandomTraffic) {
    sv::SeededRandomSource source(7);
    sv::Random::SetSource(&source);
    std::vector<TestContainer*> shelves = {ShopperShelf("s1"), ShopperShelf("s2"), ShopperShelf("s3")};
    auto* stock = MakeContainer<TestContainer>("stock", [](TestContainer& t) {
        t._acceptedAll = true;
        t._workersCanTake = true;
        t.limit = 1000;
    });
    for (int i = 0; i < 500; ++i) {
        TestContainer* s = shelves[size_t(sv::Random::Range(0, 3))];
        switch (sv::Random::Range(0, 6)) {
            case 0:
                s->AddCollectible(Spawn(apple), /*force=*/true, /*playSound=*/false,
                                  /*ignoreLimits=*/true);
                break;
            case 1:
                if (!s->IsEmpty()) s->DeleteCollectible(s->Objects()[0]);
                break;
            case 2:
                s->MoveFrom(stock, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
                break;
            case 3:
                stock->MoveFrom(s, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
                break;
            case 4: s->gameObject()->SetActive(!s->gameObject()->activeSelf()); break;
            case 5:
                if (!s->IsEmpty()) s->DropAllItems();
                break;
        }
        if (i % 7 == 0)
            stock->AddCollectible(Spawn(apple), /*force=*/true, /*playSound=*/false,
                                  /*ignoreLimits=*/true);
        ASSERT_EQ(registry->AvailableCollectiblesCounter(), registry->CountAvailableCollectibles()) << "step " << i;
        if (i % 50 == 0) engine.Step(0.02f);
    }
    sv::Random::SetSource(nullptr);
}

}  // namespace
}  // namespace shopvale::test

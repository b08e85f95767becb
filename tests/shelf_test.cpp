// Display shelves: places cut from the boards for the product's size, the far-side fill order,
// the count limit, product switches, configured places, unlocking and set-up from a scene file.
#include "products/shelf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "products/hands_collector.h"
#include "store_world.h"

namespace shopvale {
namespace {

using testing::StoreWorld;

// Serves both as the tolerance for coordinate checks and as the merge distance in Sorted. The
// expected coordinates in the tables lie at least 0.25 apart, so it can't merge two real columns
// or rows.
constexpr float kEps = 1e-4f;

// A shelf at the origin with the given boards (each at its own local position), a definition of
// the given size and the interaction point in front of the shelf unless told otherwise.
struct Board {
    sv::Vector3 size;
    // Zero means no cap: the cases that pass 0 get as many products across as the width allows.
    int maxItemsX = 0;
    sv::Vector3 at{};
};

// The second base lets test bodies call scene(), pool(), Spawn() and Product() directly.
// GoogleTest builds a new fixture object for each test, so pool counts and loaded assets don't
// carry over through it.
class ShelfTest : public ::testing::Test, public StoreWorld {
protected:
    // A product definition of any size (code 505, Pear), loaded as a data asset.
    CollectibleSO* ProductOfSize(sv::Vector3 size, const std::string& id = "case.product") {
        // The id names both the asset and its file, so a test that needs two sizes at once should
        // pass a different id for each. std::to_string writes six decimals, so 0.3 becomes
        // 0.300000 and a size below a millionth would turn into zero.
        const std::string json = "{ \"assets\": [ { \"type\": \"CollectibleSO\", \"id\": \"" + id +
                                 "\", \"fields\": { \"_name\": 505, \"_size\": [" + std::to_string(size.x) +
                                 ", " + std::to_string(size.y) + ", " + std::to_string(size.z) + "] } } ] }";
        std::string error;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so doesn't
        // compile in a function that returns a pointer.
        EXPECT_TRUE(engine.assets().LoadJson(json, id + ".json", &error)) << error;
        return Product(id);
    }

    // Builds the shelf on an inactive object and activates it only once the boards and the
    // interaction point are set, so activation sees the finished set-up. The returned shelf has no
    // product yet, so its Limit() is 0 until a test calls SetMainCollectible.
    Shelf* MakeShelf(const std::vector<Board>& boards, sv::Vector3 interactionPoint = {0, 0, -2}) {
        sv::GameObject* go = Inactive("Shelf");
        auto* shelf = go->AddComponent<Shelf>();
        for (size_t i = 0; i < boards.size(); ++i) {
            sv::GameObject* board = scene().CreateGameObject("Board " + std::to_string(i), go->transform());
            board->transform()->SetLocalPosition(boards[i].at);
            auto* space = board->AddComponent<ShelfSpace>();
            space->Configure(boards[i].size, boards[i].maxItemsX);
            // The list keeps the order of the argument, so ShelfSpaces()[i] is the board made from
            // boards[i]. Tests rely on that index.
            shelf->MutableShelfSpaces().push_back(space);
        }
        shelf->SetInteractionPoint(interactionPoint);
        go->SetActive(true);
        return shelf;
    }

    // The prefab that boards without a template of their own use for places. Tests pass it to the
    // pool as the key for counting parked places.
    sv::Prefab* DefaultPlaceTemplate() { return ShelfPlace::DefaultPrefab(scene()); }
};

// Reduces the coordinates of a grid to its distinct columns or rows: a layout of 3 by 2 gives six
// x values, which become three. Sorting has to come first, since std::unique only drops
// neighbouring equals.
std::vector<float> Sorted(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(), [](float a, float b) { return std::fabs(a - b) < kEps; }), v.end());
    return v;
}

// ---------------------------------------------------------------------------------------------
// Place generation: a table of board and product sizes.
// ---------------------------------------------------------------------------------------------

struct PlaceCase {
    // Becomes the suffix of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    sv::Vector3 board;    // x = width, z = depth
    int maxItemsX;
    sv::Vector3 product;  // x = width, z = depth
    // Products that fit across and deep. Only the product of the two is compared with the shelf,
    // so 0 across and 1 deep still means no places.
    int nx, nz;
    // Both lists are empty as soon as either axis fits nothing, even if the other axis would fit,
    // because then no place exists to read a coordinate from.
    std::vector<float> xs, zs;  // expected local place coordinates on the board
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

std::vector<PlaceCase> PlaceCases() {
    const float third = 1.0f / 3.0f;
    return {
        {"WidthAndDepthCutIntoEqualCells", {1.0f, 0.5f, 0.6f}, 0, {0.3f, 0.2f, 0.25f}, 3, 2,
         {-third, 0, third}, {-0.15f, 0.15f}},
        {"MaxItemsAcrossCapsTheWidthAndWidensTheCells", {1.0f, 0.5f, 0.6f}, 2, {0.3f, 0.2f, 0.25f}, 2, 2,
         {-0.25f, 0.25f}, {-0.15f, 0.15f}},
        {"MaxItemsAboveWhatFitsChangesNothing", {1.0f, 0.5f, 0.6f}, 7, {0.3f, 0.2f, 0.25f}, 3, 2,
         {-third, 0, third}, {-0.15f, 0.15f}},
        {"ExactFitFillsTheBoard", {1.0f, 0.3f, 0.5f}, 0, {0.25f, 0.25f, 0.25f}, 4, 2,
         {-0.375f, -0.125f, 0.125f, 0.375f}, {-0.125f, 0.125f}},
        {"OneCell", {0.5f, 0.3f, 0.5f}, 0, {0.5f, 0.1f, 0.5f}, 1, 1, {0}, {0}},
        {"HeightIsNotConsidered", {1.0f, 0.1f, 0.5f}, 0, {0.5f, 3.0f, 0.5f}, 2, 1, {-0.25f, 0.25f}, {0}},
        {"ProductWiderThanTheBoard", {1.0f, 0.5f, 0.6f}, 0, {2.0f, 0.5f, 0.5f}, 0, 1, {}, {}},
        {"ProductDeeperThanTheBoard", {1.0f, 0.5f, 0.2f}, 0, {0.3f, 0.2f, 0.25f}, 3, 0, {}, {}},
        {"ProductWithoutSize", {1.0f, 0.5f, 0.6f}, 0, {0, 0, 0}, 0, 0, {}, {}},
    };
}

// Uses WithParamInterface because ShelfTest already derives from ::testing::Test; TestWithParam
// would bring in a second Test base.
class ShelfPlaceGeneration : public ShelfTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ShelfPlaceGeneration, CutsTheBoardIntoCentredCells) {
    const PlaceCase& c = GetParam();
    CollectibleSO* product = ProductOfSize(c.product);
    Shelf* shelf = MakeShelf({{c.board, c.maxItemsX}});
    ShelfSpace* space = shelf->ShelfSpaces()[0];
    const int expected = c.nx * c.nz;

    // Counting builds nothing.
    EXPECT_EQ(space->GenerateShelfPlaces(product->Size(), shelf, false), expected);
    Collectible* probe = product->Spawn({}, sv::Quaternion::identity());
    const size_t takenWithProbe = pool().TakenCount();
    EXPECT_EQ(shelf->CalculateShelfPlacesCount(probe), expected);
    EXPECT_EQ(pool().TakenCount(), takenWithProbe);
    EXPECT_EQ(shelf->Limit(), 0) << "no product yet: no places";

    ASSERT_TRUE(shelf->SetMainCollectible(product, true));
    ASSERT_EQ(shelf->Limit(), expected);
    EXPECT_EQ(static_cast<int>(shelf->ShelfPlaces().size()), expected);
    EXPECT_EQ(pool().TakenCount(), takenWithProbe + static_cast<size_t>(expected)) << "places come from the pool";
    EXPECT_EQ(space->OwnerShelf(), shelf);

    std::vector<float> xs, zs;
    for (ShelfPlace* place : shelf->ShelfPlaces()) {
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->transform()->parent(), space->transform()) << "a place sits on its board";
        EXPECT_TRUE(place->gameObject()->activeInHierarchy());
        EXPECT_TRUE(place->IsEmpty());
        const sv::Vector3 p = place->transform()->localPosition();
        EXPECT_NEAR(p.y, 0, kEps);
        xs.push_back(p.x);
        zs.push_back(p.z);
    }
    xs = Sorted(xs);
    zs = Sorted(zs);
    ASSERT_EQ(xs.size(), c.xs.size());
    ASSERT_EQ(zs.size(), c.zs.size());
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], kEps) << "x #" << i;
    for (size_t i = 0; i < zs.size(); ++i) EXPECT_NEAR(zs[i], c.zs[i], kEps) << "z #" << i;
    if (expected == 0) {
        EXPECT_TRUE(shelf->IsFull()) << "a shelf without places counts as full";
        EXPECT_EQ(
            shelf->AddCollectible(product->Spawn({}, sv::Quaternion::identity()), /*force=*/true,
                                  /*playSound=*/false, /*ignoreLimits=*/false),
            nullptr);
    }
}

// The generator puts the case name in the test name, for example
// Shelf/ShelfPlaceGeneration.CutsTheBoardIntoCentredCells/OneCell, so a single case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Shelf, ShelfPlaceGeneration, ::testing::ValuesIn(PlaceCases()),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

TEST_F(ShelfTest, EveryBoardAddsItsPlaces) {
    CollectibleSO* jam = Product("test.jam");  // 0.25 cube
    // The lower board of 1.0 by 0.5 takes 4 x 2 jars and the upper one of 0.5 by 0.5 takes 2 x 2.
    // The total of 12 is a sum over separately cut boards, not a cut of their joined area.
    Shelf* shelf = MakeShelf({{{1.0f, 0.3f, 0.5f}, 0, {0, 0, 0}}, {{0.5f, 0.3f, 0.5f}, 0, {0, 0.5f, 0}}});
    Collectible* probe = Spawn("test.jam");
    EXPECT_EQ(shelf->CalculateShelfPlacesCount(probe), 8 + 4);
    ASSERT_TRUE(shelf->SetMainCollectible(jam, true));
    EXPECT_EQ(shelf->Limit(), 12);
    int onUpper = 0;
    for (ShelfPlace* place : shelf->ShelfPlaces())
        if (place->transform()->parent() == shelf->ShelfSpaces()[1]->transform()) ++onUpper;
    EXPECT_EQ(onUpper, 4);
}

// ---------------------------------------------------------------------------------------------
// Fill order and placement
// ---------------------------------------------------------------------------------------------

struct OrderCase {
    const char* name;
    // The shelf stands at the origin without rotation, so this point reads the same in shelf and
    // world space.
    sv::Vector3 interactionPoint;
    // Expected local (x, z) of the places, in fill order.
    std::vector<std::pair<float, float>> order;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// Squared distances for the first case, from (0, -2): a back corner (0.375, 0.125) gives 0.141 +
// 4.516 = 4.656, a back middle place (0.125, 0.125) gives 4.531, and a front corner (0.375,
// -0.125) gives 3.656. So the order is back corners, back middle, front corners, front middle.
// Left and right mirror places tie, and the left one comes first because it was generated first.
std::vector<OrderCase> OrderCases() {
    // Board 1.0 x 0.5 with a 0.25 cube: x in {-0.375, -0.125, 0.125, 0.375}, z in {-0.125, 0.125}.
    // Generation order is x outer, z inner; places at equal distance keep it.
    return {
        {"CharacterInFrontFillsTheBackRowFirst", {0, 0, -2},
         {{-0.375f, 0.125f}, {0.375f, 0.125f}, {-0.125f, 0.125f}, {0.125f, 0.125f},
          {-0.375f, -0.125f}, {0.375f, -0.125f}, {-0.125f, -0.125f}, {0.125f, -0.125f}}},
        {"CharacterBehindFillsTheFrontRowFirst", {0, 0, 2},
         {{-0.375f, -0.125f}, {0.375f, -0.125f}, {-0.125f, -0.125f}, {0.125f, -0.125f},
          {-0.375f, 0.125f}, {0.375f, 0.125f}, {-0.125f, 0.125f}, {0.125f, 0.125f}}},
        {"CharacterOnTheRightFillsTheLeftEndFirst", {3, 0, 0},
         {{-0.375f, -0.125f}, {-0.375f, 0.125f}, {-0.125f, -0.125f}, {-0.125f, 0.125f},
          {0.125f, -0.125f}, {0.125f, 0.125f}, {0.375f, -0.125f}, {0.375f, 0.125f}}},
    };
}

class ShelfFillOrder : public ShelfTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ShelfFillOrder, FarthestPlaceFromTheInteractionPointFirst) {
    const OrderCase& c = GetParam();
    Shelf* shelf = MakeShelf({{{1.0f, 0.3f, 0.5f}}}, c.interactionPoint);
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.jam"), true));
    ASSERT_EQ(shelf->ShelfPlaces().size(), c.order.size());
    for (size_t i = 0; i < c.order.size(); ++i) {
        const sv::Vector3 p = shelf->ShelfPlaces()[i]->transform()->localPosition();
        EXPECT_NEAR(p.x, c.order[i].first, kEps) << "place #" << i;
        EXPECT_NEAR(p.z, c.order[i].second, kEps) << "place #" << i;
    }

    // Items take the places in that order, each parented under its own place.
    for (size_t i = 0; i < c.order.size(); ++i) {
        Collectible* item = Spawn("test.jam", {0, 0, -3});
        ASSERT_EQ(shelf->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                        /*ignoreLimits=*/false),
                  item);
        EXPECT_EQ(item->transform()->parent(), shelf->ShelfPlaces()[i]->transform()) << "item #" << i;
        EXPECT_EQ(shelf->ShelfPlaces()[i]->StoredItem(), item);
    }
    EXPECT_TRUE(shelf->IsFull());
}

INSTANTIATE_TEST_SUITE_P(Shelf, ShelfFillOrder, ::testing::ValuesIn(OrderCases()),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST_F(ShelfTest, TheNextAddRefillsTheFarthestEmptyPlace) {
    Shelf* shelf = MakeShelf({{{1.0f, 0.3f, 0.5f}}});
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.jam"), true));
    std::vector<Collectible*> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(Spawn("test.jam"));
        ASSERT_NE(shelf->AddCollectible(items.back(), /*force=*/true, /*playSound=*/false,
                                        /*ignoreLimits=*/false),
                  nullptr);
    }
    // Take away the items on the first and the third place; the next two adds refill them in
    // fill order, not in the order they were emptied.
    ASSERT_EQ(shelf->RemoveCollectible(items[2]), items[2]);
    ASSERT_EQ(shelf->RemoveCollectible(items[0]), items[0]);
    EXPECT_TRUE(shelf->ShelfPlaces()[0]->IsEmpty());
    EXPECT_TRUE(shelf->ShelfPlaces()[2]->IsEmpty());
    EXPECT_EQ(items[0]->transform()->parent(), nullptr) << "a removed item leaves its place";

    Collectible* a = Spawn("test.jam");
    Collectible* b = Spawn("test.jam");
    ASSERT_NE(shelf->AddCollectible(a, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);
    ASSERT_NE(shelf->AddCollectible(b, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);
    EXPECT_EQ(shelf->ShelfPlaces()[0]->StoredItem(), a);
    EXPECT_EQ(shelf->ShelfPlaces()[2]->StoredItem(), b);
    EXPECT_EQ(shelf->GetEmptyShelfPlace(), shelf->ShelfPlaces()[4]);
}

TEST_F(ShelfTest, ItemsFlyToTheOriginOfTheirOwnPlace) {
    Shelf* shelf = MakeShelf({{{1.0f, 0.3f, 0.5f}}});
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.jam"), true));
    Step();  // the registry ticks containers from the first frame on
    Collectible* first = Spawn("test.jam", {0, 2, -3});
    Collectible* second = Spawn("test.jam", {0, 2, -3});
    ASSERT_NE(
        shelf->AddCollectible(first, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    ASSERT_NE(
        shelf->AddCollectible(second, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    const sv::Vector3 start = first->transform()->position();
    EXPECT_NEAR(start.z, -3, kEps) << "re-parenting keeps the world position";
    Step(10);
    const float halfway = (first->transform()->localPosition()).Magnitude();
    Step(40);
    for (Collectible* item : {first, second}) {
        const sv::Vector3 local = item->transform()->localPosition();
        EXPECT_LT(local.Magnitude(), 0.05f) << "each item ends on its own place's origin, not stacked";
    }
    EXPECT_GT(halfway, 0.05f) << "the flight is animated, not a jump";
    EXPECT_NEAR(first->transform()->position().z, shelf->ShelfPlaces()[0]->transform()->position().z, 0.05f);
}

// ---------------------------------------------------------------------------------------------
// Limit and product changes
// ---------------------------------------------------------------------------------------------

TEST_F(ShelfTest, LimitIsTheNumberOfPlaces) {
    Shelf* shelf = MakeShelf({{{1.0f, 0.5f, 0.6f}}});
    EXPECT_EQ(shelf->Limit(), 0);
    EXPECT_TRUE(shelf->IsFull()) << "no product, no places";
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.apple"), true));
    ASSERT_EQ(shelf->Limit(), 6);
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(shelf->AddCollectible(Spawn("test.apple"), /*force=*/true, /*playSound=*/false,
                                        /*ignoreLimits=*/false),
                  nullptr);
    EXPECT_TRUE(shelf->IsFull());
    EXPECT_EQ(shelf->DisplayValue(), 6);

    Collectible* extra = Spawn("test.apple", {5, 0, 0});
    EXPECT_EQ(
        shelf->AddCollectible(extra, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr)
        << "forced, but within limits";
    EXPECT_EQ(extra->transform()->parent(), nullptr);
    // Past the limit the item has no place and rests on the shelf itself.
    EXPECT_EQ(
        shelf->AddCollectible(extra, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true),
        extra);
    EXPECT_EQ(extra->transform()->parent(), shelf->transform());
    EXPECT_EQ(shelf->Count(), 7);
}

TEST_F(ShelfTest, SwitchingTheProductRebuildsThePlacesAndHandsTheOldItemsBack) {
    Shelf* shelf = MakeShelf({{{1.0f, 0.5f, 0.6f}}});
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.apple"), true));
    ASSERT_EQ(shelf->Limit(), 6);
    std::vector<Collectible*> apples;
    for (int i = 0; i < 3; ++i) {
        apples.push_back(Spawn("test.apple"));
        ASSERT_NE(shelf->AddCollectible(apples.back(), /*force=*/true, /*playSound=*/false,
                                        /*ignoreLimits=*/false),
                  nullptr);
    }
    auto* hands = scene().CreateGameObject("Hands")->AddComponent<HandsCollector>();
    testing::SetField(hands, "_acceptedAll", true);
    hands->SetMaxObjects(2);  // the old products go back even past the hands' limit
    int changed = 0;
    shelf->MainCollectibleChanged.AddListener([&](CollectibleSO*) { ++changed; });
    const size_t freeBefore = pool().FreeCount(DefaultPlaceTemplate());

    CollectibleSO* result = nullptr;
    ASSERT_TRUE(shelf->SetNewCollectible(Product("test.melon"), hands, true, &result));
    EXPECT_EQ(result, Product("test.melon"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(shelf->Limit(), 2) << "0.5 x 0.5 melons: two across, one deep";
    EXPECT_EQ(shelf->Count(), 0);
    EXPECT_EQ(hands->Count(), 3);
    for (Collectible* apple : apples) {
        EXPECT_EQ(apple->transform()->parent(), hands->transform());
        EXPECT_TRUE(apple->gameObject()->activeInHierarchy()) << "parking the old places took no item along";
    }
    // Six old places parked, two of them reused for the new layout.
    EXPECT_EQ(pool().FreeCount(DefaultPlaceTemplate()), freeBefore + 4);
    EXPECT_TRUE(StoreWorld::NothingLeaks(pool(), {shelf, hands}, 2));
    for (ShelfPlace* place : shelf->ShelfPlaces()) EXPECT_TRUE(place->IsEmpty());

    // The melons' places take melons.
    Collectible* melon = Spawn("test.melon");
    ASSERT_NE(
        shelf->AddCollectible(melon, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    EXPECT_EQ(melon->transform()->parent(), shelf->ShelfPlaces()[0]->transform());
}

TEST_F(ShelfTest, ItemsStillHeldDuringARebuildAreSeatedOnTheNewPlaces) {
    Shelf* shelf = MakeShelf({{{1.0f, 0.5f, 0.6f}}});
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.apple"), true));
    Collectible* a = Spawn("test.apple");
    Collectible* b = Spawn("test.apple");
    ASSERT_NE(shelf->AddCollectible(a, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);
    ASSERT_NE(shelf->AddCollectible(b, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
              nullptr);
    // A direct product change (as the save restore does) keeps what the shelf holds.
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.jam"), true));
    EXPECT_EQ(shelf->Limit(), 4 * 2);
    EXPECT_EQ(shelf->Count(), 2);
    EXPECT_NE(shelf->PlaceOf(a), nullptr);
    EXPECT_NE(shelf->PlaceOf(b), nullptr);
    EXPECT_NE(shelf->PlaceOf(a), shelf->PlaceOf(b));
    EXPECT_TRUE(a->gameObject()->activeInHierarchy());
}

TEST_F(ShelfTest, ProductWiderThanEveryBoardLeavesNoPlaces) {
    Shelf* shelf = MakeShelf({{{1.0f, 0.5f, 0.6f}}});
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.apple"), true));
    Collectible* wide = Spawn("test.watermelon");
    EXPECT_EQ(shelf->CalculateShelfPlacesCount(wide), 0) << "so the player cannot switch to it";
    // Setting the product directly succeeds even when nothing fits. Whoever calls it must ask
    // CalculateShelfPlacesCount first if a shelf with no places is not wanted.
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.watermelon"), true));
    EXPECT_EQ(shelf->Limit(), 0);
    EXPECT_TRUE(shelf->IsFull());
}

TEST_F(ShelfTest, AShelfWithoutBoardsKeepsItsConfiguredPlaces) {
    sv::GameObject* go = Inactive("Counter");
    auto* shelf = go->AddComponent<Shelf>();
    std::vector<ShelfPlace*> configured;
    for (int i = 0; i < 3; ++i) {
        sv::GameObject* p = scene().CreateGameObject("Place " + std::to_string(i), go->transform());
        p->transform()->SetLocalPosition({0.4f * static_cast<float>(i), 0, 0});
        configured.push_back(p->AddComponent<ShelfPlace>());
    }
    shelf->shelfPlaces = configured;
    go->SetActive(true);
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.apple"), true));
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.melon"), true));
    EXPECT_EQ(shelf->ShelfPlaces(), configured);
    EXPECT_EQ(shelf->Limit(), 3);
    Collectible* melon = Spawn("test.melon");
    ASSERT_NE(
        shelf->AddCollectible(melon, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    EXPECT_EQ(melon->transform()->parent(), configured[0]->transform());
    EXPECT_EQ(shelf->CalculateShelfPlacesCount(melon), 0) << "counting looks at boards only";
}

TEST_F(ShelfTest, APlaceWhoseItemWasDestroyedIsEmpty) {
    Shelf* shelf = MakeShelf({{{1.0f, 0.5f, 0.6f}}});
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.apple"), true));
    Collectible* apple = Spawn("test.apple");
    ASSERT_NE(
        shelf->AddCollectible(apple, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    ShelfPlace* place = shelf->ShelfPlaces()[0];
    EXPECT_FALSE(place->IsEmpty());
    scene().Destroy(apple->gameObject());
    EXPECT_TRUE(place->IsEmpty()) << "being destroyed already counts";
    Step();
    EXPECT_TRUE(place->IsEmpty());
    EXPECT_EQ(place->StoredItem(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Unlocking
// ---------------------------------------------------------------------------------------------

TEST_F(ShelfTest, UnlockSwitchesTheShelfItsColliderAndAsksForAMarker) {
    Shelf* shelf = MakeShelf({{{1.0f, 0.5f, 0.6f}}});
    auto* collider = shelf->gameObject()->AddComponent<sv::BoxCollider>();
    // The collider is added after the shelf was activated, so it has to be handed over explicitly
    // for Unlock to switch it.
    shelf->SetCollider(collider);
    ASSERT_TRUE(shelf->SetMainCollectible(Product("test.apple"), true));
    std::vector<std::pair<Collector*, CollectibleSO*>> requests;
    // The id is kept because the listener captures the local requests vector by reference and is
    // taken off again at the end of the test.
    const sv::ListenerId id =
        DisplayUIRequested().AddListener([&](Collector* c, CollectibleSO* so) { requests.emplace_back(c, so); });
    // Searches the level manager's list afresh at each call, so the same check works before
    // locking, while locked and after unlocking.
    auto registered = [&] {
        const auto& all = levels->All();
        return std::find(all.begin(), all.end(), shelf) != all.end();
    };
    IUnlockable* unlockable = shelf;
    ASSERT_TRUE(registered());

    // Locking turns off the component and its collider and takes the shelf off the register, but
    // keeps the layout and asks for no marker.
    unlockable->Unlock(false);
    EXPECT_FALSE(shelf->enabled());
    EXPECT_FALSE(unlockable->IsEnabled());
    EXPECT_FALSE(collider->enabled());
    EXPECT_FALSE(registered()) << "a locked shelf is not registered";
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(shelf->Limit(), 6) << "its places stay";

    unlockable->Unlock(true);
    EXPECT_TRUE(shelf->enabled());
    EXPECT_TRUE(collider->enabled());
    EXPECT_TRUE(registered());
    // Exactly one request so far: setting the lock made none and the first unlock made one.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, shelf);
    EXPECT_EQ(requests[0].second, Product("test.apple"));
    // The shelf is already unlocked here. Unlock doesn't skip the repeat, so listeners must cope
    // with several requests for the same shelf.
    unlockable->Unlock(true);
    EXPECT_EQ(requests.size(), 2u) << "every unlock asks again";
    EXPECT_EQ(unlockable->GetGameObject(), shelf->gameObject());
    EXPECT_EQ(unlockable->GetTransform(), shelf->transform());
    DisplayUIRequested().RemoveListener(id);
}

// ---------------------------------------------------------------------------------------------
// Set-up from a scene file
// ---------------------------------------------------------------------------------------------

TEST(ShelfScene, PlacesAreBuiltAtLoadEvenForALockedShelf) {
    sv::Engine engine;
    std::string error;
    ASSERT_TRUE(engine.assets().LoadJson(testing::kTestProducts, "test_products.json", &error)) << error;
    const char* json = R"({ "scene": "ShelfScene",
      "prefabs": [ { "id": "smallPlace", "object": { "name": "SmallPlace", "components": [ { "type": "ShelfPlace" } ] } } ],
      "objects": [
        { "id": "boot", "components": [ { "type": "BootstrapManager", "fields": { "_initList": ["levels"] } } ] },
        { "id": "levelsObject", "components": [ { "type": "LevelManager", "id": "levels" } ] },
        { "id": "magnet", "name": "Magnet" },
        { "id": "shelf", "name": "Shelf", "position": [4, 0, 0],
          "components": [ { "type": "Shelf", "id": "shelfComp", "enabled": false,
              "fields": { "_mainCollectible": "test.apple", "_shelfSpaces": ["low", "high"],
                          "_localInteractionPoint": [0, 0, -1.5], "_interactionMagnet": "magnet",
                          "_visitorsCanTake": true } } ],
          "children": [
            { "id": "low", "name": "Low", "components": [ { "type": "ShelfSpace",
                "fields": { "_spaceSize": [1.0, 0.4, 0.6], "_maxItemsX": 2, "_shelfPlacePrefab": "smallPlace" } } ] },
            { "id": "high", "name": "High", "position": [0, 0.5, 0], "components": [ { "type": "ShelfSpace",
                "fields": { "_spaceSize": [1.0, 0.4, 0.6] } } ] } ] } ] })";
    ASSERT_TRUE(engine.LoadSceneJson(json, "shelf_scene.json", &error)) << error;
    auto* shelf = engine.scene().FindObjectOfType<Shelf>();
    ASSERT_NE(shelf, nullptr);
    EXPECT_FALSE(shelf->enabled());
    EXPECT_EQ(shelf->Limit(), 4 + 6) << "low board capped at two across, high board three";
    int small = 0;
    for (ShelfPlace* place : shelf->ShelfPlaces())
        if (place->gameObject()->name() == "SmallPlace") ++small;
    EXPECT_EQ(small, 4) << "the low board uses the scene's place template";
    sv::GameObject* magnet = engine.scene().Find("Magnet");
    ASSERT_NE(magnet, nullptr);
    EXPECT_NEAR(magnet->transform()->position().x, 4, kEps);
    EXPECT_NEAR(magnet->transform()->position().z, -1.5f, kEps);
    EXPECT_TRUE(LevelManager::I()->All().empty()) << "locked: not registered";

    shelf->Unlock(true);
    ASSERT_EQ(LevelManager::I()->VisitorsCanTake().size(), 1u);
    auto* apple = engine.assets().Get<CollectibleSO>("test.apple")->Spawn({}, sv::Quaternion::identity());
    ASSERT_NE(
        shelf->AddCollectible(apple, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);
    EXPECT_EQ(LevelManager::I()->AvailableCollectiblesCounter(), 1);
}

}  // namespace
}  // namespace shopvale

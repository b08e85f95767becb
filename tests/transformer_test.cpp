// Transformers: the idle -> processing -> idle cycle, the output's room, a finished product that
// waits for room instead of being left in the world, and cycles that consume nothing.
#include "products/transformer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "products/basic_collector.h"
#include "products/shelf.h"
#include "store_world.h"

namespace shopvale {
namespace {

using testing::StoreWorld;

// 3 s of work in 0.02 s frames: 150 frames reach 2.99999993 s, so the wait ends on the 151st.
constexpr int kWorkFrames = 151;

class TransformerTest : public ::testing::Test, public StoreWorld {
protected:
    // Apples come in on a 6-place shelf, jam goes out on a shelf of `outputPlaces` places (1..4).
    void Build(int outputPlaces = 2, const char* holderProduct = "test.apple") {
        input = MakeShelf("Input", {0, 0, 0}, {1.0f, 0.3f, 0.6f}, "test.apple");
        // The board is 0.25 wide for each wanted place and one place deep: two places give a width
        // of 0.5.
        output = MakeShelf("Output", {4, 0, 0}, {0.25f * static_cast<float>(outputPlaces), 0.3f, 0.25f}, "test.jam");
        holder = scene().CreateGameObject("Holder")->AddComponent<BasicCollector>();
        holder->transform()->SetPosition({2, 1, 0});
        // One raw item per cycle, so one apple stands for one jam in the counts below.
        holder->maxObjects = 1;
        EXPECT_TRUE(holder->SetMainCollectible(Product(holderProduct), true));

        // The object stays inactive until both components exist and Configure has run. Activated
        // earlier, the transformer would come up without its shelves, and possibly before the
        // machine it looks for on its own object. The 3 s passed here are what kWorkFrames is
        // worked out from.
        sv::GameObject* go = Inactive("Transformer");
        tf = go->AddComponent<Transformer>();
        machine = go->AddComponent<TransformerStateMachine>();
        tf->Configure(input, holder, output, Product("test.jam"), 3.0f);
        go->SetActive(true);
        // Taken once both shelves have their places; NothingLeaks gets this number along with the
        // three containers, so a shelf added or rebuilt later would need a new count.
        places = input->ShelfPlaces().size() + output->ShelfPlaces().size();
    }

    // Builds by hand the one shelf space a scene file would supply: a child object that holds the
    // configured board, registered with the shelf before its product is set.
    Shelf* MakeShelf(const char* name, sv::Vector3 at, sv::Vector3 board, const char* product) {
        sv::GameObject* go = scene().CreateGameObject(name);
        go->transform()->SetPosition(at);
        sv::GameObject* b = scene().CreateGameObject(std::string(name) + " board", go->transform());
        auto* space = b->AddComponent<ShelfSpace>();
        space->Configure(board, 0);
        auto* shelf = go->AddComponent<Shelf>();
        shelf->MutableShelfSpaces().push_back(space);
        EXPECT_TRUE(shelf->SetMainCollectible(Product(product), true));
        return shelf;
    }

    void FillInput(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_NE(input->AddCollectible(Spawn("test.apple"), /*force=*/true,
                                            /*playSound=*/false, /*ignoreLimits=*/false),
                      nullptr);
    }

    // The machine owns one object per state, so the current state is recognised by comparing
    // pointers.
    bool Idle() const { return machine->CurrentState() == machine->Idle(); }
    bool Processing() const { return machine->CurrentState() == machine->Processing(); }
    ::testing::AssertionResult NothingLeaks() { return StoreWorld::NothingLeaks(pool(), {input, holder, output}, places); }

    Shelf* input = nullptr;
    Shelf* output = nullptr;
    BasicCollector* holder = nullptr;
    Transformer* tf = nullptr;
    TransformerStateMachine* machine = nullptr;
    size_t places = 0;
};

TEST_F(TransformerTest, OneCycleTurnsAnInputItemIntoAProductOnTheOutput) {
    Build();
    FillInput(1);
    EXPECT_EQ(tf->Machine(), machine) << "the transformer found the machine on its object";
    EXPECT_TRUE(Idle());

    Step();  // input has an item, output has room: the cycle starts and pulls the item in
    EXPECT_TRUE(Processing());
    EXPECT_TRUE(tf->IsProcessing());
    EXPECT_EQ(input->Count(), 0);
    ASSERT_EQ(holder->Count(), 1);
    // The pointer stays usable after the work ends, because the pool switches the object off and
    // keeps it instead of destroying it.
    Collectible* raw = holder->Objects()[0];
    EXPECT_EQ(raw->Name(), CollectibleName::Apple);

    // With the frame that started the cycle behind it, the timer has now run for 150 frames, just
    // short of 3 s; the next frame ends the work.
    Step(kWorkFrames - 1);
    EXPECT_EQ(holder->Count(), 1) << "still working";
    EXPECT_TRUE(tf->IsProcessing());

    Step();  // the work ends: the apple goes back to the pool
    EXPECT_EQ(holder->Count(), 0);
    EXPECT_FALSE(raw->gameObject()->activeSelf()) << "parked in the pool";
    EXPECT_FALSE(tf->IsProcessing());
    EXPECT_TRUE(tf->ProductPending());
    EXPECT_EQ(output->Count(), 0) << "the product is handed over on the next tick";

    Step();
    EXPECT_TRUE(Idle());
    ASSERT_EQ(output->Count(), 1);
    Collectible* jam = output->Objects()[0];
    EXPECT_EQ(jam->Name(), CollectibleName::Jam);
    EXPECT_FALSE(tf->ProductPending());
    // The product is already a child of its place on the shelf but still stands at the holder's
    // position (2, 1, 0). It counts as delivered from the moment it is added, not from when it
    // lands.
    EXPECT_NEAR(jam->transform()->position().x, 2, 1e-4f) << "the copy starts at the holder";
    EXPECT_NEAR(jam->transform()->position().y, 1, 1e-4f);
    EXPECT_EQ(jam->transform()->parent(), output->ShelfPlaces()[0]->transform());
    EXPECT_TRUE(NothingLeaks());

    // 100 frames are 2 s, enough for the flight to end and for a wrongly started second cycle to
    // show up as a change of state.
    Step(100);
    EXPECT_TRUE(Idle()) << "no input, nothing to do";
    EXPECT_EQ(output->Count(), 1);
    EXPECT_NEAR(jam->transform()->localPosition().Magnitude(), 0, 0.05f) << "it flew to its place";
}

TEST_F(TransformerTest, TheOutputsRoomIsCheckedAtTheStartOfEachCycle) {
    Build(1);
    FillInput(2);
    // 1 frame to start, 151 to work and 1 to hand over: 153 in all for the first jam. The single
    // place is then taken.
    Step(1 + kWorkFrames + 1);
    EXPECT_EQ(output->Count(), 1);
    EXPECT_TRUE(output->IsFull());
    Step(3 * kWorkFrames);
    EXPECT_TRUE(Idle()) << "output full: no new cycle";
    EXPECT_EQ(input->Count(), 1) << "the second apple waits on the input";
    EXPECT_EQ(holder->Count(), 0);
    EXPECT_TRUE(NothingLeaks());
}

// A cycle costs 153 frames, so the jams arrive at frames 153, 306 and 459. The loop runs for 612
// frames, long enough for a fourth cycle, and the fourth place on the output is free, so it is the
// empty input that ends the production. The leak check runs on each frame, to name the very frame
// where an item goes astray.
TEST_F(TransformerTest, ProductsComeAtOnePerCycleWhileThereIsInputAndRoom) {
    Build(4);
    FillInput(3);
    std::vector<int> deliveredAt;
    int last = 0;
    for (int f = 1; f <= 4 * (kWorkFrames + 2); ++f) {
        Step();
        if (output->Count() != last) {
            last = output->Count();
            deliveredAt.push_back(f);
        }
        ASSERT_TRUE(NothingLeaks()) << "frame " << f;
    }
    ASSERT_EQ(deliveredAt.size(), 3u);
    EXPECT_EQ(deliveredAt[0], kWorkFrames + 2);
    EXPECT_EQ(deliveredAt[1] - deliveredAt[0], kWorkFrames + 2) << "the timer plus two ticks";
    EXPECT_EQ(deliveredAt[2] - deliveredAt[1], kWorkFrames + 2);
    EXPECT_EQ(input->Count(), 0);
}

// The output fills up while an item is being worked on. The finished product must not be left in
// the world: no copy is spawned until the output has room, then exactly one arrives.
struct FullOutputCase {
    const char* name;
    bool byWeight;  // false: every place taken; true: the weight limit reached
};

// gtest finds this by argument-dependent lookup. Without it the parameter would be printed as raw
// bytes, including an address that changes from run to run.
void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.name; }

class TransformerFullOutput : public TransformerTest, public ::testing::WithParamInterface<FullOutputCase> {};

TEST_P(TransformerFullOutput, AFinishedProductWaitsForRoomAndNothingLeaks) {
    Build(2);
    if (GetParam().byWeight) testing::SetField(output, "_maxCarriedWeight", 1.5f);  // one jam weighs 1
    FillInput(1);
    Step(10);
    ASSERT_TRUE(Processing());

    // Meanwhile someone fills the output.
    std::vector<Collectible*> filler;
    const int fill = GetParam().byWeight ? 1 : 2;
    for (int i = 0; i < fill; ++i) {
        filler.push_back(Spawn("test.jam"));
        ASSERT_NE(output->AddCollectible(filler.back(), /*force=*/true, /*playSound=*/false,
                                         /*ignoreLimits=*/false),
                  nullptr);
    }
    EXPECT_FALSE(tf->OutputCanTakeProduct());

    const size_t takenBefore = pool().TakenCount();
    Step(kWorkFrames);  // the work is over
    EXPECT_EQ(holder->Count(), 0) << "the raw item was consumed";
    EXPECT_TRUE(tf->ProductPending());
    const size_t objects = scene().objectCount();
    const size_t taken = pool().TakenCount();
    EXPECT_EQ(taken, takenBefore - 1) << "raw item back in the pool and no copy out";

    Step(500);
    EXPECT_TRUE(Processing()) << "the product waits inside the transformer";
    EXPECT_EQ(output->Count(), fill);
    EXPECT_EQ(pool().TakenCount(), taken) << "no copy spawned while the output is full";
    EXPECT_EQ(scene().objectCount(), objects) << "no object built either";
    EXPECT_TRUE(NothingLeaks());

    // Room again: the waiting product is handed over on the next tick, exactly once.
    Collectible* taken0 = filler[0];
    ASSERT_EQ(output->RemoveCollectible(taken0), taken0);
    pool().Return(taken0->gameObject());
    Step();
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(tf->ProductPending());
    EXPECT_EQ(output->Count(), fill);
    EXPECT_EQ(output->Objects()[0]->Name(), CollectibleName::Jam);
    Step(3 * kWorkFrames);
    EXPECT_EQ(output->Count(), fill) << "one raw item, one product";
    EXPECT_TRUE(NothingLeaks());
}

INSTANTIATE_TEST_SUITE_P(Transformer, TransformerFullOutput,
                         ::testing::Values(FullOutputCase{"EveryPlaceTaken", false},
                                           FullOutputCase{"WeightLimitReached", true}),
                         [](const ::testing::TestParamInfo<FullOutputCase>& info) { return info.param.name; });

TEST_F(TransformerTest, ACycleThatPulledNothingMakesNothing) {
    Build(2, "test.melon");  // the holder takes melons only
    FillInput(1);
    // Time for three complete cycles, so a product made from an empty holder would have been
    // delivered by now.
    Step(3 * (kWorkFrames + 2));
    EXPECT_EQ(holder->Count(), 0);
    EXPECT_EQ(input->Count(), 1) << "the apple never left the input";
    EXPECT_EQ(output->Count(), 0) << "no product out of nothing";
    EXPECT_FALSE(tf->ProductPending());
    EXPECT_TRUE(NothingLeaks());
}

TEST_F(TransformerTest, ARawItemTakenOutOfTheHolderDuringTheWorkIsNotConsumed) {
    Build();
    FillInput(1);
    Step();
    ASSERT_EQ(holder->Count(), 1);
    Collectible* raw = holder->Objects()[0];
    ASSERT_EQ(holder->RemoveCollectible(raw), raw);
    ASSERT_NE(
        input->AddCollectible(raw, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/false),
        nullptr);  // put back on the input
    Step(kWorkFrames + 1);
    EXPECT_EQ(output->Count(), 0);
    EXPECT_TRUE(raw->gameObject()->activeSelf()) << "not deleted: it had left the holder";
    EXPECT_TRUE(NothingLeaks());
}

TEST_F(TransformerTest, ADisabledTransformerStandsStill) {
    Build();
    FillInput(2);
    tf->SetEnabled(false);
    // Nearly twice the working time. None of it is made up for later: after enabling, one ordinary
    // frame starts the first cycle.
    Step(2 * kWorkFrames);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(input->Count(), 2);
    tf->SetEnabled(true);
    Step();
    EXPECT_TRUE(Processing());
}

TEST(TransformerScene, DefaultsAndFieldsComeFromTheSceneFile) {
    sv::Engine engine;
    std::string error;
    // The products have to be loaded before the scene, which refers to test.jam by its id.
    ASSERT_TRUE(engine.assets().LoadJson(testing::kTestProducts, "test_products.json", &error)) << error;
    // Object a leaves out the timer and the machine, so it tests the default of 3 s and the search
    // on its own object. Object b sets both, and its two components refer to each other, so
    // references have to be resolved after all components exist.
    const char* json = R"({ "objects": [
        { "id": "in", "components": [ { "type": "Shelf", "id": "inShelf" } ] },
        { "id": "out", "components": [ { "type": "Shelf", "id": "outShelf" } ] },
        { "id": "hold", "components": [ { "type": "BasicCollector", "id": "holder", "fields": { "maxObjects": 2 } } ] },
        { "id": "a", "components": [
            { "type": "Transformer", "fields": { "_inputShelf": "inShelf", "_outputShelf": "outShelf",
                "_transformingCollector": "holder", "_transformedCollectible": "test.jam" } },
            { "type": "TransformerStateMachine" } ] },
        { "id": "b", "components": [
            { "type": "Transformer", "id": "bTf", "fields": { "_transformTimer": 1.5, "_stateMachine": "bMachine" } },
            { "type": "TransformerStateMachine", "id": "bMachine", "fields": { "tf": "bTf" } } ] } ] })";
    ASSERT_TRUE(engine.LoadSceneJson(json, "transformer_scene.json", &error)) << error;
    auto* a = engine.scene().Find("a")->GetComponent<Transformer>();
    auto* b = engine.scene().Find("b")->GetComponent<Transformer>();
    EXPECT_FLOAT_EQ(a->TransformTimer(), 3.0f);
    EXPECT_FLOAT_EQ(b->TransformTimer(), 1.5f);
    EXPECT_EQ(a->InputShelf(), engine.scene().Find("in")->GetComponent<Shelf>());
    EXPECT_EQ(a->TransformedCollectible(), engine.assets().Get<CollectibleSO>("test.jam"));
    EXPECT_EQ(engine.scene().Find("hold")->GetComponent<BasicCollector>()->Limit(), 2);
    EXPECT_NE(a->Machine(), nullptr);
    EXPECT_EQ(b->Machine(), engine.scene().Find("b")->GetComponent<TransformerStateMachine>());
}

}  // namespace
}  // namespace shopvale

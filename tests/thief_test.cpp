// Thieves and guards in a small store on a real navigation mesh: the reveal (off the population,
// the face mask merged into the skin, hands that give and take nothing, the pick-up zone on), the
// thieves factor of the rating and the bounds of the thief population, a thief's whole visit with
// and without goods, and guards chasing revealed thieves and putting the goods back.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "characters/skin_so.h"
#include "products/dropping_zone.h"
#include "staff_fixture.h"

namespace shopvale::test {
namespace {

class ThiefTest : public StaffStoreTest {
public:
    ThiefVisitor* SpawnThief() {
        EXPECT_TRUE(Spawn(thieves, thieves->TargetCount() + 1));
        return thieves->Bots().back();
    }
    sv::Mesh* Mask() { return engine->assets().Get<SkinSO>("skin.face.mask")->Mesh(); }
    // The thief walks back out with `n` apples in its hands, revealed as it starts to leave.
    void Leaving(ThiefVisitor& t, int n) {
        Fill(t.Col(), apple, n);
        ThiefStateMachine& m = *MachineOf(t);
        m.SetState(m.BackToEntrance());
        m.SetState(m.Leave());
    }
};

// --- The reveal -------------------------------------------------------------------------------

TEST_F(ThiefTest, RevealingPutsOnTheMaskOpensTheHandsAndLeavesThePopulation) {
    ASSERT_TRUE(Spawn(guards, 1));
    ThiefVisitor& t = *SpawnThief();
    Fill(t.Col(), apple, 2);
    for (const bool revealed : {true, false, true}) {
        SCOPED_TRACE(revealed ? "revealed" : "disguised");
        t.SetHunter(guards->Bots()[0]);  // a disguise forgets the hunter
        t.TurnToThief(revealed);
        EXPECT_EQ(t.Revealed(), revealed);
        EXPECT_EQ(t.BotActivated(), !revealed);
        const auto& inactive = thieves->InactiveBots();
        EXPECT_EQ(std::count(inactive.begin(), inactive.end(), &t), revealed ? 1 : 0);
        EXPECT_EQ(t.Skin()->Face()->sharedMesh(), revealed ? Mask() : nullptr);
        EXPECT_TRUE(t.Skin()->Merged()->gameObject()->activeSelf());
        EXPECT_EQ(t.Col()->CanGive(), revealed);
        EXPECT_EQ(t.Col()->CanTake(), !revealed);
        EXPECT_EQ(t.DropZone()->enabled(), revealed);
        EXPECT_EQ(t.DropZone()->ZoneCollector(), t.Col());
        EXPECT_EQ(t.DropZone()->ColTrigger()->enabled(), revealed);
        if (!revealed) {
            EXPECT_EQ(t.Guard, nullptr);
        }
        // Revealed, it counts as one more allowed thief while it leaves.
        EXPECT_EQ(thieves->BotsMaxCount(), thieves->TargetCount() + (revealed ? 1 : 0));
    }
}

TEST_F(ThiefTest, AnEmptyHandedThiefIsNeverRevealed) {
    ThiefVisitor& t = *SpawnThief();
    t.TurnToThief(false);
    t.TurnToThief(true);
    EXPECT_FALSE(t.Revealed());
    EXPECT_TRUE(t.BotActivated());
    EXPECT_TRUE(thieves->InactiveBots().empty());
    EXPECT_FALSE(t.DropZone()->enabled());
    EXPECT_EQ(t.Skin()->Face()->sharedMesh(), nullptr);
}

// --- The rating and the population -------------------------------------------------------------

TEST_F(ThiefTest, TheThievesFactorFollowsTheTargetUpToTwiceTheMaximum) {
    const float money0 = money->CollectedMoney();
    struct Step {
        int target;
        float factor;
    };
    const Step steps[] = {{1, 1.0f}, {2, 0.9f}, {6, 0.5f}, {10, 0.1f}, {11, 0.0f}, {20, 0.0f}};
    size_t next = 0;
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(thieves->IncreasePopulation());
        EXPECT_EQ(thieves->TargetCount(), i);
        if (next < std::size(steps) && steps[next].target == i) {
            EXPECT_NEAR(rating->ThievesEffector(), steps[next].factor, 1e-5f) << i << " thieves";
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(steps));
    EXPECT_FALSE(thieves->IncreasePopulation());
    EXPECT_EQ(thieves->TargetCount(), 20);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), money0);  // thieves are never paid for
    // With trash and shelves at 1 the rating is the factor, floored at 0.15.
    EXPECT_FLOAT_EQ(rating->Rating(), RatingManager::kMinRating);
}

TEST_F(ThiefTest, TheTargetNeverDropsBelowOne) {
    struct Case {
        int from;
        int to;
        float factor;
    };
    for (const Case c : {Case{6, 5, 0.6f}, Case{2, 1, 1.0f}, Case{1, 1, 1.0f}, Case{0, 0, 1.0f}}) {
        SCOPED_TRACE(c.from);
        rating->SetEffectorValue(RatingEffector::ThievesEffector, 1);
        thieves->SetBotsCount(c.from);
        thieves->DecreaseMaxCount();
        EXPECT_EQ(thieves->TargetCount(), c.to);
        EXPECT_NEAR(rating->ThievesEffector(), c.factor, 1e-5f);
    }
}

TEST_F(ThiefTest, TheTimerBringsAThiefEveryPeriod) {
    thieves->SetSpawnWithTimer(true, 60);
    Steps(int(59 / kDt));
    EXPECT_EQ(thieves->TargetCount(), 0);
    Steps(int(2 / kDt));
    EXPECT_EQ(thieves->TargetCount(), 1);
    Steps(int(60 / kDt));
    EXPECT_EQ(thieves->TargetCount(), 2);
    // The shoppers' manager counts them.
    ASSERT_NE(IThiefCount::Current(), nullptr);
    EXPECT_EQ(IThiefCount::Current()->ThievesCount(), thieves->BotsCount());
}

// --- A thief's visit -----------------------------------------------------------------------------

TEST_F(ThiefTest, AThiefWithGoodsIsRevealedOnLeavingAndTheGoodsGoWithIt) {
    Fill(appleShelf, apple, 6);
    const int stock = appleShelf->Count();
    ThiefVisitor& t = *SpawnThief();
    ThiefStateMachine& m = *MachineOf(t);
    ASSERT_TRUE(RunUntil([&] { return m.CurrentState() == m.Leave(); }, 60)) << m.stringState();
    const int stolen = t.Col()->Count();
    EXPECT_GT(stolen, 0);
    EXPECT_EQ(appleShelf->Count(), stock - stolen);
    EXPECT_TRUE(t.Revealed());
    EXPECT_TRUE(t.DropZone()->enabled());
    const size_t taken = engine->pool().TakenCount();
    ASSERT_TRUE(
        RunUntil([&] { return thieves->BotsCount() == 0 || thieves->Bots()[0] != &t; }, 60));
    // Gone with its goods (deleted, back in the pool); the thieves stay as many.
    EXPECT_FALSE(t.gameObject()->activeSelf());
    EXPECT_EQ(engine->pool().TakenCount(), taken - size_t(stolen) - 1);
    EXPECT_EQ(thieves->TargetCount(), 1);
}

TEST_F(ThiefTest, AThiefThatFindsNothingLeavesUnrevealedAndLowersTheCount) {
    thieves->SetBotsCount(1);
    ThiefVisitor& t = *SpawnThief();  // the second thief
    ASSERT_EQ(thieves->TargetCount(), 2);
    ThiefStateMachine& m = *MachineOf(t);
    bool revealed = false;
    // The empty store: both walk in, back out and away; the first to leave lowers the count, the
    // second cannot (one thief stays) and comes back as a new thief.
    ASSERT_TRUE(RunUntil(
        [&] {
            revealed = revealed || t.Revealed() || thieves->Bots()[0]->Revealed();
            return thieves->TargetCount() == 1;
        },
        60))
        << m.stringState();
    EXPECT_FALSE(revealed);
    Steps(int(30 / kDt));
    EXPECT_EQ(thieves->TargetCount(), 1);
    EXPECT_TRUE(thieves->InactiveBots().empty());
}

// --- Guards --------------------------------------------------------------------------------------

TEST_F(ThiefTest, AGuardTakesTheGoodsBackAndPutsThemOnTheShelf) {
    ASSERT_TRUE(Spawn(guards, 1));
    SecurityWorker& g = *guards->Bots()[0];
    g.ApplySpeedLevel(workers->GetSpeedLevelSO(4));  // faster than the thief
    ThiefVisitor& t = *SpawnThief();
    thieves->SetBotsCount(2);
    t.Agent()->SetSpeed(1.0f);
    Leaving(t, 2);
    ASSERT_TRUE(t.Revealed());
    SecurityStateMachine& m = *MachineOf(g);
    ASSERT_TRUE(RunUntil([&] { return g.TargetThief == &t; }, 1)) << m.stringState();
    EXPECT_EQ(t.Guard, &g);
    ASSERT_TRUE(RunUntil([&] { return t.HandsEmpty(); }, 30)) << m.stringState();
    ASSERT_TRUE(RunUntil([&] { return appleShelf->Count() == 2; }, 30)) << m.stringState();
    ASSERT_TRUE(RunUntil([&] { return m.CurrentState() == m.LookForThief(); }, 5))
        << m.stringState();
    EXPECT_EQ(g.Col()->Count(), 0);
    // Emptied, the thief still walks out and then lowers the thief count.
    ASSERT_TRUE(RunUntil([&] { return !t.gameObject()->activeSelf(); }, 60));
    EXPECT_EQ(thieves->TargetCount(), 1);
}

TEST_F(ThiefTest, TwoGuardsNeverHuntTheSameThiefAndEmptyHandedThievesAreIgnored) {
    ASSERT_TRUE(Spawn(guards, 2));
    ThiefVisitor& a = *SpawnThief();
    ThiefVisitor& b = *SpawnThief();
    a.Agent()->SetSpeed(0.5f);
    Leaving(a, 1);
    // b is revealed and then emptied by someone else: nothing to take back.
    Leaving(b, 1);
    b.Col()->DeleteAllObjects();
    Steps(int(1 / kDt));
    SecurityWorker& g0 = *guards->Bots()[0];
    SecurityWorker& g1 = *guards->Bots()[1];
    EXPECT_EQ(int(g0.TargetThief == &a) + int(g1.TargetThief == &a), 1);
    EXPECT_NE(g0.TargetThief, &b);
    EXPECT_NE(g1.TargetThief, &b);
    EXPECT_EQ(b.Guard, nullptr);
}

TEST_F(ThiefTest, AGuardWithNowhereToPutTheGoodsKeepsThemAndRetries) {
    ASSERT_TRUE(Spawn(guards, 1));
    SecurityWorker& g = *guards->Bots()[0];
    SecurityStateMachine& m = *MachineOf(g);
    CollectibleSO* cereal = engine->assets().Get<CollectibleSO>("product.cereal");
    ASSERT_NE(cereal, nullptr);
    trash->gameObject()->SetActive(false);  // no trash can, and no shelf takes cereal
    Fill(g.Col(), cereal, 1);
    m.SetState(m.FindPlace());
    m.Tick();
    Steps(int(2 / kDt));
    EXPECT_EQ(m.CurrentState(), m.FindPlace());
    EXPECT_EQ(g.Col()->Count(), 1);
    // A trash can again: the goods go there at the next try.
    trash->gameObject()->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return g.Col()->Count() == 0; }, 30)) << m.stringState();
}

}  // namespace
}  // namespace shopvale::test

// The staff and thief populations kept with the player's progress: the worker, security and thief
// managers save exactly their target count (and the staff their stats records) through the real
// save file on disk, a restored store spawns its staff with their upgrades and rates its thieves,
// and the shoppers' manager saves nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/visitor_manager.h"
#include "save_fixture.h"
#include "staff_fixture.h"

namespace shopvale::test {
namespace {

std::vector<std::string> SavedFieldsOf(const char* cls) {
    std::vector<std::string> names;
    const sv::ClassInfo* info = sv::ClassRegistry::Get().Find(cls);
    EXPECT_NE(info, nullptr) << cls;
    if (info)
        for (const sv::FieldInfo& f : info->fields)
            if (f.saved) names.push_back(f.name);
    return names;
}

TEST(StaffSavedFields, EachManagerSavesExactlyItsPopulation) {
    struct Case {
        const char* cls;
        std::vector<std::string> saved;
    };
    const Case cases[] = {
        {"WorkersManager", {"_workerStats", "_targetCount"}},
        {"SecurityManager", {"_workerStats", "_targetCount"}},
        {"ThiefManager", {"_targetCount"}},
        {"VisitorManager", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SavedFieldsOf(c.cls), c.saved) << c.cls;
}

class StaffSaveTest : public savetest::SaveTest, public StaffStore {
public:
    void SetUp() override { sv::Random::SetSource(&seeded); }
    void TearDown() override { sv::Random::SetSource(nullptr); }
    sv::SeededRandomSource seeded{99};
};

TEST_F(StaffSaveTest, HiredStaffTheirUpgradesAndTheThievesComeBackAfterARestart) {
    ASSERT_TRUE(StaffStore::Load(SaveTest::engine));
    ASSERT_TRUE(Spawn(workers, 2));
    ASSERT_TRUE(Spawn(guards, 1));
    thieves->SetBotsCount(3);
    Worker& second = *workers->Bots()[1];
    second.ApplySpeedLevel(workers->GetSpeedLevelSO(2));
    second.ApplyCapacityLevel(workers->GetCapacityLevelSO(3));
    second.SetCashboxOnly(true);
    second.UpdateStats();
    SecurityWorker& guard = *guards->Bots()[0];
    guard.ApplyCapacityLevel(workers->GetCapacityLevelSO(1));
    guard.UpdateStats();
    ASSERT_TRUE(saves->SaveNow());
    ASSERT_TRUE(savetest::Exists(SavePath()));

    // A new start from the file.
    ASSERT_TRUE(StaffStore::Load(SaveTest::engine));
    EXPECT_EQ(saves->restoredFrom(), sv::AutoSave::RestoredFrom::SaveFile);
    EXPECT_EQ(workers->TargetCount(), 2);
    EXPECT_EQ(guards->TargetCount(), 1);
    EXPECT_EQ(thieves->TargetCount(), 3);
    const std::vector<WorkerStats> staff = {{0, 0, false}, {2, 3, true}};
    EXPECT_EQ(workers->GetWorkerStats(), staff);
    EXPECT_EQ(guards->GetWorkerStats(), (std::vector<WorkerStats>{{0, 1, false}}));
    // Three thieves are rated at once, not only at the next change.
    EXPECT_NEAR(rating->ThievesEffector(), 0.8f, 1e-5f);

    ASSERT_TRUE(RunUntil([&] { return workers->BotsCount() == 2 && guards->BotsCount() == 1; }, 5));
    Worker& again = *workers->Bots()[1];
    EXPECT_EQ(again.Stats(), staff[1]);
    EXPECT_FLOAT_EQ(again.Agent()->speed(), 3.0f + 0.5f);
    EXPECT_EQ(again.Col()->Limit(), 9);
    EXPECT_TRUE(again.CashboxOnly());
    EXPECT_EQ(guards->Bots()[0]->Col()->Limit(), 5);
    // The spawns added no records: the bots have theirs.
    EXPECT_EQ(workers->GetWorkerStats(), staff);
    EXPECT_EQ(guards->GetWorkerStats().size(), 1u);
}

}  // namespace
}  // namespace shopvale::test

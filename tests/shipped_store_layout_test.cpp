// The shipped store's layout: the real "Shopvale" scene loaded headless as the program loads it,
// from a fresh save. Its stages are chained one after another, each with its unlockers (shelf
// panel, unlocker machine, something to unlock) and its objects; prices never fall from one
// stage to the next and the first steps fit the starting balance; shoppers come from the street
// through the door in a gap of the front wall; and opening the stages one by one — paying every
// unlocker through its own API, letting its wait run out on the clock, stepping the engine — makes
// each new stage walkable from the entrance on the shoppers' mesh while the next stays shut off.
// By the last stage most product kinds are on sale, each with a source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/options.h"
#include "checkout/cashbox.h"
#include "economy/bank.h"
#include "economy/expansion.h"
#include "economy/level_object.h"
#include "economy/level_object_manager.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/nav/navigation.h"
#include "platform/utc_clock.h"
#include "products/collectible_so.h"
#include "products/collider_triggerer.h"
#include "products/door.h"
#include "products/generator_shelf.h"
#include "products/shelf.h"
#include "products/transformer.h"
#include "products/trash_can.h"
#include "ui/shelf_info.h"
#include "ui/tutorial.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

constexpr float kDt = 1.0f / 30.0f;

// What one stage holds, gathered from the objects below its root.
struct StageContents {
    Expansion* stage = nullptr;
    std::vector<Unlocker*> unlockers;
    std::vector<Shelf*> shelves;
    std::vector<GeneratorShelf*> generators;
    std::vector<Cashbox*> cashboxes;
    std::vector<TrashCan*> trashCans;
    std::vector<LevelObject*> levelObjects;
    std::vector<Transformer*> transformers;
    std::vector<Bank*> banks;
};

class ShippedStoreLayout : public ::testing::Test {
protected:
    void SetUp() override {
        sv::UtcClock::SetSource(&clock_);
        dir_ = fs::temp_directory_path() / ("shopvale-layout-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Options options;
        options.headless = true;
        options.saveDir = dir_.string();
        options.timeServerHost = "127.0.0.1";  // refused at once: the device clock is used
        options.timeServerPort = 1;
        options.seed = 11;
        session_ = std::make_unique<GameSession>(options);
        std::string error;
        ASSERT_TRUE(session_->Start(&error)) << error;
        ASSERT_NE(LevelObjectManager::I(), nullptr);
        ASSERT_NE(PlayerManager::I(), nullptr);
        Seconds(1);  // wake-up and the first navigation build
        for (Expansion* e : LevelObjectManager::I()->Expansions()) stages_.push_back(Gather(e));
    }
    void TearDown() override {
        session_.reset();
        sv::UtcClock::SetSource(nullptr);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    sv::Engine& engine() { return session_->engine(); }
    void Seconds(float s) {
        for (int i = 0; i < int(s / kDt + 0.5f); ++i) engine().Step(kDt);
    }

    static StageContents Gather(Expansion* e) {
        StageContents c;
        c.stage = e;
        sv::GameObject* root = e->gameObject();
        root->GetComponentsInChildren(c.unlockers, true);
        root->GetComponentsInChildren(c.shelves, true);
        root->GetComponentsInChildren(c.generators, true);
        root->GetComponentsInChildren(c.cashboxes, true);
        root->GetComponentsInChildren(c.trashCans, true);
        root->GetComponentsInChildren(c.levelObjects, true);
        root->GetComponentsInChildren(c.transformers, true);
        root->GetComponentsInChildren(c.banks, true);
        return c;
    }

    // The first anchor of a point generator object ("Entrance", "StreetExit" ...).
    sv::Vector3 Point(const char* objectName) {
        sv::GameObject* go = engine().scene().Find(objectName);
        EXPECT_NE(go, nullptr) << objectName;
        if (!go || go->transform()->childCount() == 0) return {};
        return go->transform()->GetChild(0)->position();
    }
    static bool Reachable(sv::Vector3 from, sv::Vector3 to, sv::NavMeshPath* path = nullptr) {
        sv::NavMeshPath local;
        sv::NavMeshPath& p = path ? *path : local;
        if (!sv::NavMesh::CalculatePath(from, to, -1, &p, 0)) return false;
        if (p.status != sv::NavMeshPath::Status::Complete || p.corners.empty()) return false;
        const sv::Vector3 end = p.corners.back();
        return sv::Vector3::Distance({end.x, 0, end.z}, {to.x, 0, to.z}) < 0.6f;
    }
    // Where the player or a shopper stands to use each thing of a stage.
    static std::vector<std::pair<std::string, sv::Vector3>> StandingPoints(const StageContents& c) {
        std::vector<std::pair<std::string, sv::Vector3>> points;
        for (Shelf* s : c.shelves) points.emplace_back(s->gameObject()->name(), s->IntPoint());
        for (GeneratorShelf* g : c.generators)
            points.emplace_back(g->gameObject()->name(), g->IntPoint());
        for (TrashCan* t : c.trashCans) points.emplace_back(t->gameObject()->name(), t->IntPoint());
        return points;
    }

    // Pays every unlocker of a stage from the balance (topped up first), lets the waits run out
    // on the clock and steps until all are unlocked.
    void BuyStage(const StageContents& c) {
        int longestWait = 0;
        for (Unlocker* u : c.unlockers) {
            PlayerManager::I()->AddMoney(u->NeedToPay(), {}, /*showNotification=*/false,
                                         /*earned=*/true);
            const float before = PlayerManager::I()->CollectedMoney();
            const float paid = u->PayFromBalance();
            EXPECT_FLOAT_EQ(paid, u->UnlockPrice()) << u->gameObject()->name();
            EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), before - paid);
            longestWait = std::max(longestWait, u->Definition()->TimerSeconds());
        }
        Seconds(0.2f);  // the money phase ends, each wait starts now
        // The waits count real time: one long frame, as when the game was in the background.
        engine().Step(float(longestWait + 1));
        Seconds(0.2f);
        for (Unlocker* u : c.unlockers) EXPECT_TRUE(u->Unlocked()) << u->gameObject()->name();
    }

    // A fixed device clock; the waits run out through long frames of real time.
    sv::ManualUtcSource clock_{
        Clock::time_point(std::chrono::sys_days{std::chrono::March / 2 / 2025}) +
        std::chrono::hours(9)};
    fs::path dir_;
    std::unique_ptr<GameSession> session_;
    std::vector<StageContents> stages_;
};

TEST_F(ShippedStoreLayout, StagesFollowOneAnotherEachWithItsUnlockersAndObjects) {
    ASSERT_GE(stages_.size(), 4u);
    int cashboxesSelf = 0, cashboxesAttended = 0, transformers = 0, banks = 0;
    for (size_t i = 0; i < stages_.size(); ++i) {
        const StageContents& c = stages_[i];
        SCOPED_TRACE(c.stage->gameObject()->name());
        EXPECT_EQ(c.stage->Level(), int(i) + 1);
        EXPECT_EQ(c.stage->IsUnlocked(), i == 0);  // a fresh store has its first stage only
        EXPECT_EQ(c.stage->gameObject()->activeInHierarchy(), i == 0);
        EXPECT_EQ(c.stage->NextExpansion(),
                  i + 1 < stages_.size() ? stages_[i + 1].stage : nullptr);
        EXPECT_NE(c.stage->PreSpawnPoints(), nullptr);
        EXPECT_FALSE(c.unlockers.empty());
        EXPECT_FALSE(c.shelves.empty());
        EXPECT_FALSE(c.generators.empty());
        EXPECT_FALSE(c.trashCans.empty());
        EXPECT_EQ(c.stage->Unlockers().size(), c.unlockers.size());
        for (Cashbox* cb : c.cashboxes)
            ++(cb->RequiresWorker() ? cashboxesAttended : cashboxesSelf);
        transformers += int(c.transformers.size());
        banks += int(c.banks.size());
        // Every unlocker locks a shelf, a supply box or a counter, with the shelf panel by it.
        for (Unlocker* u : c.unlockers) {
            SCOPED_TRACE(u->gameObject()->name());
            ASSERT_NE(u->Definition(), nullptr);
            ASSERT_NE(u->Unlockable(), nullptr);
            ASSERT_NE(u->StateMachine(), nullptr);
            sv::GameObject* go = u->gameObject();
            EXPECT_TRUE(go->GetComponent<Shelf>() || go->GetComponent<GeneratorShelf>() ||
                        go->GetComponent<Cashbox>());
            EXPECT_FALSE(go->persistentId().empty());  // its payments are saved
            ShelfInfo* info = go->GetComponent<ShelfInfo>();
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->Unlocker(), u);
            EXPECT_NE(info->GetShelfSO(), nullptr);
            EXPECT_NE(info->Shelf(), nullptr);
            EXPECT_NE(info->Trigger(), nullptr);
            EXPECT_FALSE(u->Unlocked());
        }
        // Every stage but the last is closed off by something that goes when the next opens.
        if (i + 1 < stages_.size()) {
            int walls = 0;
            for (const StageContents& s : stages_)
                for (LevelObject* o : s.levelObjects) walls += o->DisableOn() == int(i) + 2;
            EXPECT_GE(walls, 1) << "nothing is removed at level " << i + 2;
        }
    }
    EXPECT_GE(cashboxesSelf, 1);
    EXPECT_GE(cashboxesAttended, 1);
    EXPECT_GE(transformers, 1);
    EXPECT_GE(banks, 1);

    // The three tutorial steps are the first shelf, supply box and counter of stage 1.
    Tutorial* tutorial = engine().scene().FindObjectOfType<Tutorial>();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->Step(), TutorialStep::Shelf);
}

TEST_F(ShippedStoreLayout, PricesRiseStageByStageAndTheFirstStepsFitTheStartingBalance) {
    ASSERT_GE(stages_.size(), 4u);
    float previousMost = 0;
    for (const StageContents& c : stages_) {
        SCOPED_TRACE(c.stage->gameObject()->name());
        float least = 1e30f, most = 0;
        for (Unlocker* u : c.unlockers) {
            least = std::min(least, u->UnlockPrice());
            most = std::max(most, u->UnlockPrice());
            if (c.stage->Level() > 1) {
                EXPECT_GT(u->Definition()->TimerSeconds(), 0);
            }
            EXPECT_LE(u->Definition()->TimerSeconds(), 15 * 60);  // seconds to minutes
        }
        EXPECT_GE(least, previousMost);
        previousMost = most;
    }
    // A fresh save pays for the tutorial's three steps at once, with no wait.
    float tutorialPrice = 0;
    for (const char* name : {"AppleShelf", "AppleCrate", "Cashbox"}) {
        sv::GameObject* go = engine().scene().Find(name);
        ASSERT_NE(go, nullptr) << name;
        Unlocker* u = go->GetComponent<Unlocker>();
        ASSERT_NE(u, nullptr) << name;
        EXPECT_EQ(u->Definition()->TimerSeconds(), 0) << name;
        tutorialPrice += u->UnlockPrice();
    }
    EXPECT_LE(tutorialPrice, PlayerManager::I()->CollectedMoney());
}

TEST_F(ShippedStoreLayout, ShoppersComeFromTheStreetThroughTheDoorInTheFrontWall) {
    std::vector<Door*> doors;
    engine().scene().FindObjectsOfType(doors);
    ASSERT_EQ(doors.size(), 2u);
    const float gapLeft =
        std::min(doors[0]->transform()->position().x, doors[1]->transform()->position().x);
    const float gapRight =
        std::max(doors[0]->transform()->position().x, doors[1]->transform()->position().x);
    const float frontWall = doors[0]->transform()->position().z;
    EXPECT_GE(gapRight - gapLeft, 2.0f);

    struct Place {
        const char* name;
        bool outside;
    };
    for (const Place& p :
         {Place{"ShopperSpawner", true}, Place{"Entrance", true}, Place{"StreetExit", true},
          Place{"ShopExit", true}, Place{"CheckoutZone", false}, Place{"StaffSpawner", false}}) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Point(p.name).z < frontWall, p.outside);
        sv::NavMeshHit hit;
        EXPECT_TRUE(sv::NavMesh::SamplePosition(Point(p.name), &hit, 0.5f, -1, 0));
    }
    // In through the door: the route from the street crosses the front wall inside the gap.
    sv::NavMeshPath path;
    ASSERT_TRUE(Reachable(Point("Entrance"), Point("CheckoutZone"), &path));
    ASSERT_TRUE(Reachable(Point("ShopperSpawner"), Point("Entrance")));
    ASSERT_TRUE(Reachable(Point("CheckoutZone"), Point("ShopExit")));
    ASSERT_TRUE(Reachable(Point("ShopExit"), Point("StreetExit")));
    int crossings = 0;
    for (size_t i = 1; i < path.corners.size(); ++i) {
        const sv::Vector3 a = path.corners[i - 1], b = path.corners[i];
        if ((a.z - frontWall) * (b.z - frontWall) > 0) continue;
        const float t = (frontWall - a.z) / (b.z - a.z);
        const float x = a.x + (b.x - a.x) * t;
        EXPECT_GT(x, gapLeft);
        EXPECT_LT(x, gapRight);
        ++crossings;
    }
    EXPECT_EQ(crossings, 1);
}

TEST_F(ShippedStoreLayout, EveryStageOpensInTurnAndBecomesWalkableFromTheEntrance) {
    ASSERT_GE(stages_.size(), 4u);
    const sv::Vector3 entrance = Point("Entrance");
    for (size_t i = 0; i < stages_.size(); ++i) {
        const StageContents& c = stages_[i];
        SCOPED_TRACE(c.stage->gameObject()->name());
        ASSERT_TRUE(c.stage->IsUnlocked());
        EXPECT_TRUE(c.stage->gameObject()->activeInHierarchy());
        EXPECT_EQ(LevelObjectManager::I()->CurrentLevel(), i == 0 ? 0 : c.stage->Level());
        for (const auto& [name, at] : StandingPoints(c))
            EXPECT_TRUE(Reachable(entrance, at)) << name << " cannot be reached from the entrance";
        if (i + 1 < stages_.size()) {
            for (const auto& [name, at] : StandingPoints(stages_[i + 1]))
                EXPECT_FALSE(Reachable(entrance, at)) << name << " is open before its stage";
        }

        BuyStage(c);
        // Every shelf of the stage has places for its product once it is in use.
        for (Shelf* s : c.shelves) {
            ASSERT_NE(s->MainCollectible(), nullptr) << s->gameObject()->name();
            EXPECT_GE(s->Limit(), 6) << s->gameObject()->name();
        }
        if (i + 1 == stages_.size()) break;
        const StageContents& next = stages_[i + 1];
        EXPECT_TRUE(next.stage->IsUnlocked());
        EXPECT_EQ(LevelObjectManager::I()->CurrentLevel(), next.stage->Level());
        const int rebuilds = LevelObjectManager::I()->NavMeshRebuilds();
        Seconds(12);  // objects grow in, old walls shrink away, the meshes are rebuilt
        EXPECT_GT(LevelObjectManager::I()->NavMeshRebuilds(), rebuilds);
        for (const StageContents& s : stages_)
            for (LevelObject* o : s.levelObjects)
                if (o->DisableOn() == next.stage->Level()) {
                    EXPECT_FALSE(o->gameObject()->activeInHierarchy()) << o->gameObject()->name();
                }
    }
}

TEST_F(ShippedStoreLayout, MostProductKindsAreOnSaleByTheLastStageEachWithASource) {
    std::vector<CollectibleSO*> catalogue;
    engine().assets().All(catalogue);
    std::set<CollectibleSO*> onSale, produced;
    for (const StageContents& c : stages_) {
        for (Shelf* s : c.shelves)
            if (s->VisitorsCanTake() && s->MainCollectible()) onSale.insert(s->MainCollectible());
        for (GeneratorShelf* g : c.generators)
            if (g->MainCollectible()) produced.insert(g->MainCollectible());
        for (Transformer* t : c.transformers)
            if (t->TransformedCollectible()) produced.insert(t->TransformedCollectible());
    }
    EXPECT_GT(onSale.size() * 2, catalogue.size()) << onSale.size() << " of " << catalogue.size();
    for (CollectibleSO* p : onSale) EXPECT_TRUE(produced.count(p)) << p->id() << " has no source";
}

}  // namespace
}  // namespace shopvale

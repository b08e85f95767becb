// A small store with every kind of character at once: the staff store (workers, guards, thieves,
// a generator, two shelves, a manned cashbox, a trash can) joined by the shopper manager and its
// template from the shopper store. Once the crowd has come and gone a few times, a frame of it
// allocates nothing: walking, shopping, stealing, catching, restocking, serving, leaving, and
// coming back from the pool dressed anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "characters/visitor.h"
#include "characters/visitor_manager.h"
#include "platform/pool.h"
#include "staff_fixture.h"
#include "test_files.h"

namespace shopvale::test {
namespace {

// The staff store with the shopper store's template and manager added; the manager spawns at
// the staff store's spawner.
std::string CrowdStoreJson() {
    nlohmann::json staff = nlohmann::json::parse(StaffStoreJson(), nullptr, false);
    nlohmann::json shoppers =
        nlohmann::json::parse(ReadFixture("shopper_store.json"), nullptr, false);
    if (staff.is_discarded() || shoppers.is_discarded()) return {};
    for (const auto& prefab : shoppers["prefabs"])
        if (prefab.value("id", "") == "ShopperPrefab") staff["prefabs"].push_back(prefab);
    for (const auto& object : shoppers["objects"])
        if (object.value("id", "") == "shoppersObject") staff["objects"].push_back(object);
    return staff.dump();
}

class CrowdStore : public ::testing::Test, public StaffStore {
protected:
    static constexpr int kShoppers = 6, kWorkers = 2, kGuards = 1, kThieves = 2;

    void SetUp() override {
        sv::Random::SetSource(&seeded);
        engine = &engineInstance;
        std::string error;
        ASSERT_TRUE(engineInstance.LoadAssets(&error)) << error;
        const std::string json = CrowdStoreJson();
        ASSERT_FALSE(json.empty()) << "fixtures missing";
        ASSERT_TRUE(engineInstance.LoadSceneJson(json, "crowd_store.json", &error)) << error;
        sv::Scene& s = engineInstance.scene();
        visitors = s.FindObjectOfType<VisitorManager>();
        workers = s.FindObjectOfType<WorkersManager>();
        guards = s.FindObjectOfType<SecurityManager>();
        thieves = s.FindObjectOfType<ThiefManager>();
        money = s.FindObjectOfType<PlayerManager>();
        colaShelf = s.Find("ColaShelf")->GetComponent<Shelf>();
        cola = engineInstance.assets().Get<CollectibleSO>("product.cola");
        ASSERT_TRUE(visitors && workers && guards && thieves && money && colaShelf && cola);
        engineInstance.Step(kDt);  // starts everything and builds the navigation mesh
    }
    void TearDown() override { sv::Random::SetSource(nullptr); }

    // The crowd held at its size (the managers would follow the rating and the stock).
    void KeepCrowd() {
        visitors->SetBotsCount(kShoppers);
        workers->SetBotsCount(kWorkers);
        guards->SetBotsCount(kGuards);
        thieves->SetBotsCount(kThieves);
    }
    void Play(float seconds) {
        for (int i = 0; i < int(seconds / kDt); ++i) {
            KeepCrowd();
            engine->Step(kDt);
        }
    }
    // The cola shelf has no generator behind it: the test restocks it between stretches.
    void Restock() {
        const int missing = colaShelf->Limit() - colaShelf->Count();
        if (missing > 0) Fill(colaShelf, cola, missing);
    }

    sv::SeededRandomSource seeded{77};
    sv::Engine engineInstance;
    VisitorManager* visitors = nullptr;
};

// Takes of every shopper and thief the scene holds (in the pool or out), and how many there are.
struct Takes {
    uint64_t takes = 0;
    size_t instances = 0;
};
template <class T>
void CountTakes(sv::Scene& scene, Takes& out) {
    std::vector<T*> all;
    scene.FindObjectsOfType(all, true);
    for (T* bot : all)
        if (const auto* member = bot->template GetComponent<sv::PoolMember>()) {
            out.takes += member->serial;
            ++out.instances;
        }
}
Takes CrowdTakes(sv::Scene& scene) {
    Takes t;
    CountTakes<Visitor>(scene, t);  // thieves are shoppers too
    return t;
}

TEST_F(CrowdStore, SteadyFramesWithEveryKindOfCharacterAllocateNothing) {
    visitors->SetSpawnDelay(0.5f);
    thieves->SetSpawnDelay(0.5f);
    visitors->SetInactiveFactor(0);
    thieves->SetInactiveFactor(0);
    money->AddMoney(1000, sv::Vector3::zero(), /*showNotification=*/false, /*earned=*/false);
    // Several visits each: every pooled character has been out, dressed, loaded and sent home.
    for (int i = 0; i < 12; ++i) {
        Restock();
        Play(15);
    }
    ASSERT_EQ(visitors->BotsCount(), kShoppers);
    ASSERT_EQ(workers->BotsCount(), kWorkers);
    ASSERT_EQ(guards->BotsCount(), kGuards);
    ASSERT_EQ(thieves->BotsCount(), kThieves);
    Restock();
    Play(2);
    // A product count that reaches a new high builds one more item: a spawn, not a steady frame.
    // Spare items that have been out once keep the measured stretch free of that, however the
    // crowd moves.
    sv::ObjectPool& pool = sv::ObjectPool::Get();
    std::vector<sv::GameObject*> spares;
    for (const char* product : {"product.cola", "product.apple"})
        for (int i = 0; i < 32; ++i)
            spares.push_back(pool.Take(engineInstance.assets().Get<CollectibleSO>(product)->Collectible(),
                                       {0, -20, 0}, sv::Quaternion::identity()));
    for (sv::GameObject* spare : spares) pool.Return(spare);

    const Takes before = CrowdTakes(engine->scene());
    sv::test::AllocationCounter allocations;
    Play(20);
    const uint64_t allocated = allocations.Count();
    const Takes after = CrowdTakes(engine->scene());
    EXPECT_EQ(allocated, 0u);
    // The stretch saw characters leave and come back from the pool, none built anew.
    EXPECT_GT(after.takes, before.takes) << "nobody came back from the pool while counting";
    EXPECT_EQ(after.instances, before.instances);
}

}  // namespace
}  // namespace shopvale::test

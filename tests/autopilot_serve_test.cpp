// The autopilot at a checkout that needs an attendant (tests/fixtures/autopilot_checkout.json:
// the shoppers' store with a player and a counter that serves only while someone stands in its
// service zone). Shoppers fill their hands from stocked shelves and queue; the autopilot walks to
// the service zone and stands there, so they are scanned and pay. Without it nobody is served.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "simulation/play_loop.h"
#include "products/level_manager.h"
#include "characters/player.h"
#include "characters/visitor_manager.h"
#include "checkout/cashbox.h"
#include "economy/player_manager.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/collider_triggerer.h"
#include "products/shelf.h"
#include "test_files.h"

namespace shopvale {
namespace {

// Plays the same stocked store for 90 simulated seconds with and without an Autopilot, and
// compares what the cashbox, StoreChecks and the player's balance report. SetUp has to load the
// assets, then the scene, run one frame, fill the shelves and only then ask for visitors. The test
// body then repeats one cycle: the autopilot sets the controls, the engine steps, the checks
// observe the result. The random source is process-wide, so TearDown has to let go of the
// fixture's own.
constexpr float kDt = 1.0f / 60.0f;

class AutopilotCheckout : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        sv::Random::SetSource(&seeded);
        std::string error;
        for (const char* file : {"data/products.json", "data/skins.json"}) {
            const std::string json = test::ReadFile(engine.AssetPath(file));
            ASSERT_FALSE(json.empty()) << file;
            ASSERT_TRUE(engine.assets().LoadJson(json, file, &error)) << error;
        }
        const std::string store =
            test::ReadFile(std::string(SHOPVALE_TEST_DIR) + "/fixtures/autopilot_checkout.json");
        ASSERT_FALSE(store.empty()) << "fixture missing";
        ASSERT_TRUE(engine.LoadSceneJson(store, "autopilot_checkout.json", &error)) << error;
        sv::Scene& s = engine.scene();
        cashbox = s.FindObjectOfType<Cashbox>();
        visitors = s.FindObjectOfType<VisitorManager>();
        player = s.FindObjectOfType<Player>();
        ASSERT_TRUE(cashbox && visitors && player);
        ASSERT_TRUE(cashbox->RequiresWorker());
        engine.Step(kDt);
        for (const char* name : {"AppleShelf", "ColaShelf"}) {
            auto* shelf = s.Find(name)->GetComponent<Shelf>();
            CollectibleSO* so = shelf->MainCollectible();
            while (!shelf->IsFull()) {
                Collectible* item =
                    so->Spawn(shelf->transform()->position(), sv::Quaternion::identity());
                ASSERT_NE(shelf->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                                /*ignoreLimits=*/true),
                          nullptr);
            }
        }
        visitors->SetBotsCount(3);
    }
    void TearDown() override { sv::Random::SetSource(nullptr); }

    sv::SeededRandomSource seeded{11};
    sv::Engine engine;
    Cashbox* cashbox = nullptr;
    VisitorManager* visitors = nullptr;
    Player* player = nullptr;
};

TEST_P(AutopilotCheckout, ShoppersArePaidForOnlyWhileTheAutopilotAttends) {
    const bool withAutopilot = GetParam();
    PlayLoop loop(engine, withAutopilot);
    StoreChecks& checks = loop.checks();
    const float startMoney = PlayerManager::I()->CollectedMoney();
    bool attended = false;
    size_t longestQueue = 0;
    for (int second = 0; second < 90; ++second) {
        for (int f = 0; f < 60; ++f) {
            loop.Frame();
            attended = attended || cashbox->PlayerServes();
            longestQueue = std::max(longestQueue, cashbox->VisitorsQueue().size());
        }
    }
    EXPECT_TRUE(checks.allOk()) << checks.ToSummary().ToJson();
    EXPECT_GT(longestQueue, 0u) << "shoppers came to the checkout";
    if (withAutopilot) {
        EXPECT_TRUE(attended) << "the autopilot never stood in the service zone";
        EXPECT_GT(loop.autopilot()->stats().serveShifts, 0u);
        EXPECT_GT(loop.autopilot()->stats().secondsServing, 1.0);
        EXPECT_GT(checks.customersServed(), 0u);
        EXPECT_GE(checks.itemsSold(), checks.customersServed());
        EXPECT_GT(PlayerManager::I()->CollectedMoney(), startMoney)
            << "the bills reached the balance";
    } else {
        EXPECT_FALSE(attended);
        EXPECT_EQ(checks.customersServed(), 0u)
            << "a counter that needs an attendant serves nobody alone";
        EXPECT_EQ(checks.itemsSold(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Attendant, AutopilotCheckout, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Autopilot" : "Nobody"; });

}  // namespace
}  // namespace shopvale

// A small store for the shopper tests, read from tests/fixtures/shopper_store.json with the
// shipped products and clothes: a floor with a real navigation mesh, the street spawner, the
// entrance, an apple shelf and a cola shelf, a self-service cashbox with a four-place queue, the
// checkout zone, the shop exit and the street exit, and the visitor manager with a shopper
// template built on the standard character rig. Time moves only through engine.Step.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "products/level_manager.h"
#include "characters/visitor.h"
#include "characters/visitor_manager.h"
#include "characters/visitor_state_machine.h"
#include "checkout/cashbox.h"
#include "economy/player_manager.h"
#include "economy/rating_manager.h"
#include "platform/engine.h"
#include "platform/pool.h"
#include "platform/random.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/shelf.h"
#include "test_files.h"

namespace shopvale::test {

class ShopperStore : public ::testing::Test {
public:  // the transition table's set-ups reach in
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        sv::Random::SetSource(&seeded);
        std::string error;
        // The shipped products and clothes only: the store needs nothing else.
        for (const char* file : {"data/products.json", "data/skins.json"}) {
            const std::string json = ReadFile(engine.AssetPath(file));
            ASSERT_FALSE(json.empty()) << file;
            ASSERT_TRUE(engine.assets().LoadJson(json, file, &error)) << error;
        }
        const std::string store =
            ReadFile(std::string(SHOPVALE_TEST_DIR) + "/fixtures/shopper_store.json");
        ASSERT_FALSE(store.empty()) << "fixture missing";
        ASSERT_TRUE(engine.LoadSceneJson(store, "shopper_store.json", &error)) << error;
        sv::Scene& s = engine.scene();
        visitors = s.FindObjectOfType<VisitorManager>();
        registry = s.FindObjectOfType<LevelManager>();
        rating = s.FindObjectOfType<RatingManager>();
        money = s.FindObjectOfType<PlayerManager>();
        cashbox = s.FindObjectOfType<Cashbox>();
        appleShelf = s.Find("AppleShelf")->GetComponent<Shelf>();
        colaShelf = s.Find("ColaShelf")->GetComponent<Shelf>();
        apple = engine.assets().Get<CollectibleSO>("product.apple");
        cola = engine.assets().Get<CollectibleSO>("product.cola");
        ASSERT_TRUE(visitors && registry && rating && money && cashbox && appleShelf && colaShelf &&
                    apple && cola);
        engine.Step(kDt);  // starts everything and builds the navigation mesh
    }
    void TearDown() override { sv::Random::SetSource(nullptr); }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    // Steps until `done` holds or `seconds` of game time have passed; whether it held.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double until = sv::Time::time() + seconds;
        while (!done()) {
            if (sv::Time::time() >= until) return false;
            engine.Step(kDt);
        }
        return true;
    }

    // Puts `n` fresh items of `so` on the shelf.
    void Fill(Collector* shelf, CollectibleSO* so, int n) {
        for (int i = 0; i < n; ++i) {
            Collectible* item =
                so->Spawn(shelf->transform()->position(), sv::Quaternion::identity());
            ASSERT_NE(shelf->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                            /*ignoreLimits=*/true),
                      nullptr);
        }
        shelf->UpdateCollectiblesPosition(true);
    }
    void Give(Visitor& v, CollectibleSO* so, int n) {
        for (int i = 0; i < n; ++i) {
            Collectible* item = so->Spawn(v.transform()->position(), sv::Quaternion::identity());
            ASSERT_NE(v.Col()->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                              /*ignoreLimits=*/true),
                      nullptr);
        }
    }

    // Raises the population to `n` and waits for the shoppers to appear.
    void SpawnShoppers(int n) {
        visitors->SetBotsCount(n);
        ASSERT_TRUE(RunUntil([&] { return visitors->BotsCount() >= n; }, 0.5 * n + 1));
    }
    static VisitorStateMachine* MachineOf(const Visitor& v) {
        return static_cast<VisitorStateMachine*>(v.GetStateMachine());
    }

    sv::SeededRandomSource seeded{2024};
    sv::Engine engine;
    VisitorManager* visitors = nullptr;
    LevelManager* registry = nullptr;
    RatingManager* rating = nullptr;
    PlayerManager* money = nullptr;
    Cashbox* cashbox = nullptr;
    Shelf* appleShelf = nullptr;
    Shelf* colaShelf = nullptr;
    CollectibleSO* apple = nullptr;
    CollectibleSO* cola = nullptr;
};

}  // namespace shopvale::test

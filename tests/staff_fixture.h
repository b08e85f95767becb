// A small store for the staff and thief tests, read from tests/fixtures/staff_store.json with the
// shipped products, clothes and staff levels: a floor with a real navigation mesh, the street
// spawner, the entrance, the checkout zone, the shop exit and the street exit, an apple shelf and
// a cola shelf (both to be kept full), an apple generator that workers take from, a trash can, a
// cashbox that needs a cashier, the worker, security and thief managers (tagged for saving) with
// their templates, a camera manager with its not-player camera, and the staff panel with its
// buttons, rows and switch. Time moves only through engine.Step.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "products/level_manager.h"
#include "characters/security_manager.h"
#include "characters/security_state_machine.h"
#include "characters/thief_manager.h"
#include "characters/thief_state_machine.h"
#include "characters/worker_state_machine.h"
#include "characters/workers_manager.h"
#include "checkout/cashbox.h"
#include "services/camera_manager.h"
#include "economy/player_manager.h"
#include "economy/rating_manager.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/generator_shelf.h"
#include "products/shelf.h"
#include "products/trash_can.h"
#include "ui/worker_info_panel.h"
#include "test_files.h"

namespace shopvale::test {

inline std::string StaffStoreJson() { return ReadFixture("staff_store.json"); }

class StaffStore {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    // Loads the store into `engine` and steps once (starts everything, builds the mesh).
    ::testing::AssertionResult Load(sv::Engine& e) {
        engine = &e;
        std::string error;
        // The data assets stay loaded across scene loads (a restart loads only the scene).
        if (e.assets().size() == 0 && !e.LoadAssets(&error))
            return ::testing::AssertionFailure() << error;
        const std::string json = StaffStoreJson();
        if (json.empty()) return ::testing::AssertionFailure() << "fixture missing";
        if (!e.LoadSceneJson(json, "staff_store.json", &error))
            return ::testing::AssertionFailure() << error;
        sv::Scene& s = e.scene();
        workers = s.FindObjectOfType<WorkersManager>();
        guards = s.FindObjectOfType<SecurityManager>();
        thieves = s.FindObjectOfType<ThiefManager>();
        registry = s.FindObjectOfType<LevelManager>();
        rating = s.FindObjectOfType<RatingManager>();
        money = s.FindObjectOfType<PlayerManager>();
        cashbox = s.FindObjectOfType<Cashbox>();
        camera = s.FindObjectOfType<CameraManager>();
        panel = s.FindObjectOfType<WorkerInfoPanel>(true);
        generator = s.FindObjectOfType<GeneratorShelf>();
        trash = s.FindObjectOfType<TrashCan>();
        appleShelf = s.Find("AppleShelf")->GetComponent<Shelf>();
        colaShelf = s.Find("ColaShelf")->GetComponent<Shelf>();
        apple = e.assets().Get<CollectibleSO>("product.apple");
        cola = e.assets().Get<CollectibleSO>("product.cola");
        if (!(workers && guards && thieves && registry && rating && money && cashbox && camera &&
              panel && generator && trash && appleShelf && colaShelf && apple && cola))
            return ::testing::AssertionFailure() << "fixture object missing";
        e.Step(kDt);
        return ::testing::AssertionSuccess();
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine->Step(kDt);
    }
    // Steps until `done` holds or `seconds` of game time have passed; whether it held.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const double until = sv::Time::time() + seconds;
        while (!done()) {
            if (sv::Time::time() >= until) return false;
            engine->Step(kDt);
        }
        return true;
    }

    Collectible* Item(CollectibleSO* so, sv::Vector3 at) {
        return so->Spawn(at, sv::Quaternion::identity());
    }
    // Puts `n` fresh items of `so` into `c`, bypassing the readiness pacing.
    void Fill(Collector* c, CollectibleSO* so, int n) {
        for (int i = 0; i < n; ++i) {
            Collectible* item = Item(so, c->transform()->position());
            ASSERT_NE(
                c->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true),
                nullptr);
        }
        c->UpdateCollectiblesPosition(true);
    }

    // Hires by setting the target and waits for the bots to appear.
    template <class M>
    ::testing::AssertionResult Spawn(M* manager, int n) {
        manager->SetBotsCount(n);
        if (!RunUntil([&] { return manager->BotsCount() >= n; }, 0.5 * n + 2))
            return ::testing::AssertionFailure() << "only " << manager->BotsCount() << " spawned";
        return ::testing::AssertionSuccess();
    }

    static WorkerStateMachine* MachineOf(const Worker& w) {
        return static_cast<WorkerStateMachine*>(w.GetStateMachine());
    }
    static ThiefStateMachine* MachineOf(const ThiefVisitor& t) {
        return static_cast<ThiefStateMachine*>(t.GetStateMachine());
    }
    static SecurityStateMachine* MachineOf(const SecurityWorker& g) {
        return static_cast<SecurityStateMachine*>(g.GetStateMachine());
    }

    sv::Engine* engine = nullptr;
    WorkersManager* workers = nullptr;
    SecurityManager* guards = nullptr;
    ThiefManager* thieves = nullptr;
    LevelManager* registry = nullptr;
    RatingManager* rating = nullptr;
    PlayerManager* money = nullptr;
    Cashbox* cashbox = nullptr;
    CameraManager* camera = nullptr;
    WorkerInfoPanel* panel = nullptr;
    GeneratorShelf* generator = nullptr;
    TrashCan* trash = nullptr;
    Shelf* appleShelf = nullptr;
    Shelf* colaShelf = nullptr;
    CollectibleSO* apple = nullptr;
    CollectibleSO* cola = nullptr;
};

// The store in a test of its own, with a seeded random source.
class StaffStoreTest : public ::testing::Test, public StaffStore {
public:
    void SetUp() override {
        sv::Random::SetSource(&seeded);
        ASSERT_TRUE(Load(engineInstance));
    }
    void TearDown() override { sv::Random::SetSource(nullptr); }

    sv::SeededRandomSource seeded{4242};
    sv::Engine engineInstance;
};

}  // namespace shopvale::test

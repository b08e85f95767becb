// The shipped store as a test fixture: the real "Shopvale" scene loaded headless as the program
// loads it (seeded, so the same shoppers come on every run), a device clock the test moves, and
// the player walked by the scripted pad along the navigation mesh, as the stick would walk it.
// Helpers buy unlockers as the shelf panel pays them and stock shelves for the shoppers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/options.h"
#include "characters/player.h"
#include "characters/player_control.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/input/input_system.h"
#include "platform/nav/navigation.h"
#include "platform/utc_clock.h"
#include "products/collectible_so.h"
#include "products/collector.h"
#include "products/hands_collector.h"
#include "stick_walk.h"

namespace shopvale::shipped {

inline constexpr float kDt = 1.0f / 60.0f;

template <class T>
T* Find(sv::Scene& scene, const char* objectName) {
    sv::GameObject* go = scene.Find(objectName);
    return go ? go->GetComponent<T>() : nullptr;
}

class ShippedStore : public ::testing::Test {
protected:
    // Options a test may change before StartStore().
    Options options;

    void SetUp() override {
        sv::UtcClock::SetSource(&clock_);
        dir_ = std::filesystem::temp_directory_path() /
               ("shopvale-shipped-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        options.headless = true;
        options.saveDir = dir_.string();
        options.timeServerHost = "127.0.0.1";  // refused at once: no network in tests
        options.timeServerPort = 1;
        options.seed = 7;
    }
    void TearDown() override {
        session_.reset();
        sv::UtcClock::SetSource(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void StartStore() {
        session_ = std::make_unique<GameSession>(options);
        std::string error;
        ASSERT_TRUE(session_->Start(&error)) << error;
        player = Find<Player>(scene(), "Player");
        ASSERT_NE(player, nullptr);
        hands = player->Col();
        ASSERT_NE(hands, nullptr);
    }

    sv::Engine& engine() { return session_->engine(); }
    sv::Scene& scene() { return engine().scene(); }
    sv::ScriptedInputDevice& pad() { return engine().input().scripted(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine().Step(kDt);
    }
    void Seconds(float s) { Frames(int(s / kDt)); }
    sv::Vector3 At() const { return player->transform()->position(); }

    // Pays the named unlockers as the shelf panel pays them, then lets their real-time waits
    // pass (one long frame, as when the game was in the background).
    void Buy(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            Unlocker* u = Find<Unlocker>(scene(), name);
            ASSERT_NE(u, nullptr) << name;
            PlayerManager::I()->AddMoney(u->NeedToPay(), sv::Vector3::zero(),
                                         /*showNotification=*/false, /*earned=*/false);
            ASSERT_GT(u->PayFromBalance(), 0) << name;
        }
        Frames(2);
        clock_.Advance(std::chrono::seconds(600));
        engine().Step(1);
        Frames(2);
        for (const char* name : names) ASSERT_TRUE(Find<Unlocker>(scene(), name)->Unlocked()) << name;
    }

    // Fills `shelf` with fresh items of its own product.
    void Stock(Collector* shelf) {
        ASSERT_NE(shelf, nullptr);
        ASSERT_NE(shelf->MainCollectible(), nullptr);
        while (!shelf->IsFull()) {
            Collectible* item = shelf->MainCollectible()->Spawn(shelf->transform()->position(),
                                                                sv::Quaternion::identity(), nullptr);
            ASSERT_NE(item, nullptr);
            ASSERT_NE(shelf->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                            /*ignoreLimits=*/true),
                      nullptr);
        }
    }

    // Walks with the stick along the mesh's route to `goal` (stick_walk.h); false if the player
    // does not get there within `seconds`.
    bool WalkTo(sv::Vector3 goal, float seconds = 15) {
        return WalkWithStick(
            pad(), goal, seconds, kDt, [this] { return At(); }, [this] { Frames(1); });
    }

    // Steps until `done` or `seconds` of game time pass.
    template <class F>
    bool Until(F done, float seconds) {
        for (int frame = 0; frame < int(seconds / kDt); ++frame) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    Player* player = nullptr;
    HandsCollector* hands = nullptr;
    sv::ManualUtcSource clock_{std::chrono::system_clock::now()};

private:
    std::filesystem::path dir_;
    std::unique_ptr<GameSession> session_;
};

}  // namespace shopvale::shipped

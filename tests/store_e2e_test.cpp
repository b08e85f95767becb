// The shipped store, end to end: the real "Shopvale" scene loaded headless as the program loads
// it, and the player walked by the scripted pad (the same "Move" action the keyboard and the
// stick drive) to a generator, where the hands fill; to the shelf of that product, where the
// hands empty onto it and the shelf (and the shoppers' counter) rise; to a generator of a product
// no shelf nearby takes and then to the trash can, which swallows it all. Every transfer is heard.
// Then the program itself: `shopvale --headless --autopilot --fast` for a few simulated minutes,
// whose summary must show a played store that kept every invariant.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/options.h"
#include "simulation/play_loop.h"
#include "products/level_manager.h"
#include "characters/player.h"
#include "characters/player_control.h"
#include "characters/thief_manager.h"
#include "characters/visitor_manager.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/audio.h"
#include "platform/input/input_system.h"
#include "platform/nav/navigation.h"
#include "platform/utc_clock.h"
#include "products/collectible.h"
#include "products/generator_shelf.h"
#include "products/hands_collector.h"
#include "products/shelf.h"
#include "products/trash_can.h"
#include "test_files.h"
#include "stick_walk.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

fs::path TempDir(const std::string& tag) {
    const fs::path dir =
        fs::temp_directory_path() / ("shopvale-e2e-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

template <class T>
T* Find(sv::Scene& scene, const char* objectName) {
    sv::GameObject* go = scene.Find(objectName);
    return go ? go->GetComponent<T>() : nullptr;
}

class StoreEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        sv::UtcClock::SetSource(&clock_);
        dir_ = TempDir("loop");
        Options options;
        options.headless = true;
        options.saveDir = dir_.string();
        options.timeServerHost = "127.0.0.1";  // refused at once: no network in tests
        options.timeServerPort = 1;
        session_ = std::make_unique<GameSession>(options);
        std::string error;
        ASSERT_TRUE(session_->Start(&error)) << error;
        sv::Scene& s = engine().scene();
        player = Find<Player>(s, "Player");
        appleCrate = Find<GeneratorShelf>(s, "AppleCrate");
        colaCrate = Find<GeneratorShelf>(s, "ColaCrate");
        appleShelf = Find<Shelf>(s, "AppleShelf");
        colaShelf = Find<Shelf>(s, "ColaShelf");
        trash = Find<TrashCan>(s, "TrashCan");
        ASSERT_NE(player, nullptr);
        ASSERT_NE(appleCrate, nullptr);
        ASSERT_NE(colaCrate, nullptr);
        ASSERT_NE(appleShelf, nullptr);
        ASSERT_NE(colaShelf, nullptr);
        ASSERT_NE(trash, nullptr);
        hands = player->Col();
        ASSERT_NE(hands, nullptr);
        // Doors closed to shoppers and thieves: these tests count what the player alone moves.
        for (sv::GameObject* managers :
             {VisitorManager::I()->gameObject(), ThiefManager::I()->gameObject()})
            managers->SetActive(false);
        Frames(30);  // wake-up: the navigation meshes build, the player is in dropping mode
        BuyTheFirstShelves();
    }
    // The store's first purchases, paid as the shelf panel pays them: the tutorial's shelf,
    // supply box and counter, then the cola shelf and supply box, whose short wait runs in real
    // time (one long frame, as when the game was in the background).
    void BuyTheFirstShelves() {
        for (const char* name : {"AppleShelf", "AppleCrate", "Cashbox", "ColaShelf", "ColaCrate"}) {
            Unlocker* u = Find<Unlocker>(engine().scene(), name);
            ASSERT_NE(u, nullptr) << name;
            PlayerManager::I()->AddMoney(u->NeedToPay(), sv::Vector3::zero(),
                                         /*showNotification=*/false, /*earned=*/false);
            ASSERT_GT(u->PayFromBalance(), 0) << name;
        }
        Frames(2);
        clock_.Advance(std::chrono::seconds(60));  // the device clock moves with the game's
        engine().Step(60);
        Frames(2);
        for (const char* name : {"AppleShelf", "AppleCrate", "Cashbox", "ColaShelf", "ColaCrate"})
            ASSERT_TRUE(Find<Unlocker>(engine().scene(), name)->Unlocked()) << name;
        // The rest of the balance is spent too: with no shoppers there is no income, so the
        // autopilot has nothing to buy and only stocks.
        PlayerManager* money = PlayerManager::I();
        money->RemoveMoney(money->CollectedMoney(), sv::Vector3::zero(), false);
        ASSERT_EQ(money->CollectedMoney(), 0);
    }
    void TearDown() override {
        session_.reset();
        sv::UtcClock::SetSource(nullptr);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    sv::Engine& engine() { return session_->engine(); }
    sv::ScriptedInputDevice& pad() { return engine().input().scripted(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine().Step(kDt);
    }
    sv::Vector3 At() const { return player->transform()->position(); }

    // Walks with the stick along the mesh's route to `goal` (stick_walk.h); false if the player
    // does not get there within `seconds`.
    bool WalkTo(sv::Vector3 goal, float seconds = 12) {
        return WalkWithStick(
            pad(), goal, seconds, kDt, [this] { return At(); }, [this] { Frames(1); });
    }
    // Stands still until `done` or `seconds` pass.
    template <class F>
    bool StandUntil(F done, float seconds) {
        for (int frame = 0; frame < int(seconds / kDt); ++frame) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // One-shot pick-up sounds heard since the recorder was last cleared.
    int PickupSounds() {
        int n = 0;
        for (const sv::AudioEvent& e : engine().audio().recorder().events())
            if (e.kind == sv::AudioEvent::Kind::OneShot && e.clip.rfind("clip.pickup", 0) == 0) ++n;
        return n;
    }

    fs::path dir_;
    std::unique_ptr<GameSession> session_;
    Player* player = nullptr;
    HandsCollector* hands = nullptr;
    GeneratorShelf* appleCrate = nullptr;
    GeneratorShelf* colaCrate = nullptr;
    Shelf* appleShelf = nullptr;
    Shelf* colaShelf = nullptr;
    TrashCan* trash = nullptr;
    sv::ManualUtcSource clock_{std::chrono::system_clock::now()};
};

TEST_F(StoreEndToEnd, ThePlayerStocksAShelfFromAGeneratorAndBinsTheRest) {
    ASSERT_TRUE(player->IsAutoCollecting()) << "the store ships with auto-collect on";
    ASSERT_EQ(PlayerManager::I()->PlayerHands(), hands) << "the player's hands are registered";
    ASSERT_GT(appleShelf->Limit(), hands->Limit()) << "one armful fits on the shelf";
    ASSERT_TRUE(appleShelf->IsEmpty());
    ASSERT_TRUE(hands->IsEmpty());
    LevelManager* registry = LevelManager::I();
    ASSERT_NE(registry, nullptr);
    ASSERT_TRUE(registry->Cashboxes().size() >= 1) << "the checkout is registered";

    // 1. To the apple generator: standing in its zone fills the hands.
    engine().audio().recorder().Clear();
    ASSERT_TRUE(WalkTo(appleCrate->IntPoint())) << "stuck at (" << At().x << ", " << At().z << ")";
    EXPECT_TRUE(StandUntil([&] { return hands->IsFull(); }, 10))
        << hands->Count() << " of " << hands->Limit() << " in the hands";
    const int carried = hands->Count();
    EXPECT_EQ(carried, hands->Limit());
    for (const Collectible* item : hands->Objects())
        EXPECT_EQ(item->Name(), appleCrate->MainCollectible()->Name());
    EXPECT_GE(PickupSounds(), carried) << "every product taken is heard";

    // 2. To the apple shelf: the hands empty onto it, one by one; the shoppers' counter follows.
    engine().audio().recorder().Clear();
    ASSERT_TRUE(WalkTo(appleShelf->IntPoint())) << "stuck at (" << At().x << ", " << At().z << ")";
    EXPECT_TRUE(StandUntil([&] { return hands->IsEmpty(); }, 6))
        << hands->Count() << " still carried";
    EXPECT_EQ(appleShelf->Count(), carried);
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), carried);
    EXPECT_EQ(registry->CountAvailableCollectibles(), carried);
    EXPECT_GE(PickupSounds(), carried);

    // 3. Cola in the hands, then standing at the apple shelf: it does not take cola.
    ASSERT_TRUE(WalkTo(colaCrate->IntPoint()));
    EXPECT_TRUE(StandUntil([&] { return hands->Count() >= 3; }, 10));
    pad().SetVector("<Gamepad>/leftStick", {0, -1});  // leave before the hands are full
    Frames(20);
    const int cola = hands->Count();
    ASSERT_GE(cola, 3);
    ASSERT_TRUE(WalkTo(appleShelf->IntPoint()));
    Frames(120);
    EXPECT_EQ(hands->Count(), cola) << "the apple shelf refuses cola";
    EXPECT_EQ(appleShelf->Count(), carried);

    // 4. To the trash can: it takes everything and a second later it is gone (back in the pool).
    const size_t takenBefore = engine().pool().TakenCount();
    ASSERT_TRUE(WalkTo(trash->IntPoint())) << "stuck at (" << At().x << ", " << At().z << ")";
    EXPECT_TRUE(StandUntil([&] { return hands->IsEmpty(); }, 6))
        << hands->Count() << " still carried";
    Frames(int(1.5f / kDt));
    EXPECT_EQ(trash->Count(), 0) << "binned products are deleted after a second";
    EXPECT_LE(engine().pool().TakenCount() + size_t(cola), takenBefore + size_t(colaCrate->Count()))
        << "the binned products went back to the pool";
    EXPECT_EQ(appleShelf->Count(), carried) << "nothing else changed on the shelf";
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), registry->CountAvailableCollectibles());
}

TEST_F(StoreEndToEnd, TheAutopilotStocksEveryShelfThroughTheInputActions) {
    // The built-in player, in process: after two simulated minutes both bought shelves are full
    // and nothing broke a rule of the store on the way.
    {  // the built-in player goes before the engine it drives
        PlayLoop loop(engine(), true);
        Autopilot& autopilot = *loop.autopilot();
        StoreChecks& checks = loop.checks();
        for (int second = 0; second < 120; ++second) {
            for (int f = 0; f < 60; ++f) loop.Frame();
            if (appleShelf->IsFull() && colaShelf->IsFull()) break;
        }
        checks.Check();
        EXPECT_TRUE(appleShelf->IsFull()) << appleShelf->Count() << " of " << appleShelf->Limit();
        EXPECT_TRUE(colaShelf->IsFull()) << colaShelf->Count() << " of " << colaShelf->Limit();
        EXPECT_EQ(autopilot.stats().itemsDelivered, uint64_t(appleShelf->Count() + colaShelf->Count()));
        EXPECT_EQ(autopilot.stats().tasksAbandoned, 0u);
        EXPECT_TRUE(checks.allOk()) << checks.ToSummary().ToJson();
        EXPECT_GT(checks.products().checks, 0u);
    }

    // Leaving the game (it saves on pause) and starting it again: the shelves come back bought
    // and stocked, and the shoppers' counter counts them once.
    const int apples = appleShelf->Count(), colas = colaShelf->Count();
    engine().SetApplicationPaused(true);
    session_.reset();
    Options options;
    options.headless = true;
    options.saveDir = dir_.string();
    options.timeServerHost = "127.0.0.1";
    options.timeServerPort = 1;
    session_ = std::make_unique<GameSession>(options);
    std::string error;
    ASSERT_TRUE(session_->Start(&error)) << error;
    Frames(2);
    Shelf* apple = Find<Shelf>(engine().scene(), "AppleShelf");
    Shelf* cola = Find<Shelf>(engine().scene(), "ColaShelf");
    ASSERT_TRUE(apple && cola);
    for (Shelf* shelf : {apple, cola}) {
        EXPECT_TRUE(shelf->gameObject()->GetComponent<Unlocker>()->Unlocked());
        EXPECT_TRUE(shelf->enabled()) << shelf->gameObject()->name();
    }
    EXPECT_EQ(apple->Count(), apples);
    EXPECT_EQ(cola->Count(), colas);
    EXPECT_EQ(LevelManager::I()->AvailableCollectiblesCounter(), apples + colas);
    EXPECT_EQ(LevelManager::I()->CountAvailableCollectibles(), apples + colas);
}

// ---------------------------------------------------------------------------------------------
// The program, played by its autopilot.
// ---------------------------------------------------------------------------------------------

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

ProgramRun RunProgram(const std::string& args) {
    const std::string cmd = std::string("env -u DISPLAY ") + SHOPVALE_BINARY + " " + args + " 2>&1";
    ProgramRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The value after "key": in the summary's JSON text (numbers, true/false).
std::string JsonValue(const std::string& json, const std::string& key, size_t from = 0) {
    const size_t k = json.find("\"" + key + "\":", from);
    if (k == std::string::npos) return {};
    size_t v = k + key.size() + 3;
    while (v < json.size() && json[v] == ' ') ++v;
    size_t e = v;
    while (e < json.size() && json[e] != ',' && json[e] != '\n' && json[e] != '}') ++e;
    return json.substr(v, e - v);
}

TEST(AutopilotProgram, PlaysMinutesHeadlessAndKeepsEveryInvariant) {
    const fs::path dir = TempDir("autopilot");
    const fs::path summary = dir / "summary.json";
    const ProgramRun run =
        RunProgram("--headless --autopilot --fast --duration 240 --seed 7 --save-dir " +
                   dir.string() + " --time-server 127.0.0.1:1 --summary " + summary.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string json = test::ReadFile(summary);
    ASSERT_FALSE(json.empty()) << run.output;

    for (const char* key : {"balance", "earned", "level", "unlockers_unlocked", "unlockers_total",
                            "customers_served", "items_sold", "rating", "bots"})
        EXPECT_NE(json.find(std::string("\"") + key + "\":"), std::string::npos) << key << "\n"
                                                                                 << json;
    const size_t inv = json.find("\"invariants\"");
    ASSERT_NE(inv, std::string::npos) << json;
    EXPECT_GE(std::stoll(JsonValue(json, "checked", inv)), 180) << "checked once a second";
    EXPECT_NE(json.find("\"violations\": []", inv), std::string::npos) << json;
    const size_t details = json.find("\"invariant_details\"");
    ASSERT_NE(details, std::string::npos) << json;
    for (const char* name :
         {"balance_never_negative", "products_accounted_for", "shopper_counter_matches",
          "pool_whole", "numbers_are_numbers", "nobody_stuck"}) {
        const size_t at = json.find(std::string("\"") + name + "\"", details);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_EQ(JsonValue(json, "ok", at), "true") << name << "\n" << json;
        EXPECT_GE(std::stoll(JsonValue(json, "checks", at)), 100)
            << name << ": checked once a second";
    }
    EXPECT_EQ(JsonValue(json, "all_ok", details), "true");
    EXPECT_GE(std::stod(JsonValue(json, "lowest_balance")), 0.0);
    // It really played: it bought the first shelves, products went from the generators to the
    // shelves, and the shoppers who bought them were served at the checkout (which takes the
    // autopilot away from stocking).
    EXPECT_GE(std::stoll(JsonValue(json, "customers_served")), 10) << json;
    EXPECT_GE(std::stoll(JsonValue(json, "items_sold")), 10) << json;
    const size_t ap = json.find("\"autopilot\"");
    ASSERT_NE(ap, std::string::npos) << json;
    EXPECT_GE(std::stoll(JsonValue(json, "items_delivered", ap)), 40) << json;
    EXPECT_GE(std::stoll(JsonValue(json, "collect_trips", ap)), 10) << json;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

TEST(AutopilotProgram, OptionParsing) {
    struct Case {
        std::vector<const char*> args;
        bool parses;
        bool autopilot;
    };
    const Case cases[] = {
        {{"shopvale", "--headless"}, true, false},
        {{"shopvale", "--headless", "--autopilot", "--fast", "--duration", "30"}, true, true},
        {{"shopvale", "--autopilot"}, true, true},  // in the window: watch it play
        {{"shopvale", "--autopilot", "--frames", "10", "--screenshot", "x.png"}, true, true},
        {{"shopvale", "--autopilot=yes"}, false, false},
        {{"shopvale", "--auto-pilot"}, false, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto o = ParseOptions(int(c.args.size()), c.args.data(), &error);
        ASSERT_EQ(o.has_value(), c.parses) << c.args.back() << ": " << error;
        if (o)
            EXPECT_EQ(o->autopilot, c.autopilot) << c.args.back();
        else
            EXPECT_FALSE(error.empty());
    }
}

TEST(AutopilotProgram, IsListedInTheUsage) {
    const ProgramRun run = RunProgram("--help");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("--autopilot"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace shopvale

// The autopilot spends what the store earns (tests/fixtures/autopilot_progress.json: a floor with a
// navigation mesh, the player, an apple generator, stage 1 with two locked apple shelves A (60)
// and B (150), each with its ShelfInfo zone in front, stage 2 behind it with shelf C (400), the
// shelf panel in its built-in layout, the staff panel laid out on the screen with the HUD's
// Staff button, and the workers' manager). Every payment goes through the screen: the scripted
// pointer presses the panels' buttons at their rectangles, the same way the mouse does, so the
// tests see the panels' own pointer and click handling at work. The unlocks have no waiting time.
// Last, the program itself plays a fresh game of the shipped store headless and opens stage 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "simulation/autopilot.h"
#include "characters/player.h"
#include "characters/workers_manager.h"
#include "services/camera_manager.h"
#include "economy/level_object_manager.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/engine.h"
#include "platform/input/input_system.h"
#include "platform/random.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_image.h"
#include "save_fixture.h"
#include "ui/shelf_info.h"
#include "ui/shelf_info_panel.h"
#include "ui/worker_info_panel.h"
#include "test_files.h"

namespace shopvale {
namespace {

constexpr float kDt = 1.0f / 60.0f;

constexpr const char* kPrices = R"({ "assets": [
  { "type": "UnlockerSO", "id": "test.unlock.60", "fields": { "_unlockPrice": 60, "_timerSeconds": 0 } },
  { "type": "UnlockerSO", "id": "test.unlock.150", "fields": { "_unlockPrice": 150, "_timerSeconds": 0 } },
  { "type": "UnlockerSO", "id": "test.unlock.400", "fields": { "_unlockPrice": 400, "_timerSeconds": 0 } }
] })";

class AutopilotProgress : public ::testing::Test {
protected:
    void SetUp() override {
        sv::Random::SetSource(&seeded);
        std::string error;
        ASSERT_TRUE(engine.LoadAssets(&error)) << error;
        ASSERT_TRUE(engine.assets().LoadJson(kPrices, "autopilot_prices.json", &error)) << error;
        const std::string store =
            test::ReadFile(std::string(SHOPVALE_TEST_DIR) + "/fixtures/autopilot_progress.json");
        ASSERT_FALSE(store.empty()) << "fixture missing";
        ASSERT_TRUE(engine.LoadSceneJson(store, "autopilot_progress.json", &error)) << error;
        engine.Step(kDt);
        ASSERT_TRUE(PlayerManager::I() && ShelfInfoPanel::I() && WorkerInfoPanel::I() &&
                    WorkersManager::I() && LevelObjectManager::I());
        for (const char* id : {"A", "B"})
            ASSERT_EQ(UnlockerOf(id)->StateCache(), UnlockerStateCache::LockedByMoney) << id;
        ASSERT_FALSE(UnlockerOf("C")->isActiveAndEnabled()) << "stage 2 starts closed";
    }
    void TearDown() override {
        autopilot.reset();  // lets go of the controls while the engine is still there
        sv::Random::SetSource(nullptr);
    }

    Unlocker* UnlockerOf(const std::string& id) {
        sv::GameObject* go = engine.scene().Find("Unlocker" + id);
        return go ? go->GetComponent<Unlocker>() : nullptr;
    }
    ShelfInfo* ZoneOf(const std::string& id) {
        sv::GameObject* go = engine.scene().Find("Zone" + id);
        return go ? go->GetComponent<ShelfInfo>() : nullptr;
    }
    float Balance() { return PlayerManager::I()->CollectedMoney(); }
    void SetBalance(float value) {
        PlayerManager* money = PlayerManager::I();
        if (money->CollectedMoney() > 0) money->RemoveMoney(money->CollectedMoney(), {}, false);
        money->AddMoney(value, {}, /*showNotification=*/false, /*earned=*/false);
    }
    // One frame: the autopilot sets the controls, the engine runs.
    void Frame() {
        autopilot->Tick(kDt);
        engine.Step(kDt);
    }

    sv::SeededRandomSource seeded{5};
    sv::Engine engine;
    std::unique_ptr<Autopilot> autopilot;
};

struct PayCase {
    const char* name;
    float balance;
    bool collapsed;  // the player had collapsed shelf A's panel before
    float paidA;     // what shelf A has been paid after the run
    bool unlockedA;
};

class AutopilotPays : public AutopilotProgress, public ::testing::WithParamInterface<PayCase> {};

TEST_P(AutopilotPays, TheCheapestLockedShelfThroughItsPanelWhenTheBalanceCoversIt) {
    const PayCase& c = GetParam();
    Unlocker* a = UnlockerOf("A");
    Unlocker* b = UnlockerOf("B");
    if (c.collapsed) a->SetShowInfo(false);
    SetBalance(c.balance);
    autopilot = std::make_unique<Autopilot>(engine);
    ShelfInfoPanel* panel = ShelfInfoPanel::I();
    bool heldAtA = false;        // the panel saw the pay button held while showing shelf A
    float balanceAtUnlock = -1;  // the balance on the frame shelf A unlocked
    for (int f = 0; f < 40 * 60; ++f) {
        Frame();
        heldAtA = heldAtA || (panel->Pressing() && panel->GetShelfInfo() == ZoneOf("A"));
        if (balanceAtUnlock < 0 && a->Unlocked()) balanceAtUnlock = Balance();
    }
    EXPECT_FLOAT_EQ(a->PaidAmount(), c.paidA);
    EXPECT_EQ(a->Unlocked(), c.unlockedA);
    EXPECT_FLOAT_EQ(b->PaidAmount(), 0) << "the dearer shelf waits";
    EXPECT_EQ(b->StateCache(), UnlockerStateCache::LockedByMoney);
    const Autopilot::Stats& s = autopilot->stats();
    EXPECT_DOUBLE_EQ(s.moneyPaid, c.paidA);
    EXPECT_EQ(s.unlockersPaid, c.unlockedA ? 1u : 0u);
    EXPECT_EQ(s.payTrips, c.paidA > 0 ? 1u : 0u);
    EXPECT_EQ(heldAtA, c.paidA > 0) << "payments are made by holding the panel's button";
    EXPECT_FALSE(engine.ui().PointerHeld()) << "the finger is lifted at the end";
    if (c.unlockedA) {
        EXPECT_FLOAT_EQ(balanceAtUnlock, c.balance - 60) << "the balance drops by the price";
    } else {
        EXPECT_FLOAT_EQ(Balance(), c.balance - c.paidA);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Balances, AutopilotPays,
    ::testing::Values(PayCase{"InFull", 100, false, 60, true},
                      PayCase{"InFullFromACollapsedPanel", 100, true, 60, true},
                      PayCase{"AnInstalmentWorthTheTrip", 50, false, 50, false},
                      PayCase{"NothingItCannotAfford", 20, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutopilotProgress, NeverPressesThroughSomethingLyingOverTheButton) {
    // A sheet over the whole screen (as a dialog's backdrop would be) takes every press.
    sv::GameObject* go = engine.scene().CreateGameObject("Sheet");
    auto* sheet = go->AddComponent<sv::UiImage>();
    sheet->SetAnchor({0.5f, 0.5f});
    sheet->SetSize({4000, 4000});
    sheet->SetOrder(100);
    sheet->SetRaycastTarget(true);
    SetBalance(100);
    autopilot = std::make_unique<Autopilot>(engine);
    bool atA = false;
    for (int f = 0; f < 20 * 60; ++f) {
        Frame();
        atA = atA || ShelfInfoPanel::I()->GetShelfInfo() == ZoneOf("A");
    }
    EXPECT_TRUE(atA) << "it went to the shelf";
    EXPECT_FLOAT_EQ(UnlockerOf("A")->PaidAmount(), 0);
    EXPECT_FLOAT_EQ(Balance(), 100);
    EXPECT_GT(autopilot->stats().tasksAbandoned, 0u);
    // Once the sheet is gone the same button is pressed.
    engine.scene().Destroy(go);
    for (int f = 0; f < 30 * 60 && !UnlockerOf("A")->Unlocked(); ++f) Frame();
    EXPECT_TRUE(UnlockerOf("A")->Unlocked());
    EXPECT_FLOAT_EQ(Balance(), 40);
}

TEST_F(AutopilotProgress, HiresAndUpgradesThroughTheStaffPanelWhenRichWithoutStarvingTheUnlocks) {
    SetBalance(1000);
    autopilot = std::make_unique<Autopilot>(engine);
    WorkerInfoPanel* staff = WorkerInfoPanel::I();
    WorkersManager* workers = WorkersManager::I();
    bool panelOpened = false;
    for (int f = 0; f < 90 * 60; ++f) {
        Frame();
        panelOpened = panelOpened || staff->gameObject()->activeSelf();
        ASSERT_LE(workers->TargetCount(), std::max(1, LevelObjectManager::I()->CurrentLevel()))
            << "one worker per stage opened";
    }
    const Autopilot::Stats& s = autopilot->stats();
    EXPECT_TRUE(panelOpened);
    EXPECT_FALSE(staff->gameObject()->activeSelf()) << "closed again with its close button";
    EXPECT_EQ(CameraManager::I()->CurrentState(), CameraManager::CameraState::Main);
    // Stage 1 allows one worker with capacity and speed one level up, then both shelves are
    // paid and stage 2 opens; its second worker (200) costs less than shelf C (400), so the
    // autopilot saves for it before paying C.
    EXPECT_EQ(s.staffHired, 1u);
    EXPECT_EQ(workers->TargetCount(), 1);
    ASSERT_EQ(workers->BotsCount(), 1) << "the hired worker came in";
    EXPECT_EQ(workers->Bots()[0]->Stats()._capacityLevel, 1);
    EXPECT_EQ(workers->Bots()[0]->Stats()._speedLevel, 1);
    EXPECT_EQ(s.upgradesBought, 2u);
    EXPECT_TRUE(UnlockerOf("A")->Unlocked());
    EXPECT_TRUE(UnlockerOf("B")->Unlocked());
    EXPECT_EQ(LevelObjectManager::I()->CurrentLevel(), 2);
    EXPECT_FLOAT_EQ(UnlockerOf("C")->PaidAmount(), 0);
    EXPECT_DOUBLE_EQ(s.moneyOnStaff, 100 + 150 + 150);
    EXPECT_DOUBLE_EQ(s.moneyPaid, 60 + 150);
    EXPECT_EQ(s.unlockersPaid, 2u);
    EXPECT_FLOAT_EQ(Balance(), 1000 - 400 - 210) << "every coin went through a panel";
}

TEST_F(AutopilotProgress, ScriptedPointerTapsReachTheScreenUiAtTheNextFrame) {
    // The same path as the mouse: queued, delivered at BeforeUpdate, hit-tested there.
    WorkerInfoPanel* staff = WorkerInfoPanel::I();
    sv::UiButton* show = staff->ButtonShow();
    engine.ui().Layout();
    const sv::Vector2 at = show->ScreenRect().Center();
    sv::ScriptedInputDevice& pad = engine.input().scripted();
    ASSERT_TRUE(pad.PointerDown(at));
    ASSERT_TRUE(pad.PointerUp(at));  // within one frame: both still arrive
    EXPECT_FALSE(staff->gameObject()->activeSelf()) << "nothing happens before the frame";
    engine.Step(kDt);
    EXPECT_TRUE(staff->gameObject()->activeSelf()) << "the tap clicked the Staff button";
    EXPECT_FALSE(engine.ui().PointerHeld());
    // More events than one frame holds are refused, not mixed up.
    for (int i = 0; i < sv::ScriptedInputDevice::kMaxPointerEvents; ++i)
        ASSERT_TRUE(i % 2 ? pad.PointerUp({1, 1}) : pad.PointerDown({1, 1}));
    EXPECT_FALSE(pad.PointerDown({1, 1}));
    engine.Step(kDt);
    EXPECT_TRUE(pad.PointerDown({1, 1})) << "the queue emptied at the frame";
    ASSERT_TRUE(pad.PointerUp({1, 1}));
    engine.Step(kDt);
    EXPECT_FALSE(engine.ui().PointerHeld());
}

// ---------------------------------------------------------------------------------------------
// The shipped store, played from a fresh game by the program's own autopilot.
// ---------------------------------------------------------------------------------------------

// The value after "key": in the summary's JSON text, searching from `from`.
std::string JsonValue(const std::string& json, const std::string& key, size_t from = 0) {
    const size_t k = json.find("\"" + key + "\":", from);
    if (k == std::string::npos) return {};
    size_t v = k + key.size() + 3;
    while (v < json.size() && json[v] == ' ') ++v;
    size_t e = v;
    while (e < json.size() && json[e] != ',' && json[e] != '\n' && json[e] != '}') ++e;
    return json.substr(v, e - v);
}

TEST(AutopilotShippedStore, AFreshGameOpensTheSecondStageWithinTenMinutes) {
    savetest::TempDir dir;
    const std::string summary = dir.File("summary.json");
    const std::string cmd = std::string("env -u DISPLAY ") + SHOPVALE_BINARY +
                            " --headless --fast --autopilot --duration 600 --seed 7 --save-dir " +
                            dir.path() + " --time-server 127.0.0.1:1 --summary " + summary + " > " +
                            dir.File("log.txt") + " 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string json = test::ReadFile(summary);
    ASSERT_FALSE(json.empty()) << test::ReadFile(dir.File("log.txt")).substr(0, 4000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a played run that breaks no rule of the store exits with 0\n"
        << json;
    const size_t inv = json.find("\"invariants\"");
    ASSERT_NE(inv, std::string::npos) << json;
    EXPECT_NE(json.find("\"violations\": []", inv), std::string::npos) << json;
    const std::string level = JsonValue(json, "level");
    ASSERT_FALSE(level.empty()) << json;
    EXPECT_GE(std::stoi(level), 2) << "stage 2 opened\n" << json;
    const size_t ap = json.find("\"autopilot\"");
    ASSERT_NE(ap, std::string::npos) << json;
    EXPECT_GE(std::stoll(JsonValue(json, "unlockers_paid", ap)), 1) << json;
    EXPECT_GT(std::stod(JsonValue(json, "money_paid", ap)), 0.0) << json;
}

}  // namespace
}  // namespace shopvale

// The people of the shipped store: the real "Shopvale" scene loaded headless as the program loads
// it, with the player standing still. Shoppers come in from the street side, walk the store and
// leave again, none of them frozen where it appeared; the balance never dips below zero; the
// staff button on the HUD opens the staff panel, whose pay button hires a worker who then walks
// the store, and a guard hired through its manager appears as well.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/age_panel.h"
#include "app/game_session.h"
#include "app/options.h"
#include "simulation/play_loop.h"
#include "characters/security_manager.h"
#include "characters/visitor_manager.h"
#include "characters/worker.h"
#include "characters/workers_manager.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/input/input_system.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_button.h"
#include "ui/pay_button.h"
#include "ui/worker_info_panel.h"
#include "platform/window/window.h"
#include "platform/window/game_frame.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;

class ShippedStoreBots : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("shopvale-bots-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Options options;
        options.headless = true;
        options.saveDir = dir_.string();
        options.timeServerHost = "127.0.0.1";  // refused at once: no network in tests
        options.timeServerPort = 1;
        options.seed = 7;  // the same shoppers in the same places on every run
        session_ = std::make_unique<GameSession>(options);
        std::string error;
        ASSERT_TRUE(session_->Start(&error)) << error;
        loop_ = std::make_unique<PlayLoop>(engine(), false);
        ASSERT_NE(VisitorManager::I(), nullptr);
        ASSERT_NE(WorkersManager::I(), nullptr);
        ASSERT_NE(SecurityManager::I(), nullptr);
        ASSERT_NE(WorkerInfoPanel::I(), nullptr);
        ASSERT_NE(PlayerManager::I(), nullptr);
    }
    void TearDown() override {
        loop_.reset();
        session_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    sv::Engine& engine() { return session_->engine(); }
    void Step() {
        loop_->Frame();
    }
    void Seconds(float s) {
        for (int i = 0; i < int(s / kDt); ++i) Step();
    }
    static sv::Vector3 Flat(sv::Vector3 v) { return {v.x, 0, v.z}; }
    static float Distance(sv::Vector3 a, sv::Vector3 b) {
        return sv::Vector3::Distance(Flat(a), Flat(b));
    }
    // Clicks the centre of the button as the mouse would; false if it is not on screen.
    bool ClickOn(sv::UiButton* button) {
        engine().ui().Layout();
        if (!button || !button->VisibleOnScreen()) return false;
        const sv::Vector2 centre = button->ScreenRect().Center();
        sv::UiElement* hit = engine().ui().HitTest(centre);
        EXPECT_EQ(hit, button) << "covered by " << (hit ? hit->gameObject()->name() : "nothing");
        engine().ui().Click(centre);
        Step();
        return true;
    }

    // A first start asks the player's age over the middle of the screen; answered as a player
    // would before anything else is pressed.
    void AnswerTheAgeQuestion() {
        sv::GameObject* gate = engine().scene().Find("AgePanel");
        if (!gate || !gate->activeInHierarchy()) return;
        AgePanel* age = gate->GetComponent<AgePanel>();
        ASSERT_NE(age, nullptr);
        age->OnAgeButtonClicked(30);
        age->OnConfirmButtonClicked();
        Step();
        ASSERT_FALSE(gate->activeInHierarchy());
    }

    // The play screen (the HUD with the staff button) replaces the start menu at the first move:
    // a short push of the stick, as a player's first step.
    void LeaveTheStartMenu() {
        sv::ScriptedInputDevice& pad = engine().input().scripted();
        pad.SetVector("<Gamepad>/leftStick", {0, 0.5f});
        for (int i = 0; i < 3; ++i) Step();
        pad.SetVector("<Gamepad>/leftStick", {0, 0});
        Step();
        ASSERT_TRUE(engine().scene().Find("HUD")->activeInHierarchy()) << "still on the start menu";
    }

    fs::path dir_;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<PlayLoop> loop_;  // the store played without the autopilot
};

TEST_F(ShippedStoreBots, ShoppersComeInWalkAndLeaveWhileThePlayerIdles) {
    struct Seen {
        sv::Vector3 spawn;
        float born = 0;
        float farthest = 0;  // from the spawn point, on the floor
    };
    std::map<const Visitor*, Seen> live;
    int spawned = 0, left = 0;
    float shortestWalk = 1e9f;    // of the shoppers that left
    float closestSpawn = 1e9f;    // a newcomer to any shopper already there
    VisitorManager* shoppers = VisitorManager::I();
    float now = 0;
    for (int f = 0; f < int(240 / kDt); ++f) {
        Step();
        now += kDt;
        const auto& bots = shoppers->Bots();
        for (auto it = live.begin(); it != live.end();) {
            if (std::find(bots.begin(), bots.end(), it->first) == bots.end()) {
                ++left;
                shortestWalk = std::min(shortestWalk, it->second.farthest);
                it = live.erase(it);
            } else {
                ++it;
            }
        }
        for (const Visitor* v : bots) {
            const sv::Vector3 at = v->transform()->position();
            auto it = live.find(v);
            if (it == live.end()) {
                for (const auto& [other, seen] : live)
                    closestSpawn =
                        std::min(closestSpawn, Distance(at, other->transform()->position()));
                live.emplace(v, Seen{at, now, 0});
                ++spawned;
            } else {
                it->second.farthest = std::max(it->second.farthest, Distance(at, it->second.spawn));
            }
        }
    }
    EXPECT_GE(spawned, 4) << "the store keeps its minimum of shoppers";
    EXPECT_GE(left, 2) << "shoppers finish and go";
    EXPECT_GE(shortestWalk, 3.0f) << "every shopper that left walked the store first";
    EXPECT_GE(closestSpawn, 0.6f) << "a shopper appeared on top of another";
    for (const auto& [v, seen] : live)
        if (now - seen.born > 60) {
            EXPECT_GE(seen.farthest, 1.0f) << "a shopper stood still for " << now - seen.born << " s";
        }
    loop_->checks().Check();
    EXPECT_GE(loop_->checks().lowestBalance(), 0.0f);
    EXPECT_TRUE(loop_->checks().allOk()) << loop_->checks().ToSummary().ToJson();
}

TEST_F(ShippedStoreBots, TheHudStaffButtonHiresAWorkerWhoWalksAndAGuardAppears) {
    Seconds(2);  // wake-up: the navigation meshes build
    WorkersManager* workers = WorkersManager::I();
    SecurityManager* guards = SecurityManager::I();
    PlayerManager* money = PlayerManager::I();
    WorkerInfoPanel* panel = WorkerInfoPanel::I();
    ASSERT_EQ(workers->BotsCount(), 0);
    EXPECT_FALSE(panel->gameObject()->activeInHierarchy()) << "the staff panel starts closed";

    AnswerTheAgeQuestion();
    if (HasFatalFailure()) return;
    LeaveTheStartMenu();
    if (HasFatalFailure()) return;
    // A fresh store has everything locked: the first shelf, supply box and counter are bought
    // from the starting balance, as the tutorial has the player do, so the worker has work.
    for (const char* name : {"AppleShelf", "AppleCrate", "Cashbox"}) {
        sv::GameObject* go = engine().scene().Find(name);
        ASSERT_NE(go, nullptr) << name;
        ASSERT_GT(go->GetComponent<Unlocker>()->PayFromBalance(), 0) << name;
    }
    Seconds(0.5f);

    const float price = workers->Price();
    ASSERT_GT(price, 0);
    money->AddMoney(price + guards->Price(), sv::Vector3::zero(), /*showNotification=*/false,
                    /*earned=*/false);
    const float before = money->CollectedMoney();

    sv::GameObject* staffButton = engine().scene().Find("StaffButton");
    ASSERT_NE(staffButton, nullptr);
    ASSERT_TRUE(ClickOn(staffButton->GetComponent<sv::UiButton>()));
    ASSERT_TRUE(panel->gameObject()->activeInHierarchy()) << "the HUD button opens the panel";
    PayButton* pay = panel->GetComponentInChildren<PayButton>();
    ASSERT_NE(pay, nullptr);
    ASSERT_TRUE(ClickOn(pay->gameObject()->GetComponent<sv::UiButton>()));
    EXPECT_EQ(workers->TargetCount(), 1);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), before - price);

    Seconds(3);
    ASSERT_EQ(workers->BotsCount(), 1) << "the hired worker comes in";
    const Worker* worker = workers->Bots()[0];
    const sv::Vector3 start = worker->transform()->position();
    float farthest = 0;
    for (int f = 0; f < int(40 / kDt); ++f) {
        Step();
        farthest = std::max(farthest, Distance(worker->transform()->position(), start));
    }
    EXPECT_GE(farthest, 2.0f) << "the worker goes about the store";

    ASSERT_TRUE(guards->IncreasePopulation());
    Seconds(3);
    EXPECT_EQ(guards->BotsCount(), 1);
    EXPECT_GE(money->CollectedMoney(), 0.0f);
    loop_->checks().Check();
    EXPECT_TRUE(loop_->checks().allOk()) << loop_->checks().ToSummary().ToJson();
}

// The staff panel drawn in the real window over the store (under Xvfb; skips without a display):
// the HUD button shows, and once pressed the hire page with its green pay button; after a hire,
// the right arrow turns to the worker's page with its upgrade rows and their pay buttons.
// SHOPVALE_STAFF_SCREENSHOT=<file.png> keeps the pictures (hire page, then "-worker.png").
TEST_F(ShippedStoreBots, TheStaffPanelIsDrawnOverTheStoreInTheWindow) {
    if (!sv::Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    Seconds(1);
    AnswerTheAgeQuestion();
    if (HasFatalFailure()) return;
    LeaveTheStartMenu();
    if (HasFatalFailure()) return;
    sv::UiButton* staff = engine().scene().Find("StaffButton")->GetComponent<sv::UiButton>();
    WorkerInfoPanel* panel = WorkerInfoPanel::I();
    sv::UiButton* pay =
        panel->GetComponentInChildren<PayButton>(true)->gameObject()->GetComponent<sv::UiButton>();
    std::vector<PayButtonSmall*> rows;
    panel->gameObject()->GetComponentsInChildren(rows, true);
    ASSERT_EQ(rows.size(), 2u);
    sv::UiButton* capacityPay = rows[0]->gameObject()->GetComponent<sv::UiButton>();
    sv::UiButton* speedPay = rows[1]->gameObject()->GetComponent<sv::UiButton>();

    sv::Window window;
    sv::WindowSettings settings;
    settings.vsync = false;
    ASSERT_TRUE(window.Open(settings));
    engine().render().SetViewportSize(window.Width(), window.Height());
    engine().render().SetBackend(sv::MakeGlRenderBackend());
    std::vector<unsigned char> pixels;
    int w = 0, h = 0;
    auto picture = [&](const std::string& name) {
        for (int frame = 0; frame < 20 && window.PollEvents(); ++frame) {
            Step();
            sv::DrawGameFrame(engine(), window);
        }
        const fs::path png = dir_ / name;
        pixels.clear();
        if (!window.SaveScreenshot(png.string())) return;
        if (const char* keep = std::getenv("SHOPVALE_STAFF_SCREENSHOT")) {
            std::string to = keep;
            if (name != "staff.png") to = to.substr(0, to.rfind('.')) + "-worker.png";
            fs::copy_file(png, to, fs::copy_options::overwrite_existing);
        }
        int channels = 0;
        if (unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &channels, 3)) {
            pixels.assign(data, data + size_t(w) * h * 3);
            stbi_image_free(data);
        }
    };
    auto share = [&](const sv::UiButton* b, auto test) {
        const sv::UiRect r = b->ScreenRect();
        int n = 0;
        for (int y = std::max(int(r.y), 0); y < std::min(int(r.y + r.height), h); ++y)
            for (int x = std::max(int(r.x), 0); x < std::min(int(r.x + r.width), w); ++x) {
                const unsigned char* p = &pixels[(size_t(y) * w + x) * 3];
                n += test(int(p[0]), int(p[1]), int(p[2])) ? 1 : 0;
            }
        return r.width * r.height > 0 ? float(n) / (r.width * r.height) : 0.0f;
    };
    auto green = [](int r, int g, int b) { return g > 140 && g > r + 50 && g > b + 50; };
    auto blue = [](int r, int, int b) { return b > 170 && b > r + 60; };

    ASSERT_TRUE(ClickOn(staff));
    ASSERT_TRUE(panel->gameObject()->activeInHierarchy());
    picture("staff.png");
    ASSERT_FALSE(pixels.empty());
    // The player's first coins do not pay for a worker: the hire button looks disabled.
    EXPECT_LT(share(pay, green), 0.1f) << "the hire button looks like it would buy";
    EXPECT_GT(share(staff, blue), 0.4f) << "the HUD staff button";

    // With the money (and some for the upgrades) the buttons are the buying green.
    PlayerManager::I()->AddMoney(WorkersManager::I()->Price() + 1000, sv::Vector3::zero(),
                                 /*showNotification=*/false, /*earned=*/false);
    picture("staff-affordable.png");
    ASSERT_FALSE(pixels.empty());
    EXPECT_GT(share(pay, green), 0.4f) << "the pay button of the hire page";
    ASSERT_TRUE(ClickOn(pay));
    Seconds(2);  // the worker comes in
    ASSERT_EQ(WorkersManager::I()->BotsCount(), 1);
    sv::UiButton* right = engine().scene().Find("WorkerInfoPanel")->transform()->Find("Right")
                              ->gameObject()->GetComponent<sv::UiButton>();
    ASSERT_TRUE(ClickOn(right));
    picture("staff-worker.png");
    ASSERT_FALSE(pixels.empty());
    EXPECT_FALSE(pay->gameObject()->activeInHierarchy()) << "the hire face is put away";
    EXPECT_GT(share(capacityPay, green), 0.4f) << "the capacity upgrade button";
    EXPECT_GT(share(speedPay, green), 0.4f) << "the speed upgrade button";

    engine().render().SetBackend(nullptr);  // before the GL context goes
    window.Close();
}

}  // namespace
}  // namespace shopvale

// The staff panel over a small store: the carousel's pages for any number of workers and guards,
// hiring at the next price, the capacity and speed rows with their increases, prices and top
// levels, paying for upgrades (and refusing without money), the cashbox-only switch, the camera
// following the shown bot, and closing when the character moves. Texts come from the shipped
// English string table a frame after they are asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/player_control.h"
#include "platform/render/virtual_camera.h"
#include "staff_fixture.h"

namespace shopvale::test {
namespace {

class WorkerPanelTest : public StaffStoreTest {
public:
    template <class T>
    T* Part(const char* object) {
        sv::GameObject* go = engine->scene().Find(object);
        EXPECT_NE(go, nullptr) << object;
        return go ? go->GetComponent<T>() : nullptr;
    }
    std::string Text(const char* object) {
        sv::UiText* t = Part<sv::UiText>(object);
        return t ? t->text() : std::string("<none>");
    }
    bool Active(const char* object) { return engine->scene().Find(object)->activeInHierarchy(); }
    void Open() {
        engine->scene().Find("showObject")->GetComponent<sv::UiButton>()->onClick.Invoke();
        Steps(1);  // the texts arrive
    }
    void Right() {
        engine->scene().Find("rightObject")->GetComponent<sv::UiButton>()->onClick.Invoke();
        Steps(1);
    }
    void Left() {
        engine->scene().Find("leftObject")->GetComponent<sv::UiButton>()->onClick.Invoke();
        Steps(1);
    }
    void SetMoney(float value) {
        money->RemoveMoney(money->CollectedMoney(), {}, false);
        money->AddMoney(value, {}, /*showNotification=*/false, /*earned=*/false);
    }
};

TEST_F(WorkerPanelTest, StartsHiddenAndPagesThroughHirePagesAndEveryBot) {
    struct Case {
        int workers, guards;
        std::vector<std::string> titles;  // walking right from page 0
    };
    // The page count is one hire page per kind plus one page per bot: 2 workers and 1 guard give 1
    // + 2 + 1 + 1 = 5 pages, an empty store 2.
    const Case cases[] = {
        {0, 0, {"Hire a worker", "Hire a guard"}},
        {2, 1, {"Hire a worker", "Worker 01", "Worker 02", "Hire a guard", "Guard 01"}},
    };
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_EQ(camera->CurrentState(),
              CameraManager::CameraState::Main);  // hidden without a camera move
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles.size());
        ASSERT_TRUE(Spawn(workers, c.workers));
        ASSERT_TRUE(Spawn(guards, c.guards));
        Open();
        ASSERT_EQ(panel->Selection(), 0);
        EXPECT_EQ(panel->PageCount(), int(c.titles.size()));
        for (size_t i = 0; i < c.titles.size(); ++i) {
            EXPECT_EQ(panel->Selection(), int(i));
            EXPECT_EQ(Text("titleObject"), c.titles[i]);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: "Hire a guard" passes, "Guard 01" does not.
            const bool hire = c.titles[i].rfind("Hire", 0) == 0;
            EXPECT_EQ(Active("buyFace"), hire);
            EXPECT_EQ(Active("upgradeFace"), !hire);
            // The workers' pages come first, their hire page included. With 2 workers, pages 0 to
            // 2 are in workers mode and pages 3 and 4 belong to the guards.
            EXPECT_EQ(panel->WorkersMode(), i < size_t(c.workers) + 1);
            Right();
        }
        EXPECT_EQ(panel->Selection(), 0);  // round again
        Left();
        EXPECT_EQ(panel->Selection(), int(c.titles.size()) - 1);  // and back from the first
        // Returns to page 0 before closing, because the panel keeps its page while closed and the
        // next case expects to open on 0.
        Right();
        engine->scene().Find("closeObject")->GetComponent<CloseButton>()->ButtonPressed();
        EXPECT_FALSE(panel->gameObject()->activeSelf());
    }
}

TEST_F(WorkerPanelTest, HiringShowsTheNextPriceAndRefusesWithoutMoney) {
    // With two workers the third costs 300, as the price grows by 100 per worker.
    workers->SetBotsCount(2);
    Open();
    EXPECT_EQ(Text("payTextObject"), "300<sprite=0>");
    EXPECT_EQ(Text("descriptionObject"), "Workers restock shelves and serve at the checkout.");
    // One short of the price: the press must change neither the target count nor the shown price.
    SetMoney(299);
    Part<PayButton>("payObject")->OnButtonPressed.Invoke();
    EXPECT_EQ(workers->TargetCount(), 2);
    EXPECT_EQ(Text("payTextObject"), "300<sprite=0>");
    SetMoney(300);
    // A balance equal to the price is enough. The target count and the next price are checked
    // without stepping a frame, so both must change within the press itself.
    Part<PayButton>("payObject")->OnButtonPressed.Invoke();
    EXPECT_EQ(workers->TargetCount(), 3);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 0);
    EXPECT_EQ(Text("payTextObject"), "400<sprite=0>");
    // The guard page hires guards at their own price.
    Left();
    EXPECT_EQ(Text("titleObject"), "Hire a guard");
    EXPECT_EQ(Text("payTextObject"), "100<sprite=0>");
}

TEST_F(WorkerPanelTest, UpgradeRowsShowValuesIncreasesPricesAndTheTop) {
    ASSERT_TRUE(Spawn(workers, 1));
    Worker& w = *workers->Bots()[0];
    Open();
    Right();
    ASSERT_EQ(panel->SelectedWorker(), &w);
    // The row shows the present value, then what the next level adds: 3 now, 5 after paying.
    EXPECT_EQ(Text("capacityTextObject"), "Capacity: 3/+2");
    EXPECT_EQ(Text("capacityPayTextObject"), "150<sprite=0>");
    EXPECT_EQ(Text("speedTextObject"), "Speed: 3/+.25");
    EXPECT_EQ(Text("speedPayTextObject"), "150<sprite=0>");

    // One press of the capacity button: the balance before it and what the row, the button and the
    // hands show afterwards. The rows build on each other, each starting from the level the last
    // one reached.
    struct Pay {
        float balance;
        bool paid;
        const char* capacityRow;
        const char* capacityButton;
        int carry;
    };
    const char* capacityPay = "capacityPayObject";
    // The limit climbs 3, 5, 7, 9, 12, and each button text names the price of the step after it.
    // Every paid row brings exactly that price, so a purchase leaves 0.
    const Pay pays[] = {
        {149, false, "Capacity: 3/+2", "150<sprite=0>", 3},
        {150, true, "Capacity: 5/+2", "300<sprite=0>", 5},
        {300, true, "Capacity: 7/+2", "600<sprite=0>", 7},
        {600, true, "Capacity: 9/+3", "1,000<sprite=0>", 9},
        {1000, true, "Capacity: 12", "MAX", 12},
        {5000, false, "Capacity: 12", "MAX", 12},  // the top: nothing more to buy
    };
    for (const Pay& p : pays) {
        SCOPED_TRACE(p.balance);
        SetMoney(p.balance);
        Part<PayButtonSmall>(capacityPay)->OnButtonPressed.Invoke();
        Steps(1);
        EXPECT_FLOAT_EQ(money->CollectedMoney(), p.paid ? 0 : p.balance);
        EXPECT_EQ(Text("capacityTextObject"), std::string(p.capacityRow));
        EXPECT_EQ(Text("capacityPayTextObject"), std::string(p.capacityButton));
        EXPECT_EQ(w.Col()->Limit(), p.carry);
        // An upgrade has to reach both the worker's own stats and the manager's record for it.
        EXPECT_EQ(workers->GetStats(0)._capacityLevel, w.Stats()._capacityLevel);
    }
    EXPECT_FALSE(Part<sv::UiButton>("capacityPayObject")->interactable());

    // Speed up to the top: the button keeps its last price and stops being pressable.
    for (float price : {150.0f, 300.0f, 600.0f, 1000.0f}) {
        SetMoney(price);
        Part<PayButtonSmall>("speedPayObject")->OnButtonPressed.Invoke();
        Steps(1);
        EXPECT_FLOAT_EQ(money->CollectedMoney(), 0) << price;
    }
    // Four paid steps take the speed from 3 to 4, and with no next level the "/+" part disappears.
    EXPECT_EQ(Text("speedTextObject"), "Speed: 4");
    EXPECT_EQ(Text("speedPayTextObject"), "1,000<sprite=0>");
    EXPECT_FALSE(Part<sv::UiButton>("speedPayObject")->interactable());
    EXPECT_FLOAT_EQ(w.Agent()->speed(), 4.0f);
    EXPECT_EQ(workers->GetStats(0), w.Stats());
}

TEST_F(WorkerPanelTest, SpeedIncreasesKeepTwoDecimalsWithoutALeadingZero) {
    struct Case {
        float increase;
        const char* text;
    };
    // The zero before the point is dropped, also after a minus sign, but two decimals stay. 12.125
    // is exact in binary and so a true tie, which goes to the even digit: 12.12.
    for (const Case c : {Case{0.25f, ".25"}, Case{1.5f, "1.50"}, Case{0, ".00"},
                         Case{-0.25f, "-.25"}, Case{12.125f, "12.12"}})
        EXPECT_EQ(WorkerInfoPanel::SpeedIncreaseText(c.increase), c.text) << c.increase;
}

TEST_F(WorkerPanelTest, TheCashboxOnlySwitchIsForWorkersAndIsRemembered) {
    ASSERT_TRUE(Spawn(workers, 1));
    ASSERT_TRUE(Spawn(guards, 1));
    Worker& w = *workers->Bots()[0];
    Open();
    Right();  // worker 01
    EXPECT_TRUE(Active("cashboxRowObject"));
    sv::UiToggle* toggle = Part<sv::UiToggle>("toggleObject");
    EXPECT_FALSE(toggle->isOn());
    // Switching the toggle must reach the worker and its record at once, with no frame in between.
    toggle->SetIsOn(true);
    EXPECT_TRUE(w.CashboxOnly());
    EXPECT_TRUE(workers->GetStats(0)._stayOnCashbox);
    // The pages run hire worker, worker 01, hire guard, guard 01, so two steps are needed to pass
    // the guards' hire page.
    Right();
    Right();  // guard 01
    EXPECT_EQ(panel->SelectedWorker(), guards->Bots()[0]);
    EXPECT_FALSE(Active("cashboxRowObject"));
    // Back on the worker the switch shows its state, without switching anything.
    Left();
    Left();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(w.CashboxOnly());
}

TEST_F(WorkerPanelTest, TheCameraFollowsTheShownBotAndMovingClosesThePanel) {
    ASSERT_TRUE(Spawn(workers, 1));
    Worker& w = *workers->Bots()[0];
    sv::VirtualCamera* notPlayer = Part<sv::VirtualCamera>("camObject");
    Open();
    Open();  // pressed twice: still one close
    // A hire page has no bot to show and uses the Focus state. The bot's page below changes to
    // FocusNotPlayer, whose camera follows the bot's centre.
    EXPECT_EQ(camera->CurrentState(), CameraManager::CameraState::Focus);
    Right();
    EXPECT_EQ(camera->CurrentState(), CameraManager::CameraState::FocusNotPlayer);
    EXPECT_EQ(notPlayer->Follow(), w.Center());
    ASSERT_NE(PlayerControl::I(), nullptr);
    PlayerControl::I()->move.Invoke(sv::Vector3{0, 0, 1});
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_EQ(camera->CurrentState(), CameraManager::CameraState::Main);
    // Closed, moving again changes nothing; reopened, the panel is back on its page.
    camera->SetActiveCamera(CameraManager::CameraState::Focus);
    // The camera was put into Focus by hand, so a closed panel that still reacted to movement
    // would show itself by switching back to Main.
    PlayerControl::I()->move.Invoke(sv::Vector3{0, 0, 1});
    EXPECT_EQ(camera->CurrentState(), CameraManager::CameraState::Focus);
    Open();
    EXPECT_EQ(panel->Selection(), 1);
    EXPECT_EQ(Text("titleObject"), "Worker 01");
}

}  // namespace
}  // namespace shopvale::test

// World labels over shelves, locked objects and customers: the visibility pass with its 0.1
// hysteresis on the ground plane, the show/hide animation and the pool, the shelf label's count and
// product, the price label's counting, the timer circle, the product icon, the countdown texts of a
// real unlocker and the balance counter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "core/extensions.h"
#include "ui/money_notification.h"
#include "platform/localization.h"
#include "platform/pool.h"
#include "platform/prefab.h"
#include "platform/render/camera.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "store_fixture.h"
#include "ui/collectible_icon_ui.h"
#include "ui/collector_gui.h"
#include "ui/hover_ui_manager.h"
#include "ui/money_notification_label.h"
#include "ui/timer_circle.h"
#include "ui/timer_text_countdown_gui.h"
#include "ui/timer_ui.h"
#include "ui/ui_text_updater.h"
#include "ui/unlock_collector_gui.h"
#include "unlock_fixture.h"

namespace shopvale::test {
namespace {

// Drives world labels through a real HoverUIManager: a test hangs a label over a target, places
// the player, advances the engine and reads back the label's text, scale, colour or pool state.
// HoverUITest builds the manager, player and camera in code on top of the store fixture, while
// CountdownTest loads a scene from JSON so that a real unlocker asks for its own label. Whether a
// label shows depends on the player's distance, so at least one frame has to run after the player
// is moved before the visibility pass takes effect.
constexpr float kDt = 0.01f;

// Something a label can hang over: a point with an offset.
class Marker : public sv::Component, public IHoverable {
public:
    sv::Transform* GetTransform() const override { return transform(); }
    // The offset goes through the object's transform, so the point follows the object: a marker at
    // (1, 0, 2) with the default offset hangs its label at (1, 2, 2).
    sv::Vector3 HoverAbove() const override { return transform()->TransformPoint(offset); }
    sv::Vector3 UIOffset() const override { return offset; }
    sv::Transform* Center() const override { return transform(); }
    uint8_t Ticks() const override { return 0; }
    sv::Vector3 offset{0, 2, 0};
};

class HoverUITest : public StoreTest {
protected:
    // The manager is built in code, so its start-up call is made by hand. The player's hands are
    // registered with the money manager because the visibility pass depends on them: with null
    // hands no label comes into view.
    HoverUITest() {
        sv::GameObject* go = scene().CreateGameObject("HoverUI");
        labels = go->AddComponent<HoverUIManager>();
        labels->InitializeStartup();
        player = MakeHands("Player");
        money->SetPlayerHands(player);
        sv::GameObject* cam = scene().CreateGameObject("Camera");
        cam->transform()->SetPosition({0, 10, -10});
        cam->transform()->SetEulerAngles({45, 0, 0});
        camera = cam->AddComponent<sv::Camera>();
    }

    Marker* MakeMarker(sv::Vector3 at) {
        auto* m = scene().CreateGameObject("Marker")->AddComponent<Marker>();
        m->transform()->SetPosition(at);
        return m;
    }
    void PlayerAt(sv::Vector3 p) { player->transform()->SetPosition(p); }
    // Each frame lasts kDt, so n frames are n hundredths of a second: 40 frames make 0.4 s, enough
    // for the 0.33 s of the show or hide animation.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }

    HoverUIManager* labels = nullptr;
    TestHands* player = nullptr;
    sv::Camera* camera = nullptr;
};

TEST_F(HoverUITest, LabelsShowNearThePlayerWithAHysteresisOfATenth) {
    // A hidden label appears inside 4.9 and a shown one disappears beyond 5, so at 4.95 the result
    // depends on shownBefore. The gap keeps a label from flickering while the player stands near
    // the edge.
    struct Case {
        bool shownBefore;
        float distance;  // on the ground plane
        bool shownAfter;
    };
    const Case cases[] = {
        {false, 4.95f, false},  // inside 5 but not inside 4.9: stays hidden
        {false, 4.85f, true},  {false, 3.0f, true}, {false, 5.0f, false},
        {true, 5.05f, false},  {true, 4.95f, true},  // between 4.9 and 5: stays shown
        {true, 5.0f, true},                          // exactly on the radius is not beyond it
        {true, 8.0f, false},
    };
    for (const Case& c : cases) {
        // The label hangs 2 units up and far above the player's height: only x and z count.
        Marker* target = MakeMarker({0, 7, 0});
        TimerUI* label = labels->AddVisitorTimerUI(target);
        ASSERT_NE(label, nullptr);
        // Distances of 1 and 20 are well clear of both limits, so one frame brings the label into
        // the wanted starting state.
        PlayerAt(c.shownBefore ? sv::Vector3{0, 0, 1} : sv::Vector3{0, 0, 20});
        Frames(1);
        ASSERT_EQ(label->IsActivated(), c.shownBefore);
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the ground distance
        // equals c.distance: 4.95 gives x 2.97 and z 3.96.
        PlayerAt({c.distance * 0.6f, 0, c.distance * 0.8f});
        Frames(1);
        EXPECT_EQ(label->IsActivated(), c.shownAfter)
            << c.distance << (c.shownBefore ? " shown" : " hidden");
        labels->RemoveUI(label);
    }
}

TEST_F(HoverUITest, AShownLabelGrowsToItsScaleAndFacesTheCamera) {
    Marker* target = MakeMarker({1, 0, 2});
    TimerUI* label = labels->AddVisitorTimerUI(target);
    // Taken from the pool hidden at scale zero, under the manager, already at its place.
    EXPECT_EQ(label->transform()->parent(), labels->transform());
    EXPECT_EQ(label->transform()->localScale(), sv::Vector3::zero());
    EXPECT_FALSE(label->IsActivated());
    EXPECT_EQ(label->transform()->position(), (sv::Vector3{1, 2, 2}));

    PlayerAt({0, 0, 0});
    Frames(1);
    EXPECT_TRUE(label->IsActivated());
    EXPECT_TRUE(label->Tweening());
    Frames(40);  // 0.4 s > 0.33 s
    EXPECT_FALSE(label->Tweening());
    EXPECT_NEAR(label->transform()->localScale().x, 0.014f, 1e-6f);
    const sv::Quaternion r = label->transform()->rotation(), c = camera->transform()->rotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(r.x * c.x + r.y * c.y + r.z * c.z + r.w * c.w), 1, 1e-5f);
    // It follows a moving target.
    target->transform()->SetPosition({2, 0, 2});
    Frames(1);
    EXPECT_EQ(label->transform()->position(), (sv::Vector3{2, 2, 2}));

    // Walking away shrinks it over 0.33 s, then its object goes off.
    PlayerAt({0, 0, 30});
    Frames(10);
    EXPECT_TRUE(label->gameObject()->activeSelf());
    EXPECT_LT(label->transform()->localScale().x, 0.014f);
    Frames(30);
    EXPECT_FALSE(label->gameObject()->activeSelf());
    EXPECT_EQ(label->transform()->localScale(), sv::Vector3::zero());
}

TEST_F(HoverUITest, WithoutAPlayerNothingChanges) {
    money->SetPlayerHands(nullptr);
    // The label hangs over the origin, where a player standing close would bring it into view.
    // Without hands there is no position to measure from, and the label stays hidden.
    TimerUI* label = labels->AddVisitorTimerUI(MakeMarker({0, 0, 0}));
    Frames(5);
    EXPECT_FALSE(label->IsActivated());
}

TEST_F(HoverUITest, ALabelWithoutATargetSitsAtTheOriginAndOneWhoseTargetWentDoesToo) {
    // A label without a target still takes part in the visibility pass, from the origin: the
    // player at (0, 0, 1) is one unit away. The target at (10, 0, 10) is about 13.5 units away, so
    // its label stays hidden at first.
    TimerUI* lost = labels->AddVisitorTimerUI(nullptr);
    Marker* target = MakeMarker({10, 0, 10});
    TimerUI* label = labels->AddVisitorTimerUI(target);
    PlayerAt({0, 0, 1});
    Frames(1);
    EXPECT_TRUE(lost->IsActivated());
    EXPECT_FALSE(label->IsActivated());
    scene().Destroy(target->gameObject());
    Frames(2);
    // The label must drop its reference when the target's object is destroyed instead of keeping a
    // stale pointer. From then on it behaves like a label that never had a target.
    EXPECT_EQ(label->Hoverable(), nullptr);
    EXPECT_TRUE(label->IsActivated());  // now at the origin, near the player
    EXPECT_EQ(label->transform()->position(), sv::Vector3::zero());
}

TEST_F(HoverUITest, ARemovedLabelShrinksAndIsBackInThePoolAfterHalfASecond) {
    TimerUI* label = labels->AddVisitorTimerUI(MakeMarker({0, 0, 0}));
    PlayerAt({0, 0, 0});
    Frames(40);
    ASSERT_TRUE(label->IsActivated());
    const size_t taken = sv::ObjectPool::Get().TakenCount();
    labels->RemoveUI(label);
    // The manager's list drops the label at once, but the object stays taken from the pool until
    // 0.5 s have passed. That is longer than the 0.33 s animation, so the next user does not
    // receive a label that is still shrinking.
    EXPECT_TRUE(labels->UIList().empty());
    EXPECT_FALSE(label->IsActivated());
    Frames(20);  // 0.2 s: shrinking
    EXPECT_GT(label->transform()->localScale().x, 0);
    EXPECT_EQ(sv::ObjectPool::Get().TakenCount(), taken);
    Frames(20);  // 0.4 s: shrunk and off, not yet returned
    EXPECT_FALSE(label->gameObject()->activeSelf());
    EXPECT_EQ(sv::ObjectPool::Get().TakenCount(), taken);
    Frames(11);  // 0.51 s
    EXPECT_EQ(sv::ObjectPool::Get().TakenCount(), taken - 1);
    // Removing it again changes nothing; the next label reuses the pooled one.
    labels->RemoveUI(label);
    TimerUI* again = labels->AddVisitorTimerUI(MakeMarker({0, 0, 0}));
    EXPECT_EQ(again, label);
}

TEST_F(HoverUITest, TheShelfLabelShowsTheCountAndFollowsAProductChange) {
    TestContainer* shelf = MakeContainer<TestContainer>("Shelf", [](TestContainer& c) {
        c._acceptedAll = true;
        c.limit = 20;
    });
    Fill(shelf, apple, 3);
    CollectorGUI* label = labels->AddDisplayUI(shelf, apple);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(shelf->ColGUI(), label);
    PlayerAt({0, 0, 0});
    Frames(2);
    EXPECT_EQ(label->Text()->text(), "3");
    EXPECT_EQ(label->IconUI()->CurrentCollectible(), apple);
    Fill(shelf, apple, 2);
    // No frame runs between the filling and this check, so the label has to react to the change of
    // count itself and not in a later update.
    EXPECT_EQ(label->Text()->text(), "5");

    // A new product shows at once: its icon and the count.
    shelf->SetMainCollectible(cola, true);
    EXPECT_EQ(label->IconUI()->CurrentCollectible(), cola);
    EXPECT_EQ(label->Reference(), cola);
    EXPECT_EQ(label->Text()->text(), std::to_string(shelf->DisplayValue()));
    // A thousand-odd items read with the group separator.
    label->UpdateText(0, 1234);
    EXPECT_EQ(label->Text()->text(), "1,234");
}

TEST_F(HoverUITest, ARecycledShelfLabelListensOnlyToItsNewShelf) {
    auto shelfOf = [&](const char* name) {
        return MakeContainer<TestContainer>(name, [](TestContainer& c) {
            c._acceptedAll = true;
            c.limit = 20;
        });
    };
    TestContainer* first = shelfOf("First");
    TestContainer* second = shelfOf("Second");
    PlayerAt({0, 0, 0});
    CollectorGUI* label = labels->AddDisplayUI(first, apple);
    Frames(2);
    labels->RemoveUI(label);
    // 0.6 s is past the 0.5 s after which a removed label returns to the pool, so the next request
    // gets the same object. Without that reuse the test could not show a listener left over from
    // the first shelf.
    Frames(60);
    Fill(second, cola, 4);
    CollectorGUI* reused = labels->AddDisplayUI(second, cola);
    ASSERT_EQ(reused, label);
    Frames(2);
    EXPECT_EQ(reused->Text()->text(), "4");
    EXPECT_EQ(reused->IconUI()->CurrentCollectible(), cola);
    // The first shelf still exists and its count still changes. A listener left on it would
    // replace the 4 with a 7.
    Fill(first, apple, 7);  // the old shelf no longer writes into it
    EXPECT_EQ(reused->Text()->text(), "4");
}

TEST_F(HoverUITest, AShelfWithoutAProductShowsTheLocalisedEmptyText) {
    TestContainer* shelf =
        MakeContainer<TestContainer>("Shelf", [](TestContainer& c) { c._acceptedAll = true; });
    CollectorGUI* label = labels->AddDisplayUI(shelf, nullptr);
    PlayerAt({0, 0, 0});
    Frames(3);  // shown, started, and the answer arrived a frame later
    const std::string expected =
        engine.localization().Resolve("SVL_TranslationsTable", "shelf_empty_text");
    // An empty translation would let the comparison below pass for a label that shows nothing, so
    // it is ruled out first.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(label->Text()->text(), expected);
}

TEST_F(HoverUITest, ThePriceLabelCountsDownOnlyWhileShown) {
    Marker* target = MakeMarker({0, 0, 0});
    // The manager is the unlockers' label provider; its price label is the game's own.
    ASSERT_EQ(IUnlockLabelProvider::Current(), labels);
    UnlockCollectorGUI* label = labels->AddUnlockUI(nullptr);
    ASSERT_NE(label, nullptr);
    label->SetHoverAbove(target);
    // This amount appears as it is in the first frame, whereas the later change to 300 is counted
    // down over several frames.
    label->UpdateAllText(500);
    PlayerAt({0, 0, 0});
    Frames(1);
    EXPECT_EQ(label->text->text(), "500");
    label->UpdateText(300);
    Frames(1);
    EXPECT_GT(label->VisualMoneyValue(), 300);  // counting
    Frames(50);                                 // half a second
    EXPECT_EQ(label->text->text(), "300");

    // Hidden, it does not count; shown again it catches up.
    PlayerAt({0, 0, 30});
    Frames(1);
    // The value is read once the label is hidden. UpdateText still sets 100 as the new goal, but
    // 50 frames, which were enough for the count from 500 to 300, must not move the visible value.
    const float before = label->VisualMoneyValue();
    label->UpdateText(100);
    Frames(50);
    EXPECT_FLOAT_EQ(label->VisualMoneyValue(), before);
    EXPECT_EQ(label->text->text(), "300");
    PlayerAt({0, 0, 0});
    Frames(60);
    EXPECT_EQ(label->text->text(), "100");
}

TEST_F(HoverUITest, AFreshPriceLabelJumpsToItsFirstAmount) {
    UnlockCollectorGUI* label = labels->AddUnlockUI(nullptr);
    // The label has no target and therefore sits at the origin, so the player is placed there to
    // bring it into view. Having shown no amount yet, it has nothing to count from and reaches
    // 2500 in a single frame.
    PlayerAt({0, 0, 0});
    label->UpdateText(2500);
    Frames(1);
    EXPECT_EQ(label->text->text(), "2,500");
}

TEST_F(HoverUITest, TheTimerCircleGlidesToOneMinusCompletionInItsGradientColour) {
    TimerUI* label = labels->AddVisitorTimerUI(MakeMarker({0, 0, 0}));
    TimerCircle* circle = label->Circle();
    ASSERT_NE(circle, nullptr);
    sv::UiImage* fill = circle->InnerCircle();
    PlayerAt({0, 0, 0});
    Frames(1);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 1);  // the basic fill when shown
    // The fill is the share of time left, so a completion of 0.25 gives 0.75. The cases move the
    // fill both down and up, and the last one has to leave it at 0.5, because the slower frame
    // after the loop starts from there.
    struct Case {
        float completion;
        float fill;
    };
    const Case cases[] = {{0, 1}, {0.25f, 0.75f}, {1, 0}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        label->SetTimerValues(c.completion);
        Frames(1);  // dt x 100 = 1: it lands within the frame
        EXPECT_NEAR(fill->fillAmount(), c.fill, 1e-5f) << c.completion;
        const sv::Color expected = EvaluateGradient(circle->Gradient(), 1 - c.completion);
        EXPECT_EQ(fill->color(), expected) << c.completion;
    }
    // A slower frame moves only part of the way.
    label->SetTimerValues(0);
    engine.Step(0.004f);
    // A frame of 0.004 s covers 0.004 * 100 = 0.4 of the way from 0.5 to 1, which gives 0.7.
    EXPECT_NEAR(fill->fillAmount(), 0.5f + 0.5f * 0.4f, 1e-4f);
}

TEST_F(HoverUITest, TheProductIconLiesOnItsLongSideAndFitsOneSize) {
    struct Case {
        sv::Vector3 size;
        sv::Vector3 euler;
    };
    // The size (1.7, 1, 2) is the borderline case: 1.7 is above 1.65 but below 0.9 * 2 = 1.8, so
    // the product is not laid on its side. Being deeper than tall, it is turned about x instead.
    const Case cases[] = {
        {{2, 1, 1}, {0, 0, 90}},  // 2 > 1.65 and 2 >= 0.9: on its side
        {{1, 1, 2}, {90, 0, 0}},  // deeper than tall: turned about x
        {{1, 1, 1}, {0, 0, 0}},   // a cube is not turned
        {{1.7f, 1, 2}, {90, 0, 0}}, {{0.5f, 1, 0.5f}, {0, 0, 0}},
    };
    CollectorGUI* label = labels->AddDisplayUI(MakeMarker({0, 0, 0}), nullptr);
    CollectibleIconUI* icon = label->IconUI();
    ASSERT_NE(icon, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        // A new id for each case keeps the assets apart, so the lookup below cannot return a
        // product of an earlier size. The doubled braces in the JSON template become single ones
        // when it is formatted.
        const std::string id = "t.sized." + std::to_string(n++);
        std::string error;
        ASSERT_TRUE(engine.assets().LoadJson(
            sv::Format(
                R"({{ "assets": [ {{ "type": "CollectibleSO", "id": "{}", "fields": {{ "_name": 909,
                "_size": [{}, {}, {}], "_price": 1, "_weight": 1, "_mesh": "t.mesh" }} }} ] }})",
                id, c.size.x, c.size.y, c.size.z),
            id + ".json", &error))
            << error;
        CollectibleSO* so = engine.assets().Get<CollectibleSO>(id);
        ASSERT_NE(so, nullptr);
        icon->SetNewCollectible(so);
        const sv::Transform* holder =
            icon->gameObject()->transform()->Find("IconParent")->Find("Model");
        const sv::Quaternion want = sv::Quaternion::Euler(c.euler);
        const sv::Quaternion got = holder->localRotation();
        EXPECT_NEAR(std::fabs(want.x * got.x + want.y * got.y + want.z * got.z + want.w * got.w), 1,
                    1e-5f)
            << c.size.x << "," << c.size.y << "," << c.size.z;
        // The scale is one over the sum of the three sides, so larger products shrink more: (2, 1,
        // 1) gives 1 / 4 = 0.25 and (1, 1, 1) gives a third.
        const float k = 1 / (c.size.x + c.size.y + c.size.z);
        EXPECT_NEAR(holder->localScale().x, k, 1e-6f);
        EXPECT_EQ(holder->localPosition(), sv::Vector3::zero());
    }
    icon->SetNewCollectible(nullptr);
    EXPECT_EQ(icon->CurrentCollectible(), nullptr);
    EXPECT_FLOAT_EQ(CollectibleIconUI::ZDepth(1, 2), std::sqrt(8.0f) / 2);
}

TEST_F(HoverUITest, TheBalanceCounterShowsTheSmoothedBalance) {
    auto* text = scene().CreateGameObject("Balance")->AddComponent<sv::UiText>();
    auto* counter = scene().CreateGameObject("Counter")->AddComponent<UITextUpdater>();
    counter->text = text;
    Frames(1);
    EXPECT_EQ(text->text(), "80");
    money->AddMoney(2420, {}, /*showNotification=*/false, /*earned=*/true);
    Frames(1);
    const float shown = money->CollectedMoneyVisualValue();
    EXPECT_GT(shown, 80);
    EXPECT_LT(shown, 2500);
    EXPECT_EQ(text->text(), sv::FormatN0(shown));
    Frames(300);
    EXPECT_EQ(text->text(), "2,500");
    // Once the balance is shown, a frame allocates nothing.
    sv::test::AllocationCounter allocations;
    Frames(10);
    EXPECT_EQ(allocations.Count(), 0u);
}

TEST_F(HoverUITest, AMoneyNotificationIsAWorldTextWithTheCoin) {
    // The test registers its own prefab with a text in world space, so its size on screen depends
    // on the camera and on the object's scale, which the notification animates.
    sv::Prefab* prefab = scene().AddPrefab(std::make_unique<sv::CodePrefab>(
        "MoneyNotification", [](sv::Scene& s, sv::Transform* parent) {
            sv::GameObject* go = s.CreateGameObject("MoneyNotification", parent);
            go->AddComponent<MoneyNotification>();
            auto* text = go->AddComponent<sv::UiText>();
            text->SetSpace(sv::UiSpace::World);
            text->SetSize({240, 64});
            go->AddComponent<MoneyNotificationLabel>();
            return go;
        }));
    // Notifications are created under the label manager's object, which is why the search through
    // its children finds the text. No label is added in this test, so exactly one text means
    // exactly one notification.
    money->SetNotification(prefab, labels->transform());
    camera->transform()->SetPosition({0, 8, -12});
    money->RemoveMoney(25, {0, 0, 0}, true);
    Frames(5);
    std::vector<sv::UiText*> texts;
    labels->gameObject()->GetComponentsInChildren(texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text(), "-25<sprite=0>");
    EXPECT_TRUE(texts[0]->HasSprite(sv::kCoinSprite));
    EXPECT_EQ(texts[0]->color(), (sv::Color{1, 0, 0, 1}));
    EXPECT_TRUE(texts[0]->VisibleOnScreen());
    // Pixels per unit grow with the object's scale, so a larger value 0.3 s later shows that the
    // animation was still running after the first five frames.
    const float grown = texts[0]->PixelsPerUnit();
    Frames(30);
    EXPECT_GT(texts[0]->PixelsPerUnit(), grown);  // still scaling in
    Frames(200);                                  // hidden and back in the pool
    EXPECT_FALSE(texts[0]->VisibleOnScreen());
}

// --- Countdown texts of a real unlocker --------------------------------------------------------

class CountdownTest : public ::testing::Test {
protected:
    // Managers and shelf are joined into one list so that they load together. The two steps let
    // the managers start and the unlocker ask for its label before a test looks for it.
    void Load(const unlocktest::UnlockerSetup& unlocker) {
        world.Load(ManagersJson() + "," + unlocktest::ShelfJson(unlocker));
        world.Step(2);
    }
    // The game's managers plus the hover UI, which takes over from the recording labels.
    static std::string ManagersJson() {
        // The fields refer to objects by id: _playerHands points to hands.col, and the entries of
        // _initList point to the managers declared below. An id therefore has to be changed in
        // both places.
        return R"(
    { "id": "boot", "name": "Bootstrap", "components": [ { "type": "BootstrapManager",
        "fields": { "_initList": ["timer", "money", "registry", "analytics", "levels", "hover"] } } ] },
    { "id": "managers", "name": "Managers", "persistentId": "managers", "components": [
        { "type": "TimerManager", "id": "timer" },
        { "type": "PlayerManager", "id": "money", "fields": { "_playerHands": "hands.col" } },
        { "type": "LevelManager", "id": "registry" },
        { "type": "AnalyticsManager", "id": "analytics" },
        { "type": "LevelObjectManager", "id": "levels" },
        { "type": "HoverUIManager", "id": "hover", "fields": { "_distance": 5 } } ] },
    { "id": "hands", "name": "PlayerHands", "components": [ { "type": "HandsCollector", "id": "hands.col" } ] })";
    }
    // The unlocker asks for its label itself, so the test has to find it in the manager's list by
    // type. Null means that no countdown is present, which is what the test expects once the wait
    // is over.
    TimerTextCountdownGUI* CountdownLabel() {
        for (OnScreenUI* ui : HoverUIManager::I()->UIList())
            if (auto* t = dynamic_cast<TimerTextCountdownGUI*>(ui)) return t;
        return nullptr;
    }

    unlocktest::UnlockWorld world;
};

TEST_F(CountdownTest, TheWaitingTimeCountsDownAsText) {
    // Paid in full a moment ago; an hour to wait.
    Load({.id = "a",
          .definition = "u.50x3600",
          .paid = 50,
          .unlockedAtTicks = unlocktest::TicksOf(unlocktest::DefaultNow())});
    TimerTextCountdownGUI* label = CountdownLabel();
    ASSERT_NE(label, nullptr);
    // A fifth of a second has passed since the payment.
    EXPECT_EQ(label->Text()->text(), "59:59");
    Unlocker* u = world.UnlockerOf("a");
    struct Case {
        double secondsPassed;  // mid-second, away from the text's boundaries
        const char* text;
    };
    // The times have to rise, since the clock only runs forward. The text drops fractions: 3600 -
    // 65.5 = 3534.5 s reads 58:54, and 3600 - 3539.5 = 60.5 s reads 01:00. Below a minute the
    // format changes to seconds, so 9.5 s reads 09s.
    const Case cases[] = {
        {1.5, "59:58"}, {65.5, "58:54"}, {3539.5, "01:00"}, {3590.5, "09s"}, {3598.5, "01s"}};
    // Steps of 0.1 s overshoot the wanted time by about a tenth at most, so a case set at half a
    // second stays clear of the next change of text.
    for (const Case& c : cases) {
        while (3600 - unlocktest::Seconds(u->TimeLeft()) < c.secondsPassed) world.Step(1, 0.1f);
        EXPECT_EQ(label->Text()->text(), c.text) << c.secondsPassed;
    }
    // Done: the label goes away and the object is unlocked.
    world.Step(20, 0.1f);
    // About 1.5 s were left after the last case, and 20 steps of 0.1 s run past that.
    EXPECT_EQ(CountdownLabel(), nullptr);
    EXPECT_TRUE(world.UnlockerOf("a")->Unlocked());
}

TEST_F(CountdownTest, AnUnpaidObjectShowsItsPriceLabel) {
    // Nothing has been paid yet, so the unlocker asks for a price label and not for a countdown.
    Load({.id = "a", .definition = "u.25x5"});
    UnlockCollectorGUI* price = nullptr;
    for (OnScreenUI* ui : HoverUIManager::I()->UIList())
        if (auto* p = dynamic_cast<UnlockCollectorGUI*>(ui)) price = p;
    ASSERT_NE(price, nullptr);
    world.Step(3);
    EXPECT_EQ(price->text->text(), "25");
}

}  // namespace
}  // namespace shopvale::test

// The pointer on the screen UI (a scripted pointer, as the window's mouse would press) and the
// game's event buttons built on it: a click needs press and release over the same interactable
// button; pointer down/up reach the element's triggers whatever the button's state; the pay and
// close buttons turn the click into their own OnButtonPressed with their listener rules.
#include "platform/ui/ui_button.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/engine.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_text.h"
#include "ui/close_button.h"
#include "ui/pay_button.h"
#include "ui/row_with_pay_button.h"

namespace shopvale {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class ButtonTest : public ::testing::Test {
protected:
    // A 200 x 80 button whose top-left corner is at `corner`, with a pointer trigger.
    sv::UiButton* MakeButton(const char* name, sv::Vector2 corner, int order = 0) {
        sv::GameObject* go = engine.scene().CreateGameObject(name);
        auto* b = go->AddComponent<sv::UiButton>();
        b->SetAnchor({0, 0});
        b->SetPivot({0, 0});
        b->SetOffset(corner);
        b->SetSize({200, 80});
        b->SetOrder(order);
        auto* trigger = go->AddComponent<sv::UiEventTrigger>();
        trigger->onPointerDown.AddListener([this, name] { log += std::string(name) + ":down "; });
        trigger->onPointerUp.AddListener([this, name] { log += std::string(name) + ":up "; });
        b->onClick.AddListener([this, name] { log += std::string(name) + ":click "; });
        return b;
    }
    sv::ScreenUi& ui() { return engine.ui(); }

    sv::Engine engine;
    std::string log;
};

TEST_F(ButtonTest, AClickNeedsPressAndReleaseOverTheSameInteractableButton) {
    struct Case {
        const char* what;
        sv::Vector2 down, up;
        bool interactableAtDown, interactableAtUp;
        const char* log;
    };
    const Case cases[] = {
        {"tap", {50, 50}, {50, 50}, true, true, "A:down A:up A:click "},
        {"slide within the button", {10, 10}, {190, 70}, true, true, "A:down A:up A:click "},
        {"release outside", {50, 50}, {500, 500}, true, true, "A:down A:up "},
        {"press outside, release on it", {500, 500}, {50, 50}, true, true, ""},
        {"not interactable", {50, 50}, {50, 50}, false, false, "A:down A:up "},
        {"switched off while held", {50, 50}, {50, 50}, true, false, "A:down A:up "},
        {"switched on while held", {50, 50}, {50, 50}, false, true, "A:down A:up A:click "},
    };
    sv::UiButton* a = MakeButton("A", {0, 0});
    engine.Step(kDt);
    for (const Case& c : cases) {
        log.clear();
        a->SetInteractable(c.interactableAtDown);
        ui().PointerDown(c.down);
        a->SetInteractable(c.interactableAtUp);
        ui().PointerUp(c.up);
        EXPECT_EQ(log, c.log) << c.what;
        EXPECT_FALSE(a->pressed()) << c.what;
    }
}

TEST_F(ButtonTest, PressedShowsWhileHeldAndTheTopmostButtonTakesThePress) {
    sv::UiButton* low = MakeButton("Low", {0, 0}, 0);
    sv::UiButton* high = MakeButton("High", {100, 0}, 5);
    engine.Step(kDt);
    ui().PointerDown({150, 40});  // both are under the pointer; High is on top
    EXPECT_TRUE(high->pressed());
    EXPECT_FALSE(low->pressed());
    EXPECT_TRUE(ui().PointerHeld());
    ui().PointerUp({150, 40});
    EXPECT_EQ(log, "High:down High:up High:click ");
    log.clear();
    ui().Click({50, 40});  // only Low is there
    EXPECT_EQ(log, "Low:down Low:up Low:click ");

    // A hidden or disabled button takes no press; the one under it does.
    log.clear();
    high->gameObject()->SetActive(false);
    ui().Click({150, 40});
    EXPECT_EQ(log, "Low:down Low:up Low:click ");
    log.clear();
    low->SetEnabled(false);
    ui().Click({150, 40});
    EXPECT_EQ(log, "");
}

TEST_F(ButtonTest, AButtonDestroyedWhileHeldIsForgotten) {
    sv::UiButton* a = MakeButton("A", {0, 0});
    engine.Step(kDt);
    ui().PointerDown({50, 50});
    engine.scene().Destroy(a->gameObject());
    engine.Step(kDt);
    log.clear();
    ui().PointerUp({50, 50});
    EXPECT_EQ(log, "");
    EXPECT_FALSE(ui().PointerHeld());
}

TEST_F(ButtonTest, ListenersMayRemoveTheButtonTheyHeardFrom) {
    sv::UiButton* a = MakeButton("A", {0, 0});
    a->gameObject()->GetComponent<sv::UiEventTrigger>()->onPointerUp.AddListener(
        [a] { a->gameObject()->SetActive(false); });
    engine.Step(kDt);
    ui().Click({50, 50});
    // Switched off by the release: no click.
    EXPECT_EQ(log, "A:down A:up ");
}

// --- Event buttons -------------------------------------------------------------------------------

TEST_F(ButtonTest, PayButtonsRaiseTheirOwnEventAndDropEveryClickListenerWhenDisabled) {
    sv::UiButton* button = MakeButton("Pay", {0, 0});
    sv::GameObject* go = engine.scene().CreateGameObject("PayButton");
    go->SetActive(false);
    auto* pay = go->AddComponent<PayButton>();
    pay->Configure(button, nullptr, nullptr,
                   button->gameObject()->GetComponent<sv::UiEventTrigger>());
    go->SetActive(true);
    int pressed = 0;
    pay->OnButtonPressed.AddListener([&] { ++pressed; });
    engine.Step(kDt);

    ui().Click({50, 50});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(log, "Pay:down Pay:up Pay:click ");  // the other listener still hears the click

    // Disabled: every click listener goes, also the test's own; enabled again: only ours is back.
    go->SetActive(false);
    EXPECT_EQ(button->onClick.Count(), 0u);
    go->SetActive(true);
    EXPECT_EQ(button->onClick.Count(), 1u);
    log.clear();
    ui().Click({50, 50});
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(log, "Pay:down Pay:up ");

    // Not interactable: no press event; the pointer trigger (hold-to-pay) still hears down/up.
    pay->SetInteractable(false);
    log.clear();
    ui().Click({50, 50});
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(log, "Pay:down Pay:up ");
    EXPECT_EQ(pay->EventTrigger(), button->gameObject()->GetComponent<sv::UiEventTrigger>());
}

TEST_F(ButtonTest, ThePayButtonsTextsAreWrittenAndTheDescriptionHides) {
    sv::UiButton* button = MakeButton("Pay", {0, 0});
    auto* main = engine.scene().CreateGameObject("Main")->AddComponent<sv::UiText>();
    auto* description = engine.scene().CreateGameObject("Description")->AddComponent<sv::UiText>();
    auto* pay = engine.scene().CreateGameObject("PayButton")->AddComponent<PayButton>();
    pay->Configure(button, main, description, nullptr);
    pay->SetMainText("Unlock");
    pay->SetDescriptionText("250<sprite=0>");
    EXPECT_EQ(main->text(), "Unlock");
    EXPECT_EQ(description->text(), "250<sprite=0>");
    pay->SetDescriptionText(std::nullopt);
    EXPECT_FALSE(description->gameObject()->activeSelf());
    pay->SetDescriptionText("Free");
    EXPECT_TRUE(description->gameObject()->activeSelf());
    EXPECT_EQ(description->text(), "Free");

    // Without labels nothing is written and nothing breaks.
    auto* bare = engine.scene().CreateGameObject("Bare")->AddComponent<PayButton>();
    bare->SetMainText("x");
    bare->SetDescriptionText(std::nullopt);
    bare->SetInteractable(false);
}

TEST_F(ButtonTest, TheSmallPayButtonInARow) {
    sv::UiButton* button = MakeButton("Small", {0, 0});
    auto* label = engine.scene().CreateGameObject("Price")->AddComponent<sv::UiText>();
    sv::GameObject* go = engine.scene().CreateGameObject("Row");
    go->SetActive(false);
    auto* small = go->AddComponent<PayButtonSmall>();
    small->Configure(button, label);
    auto* row = go->AddComponent<RowWithPayButton>();
    row->Configure(label, small);
    go->SetActive(true);
    int pressed = 0;
    row->PayButton()->OnButtonPressed.AddListener([&] { ++pressed; });
    row->PayButton()->SetMainText("40");
    EXPECT_EQ(row->Text()->text(), "40");
    engine.Step(kDt);
    ui().Click({50, 50});
    EXPECT_EQ(pressed, 1);
    small->SetInteractable(false);
    ui().Click({50, 50});
    EXPECT_EQ(pressed, 1);
    go->SetActive(false);
    EXPECT_EQ(button->onClick.Count(), 0u);
}

TEST_F(ButtonTest, TheCloseButtonRemovesOnlyItsOwnListener) {
    sv::UiButton* button = MakeButton("Close", {0, 0});
    sv::GameObject* go = engine.scene().CreateGameObject("CloseButton");
    go->SetActive(false);
    auto* close = go->AddComponent<CloseButton>();
    close->SetButton(button);
    go->SetActive(true);
    int closed = 0;
    close->OnButtonPressed.AddListener([&] { ++closed; });
    engine.Step(kDt);
    ui().Click({50, 50});
    EXPECT_EQ(closed, 1);
    go->SetActive(false);
    EXPECT_EQ(button->onClick.Count(), 1u);  // the test's own listener stays
    log.clear();
    ui().Click({50, 50});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(log, "Close:down Close:up Close:click ");
    close->ButtonPressed();  // a panel may close from code
    EXPECT_EQ(closed, 2);
}

}  // namespace
}  // namespace shopvale

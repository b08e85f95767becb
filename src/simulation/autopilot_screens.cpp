// The autopilot's hands on the screen: pressing buttons with the scripted pointer, and answering
// the screens that ask the player something before play goes on (the age question at the first
// start). A press lands on whatever lies on top at the button's centre, as a finger's would, so a
// button under another panel is never pressed through it.
#include "ads/age_panel.h"
#include "simulation/autopilot.h"
#include "platform/engine.h"
#include "platform/input/input_system.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_button.h"

namespace shopvale {

namespace {
constexpr float kAgeLookupPeriod = 1.0f;  // seconds between looks for the age question
constexpr float kAnswerPause = 0.1f;      // between picking an age and confirming it
constexpr int kAnsweredAge = 30;          // the age the autopilot gives, when it is on the list
}  // namespace

// ---------------------------------------------------------------------------------------------
// The age question
// ---------------------------------------------------------------------------------------------

bool Autopilot::AnswerAgeGate(float dt) {
    AgePanel* gate = agePanel_.Get();
    if (!gate) {
        ageLookup_ -= dt;
        if (ageLookup_ > 0) return false;
        ageLookup_ = kAgeLookupPeriod;
        gate = engine_.scene().FindObjectOfType<AgePanel>(true);
        agePanel_ = gate;
        if (!gate) return false;
    }
    if (!gate->Shown()) return false;
    // The question covers the store: nothing else is pressed or walked until it is answered.
    if (pointerDown_) return true;  // a tap still coming off
    ageWait_ -= dt;
    if (ageWait_ > 0) return true;
    ageWait_ = kAnswerPause;
    if (gate->SelectedAge() == 0) {
        // A row that shows: the usual age, else the first adult one, else any.
        sv::UiButton* pick = nullptr;
        int pickedAge = 0;
        for (SelectAgeRow* row : gate->Rows()) {
            if (!row || !CanPress(row->Button())) continue;
            const int age = row->AgeValue();
            const bool better = !pick || age == kAnsweredAge || (pickedAge < 18 && age >= 18);
            if (better && pickedAge != kAnsweredAge) {
                pick = row->Button();
                pickedAge = age;
            }
        }
        if (pick) Tap(pick);
        return true;
    }
    if (sv::UiButton* confirm = gate->ConfirmButton(); confirm && confirm->interactable())
        Tap(confirm);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The pointer
// ---------------------------------------------------------------------------------------------

bool Autopilot::CanPress(sv::UiButton* button) const {
    if (!button || !button->isActiveAndEnabled() || !button->VisibleOnScreen()) return false;
    // A finger lands on whatever is on top; only press when that is the button.
    return engine_.ui().HitTest(button->ScreenRect().Center()) == button;
}

bool Autopilot::Tap(sv::UiButton* button) {
    if (pointerDown_ || !CanPress(button)) return false;
    pointerAt_ = button->ScreenRect().Center();
    pad_.PointerDown(pointerAt_);
    pointerDown_ = true;
    releaseNextTick_ = true;
    return true;
}

bool Autopilot::PressAndHold(sv::UiButton* button) {
    if (pointerDown_ || !CanPress(button)) return false;
    pointerAt_ = button->ScreenRect().Center();
    pad_.PointerDown(pointerAt_);
    pointerDown_ = true;
    releaseNextTick_ = false;
    return true;
}

void Autopilot::ReleasePointer() {
    if (!pointerDown_) return;
    pad_.PointerUp(pointerAt_);
    pointerDown_ = false;
    releaseNextTick_ = false;
}

}  // namespace shopvale

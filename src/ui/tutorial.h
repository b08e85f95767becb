// Tutorial: the first-time introduction of a new store, in three steps — unlock the first shelf,
// then the first supply box, then the first cashbox. Each step points the arrow (ArrowPointer) at
// the object to unlock and briefly swings the camera to it (0.6 s after the step begins the camera
// looks at the object, 2 s later it goes back to the player); the arrow stays until the object is
// unlocked (its unlocker's OnUnlock).
//
//   start    any of the three already unlocked, or the tutorial finished in an earlier run:
//            nothing at all (a loaded game never shows it again); otherwise step 1
//   a step   whose object is already unlocked ends the tutorial at once with the arrow hidden
//
// Saved with the player's progress: _step, the step reached (Done once it is over), so a store
// whose tutorial was finished or skipped does not start it again.
#pragma once

#include <cstdint>

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace shopvale {

class IHoverable;
class Unlocker;

enum class TutorialStep : int32_t {
    NotStarted = 0,
    Shelf = 1,
    SupplyBox = 2,
    Cashbox = 3,
    Done = 4
};

class Tutorial : public sv::Component {
    SV_COMPONENT(Tutorial)
public:
    // Seconds (scaled game time) from a step's start to the camera swing, and of the swing.
    static constexpr float kFocusDelay = 0.6f;
    static constexpr float kFocusDuration = 2.0f;

    // File fields: _firstShelf, _firstSupplyBox, _firstCashbox, _step (saved).
    static void Reflect(sv::FieldTable<Tutorial>& t);

    uint8_t Ticks() const override { return 0; }
    void Start() override;
    void OnDisable() override;

    void OnUnlockShelf();
    void OnUnlockSupplyBox();
    void OnUnlockCashbox();
    // Waits `delay`, points the arrow and the camera at `hoverable`, waits `delay2`, then gives
    // the camera back to the player.
    sv::Routine FocusOnObject(IHoverable* hoverable, float delay, float delay2);

    TutorialStep Step() const { return _step; }

    // Set-up from code (tools, tests); the scene file normally configures these.
    void Configure(Unlocker* shelf, Unlocker* supplyBox, Unlocker* cashbox) {
        _firstShelf = shelf;
        _firstSupplyBox = supplyBox;
        _firstCashbox = cashbox;
    }
    // The saved value as a restore writes it (before Start).
    void RestoreStep(TutorialStep step) { _step = step; }

private:
    // Step to `unlocker` (listening to its OnUnlock with `listener`), or end when it is unlocked.
    void Begin(TutorialStep step, Unlocker* unlocker, void (Tutorial::*listener)());
    void Finish();
    void StopListening();

    Unlocker* _firstShelf = nullptr;
    Unlocker* _firstSupplyBox = nullptr;
    Unlocker* _firstCashbox = nullptr;
    TutorialStep _step = TutorialStep::NotStarted;

    sv::Handle<Unlocker> _listened;  // the unlocker whose OnUnlock we listen to
    void (Tutorial::*_listener)() = nullptr;
    sv::RoutineHandle _focus{};
};

}  // namespace shopvale

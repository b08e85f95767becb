#include "ui/tutorial.h"

#include "core/interfaces.h"
#include "services/camera_manager.h"
#include "economy/unlocker.h"
#include "platform/log.h"
#include "ui/arrow_pointer.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Tutorial);

void Tutorial::Reflect(sv::FieldTable<Tutorial>& t) {
    t.Field("_firstShelf", &Tutorial::_firstShelf);
    t.Field("_firstSupplyBox", &Tutorial::_firstSupplyBox);
    t.Field("_firstCashbox", &Tutorial::_firstCashbox);
    t.Enum("_step", &Tutorial::_step, {"NotStarted", "Shelf", "SupplyBox", "Cashbox", "Done"})
        .Saved();
}

void Tutorial::Start() {
    // A damaged save may hold any number; anything but a known step reads as not started.
    if (_step < TutorialStep::NotStarted || _step > TutorialStep::Done)
        _step = TutorialStep::NotStarted;
    if (_step == TutorialStep::Done) return;
    if (!_firstShelf || !_firstSupplyBox || !_firstCashbox) {
        sv::Log::Warn("Tutorial: the first shelf, supply box or cashbox is not set; no tutorial");
        return;
    }
    // A store that has already bought any of the three never shows the tutorial again.
    if (_firstShelf->Unlocked() || _firstSupplyBox->Unlocked() || _firstCashbox->Unlocked()) {
        _step = TutorialStep::Done;
        return;
    }
    // A saved step of Shelf with nothing bought also restarts here, because the listener and the
    // routine are not saved fields.
    Begin(TutorialStep::Shelf, _firstShelf, &Tutorial::OnUnlockShelf);
}

void Tutorial::Begin(TutorialStep step, Unlocker* unlocker, void (Tutorial::*listener)()) {
    if (!unlocker || unlocker->Unlocked()) {
        Finish();
        return;
    }
    _step = step;
    unlocker->OnUnlock.AddListener(this, listener);
    _listened = unlocker;
    _listener = listener;
    _focus = StartRoutine(this, FocusOnObject(unlocker, kFocusDelay, kFocusDuration));
}

void Tutorial::StopListening() {
    if (Unlocker* unlocker = _listened.Get(); unlocker && _listener)
        unlocker->OnUnlock.RemoveListener(this, _listener);
    _listened.Reset();
    _listener = nullptr;
}

void Tutorial::Finish() {
    _step = TutorialStep::Done;
    // Without this stop, a routine still waiting out its first delay would turn the arrow on again
    // after the next line hides it.
    sv::StopRoutine(_focus);
    if (ArrowPointer* arrow = ArrowPointer::I()) arrow->Activate(false);
}

void Tutorial::OnUnlockShelf() {
    // Must come before Begin, which overwrites _listened and _listener with the next step's pair.
    StopListening();
    Begin(TutorialStep::SupplyBox, _firstSupplyBox, &Tutorial::OnUnlockSupplyBox);
}

void Tutorial::OnUnlockSupplyBox() {
    StopListening();
    Begin(TutorialStep::Cashbox, _firstCashbox, &Tutorial::OnUnlockCashbox);
}

void Tutorial::OnUnlockCashbox() {
    StopListening();
    Finish();
}

void Tutorial::OnDisable() {
    StopListening();
}

sv::Routine Tutorial::FocusOnObject(IHoverable* hoverable, float delay, float delay2) {
    co_await sv::WaitSeconds(delay);
    if (ArrowPointer* arrow = ArrowPointer::I()) {
        arrow->SetFocusObject(hoverable);
        arrow->Activate(true);
    }
    if (CameraManager* camera = CameraManager::I()) {
        camera->SetCameraFollowObject(hoverable);
        camera->SetActiveCamera(CameraManager::CameraState::FocusNotPlayer);
    }
    co_await sv::WaitSeconds(delay2);
    // The camera manager is looked up again because it may have gone away during the wait.
    if (CameraManager* camera = CameraManager::I())
        camera->SetActiveCamera(CameraManager::CameraState::Main);
}

}  // namespace shopvale

#include "characters/visitor.h"

#include "characters/visitor_manager.h"
#include "checkout/cashbox.h"
#include "characters/visitor_timer.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Visitor);

void Visitor::Awake() {
    AIPerson::Awake();
    _buyList.reserve(kBuyListCapacity);
}

void Visitor::RemoveFromList(CollectibleName kind) {
    for (auto it = _buyList.begin(); it != _buyList.end(); ++it)
        if (*it == kind) {
            // Erasing invalidates the iterator, so the loop must end here. Removing A from A, B, A
            // leaves B, A.
            _buyList.erase(it);
            return;
        }
}

void Visitor::RemoveFromListAt(int index) {
    // The negative test comes first because the cast would turn -1 into a huge unsigned value.
    if (index < 0 || static_cast<size_t>(index) >= _buyList.size()) return;
    _buyList.erase(_buyList.begin() + index);
}

void Visitor::SetCollectedObjects(int value) {
    _collectedObjects = value == -1 ? HandsCount() : value;
}

void Visitor::ActivateTimer(bool on) {
    IVisitorTimerLabels* labels = Provider<IVisitorTimerLabels>::I();
    if (on) {
        if (!_timer && labels) _timer = labels->AddVisitorTimerUI(this);
        return;
    }
    if (!_timer) return;
    if (labels) labels->RemoveVisitorTimerUI(_timer);
    _timer = nullptr;
}

void Visitor::OnQueueChanged() {
    if (cashbox) SetDestination(cashbox->GetQueuePosFor(this));
}

int Visitor::HandsCount() const {
    return _col ? _col->Count() : 0;
}

void Visitor::ToggleBotActive(bool active) {
    if (VisitorManager* manager = VisitorManager::I()) manager->ToggleBotActive(active, this);
}

void Visitor::DequeueBot() {
    if (VisitorManager* manager = VisitorManager::I()) manager->DequeueBot(this);
}

}  // namespace shopvale

#include "products/level_manager.h"

#include <algorithm>

#include "products/collector.h"
#include "products/rating_effectors.h"

namespace shopvale {

SV_REGISTER_COMPONENT(LevelManager);

namespace {

constexpr size_t kListCapacity = 64;

template <class T>
bool Contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Removes the first occurrence; true when there was one.
template <class T>
bool EraseFirst(std::vector<T>& list, const T& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

void LevelManager::Awake() {
    _all.reserve(kListCapacity);
    _workersCanTake.reserve(kListCapacity);
    _visitorsCanTake.reserve(kListCapacity);
    _requiredFullShelfs.reserve(kListCapacity);
    _trashCans.reserve(kListCapacity);
    _banks.reserve(kListCapacity);
    _cashboxes.reserve(kListCapacity);
    _availableCollectibles.reserve(kListCapacity);
}

void LevelManager::Update() {
    // Index loop: a tick may disable a container, which leaves the list at once.
    for (size_t i = 0; i < _all.size(); ++i) _all[i]->Tick();
}

void LevelManager::OnDestroy() {
    for (Collector* c : _visitorsCanTake) c->ObjectAdded.RemoveListener(this, &LevelManager::UpdateCurrentCollectiblesCounter);
    _visitorsCanTake.clear();
}

void LevelManager::AddCollector(Collector* c) {
    if (!c) return;
    if (!Contains(_all, c)) _all.push_back(c);
    if (c->RequiredFull() && !Contains(_requiredFullShelfs, c)) _requiredFullShelfs.push_back(c);
    if (c->VisitorsCanTake() && !Contains(_visitorsCanTake, c)) {
        _visitorsCanTake.push_back(c);
        UpdateVisitorsCanTake(c);
        // One subscription per stay in the list (undone by RemoveCollector), and the items the
        // container already holds join the count now: the counter always equals the items on
        // the listed shelves.
        c->ObjectAdded.AddListener(this, &LevelManager::UpdateCurrentCollectiblesCounter);
        const int held = static_cast<int>(c->Objects().size());
        if (held != 0) UpdateCurrentCollectiblesCounter(held);
    }
    if (c->WorkersCanTake() && !Contains(_workersCanTake, c)) _workersCanTake.push_back(c);
    if (c->IsTrashCan()) {
        if (!Contains(_trashCans, c)) _trashCans.push_back(c);
        return;
    }
    if (c->IsBank() && !Contains(_banks, c)) _banks.push_back(c);
}

void LevelManager::RemoveCollector(Collector* c) {
    if (!c) return;
    // Every list the container is in, whatever its flags say now: no list keeps a container
    // that is no longer registered.
    EraseFirst(_requiredFullShelfs, c);
    if (EraseFirst(_visitorsCanTake, c)) {
        c->ObjectAdded.RemoveListener(this, &LevelManager::UpdateCurrentCollectiblesCounter);
        const int held = static_cast<int>(c->Objects().size());
        if (held != 0) UpdateCurrentCollectiblesCounter(-held);
    }
    EraseFirst(_workersCanTake, c);
    EraseFirst(_trashCans, c);
    EraseFirst(_banks, c);
    EraseFirst(_all, c);
}

void LevelManager::AddCashbox(Cashbox* cashbox) {
    if (cashbox && !Contains(_cashboxes, cashbox)) _cashboxes.push_back(cashbox);
}

void LevelManager::UpdateVisitorsCanTake(Collector* c) {
    if (!c || !c->VisitorsCanTake()) return;
    for (CollectibleName name : c->DefinedAcceptedCollectibles())
        if (!Contains(_availableCollectibles, name)) _availableCollectibles.push_back(name);
}

int LevelManager::CountAvailableCollectibles() const {
    int total = 0;
    for (const Collector* c : _visitorsCanTake) total += static_cast<int>(c->Objects().size());
    return total;
}

void LevelManager::UpdateCurrentCollectiblesCounter(int change) {
    availableCollectiblesCounter += change;
    maxAvailableCollectiblesCounter = std::max({availableCollectiblesCounter, maxAvailableCollectiblesCounter, 1});
    if (IRatingEffectors* rating = Provider<IRatingEffectors>::I())
        rating->SetEffectorValue(RatingEffector::ShelfFillEffector,
                                 static_cast<float>(availableCollectiblesCounter) * 1.2f /
                                     static_cast<float>(maxAvailableCollectiblesCounter));
    availableCollectiblesCounterChanged.Invoke(maxAvailableCollectiblesCounter);
}

}  // namespace shopvale

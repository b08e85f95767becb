#include "products/collector.h"

#include <algorithm>

#include "products/level_manager.h"
#include "products/player_account.h"
#include "services/sounds_manager.h"
#include "platform/pool.h"
#include "platform/render/mesh_renderer.h"
#include "platform/time.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/hands_collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(VisibleObserver);

namespace {

// Room reserved up front in the item lists, so that steady-state adds do not allocate. The
// largest boards of the full store hold more than a hundred items.
constexpr int kMinReserve = 16;
// Upper bound of the reservation, so a very large limit does not claim memory for items that may
// never come.
constexpr int kMaxReserve = 256;

template <class V, class T>
bool Contains(const std::vector<V>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// False for an empty handle, for a missing scheduler and for a finished routine, so callers can
// treat all three as nothing left to wait for.
bool RoutineRunning(sv::RoutineHandle h) {
    sv::RoutineScheduler* s = sv::RoutineScheduler::Current();
    return h && s && s->IsRunning(h);
}

}  // namespace

Collector::Collector() = default;
Collector::~Collector() = default;

// ---------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------

void Collector::Awake() {
    const int limit = Limit();
    const size_t reserve = static_cast<size_t>(std::clamp(limit, kMinReserve, kMaxReserve));
    _objects.reserve(reserve);
    _projObjects.reserve(reserve);
    // The held items hang below the container, beside the children it has of its own.
    transform()->ReserveChildren(transform()->childCount() + reserve);
    _assignedWorkers.reserve(8);
    _definedAcceptedCollectibles.reserve(_acceptedCollectibles.size() + 1);
}

void Collector::OnEnable() {
    // Routines stop with a deactivation; a flag one of them would have cleared is cleared now.
    if (!RoutineRunning(_readyRoutine)) _ready = true;
    // Without this, a container disabled during the overweight delay would stay full, since the
    // routine that clears the flag is gone.
    if (!RoutineRunning(_weightRoutine)) _forceFull = false;

    // Must come before the placement call, which returns early once this time has passed.
    _updatePositionsUntil = sv::Time::time() + kEnableAnimationTime;
    UpdateCollectiblesPosition(true);
    // Rebuilt before the container registers, so the registry receives it with its accepted names
    // up to date.
    DefineAcceptedCollectibles();
    if (LevelManager* registry = LevelManager::I()) registry->AddCollector(this);
}

void Collector::OnDisable() {
    // The registry is looked up again because it may no longer exist when the container is
    // disabled.
    if (LevelManager* registry = LevelManager::I()) registry->RemoveCollector(this);
}

void Collector::Tick() { UpdateCollectiblesPosition(false); }

// ---------------------------------------------------------------------------------------------
// IHoverable and points
// ---------------------------------------------------------------------------------------------

sv::Vector3 Collector::HoverAbove() const { return transform()->TransformPoint(_UIOffset); }

sv::Vector3 Collector::IntPoint() const { return transform()->TransformPoint(_localInteractionPoint); }

sv::Vector3 Collector::WorkerIntPoint() const {
    return _separateWorkerPoint ? transform()->TransformPoint(_localWorkerInteractionPoint) : IntPoint();
}

// ---------------------------------------------------------------------------------------------
// Capacity and acceptance
// ---------------------------------------------------------------------------------------------

bool Collector::IsFull() const {
    // Weight has to exceed the maximum, so carrying exactly the maximum is still allowed. The
    // overweight flag makes the container full whatever its count.
    return Count() >= Limit() || _forceFull || _currentCarriedWeight > _maxCarriedWeight;
}

bool Collector::WillBeFull() const {
    // Adds the items listed in _projObjects to those held: 6 held and 2 listed reach a limit of 8.
    // The wide signed type avoids comparing an unsigned sum with a signed limit.
    return static_cast<long long>(_objects.size() + _projObjects.size()) >= Limit();
}

//   ignoreLimits  force   result
//   false         any     false if IsFull; else true if force, else ready and canTake
//   true          true    true
//   true          false   ready and canTake
bool Collector::AnyNewCollectibleCanBeAdded(bool force, bool ignoreLimits) const {
    if (!ignoreLimits && IsFull()) return false;
    return force || (_ready && _canTake);
}

bool Collector::AnyCollectibleCanBeRemoved(bool force) const {
    // Force skips the readiness and permission flags but cannot take from an empty container.
    if (Count() == 0) return false;
    return force || (_ready && _canGive);
}

bool Collector::CanInteractWithCollectibleName(CollectibleName name) const {
    if (!_acceptedAll && !Contains(_definedAcceptedCollectibles, name)) return false;
    // Exclusion has the last word, even when every product is accepted.
    return !Contains(_excludedCollectibles, name);
}

bool Collector::CanInteractWithCollectible(const Collectible* item) const {
    if (!item) return false;
    if (!CanInteractWithCollectibleName(item->Name())) return false;
    // A dirty item needs a container that accepts fallen ones, whatever its product.
    return !item->Fallen() || _acceptsFallen;
}

// Asks whether a product could become the main one. It leaves out the accepted names on purpose of
// that question: the chosen product is added to them by DefineAcceptedCollectibles.
bool Collector::CanInteractWithCollectible(const CollectibleSO* definition) const {
    if (!definition) return false;
    if (Contains(_excludedCollectibles, definition->Name())) return false;
    return SupportsPropType(definition->Types());
}

bool Collector::SupportsPropType(const std::vector<CollectibleType>& types) const {
    // No restriction on the container, or no categories on the product, means the product fits.
    if (_propTypes.empty() || types.empty()) return true;
    for (CollectibleType type : types)
        if (!Contains(_propTypes, type)) return false;
    return true;
}

void Collector::DefineAcceptedCollectibles() {
    _definedAcceptedCollectibles.clear();
    _definedAcceptedCollectibles.insert(_definedAcceptedCollectibles.end(), _acceptedCollectibles.begin(),
                                        _acceptedCollectibles.end());
    // The main product is accepted without being listed in _acceptedCollectibles.
    if (_mainCollectible) _definedAcceptedCollectibles.push_back(_mainCollectible->Name());
    if (LevelManager* registry = LevelManager::I()) registry->UpdateVisitorsCanTake(this);
}

// ---------------------------------------------------------------------------------------------
// Timed flags
// ---------------------------------------------------------------------------------------------

void Collector::CheckIfWeightFull(const Collectible* item) {
    // Tests the weight as it would be after the add: with a maximum of 10, carrying 8 and adding 3
    // gives 11 and sets the flag, while adding 2 does not. Each call overwrites the earlier
    // answer.
    _forceFull = _maxCarriedWeight < _currentCarriedWeight + item->Weight();
    // An inactive container runs no routines; OnEnable clears the flag instead.
    if (gameObject()->activeInHierarchy() && !gameObject()->destroyPending())
        _weightRoutine = sv::StartRoutine(this, WeightRoutine());
}

// Ends the overweight state after a short delay; until then IsFull reports true and ordinary adds
// are refused.
sv::Routine Collector::WeightRoutine() {
    co_await sv::WaitSeconds(kWeightFlagTime);
    _forceFull = false;
}

// Shared tail of adds and removals. It blocks unforced transfers for a moment, which spaces them
// out, and reopens the placement window so that remaining items can close gaps.
void Collector::InteractionUpdate() {
    _ready = false;
    _updatePositionsUntil = sv::Time::time() + kRefreshTime;
    OnObjectsChange.Invoke(Count(), DisplayValue());
    if (gameObject()->activeInHierarchy() && !gameObject()->destroyPending())
        _readyRoutine = sv::StartRoutine(this, ReadyRoutine(_readyToInteractDelay));
}

// The delay is passed by value, so the running routine keeps the one it started with.
sv::Routine Collector::ReadyRoutine(float delay) {
    co_await sv::WaitSeconds(delay);
    _ready = true;
}

// ---------------------------------------------------------------------------------------------
// Content
// ---------------------------------------------------------------------------------------------

Collectible* Collector::AddCollectible(Collectible* item, bool force, bool playSound, bool ignoreLimits) {
    if (!item) return nullptr;
    // The weight is judged first because the capacity check below reads the flag it sets. A
    // refusal leaves the item list untouched, though the flag may stay set until its routine ends.
    CheckIfWeightFull(item);
    // With ignoreLimits the overweight result does not stop the add; acceptance of the product is
    // still checked.
    if (_forceFull && !ignoreLimits) return nullptr;
    if (!AnyNewCollectibleCanBeAdded(force, ignoreLimits)) return nullptr;
    if (!CanInteractWithCollectible(item)) return nullptr;

    if (playSound) PlayPickupSound();
    // Index 0 is the first slot, so inserting at the front shifts the items already held one slot
    // further.
    if (_insertFront)
        _objects.insert(_objects.begin(), item);
    else
        _objects.push_back(item);
    _currentCarriedWeight += item->Weight();
    // The item has arrived, so it leaves the expected list; otherwise WillBeFull would count it
    // twice.
    if (auto it = std::find(_projObjects.begin(), _projObjects.end(), item); it != _projObjects.end())
        _projObjects.erase(it);
    AddCollectibleToHierarchy(item);
    ObjectAdded.Invoke(1);
    InteractionUpdate();
    // Placement needs two windows open, the container's and the item's; InteractionUpdate opened
    // the first and this opens the second.
    item->RefreshPositionsUpdater(Collectible::_defaultRefreshTime);
    // The item starts with its target raised by the jump height, which placement then shrinks
    // towards 0.
    item->SetLerpValue(_jumpHeight);
    // The hook runs last, when list, weight, parent and timers already describe the new state.
    SpecialActionOnAdd(item);
    return item;
}

Collectible* Collector::RemoveCollectible(Collectible* item) {
    auto it = std::find(_objects.begin(), _objects.end(), item);
    // An item not held here, or null, changes nothing and gives nullptr, which callers use to tell
    // whether the removal happened.
    if (!item || it == _objects.end()) return nullptr;
    _currentCarriedWeight -= item->Weight();
    _objects.erase(it);
    // Rounding must not leave an empty container "carrying" a sliver of weight.
    if (_objects.empty()) _currentCarriedWeight = 0;
    // Detached before the event, so listeners do not find the item still under this container.
    item->transform()->SetParent(nullptr, true);
    ObjectAdded.Invoke(-1);
    RemoveCollectibleFromHierarchy(item);
    InteractionUpdate();
    return item;
}

void Collector::DeleteCollectible(Collectible* item) {
    // Only an item this container held goes back to the pool; one that already left for another
    // container stays there.
    if (RemoveCollectible(item)) sv::ObjectPool::Get().Return(item->gameObject());
}

void Collector::RefreshPositionsUpdater() { _updatePositionsUntil = sv::Time::time() + kRefreshTime; }

void Collector::AddCollectibleToHierarchy(Collectible* item) { item->transform()->SetParent(transform(), true); }

void Collector::RemoveCollectibleFromHierarchy(Collectible* item) { item->transform()->SetParent(nullptr, true); }

// Moves the cursor past this item: with a height of 0.3 and a padding of 0.05, the slots start at
// 0, 0.35 and 0.70. A call that is not instant also extends the item's own animation window.
void Collector::GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) {
    if (!instant) item->RefreshPositionsUpdater(Collectible::_defaultRefreshTime);
    cursor += sv::Vector3{0, item->Size().y + _padding.y, 0};
}

void Collector::PlayPickupSound() {
    if (SoundsManager* sounds = SoundsManager::I()) sounds->PlayPickupSound(transform()->position());
}

// Placement: every item moves toward its slot, the slots laid out by the cursor from index 0
// up. Positions are local to the item's parent (the container, or a shelf place).
void Collector::UpdateCollectiblesPosition(bool instant) {
    const double now = sv::Time::time();
    if (Count() == 0 || _updatePositionsUntil < now) return;

    sv::Vector3 cursor{0, 0, 0};
    const float step = Collectible::movetime * sv::Time::deltaTime();
    const float stepClamped = sv::mathf::Clamp01(step);

    for (size_t i = 0; i < _objects.size(); ++i) {
        Collectible* item = _objects[i];
        sv::Transform* tr = item->transform();
        const sv::Quaternion resting = item->RestingRotation();
        if (instant || !_isVisible) {
            item->SetLerpValue(0);
            tr->SetLocalPosition(cursor);
            tr->SetLocalRotation(resting);
            item->RefreshPositionsUpdater(0);  // = now
        } else if (item->UpdatePositionsUntil() >= now) {
            const float lerp = item->LerpValue();
            const sv::Vector3 target = cursor + sv::Vector3{0, lerp, 0} + _offsetPoint;
            tr->SetLocalPosition(sv::Vector3::Lerp(tr->localPosition(), target, stepClamped));
            tr->SetLocalRotation(sv::Quaternion::Nlerp(tr->localRotation(), resting, step));
            item->SetLerpValue(lerp + stepClamped * (0 - lerp));
            tr->SetLocalScale(sv::Vector3::Lerp(tr->localScale(), _collectibleScaler, stepClamped));
        }
        GetNextItemPosition(item, cursor, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Transfer
// ---------------------------------------------------------------------------------------------

Collectible* Collector::MoveFrom(Collector* another, bool force, bool playSound, bool ignoreLimits) {
    if (!another || another == this) return nullptr;
    if (!another->_canGive) return nullptr;
    if (!AnyNewCollectibleCanBeAdded(force, ignoreLimits)) return nullptr;
    if (!another->AnyCollectibleCanBeRemoved(force)) return nullptr;

    Collectible* item = nullptr;
    for (Collectible* candidate : another->_objects)
        if (CanInteractWithCollectible(candidate)) {
            item = candidate;
            break;
        }
    if (!item) return nullptr;
    if (item->Fallen() && !_acceptsFallen) return nullptr;

    CheckIfWeightFull(item);
    if (_forceFull && !ignoreLimits) return nullptr;

    another->RemoveCollectible(item);
    another->SpecialActionOnMove(item);
    Collectible* added = AddCollectible(item, true, playSound, ignoreLimits);
    // The checks above make a refusal here impossible unless a hook changed this container in
    // between; the item then goes back rather than being lost between the two.
    if (!added)
        another->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true);
    return added;
}

bool Collector::SetMainCollectible(CollectibleSO* definition, bool apply) {
    const bool result = CanInteractWithCollectible(static_cast<const CollectibleSO*>(definition));
    // Without apply this is a plain question: the answer is returned and nothing changes.
    if (!result || !apply) return result;
    _mainCollectible = definition;
    // Needs the new main product already stored, since it appends that product's name to the
    // accepted list.
    DefineAcceptedCollectibles();
    if (LevelManager* registry = LevelManager::I()) registry->UpdateVisitorsCanTake(this);
    RecalculateShelfPlaces();
    if (_colGUI) _colGUI->SetNewCollectible(definition);
    return result;
}

bool Collector::SetNewCollectible(CollectibleSO* definition, Collector* playerCollector, bool apply,
                                  CollectibleSO** result) {
    if (result) *result = nullptr;
    if (!SetMainCollectible(definition, apply)) return false;
    if (result) *result = definition;
    if (!apply) return true;

    const int held = Count();
    for (int i = 0; i < held; ++i)
        if (playerCollector)
            playerCollector->MoveFrom(this, /*force=*/true, /*playSound=*/false,
                                      /*ignoreLimits=*/true);
    _projObjects.clear();
    if (_colGUI) _colGUI->SetNewCollectible(definition);
    MainCollectibleChanged.Invoke(definition);
    return true;
}

CollectibleSO* Collector::SetPlayerHeldObjectAsMainCollectible(bool apply) {
    if (!_collectibleChangable) return nullptr;
    IPlayerAccount* money = Provider<IPlayerAccount>::I();
    HandsCollector* hands = money ? money->PlayerHands() : nullptr;
    if (!hands || hands->Count() == 0) return nullptr;

    const std::vector<Collectible*>& carried = hands->Objects();
    for (size_t i = 0; i < carried.size(); ++i) {
        Collectible* item = carried[i];
        if (!item || item->gameObject()->destroyPending()) continue;
        if (_mainCollectible && item->Name() == _mainCollectible->Name()) continue;
        if (CalculateShelfPlacesCount(item) == 0) continue;
        CollectibleSO* chosen = nullptr;
        if (SetNewCollectible(item->ColSO(), hands, apply, &chosen)) return chosen;
    }
    return nullptr;
}

void Collector::DropAllItems() {
    // Last first; a removal may reorder what is left (hands sort), so always take the last one.
    while (!_objects.empty()) {
        Collectible* item = _objects.back();
        if (!RemoveCollectible(item)) break;
        item->ToggleActiveRigidbody(/*value=*/true, /*makeDirty=*/true);
    }
}

// Empties the container like DropAllItems, but the items go back to the pool for reuse and are not
// marked dirty.
void Collector::DeleteAllObjects() {
    while (!_objects.empty()) {
        Collectible* item = _objects.back();
        if (!RemoveCollectible(item)) break;
        sv::ObjectPool::Get().Return(item->gameObject());
    }
}

// ---------------------------------------------------------------------------------------------
// VisibleObserver
// ---------------------------------------------------------------------------------------------

void VisibleObserver::Reflect(sv::FieldTable<VisibleObserver>& t) {
    t.Field("_collector", &VisibleObserver::_collector);
}

void VisibleObserver::Awake() {
    // A container set in the scene wins; otherwise the search goes up from this object.
    if (!_collector) _collector = gameObject()->GetComponentInParent<Collector>();
}

void VisibleObserver::Start() {
    const sv::MeshRenderer* renderer = GetComponent<sv::MeshRenderer>();
    if (renderer && _collector) _collector->OnChangedVisible(renderer->isVisible());
}

// The observer's own listeners are told before the container, and a missing container is skipped.
void VisibleObserver::OnBecameVisible() {
    OnChangedVisible.Invoke(true);
    if (_collector) _collector->OnChangedVisible(true);
}

void VisibleObserver::OnBecameInvisible() {
    OnChangedVisible.Invoke(false);
    if (_collector) _collector->OnChangedVisible(false);
}

}  // namespace shopvale

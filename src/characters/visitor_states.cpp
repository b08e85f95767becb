#include "characters/visitor_states.h"

#include <algorithm>

#include "products/level_manager.h"
#include "characters/my_scene_manager.h"
#include "checkout/cashbox.h"
#include "core/extensions.h"
#include "platform/nav/navigation.h"
#include "platform/random.h"
#include "platform/time.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/collector.h"
#include "characters/visitor_timer.h"

namespace shopvale {

namespace {

sv::Vector3 Position(const Visitor* v) {
    return v->transform()->position();
}

// Without a scene manager the walk goes to the world origin.
sv::Vector3 EntrancePoint() {
    MySceneManager* areas = MySceneManager::I();
    return areas ? areas->GetEntrancePos() : sv::Vector3::zero();
}

}  // namespace

// --- Entering and shopping -------------------------------------------------------------------

void VisitorEnterTheMall::OnEnter() {
    vis->SetDestination(EntrancePoint());
}

void VisitorEnterTheMall::OnExit() {
    const HandsCollector* hands = vis->Col();
    // The list length runs from 1 to the hands' limit, as the upper bound of Range is exclusive: a
    // limit of 4 draws 1, 2, 3 or 4. Missing hands or a limit below 1 count as 1, which keeps the
    // range from being empty.
    const int limit = std::max(hands ? hands->Limit() : 1, 1);
    const int count = sv::Random::Range(1, limit + 1);
    if (LevelManager* registry = LevelManager::I())
        registry->GetVisitorRandomAvailableCollectibles(count, vis->MutableBuyList());
    else
        vis->MutableBuyList().clear();
}

void VisitorGetShelf::OnEnter() {
    // Due at once, so the first Tick searches without waiting out a period.
    nextTime = sv::Time::time();
    tryCount = 0;
}

void VisitorGetShelf::Tick() {
    const double now = sv::Time::time();
    if (now < nextTime) return;
    // Counted from now, not from the missed due time, so a long frame is followed by one search
    // and not by a burst.
    nextTime = now + kSearchPeriod;
    LevelManager* registry = LevelManager::I();
    vis->SetInput(registry ? registry->VisitorGetCollectorToCollect(vis->BuyList()) : nullptr);
    // Three entries and no shelf found: searches 2, 3 and 4 drop one each, so the list is empty
    // about 0.75 s after the first search.
    ++tryCount;
    // Each search after the first costs one random entry, found or not: a shopper whose kinds
    // are missing runs out of list and leaves.
    if (tryCount >= 2 && !vis->BuyList().empty())
        vis->RemoveFromListAt(sv::Random::Range(0, static_cast<int>(vis->BuyList().size())));
}

void VisitorMoveToShelf::OnEnter() {
    if (Collector* shelf = vis->Input()) vis->SetDestination(shelf->IntPoint());
}

void VisitorMoveToShelf::OnExit() {
    vis->ReachedDestination();
}

void VisitorCollectResources::Tick() {
    Collector* shelf = vis->Input();
    // Time without a shelf does not count towards giving up.
    if (!shelf) return;
    HandsCollector* hands = vis->Col();
    Collectible* moved = hands ? hands->MoveFrom(shelf, false, true, false) : nullptr;
    tryTimer += sv::Time::deltaTime();
    // Keeps trying while nothing moves. From a fresh timer with 0.1 s frames, three failures reach
    // 0.3 s and the fourth, at 0.4 s, gives up. From here on the kind is struck off the list,
    // whether it was obtained or not.
    if (!moved && tryTimer <= kGiveUpTime) return;
    if (moved)
        vis->RemoveFromList(moved->Name());
    else if (const CollectibleSO* main = shelf->MainCollectible())
        vis->RemoveFromList(main->Name());
    // Clearing the shelf marks the visit as over: CollectedFromShelf then holds if entries remain,
    // ShoppingListIsEmptyHandsNotEmpty if none do and something is carried.
    vis->SetInput(nullptr);
}

// --- Checkout --------------------------------------------------------------------------------

void VisitorGoToCheckboxZone::OnEnter() {
    vis->ToggleBotActive(false);
    MySceneManager* areas = MySceneManager::I();
    const sv::Vector3 here = Position(vis);
    // Without a scene manager the shopper is sent to where it already stands, so there is no walk
    // to wait for.
    vis->SetDestination(areas ? areas->GetCheckboxPos(here) : here);
}

void VisitorMoveToCashbox::OnEnter() {
    LevelManager* registry = LevelManager::I();
    Cashbox* cb = registry ? registry->VisitorGetCashbox(Position(vis)) : nullptr;
    // With no cashbox available nothing is registered, and ReachedCashbox stays false for a
    // shopper that has none.
    if (!cb) return;
    vis->SetDestination(cb->GetQueuePosFor(vis));
    vis->SetCashbox(cb);
    // Paired with the RemoveListener in VisitorServedInQueue::OnExit, or in
    // VisitorGoToShopExit::OnEnter for a shopper that never reached the queue.
    cb->OnQueueChanged.AddListener(vis, &Visitor::OnQueueChanged);
    cb->AddVisitorToProjected(vis);
}

void VisitorServedInQueue::OnEnter() {
    _timeInQueue = 0;
    if (Cashbox* cb = vis->GetCashbox()) {
        // The shopper changes lists before the event fires, so listeners see it in the queue and
        // no longer among those on their way.
        cb->RemoveVisitorFromProjected(vis);
        cb->AddVisitorToQueue(vis);
        cb->OnQueueChanged.Invoke();
    }
    // Remembers how many items were brought, say 3. Empty hands with 3 recorded mean the goods are
    // on the checkout; a recorded 0 marks a shopper that is leaving.
    vis->SetCollectedObjects(vis->HandsCount());
    vis->ActivateTimer(true);
}

void VisitorServedInQueue::Tick() {
    Cashbox* cb = vis->GetCashbox();
    const bool serves = cb && cb->CanServe();
    auto first = [&] {
        return cb && !cb->VisitorsQueue().empty() && cb->VisitorsQueue().front() == vis;
    };

    // The one being served keeps its patience; the others lose it at 60 % while the checkout
    // serves and at full speed while nobody attends it.
    const float rate = (serves ? kMannedRate : 1.0f) * (serves && first() ? 0.0f : 1.0f);
    _timeInQueue += sv::Time::deltaTime() * rate;
    if (IVisitorTimer* timer = vis->Timer()) timer->SetTimerValues(_timeInQueue / _maxTimeInQueue);

    if (_timeInQueue > _maxTimeInQueue) {
        vis->SetCollectedObjects(0);  // gives up: the next tick sends it out
        if (cb) {
            if (first()) cb->DropAllItems();
            cb->RemoveVisitorFromQueue(vis);
            cb->OnQueueChanged.Invoke();
        }
    }

    if (serves && first()) {
        if (Collector* belt = cb->Input())
            if (HandsCollector* hands = vis->Col()) belt->MoveFrom(hands, false, true, false);
    }
}

void VisitorServedInQueue::OnExit() {
    vis->ActivateTimer(false);
    // Only the listener goes; the cashbox stays set because CollectResourcesFromCashbox still
    // needs its output and its queue.
    if (Cashbox* cb = vis->GetCashbox())
        cb->OnQueueChanged.RemoveListener(vis, &Visitor::OnQueueChanged);
}

void CollectResourcesFromCashbox::OnEnter() {
    Cashbox* cb = vis->GetCashbox();
    if (cb && cb->Output()) vis->SetDestination(cb->Output()->IntPoint());
}

void CollectResourcesFromCashbox::Tick() {
    Cashbox* cb = vis->GetCashbox();
    Collector* output = cb ? cb->Output() : nullptr;
    HandsCollector* hands = vis->Col();
    if (!output || !hands) return;
    // A stopping distance of 0.5 lets the shopper take items from 0.55 away; without an agent only
    // the 0.05 margin is left.
    const float stopping = vis->Agent() ? vis->Agent()->stoppingDistance() : 0.0f;
    // Measured on the floor plane: the agent stands on the navigation mesh, which lies a few
    // centimetres above the floor, so with a small stopping distance the straight distance to a
    // floor point would never come within reach and the shopper would wait there for ever.
    if (Vector3Extensions::DistanceXZ(Position(vis), output->IntPoint()) <= stopping + kReachMargin)
        hands->MoveFrom(output, false, true, false);
}

void CollectResourcesFromCashbox::OnExit() {
    if (Cashbox* cb = vis->GetCashbox()) {
        // The place in the queue is given up only now, so the shopper behind cannot become first
        // while this one is still picking up its goods.
        cb->RemoveVisitorFromQueue(vis);
        cb->OnQueueChanged.Invoke();
    }
    vis->SetCashbox(nullptr);
}

// --- Leaving ---------------------------------------------------------------------------------

void VisitorGoToShopExit::OnEnter() {
    // A shopper that gives up on its checkout before queueing (transition 7 with a cashbox
    // chosen) must not stay on that cashbox's way list or keep listening to its queue: the
    // pooled instance would be counted there for good and steered by a later queue change.
    // From the queue this finds nothing left to undo.
    if (Cashbox* cb = vis->GetCashbox()) {
        const auto& heading = cb->ProjVisitors();
        // Being on this list tells a shopper still on its way from one that queued, since
        // VisitorServedInQueue::OnEnter takes it off.
        if (std::find(heading.begin(), heading.end(), vis) != heading.end()) {
            cb->RemoveVisitorFromProjected(vis);
            cb->OnQueueChanged.RemoveListener(vis, &Visitor::OnQueueChanged);
        }
    }
    vis->ToggleBotActive(false);
    MySceneManager* areas = MySceneManager::I();
    const sv::Vector3 here = Position(vis);
    vis->SetDestination(areas ? areas->GetShopExit(here) : here);
}

void VisitorLeaveShop::OnEnter() {
    vis->ToggleBotActive(false);
    MySceneManager* areas = MySceneManager::I();
    vis->SetDestination(areas ? areas->GetExitPos() : Position(vis));
}

void VisitorLeaveShop::OnExit() {
    vis->SetBotActive(false);
    if (HandsCollector* hands = vis->Col()) hands->DeleteAllObjects();
    // Undoes the false set on entering, so the instance does not go back to the pool with it.
    // DequeueBot comes last, once the hands are emptied.
    vis->ToggleBotActive(true);
    vis->DequeueBot();
}

void VisitorGoToEntranceToLeaveTheMall::OnEnter() {
    vis->SetDestination(EntrancePoint());
}

// --- Conditions ------------------------------------------------------------------------------

namespace VisitorConditions {

float DistanceToDestination(const Visitor& v) {
    return sv::Vector3::Distance(Position(&v), v.Dest());
}

bool Activated(const Visitor& v) {
    return v.BotActivated();
}

bool ReachedDestination(const Visitor& v) {
    return DistanceToDestination(v) < kReachedDestination;
}

bool HasInputShelf(const Visitor& v) {
    return v.Input() != nullptr;
}

bool ShoppingListIsEmptyHandsNotEmpty(const Visitor& v) {
    return !v.Input() && v.BuyList().empty() && !v.HandsEmpty();
}

// Carried items do not prevent this when no cashbox is set, which is the case after
// CollectResourcesFromCashbox::OnExit.
bool BuyListEmptyHasNoItems(const Visitor& v) {
    return v.BuyList().empty() && (v.HandsEmpty() || !v.GetCashbox());
}

// Measured to the shelf itself and not to the current destination, unlike the other distance
// conditions here.
bool ReachedShelf(const Visitor& v) {
    return v.Input() && sv::Vector3::Distance(Position(&v), v.Input()->IntPoint()) < kReachedShelf;
}

bool EmptyInputShelf(const Visitor& v) {
    return !v.Input();
}

bool CollectedFromShelf(const Visitor& v) {
    return !v.Input() && !v.BuyList().empty();
}

bool BuyListEmptyHasItems(const Visitor& v) {
    return v.BuyList().empty() && !v.HandsEmpty();
}

// The cashbox test matters because the destination may still be one from an earlier walk.
bool ReachedCashbox(const Visitor& v) {
    return v.GetCashbox() && DistanceToDestination(v) < kReachedCashbox;
}

bool HandsNotEmptyLeaver(const Visitor& v) {
    return !v.HandsEmpty() && v.CollectedObjects() == 0;
}

bool HandsEmptyLeaver(const Visitor& v) {
    return v.HandsEmpty() && v.CollectedObjects() == 0;
}

bool HandsEmptyNotLeaver(const Visitor& v) {
    return v.HandsEmpty() && v.CollectedObjects() > 0;
}

bool FinishedThePurchase(const Visitor& v) {
    const Cashbox* cb = v.GetCashbox();
    if (!cb) return false;
    // A collector the cashbox lacks counts as empty; one item left on any of the three keeps the
    // purchase open.
    for (const Collector* belt : {cb->Input(), cb->Checker(), cb->Output()})
        if (belt && !belt->IsEmpty()) return false;
    return v.CollectedObjects() >= v.HandsCount();
}

bool ReachedExit(const Visitor& v) {
    return DistanceToDestination(v) < kReachedExit;
}

}  // namespace VisitorConditions

}  // namespace shopvale

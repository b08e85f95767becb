#include "characters/thief_states.h"

#include <algorithm>

#include "products/level_manager.h"
#include "characters/my_scene_manager.h"
#include "characters/thief_manager.h"
#include "platform/random.h"
#include "products/hands_collector.h"

namespace shopvale {

void ThiefVisitorEnterTheMall::OnEnter() {
    MySceneManager* areas = MySceneManager::I();
    thief->SetDestination(areas ? areas->GetEntrancePos() : sv::Vector3::zero());
    thief->TurnToThief(false);
}

void ThiefVisitorEnterTheMall::OnExit() {
    const HandsCollector* hands = thief->Col();
    // Missing hands or a limit below one count as one, so the range is never empty. A limit of 3
    // gives Range(1, 4), which draws 1, 2 or 3.
    const int limit = std::max(hands ? hands->Limit() : 1, 1);
    const int count = sv::Random::Range(1, limit + 1);
    // With no registry the list is cleared, or a recycled thief could keep entries from its
    // previous visit.
    if (LevelManager* registry = LevelManager::I())
        registry->GetVisitorRandomAvailableCollectibles(count, thief->MutableBuyList());
    else
        thief->MutableBuyList().clear();
}

void ThiefVisitorLeaveShop::OnEnter() {
    MySceneManager* areas = MySceneManager::I();
    thief->SetDestination(areas ? areas->GetExitPos() : thief->transform()->position());
    thief->TurnToThief(true);
}

void ThiefVisitorLeaveShop::OnExit() {
    // Hands are checked now, not at the reveal, so a thief whose goods were all snatched on the
    // way out also lowers the count.
    if (thief->HandsEmpty()) {
        if (ThiefManager* manager = ThiefManager::I()) manager->DecreaseMaxCount();
    } else if (HandsCollector* hands = thief->Col()) {
        hands->DeleteAllObjects();
    }
    // Comes last, so the hands are settled before the thief goes back to the pool.
    thief->DequeueBot();
}

namespace ThiefConditions {

bool EmptyInputShelf(const ThiefVisitor& t) {
    return t.Input() && t.Input()->IsEmpty();
}

bool ReachedShelf(const ThiefVisitor& t) {
    return t.Input() &&
           sv::Vector3::Distance(t.transform()->position(), t.Input()->IntPoint()) < kReachedShelf;
}

bool BuyListEmptyHasNoItems(const ThiefVisitor& t) {
    return t.BuyList().empty() && t.HandsEmpty();
}

bool BuyListEmptyHasItems(const ThiefVisitor& t) {
    const HandsCollector* hands = t.Col();
    return (t.BuyList().empty() && !t.HandsEmpty()) || (hands && hands->IsFull());
}

}  // namespace ThiefConditions

}  // namespace shopvale

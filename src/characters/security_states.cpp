#include "characters/security_states.h"

#include "characters/thief_manager.h"
#include "characters/thief_visitor.h"
#include "platform/time.h"
#include "products/hands_collector.h"

namespace shopvale {

namespace {

sv::Vector3 Position(const sv::Component* c) {
    return c->transform()->position();
}

}  // namespace

void SecurityWorkerGetThief::OnEnter() {
    // A chase that ends through ThiefDeactivated leaves the target set, and a leftover target
    // would satisfy HasThiefDestination without a search.
    securityWorker->TargetThief = nullptr;
    // Makes the first Tick search at once instead of after kSearchPeriod.
    nextTime = sv::Time::time();
}

void SecurityWorkerGetThief::Tick() {
    const double now = sv::Time::time();
    if (now < nextTime) return;
    nextTime = now + kSearchPeriod;
    ThiefManager* thieves = ThiefManager::I();
    if (!thieves) return;
    for (ThiefVisitor* thief : thieves->InactiveBots()) {
        if (thief->HandsEmpty() || thief->Guard) continue;
        securityWorker->TargetThief = thief;
        // CollectThiefResources later takes the goods from this collector through Input().
        securityWorker->SetInput(thief->Col());
        securityWorker->SetDestination(Position(thief));
        thief->SetHunter(securityWorker);
        return;
    }
}

void MoveToThief::Tick() {
    ThiefVisitor* thief = securityWorker->TargetThief;
    if (!thief) return;
    const sv::Vector3 dest = securityWorker->Dest();
    const float guardToDest = sv::Vector3::Distance(dest, Position(securityWorker));
    const float thiefToDest = sv::Vector3::Distance(dest, Position(thief));
    // With the guard 4 from the old destination, a thief 4.4 from it is followed (below 4.5),
    // while one 5 from it leaves the destination unchanged.
    if (thiefToDest < guardToDest + kFollowMargin) securityWorker->SetDestination(Position(thief));
}

void CollectThiefResources::Tick() {
    if (ThiefVisitor* thief = securityWorker->TargetThief)
        securityWorker->SetDestination(Position(thief));
    Collector* goods = securityWorker->Input();
    HandsCollector* hands = securityWorker->Col();
    if (goods && hands)
        hands->MoveFrom(goods, /*force=*/false, /*playSound=*/true, /*ignoreLimits=*/false);
}

void CollectThiefResources::OnExit() {
    securityWorker->SetInput(nullptr);
    securityWorker->TargetThief = nullptr;
}

namespace SecurityConditions {

bool Activated(const SecurityWorker& g) {
    return g.BotActivated();
}

bool HasThiefDestination(const SecurityWorker& g) {
    return g.TargetThief != nullptr;
}

bool ReachedThief(const SecurityWorker& g) {
    return g.TargetThief &&
           sv::Vector3::Distance(Position(&g), Position(g.TargetThief)) < kReachedThief;
}

bool CollectedAsMuchAsPossible(const SecurityWorker& g) {
    const HandsCollector* hands = g.Col();
    // Without a target, only full hands count.
    return (hands && hands->IsFull()) || (g.TargetThief && g.TargetThief->HandsEmpty());
}

bool HasOutputDestination(const SecurityWorker& g) {
    return g.Output() != nullptr;
}

bool EmptyHands(const SecurityWorker& g) {
    return g.HandsCount() == 0;
}

bool ThiefDeactivated(const SecurityWorker& g) {
    const ThiefVisitor* thief = g.TargetThief;
    return thief && (!thief->gameObject()->activeInHierarchy() || thief->HandsEmpty());
}

}  // namespace SecurityConditions

}  // namespace shopvale

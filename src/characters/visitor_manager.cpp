#include "characters/visitor_manager.h"

#include <algorithm>

#include "products/level_manager.h"
#include "economy/rating_manager.h"

namespace shopvale {

SV_REGISTER_COMPONENT(VisitorManager);

namespace {
// Keeps the float-to-int conversion defined whatever the factors say.
constexpr float kMaxTarget = 100000.0f;
}  // namespace

void VisitorManager::Start() {
    SetBotsCount(_minVisitors);
    if (LevelManager* registry = LevelManager::I()) {
        registry->AvailableCollectiblesCounterChanged().AddListener(
            this, &VisitorManager::ChangeMaxCount);
        // Remembers the very object subscribed to, so OnDestroy unsubscribes from that one and not
        // from whichever instance is current by then.
        _registry = registry;
    }
    if (RatingManager* rating = RatingManager::I()) {
        rating->EffectorValueChanged.AddListener(this, &VisitorManager::SetEffectorsFactor);
        _rating = rating;
    }
}

void VisitorManager::OnDestroy() {
    if (LevelManager* registry = _registry.Get())
        registry->AvailableCollectiblesCounterChanged().RemoveListener(
            this, &VisitorManager::ChangeMaxCount);
    if (RatingManager* rating = _rating.Get())
        rating->EffectorValueChanged.RemoveListener(this, &VisitorManager::SetEffectorsFactor);
    _registry.Reset();
    _rating.Reset();
}

void VisitorManager::ChangeMaxCount(int count) {
    _visitorsCount = count;
    UpdateBots();
}

void VisitorManager::SetEffectorsFactor(float factor) {
    _effectorsFactor = factor;
    UpdateBots();
}

void VisitorManager::UpdateBots() {
    // The thief count is sampled here and not listened to, so a change in it shows at the next
    // recomputation.
    const IThiefCount* thieves = IThiefCount::Current();
    // With factor 1, stock 21, rating 0.5, minimum 3 and 2 thieves this is 10.5 + 3 - 2 = 11.5,
    // giving 11 shoppers.
    const float target =
        collectiblesFactor * static_cast<float>(_visitorsCount) * _effectorsFactor +
        static_cast<float>(_minVisitors) -
        static_cast<float>(thieves ? thieves->ThievesCount() : 0);
    // Truncated toward zero; a rating that is not a number counts as no shoppers beyond none.
    SetBotsCount(target > 0 ? static_cast<int>(std::min(target, kMaxTarget)) : 0);
}

}  // namespace shopvale

/*
 * Keeps the target number of thieves and feeds it to the shop's rating. Each accepted change of
 * the count here is followed by UpdateEffector, and start-up repeats it for a count above zero, so
 * the rating matches the saved progress.
 */
#include "characters/thief_manager.h"

#include "characters/staff_saved_fields.h"
#include "economy/rating_manager.h"

namespace shopvale {

SV_REGISTER_COMPONENT(ThiefManager);

void ThiefManager::Reflect(sv::FieldTable<ThiefManager>& t) {
    ReflectBotManager(t);
    t.Field("_maxThiefesValue", &ThiefManager::_maxThiefesValue);
    t.Field("_initialSpawnDelay", &ThiefManager::_initialSpawnDelay);
    MarkSavedFields(t, {"_targetCount"});
}

void ThiefManager::InitializeStartup() {
    BotManager::InitializeStartup();
    IThiefCount::SetCurrent(this);
    if (_maxThiefesValue <= 0)
        sv::Log::Error("{}: _maxThiefesValue must be above 0 (is {}); no thieves will come",
                       gameObject()->name(), _maxThiefesValue);
    // With a count of 0 the formula in UpdateEffector would give more than 1.
    if (_targetCount > 0) UpdateEffector();
}

void ThiefManager::OnDestroy() {
    IThiefCount::Unregister(this);
}

bool ThiefManager::IncreasePopulation() {
    // The cap is twice the field: with 4, the count can reach 8.
    if (_targetCount + 1 > 2 * _maxThiefesValue) return false;
    _targetCount += 1;
    UpdateEffector();
    return true;
}

void ThiefManager::DecreaseMaxCount() {
    // Never below one once thieves exist (and never below zero at all).
    if (_targetCount <= 1) return;
    _targetCount -= 1;
    UpdateEffector();
}

void ThiefManager::UpdateEffector() {
    RatingManager* rating = RatingManager::I();
    if (!rating || _maxThiefesValue <= 0) return;
    // With a maximum of 4, one thief gives 1, three give 0.5, five give 0 and eight give -0.75.
    const float value = 1.0f - float(_targetCount - 1) / float(_maxThiefesValue);
    rating->SetEffectorValue(RatingEffector::ThievesEffector, value);
}

}  // namespace shopvale

// ThiefManager: spawns, ticks and recycles the thieves (BotManager) and reports them to the store
// rating. Thieves are never paid for: with _spawnWithTimer the population rises by one every
// _spawnFreqencyTimerMax seconds, up to twice _maxThiefesValue; a thief that leaves empty-handed
// lowers it again, but never below one once thieves exist.
//
//   thieves factor of the rating = 1 - (target - 1) / _maxThiefesValue   (clamped by the rating)
//
// One thief costs nothing; with the default ten, six halve the factor and eleven or more drive it
// to 0. The target is saved with the player's progress, and the factor is reported again at
// start-up so that a restored store is rated with the thieves it has.
//
// It counts the live thieves for the shoppers' manager (IThiefCount), which has fewer shoppers
// come in while thieves are about.
//
// Scene fields: those of BotManager, then _maxThiefesValue, _initialSpawnDelay; saved:
// _targetCount.
#pragma once

#include "characters/bot_manager.h"
#include "characters/thief_visitor.h"
#include "characters/visitor_manager.h"
#include "platform/reflect.h"

namespace shopvale {

class ThiefManager : public BotManager<ThiefManager, ThiefVisitor>, public IThiefCount {
    SV_COMPONENT(ThiefManager)
public:
    static void Reflect(sv::FieldTable<ThiefManager>& t);

    // Registers the thief count and reports a restored population to the rating.
    void InitializeStartup() override;
    void OnDestroy() override;

    // One thief more, unless that passes twice the maximum; no payment.
    bool IncreasePopulation() override;
    // One thief fewer, but never below one.
    void DecreaseMaxCount() override;
    // A restored population is held to the same ceiling as the timer's increases.
    int SavedTargetLimit() const override { return 2 * _maxThiefesValue; }
    // Sets the rating's thieves factor from the target.
    void UpdateEffector();

    int ThievesCount() const override { return BotsCount(); }
    int MaxThiefesValue() const { return _maxThiefesValue; }
    void SetMaxThiefesValue(int value) { _maxThiefesValue = value; }
    float InitialSpawnDelay() const { return _initialSpawnDelay; }

private:
    int _maxThiefesValue = 10;
    float _initialSpawnDelay = 40;  // not read by the game
};

}  // namespace shopvale

// VisitorManager: spawns, ticks and recycles the shoppers (BotManager) and keeps their number in
// step with the store:
//
//   target = trunc(collectiblesFactor x best-ever shelf stock x rating + _minVisitors - thieves)
//
// The best-ever stock comes with the registry's AvailableCollectiblesCounterChanged, the rating
// with the rating's EffectorValueChanged; each recomputes the target (never below 0). Shoppers
// on their way to the checkout or out count as inactive, so replacements come in while they
// leave. Thieves are counted through IThiefCount, which the thief manager registers.
//
// Scene fields: those of BotManager, then collectiblesFactor, _minVisitors, _effectorsFactor,
// _visitorsCount.
#pragma once

#include "characters/bot_manager.h"
#include "characters/visitor.h"
#include "platform/reflect.h"

namespace shopvale {

class LevelManager;
class RatingManager;

// How many thieves are in the store. The thief manager registers itself at its start-up and
// unregisters when it goes; without one there are no thieves.
class IThiefCount {
public:
    virtual ~IThiefCount() = default;
    virtual int ThievesCount() const = 0;

    static const IThiefCount* Current() { return current_; }
    static void SetCurrent(const IThiefCount* counter) { current_ = counter; }
    static void Unregister(const IThiefCount* counter) {
        if (current_ == counter) current_ = nullptr;
    }

private:
    static inline const IThiefCount* current_ = nullptr;
};

class VisitorManager : public BotManager<VisitorManager, Visitor> {
    SV_COMPONENT(VisitorManager)
public:
    static void Reflect(sv::FieldTable<VisitorManager>& t) {
        ReflectBotManager(t);
        t.Field("collectiblesFactor", &VisitorManager::collectiblesFactor);
        t.Field("_minVisitors", &VisitorManager::_minVisitors);
        t.Field("_effectorsFactor", &VisitorManager::_effectorsFactor);
        t.Field("_visitorsCount", &VisitorManager::_visitorsCount);
    }

    // The minimum population, and listening to the registry's stock and the rating.
    void Start() override;
    void OnDestroy() override;

    // The registry's best-ever shopper-facing stock changed.
    void ChangeMaxCount(int count);
    // The rating changed.
    void SetEffectorsFactor(float factor);
    // Recomputes the target from the stock, the rating, the minimum and the thieves.
    void UpdateBots();

    float collectiblesFactor = 1;
    int MinVisitors() const { return _minVisitors; }
    void SetMinVisitors(int n) { _minVisitors = n; }
    float EffectorsFactor() const { return _effectorsFactor; }
    int VisitorsCount() const { return _visitorsCount; }

private:
    int _minVisitors = 0;
    float _effectorsFactor = 1;
    int _visitorsCount = 0;

    // What Start subscribed to, watched by handle: either may be gone first.
    sv::Handle<LevelManager> _registry;
    sv::Handle<RatingManager> _rating;
};

}  // namespace shopvale

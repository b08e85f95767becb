// Staff upgrades: the per-hire stats record and the level assets it points into.
//
// A hired worker or guard carries a WorkerStats record (its speed and capacity levels and the
// cashbox-only switch). The levels are data assets in a chain (_next): SpeedLevelSO holds the
// agent speed of the level (before the bot's _speedAdditive), CapacityLevelSO the number of items
// the hands carry. Stats store a level's `_level` and the managers look the asset up by it as a
// list position, so a level asset's `_level` must equal its position in the manager's list.
#pragma once

#include "platform/asset.h"
#include "platform/reflect.h"

namespace shopvale {

struct WorkerStats {
    int _speedLevel = 0;          // index into the manager's speed levels
    int _capacityLevel = 0;       // index into the manager's capacity levels
    bool _stayOnCashbox = false;  // cashbox-only mode
    static void Reflect(sv::FieldTable<WorkerStats>& t) {
        t.Field("_speedLevel", &WorkerStats::_speedLevel);
        t.Field("_capacityLevel", &WorkerStats::_capacityLevel);
        t.Field("_stayOnCashbox", &WorkerStats::_stayOnCashbox);
    }
    bool operator==(const WorkerStats&) const = default;
};

// One upgrade level; Self is the concrete asset class (for the _next link), V the level's effect.
template <class Self, class V>
class UpgradeLevelSO : public sv::Asset {
public:
    V value{};  // the level's effect

    int Level() const { return _level; }
    float Price() const { return _price; }  // paid to reach this level
    Self* Next() const { return _next; }    // none at the top level

    void SetLevel(int level) { _level = level; }
    void SetPrice(float price) { _price = price; }
    void SetNext(Self* next) { _next = next; }

protected:
    template <class T>
    static void ReflectLevel(sv::FieldTable<T>& t) {
        t.Field("_level", &UpgradeLevelSO::_level);
        t.Field("_price", &UpgradeLevelSO::_price);
        t.Field("value", &UpgradeLevelSO::value);
        t.Field("_next", &UpgradeLevelSO::_next);
    }

    int _level = 0;
    float _price = 50;
    Self* _next = nullptr;
};

// The carried-stack limit of a level.
class CapacityLevelSO : public UpgradeLevelSO<CapacityLevelSO, int> {
    SV_ASSET(CapacityLevelSO)
public:
    static void Reflect(sv::FieldTable<CapacityLevelSO>& t) { ReflectLevel(t); }
};

// The agent speed of a level (metres per second, before the bot's _speedAdditive).
class SpeedLevelSO : public UpgradeLevelSO<SpeedLevelSO, float> {
    SV_ASSET(SpeedLevelSO)
public:
    static void Reflect(sv::FieldTable<SpeedLevelSO>& t) { ReflectLevel(t); }
};

}  // namespace shopvale

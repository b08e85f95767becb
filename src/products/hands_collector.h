// HandsCollector: the stack a character carries. Items are kept sorted by volume, largest first
// (index 0 sits at the bottom of the carried stack), after every add and every removal. When
// `_actionOnMove` is set, every item a transfer takes out of these hands pays the player twice
// its price (as earned money, with a notification).
//
// Scene fields: the container fields of Collector, plus maxObjects, _actionOnMove, _playHaptics.
#pragma once

#include "platform/reflect.h"
#include "products/collector.h"

namespace shopvale {

class HandsCollector : public Collector {
    SV_COMPONENT(HandsCollector)
public:
    static void Reflect(sv::FieldTable<HandsCollector>& t) {
        ReflectCollector(t);
        t.Field("maxObjects", &HandsCollector::maxObjects);
        t.Field("_actionOnMove", &HandsCollector::_actionOnMove);
        t.Field("_playHaptics", &HandsCollector::_playHaptics);
    }

    int Limit() const override { return maxObjects; }
    int DisplayValue() const override { return Count(); }
    void SpecialActionOnAdd(Collectible* item) override;
    void RemoveCollectibleFromHierarchy(Collectible* item) override;
    void SpecialActionOnMove(Collectible* item) override;

    // New count limit; a negative value is ignored (worker capacity upgrades).
    void SetMaxObjects(int max);
    // Sorts the held items by volume, largest first (equal volumes in any order). No allocation.
    void SortBySize();
    // Vibration feedback; this game has none.
    void Haptics() {}

    bool ActionOnMove() const { return _actionOnMove; }
    void SetActionOnMove(bool value) { _actionOnMove = value; }

    // Count limit [Limit: >= 0].
    int maxObjects = 8;

private:
    bool _actionOnMove = false;
    bool _playHaptics = false;  // kept for the scene files; no haptics in this game
};

}  // namespace shopvale

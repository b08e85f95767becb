// Visitor: a shopper. It walks in through the entrance, draws a shopping list of kinds the shelves
// carry, takes one item of each listed kind from the shelves, queues at a checkout, lays its
// items on the belt, takes them back once scanned and leaves through the shop exit. Its
// behaviour is a VisitorStateMachine (visitor_state_machine.h); VisitorManager spawns, ticks and
// recycles it. Thieves are visitors too and reuse the visitor states.
//
//   _buyList           kinds still to take (a kind may repeat); refilled in place, no allocation
//   _collectedObjects  items brought to the queue; 0 marks a shopper that gave up
//   _timer             the patience circle above the head while queued (HoverUIManager's)
//
// The manager hooks (ToggleBotActive, DequeueBot) are virtual: a thief answers to the thief
// manager instead of the visitor manager.
//
// Scene fields: those of AIPerson.
#pragma once

#include <vector>

#include "characters/ai_person.h"
#include "platform/reflect.h"
#include "products/collectible_types.h"

namespace shopvale {

class IVisitorTimer;

class Visitor : public AIPerson {
    SV_COMPONENT(Visitor)
public:
    // Room reserved for the shopping list; longer lists (larger hands) grow it once.
    static constexpr size_t kBuyListCapacity = 16;

    static void Reflect(sv::FieldTable<Visitor>& t) { ReflectAIPerson(t); }

    void Awake() override;

    IVisitorTimer* Timer() const { return _timer; }
    const std::vector<CollectibleName>& BuyList() const { return _buyList; }
    // The list itself, for the registry to refill in place.
    std::vector<CollectibleName>& MutableBuyList() { return _buyList; }
    int CollectedObjects() const { return _collectedObjects; }

    void SetBuyList(const std::vector<CollectibleName>& list) {
        _buyList.assign(list.begin(), list.end());
    }
    // Removes the first occurrence of `kind`; nothing when it is not listed.
    void RemoveFromList(CollectibleName kind);
    // Removes the entry at `index`; nothing when out of range.
    void RemoveFromListAt(int index);
    // -1 stands for the number of items in hands now.
    void SetCollectedObjects(int value);
    // On: show the patience circle (made by HoverUIManager) unless shown; off: take it away.
    void ActivateTimer(bool on);
    // Listener of the chosen cashbox's OnQueueChanged: walk to this shopper's place in its queue.
    void OnQueueChanged();

    // Items in hands (0 without hands).
    int HandsCount() const;
    bool HandsEmpty() const { return HandsCount() == 0; }

    // --- Manager hooks -------------------------------------------------------------------------
    // Counts toward the population (active) or not (on the way out).
    virtual void ToggleBotActive(bool active);
    // Back to the manager's pool.
    virtual void DequeueBot();

private:
    IVisitorTimer* _timer = nullptr;
    std::vector<CollectibleName> _buyList;
    int _collectedObjects = 0;
};

}  // namespace shopvale

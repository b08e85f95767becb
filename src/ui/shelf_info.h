// ShelfInfo: sits by a shelf (or generator, or cashbox) and opens the shelf panel while the player
// stands in the shelf's trigger zone. It ties together what the panel shows: the shelf's names
// (ShelfSO), its container and its unlocker.
//
//   enter  ShelfInfoPanel: EnablePanel(true), then SetNewShelfInfo(this)
//   stay   nothing
//   leave  only if the panel shows this shelf: EnablePanel(false), then SetNewShelfInfo(none);
//          leaving shelf A while the panel already shows shelf B leaves the panel alone
//
// The zone's events are heard only while the component is enabled. Missing references are
// filled from the object and its children when it wakes.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"

namespace shopvale {

class Collector;
class ColliderTriggerer;
class IPlayer;
class ShelfSO;
class Unlocker;

class ShelfInfo : public sv::Component {
    SV_COMPONENT(ShelfInfo)
public:
    // File fields: _shelfSO, _shelf, _unlocker, _colTrigger.
    static void Reflect(sv::FieldTable<ShelfInfo>& t);

    uint8_t Ticks() const override { return 0; }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    ShelfSO* GetShelfSO() const { return _shelfSO; }
    Collector* Shelf() const { return _shelf; }
    shopvale::Unlocker* Unlocker() const { return _unlocker; }
    ColliderTriggerer* Trigger() const { return _colTrigger; }

    // Set-up from code (tools, tests); the scene file normally configures these.
    void Configure(ShelfSO* so, Collector* shelf, shopvale::Unlocker* unlocker,
                   ColliderTriggerer* trigger) {
        _shelfSO = so;
        _shelf = shelf;
        _unlocker = unlocker;
        _colTrigger = trigger;
    }

private:
    void FillReferences();
    void OnEnter(IPlayer* player);
    void OnStay(IPlayer* player, float timer);
    void OnLeave(IPlayer* player);

    ShelfSO* _shelfSO = nullptr;
    Collector* _shelf = nullptr;
    shopvale::Unlocker* _unlocker = nullptr;
    ColliderTriggerer* _colTrigger = nullptr;
    sv::Handle<ColliderTriggerer> _subscribed;  // the zone we listen to while enabled
};

}  // namespace shopvale

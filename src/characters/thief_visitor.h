// ThiefVisitor: a thief that looks like any shopper while it walks in and fills its hands from
// the shelves, but never goes to a checkout: it walks back out through the entrance, and as it
// starts to leave with goods it is revealed. Its behaviour is a ThiefStateMachine
// (thief_state_machine.h); ThiefManager spawns, ticks and recycles it.
//
// Revealed (TurnToThief(true), only with something in its hands):
//   * it stops counting toward the thief population (the thief manager's inactive list), so a
//     replacement may come in while it leaves; guards hunt the thieves on that list;
//   * its skin gains the face mask of _thiefSkin, merged into the character mesh;
//   * its hands give to anyone and take nothing more;
//   * its pick-up zone (_dropZone, whose container is its hands) switches on, so the player can
//     snatch the goods back by standing next to it.
// TurnToThief(false) undoes all of this and forgets the guard that hunted it.
//
// Scene fields: those of AIPerson, then _thiefSkin, _dropZone, _catchingValue.
#pragma once

#include "characters/skin_so.h"
#include "characters/visitor.h"
#include "platform/reflect.h"
#include "products/dropping_zone.h"

namespace shopvale {

class SecurityWorker;

class ThiefVisitor : public Visitor {
    SV_COMPONENT(ThiefVisitor)
public:
    static void Reflect(sv::FieldTable<ThiefVisitor>& t) {
        ReflectAIPerson(t);
        t.Field("_thiefSkin", &ThiefVisitor::_thiefSkin);
        t.Field("_dropZone", &ThiefVisitor::_dropZone);
        t.Field("_catchingValue", &ThiefVisitor::_catchingValue);
    }

    void TurnToThief(bool revealed);
    void SetHunter(SecurityWorker* guard) { Guard = guard; }
    bool Revealed() const { return _revealed; }

    SkinSO* ThiefSkin() const { return _thiefSkin; }
    DroppingZone* DropZone() const { return _dropZone; }
    float CatchingValue() const { return _catchingValue; }
    void SetThiefSkin(SkinSO* skin) { _thiefSkin = skin; }
    void SetDropZone(DroppingZone* zone) { _dropZone = zone; }

    // The guard already hunting this thief; none when nobody is.
    SecurityWorker* Guard = nullptr;

    // --- Manager hooks: the thief manager instead of the shoppers' ------------------------------
    void ToggleBotActive(bool active) override;
    void DequeueBot() override;

private:
    SkinSO* _thiefSkin = nullptr;
    DroppingZone* _dropZone = nullptr;
    float _catchingValue = 0;  // not read by the game
    bool _revealed = false;
};

}  // namespace shopvale

/*
 * Links a shelf's trigger zone to the shared shelf panel: a player entering opens the panel for
 * this shelf, and leaving closes it. Awake fills the missing references first, since OnEnable
 * needs the zone to hook its events. The panel then reads the shelf, its names and its unlocker
 * through this component.
 */
#include "ui/shelf_info.h"

#include "economy/unlocker.h"
#include "products/collector.h"
#include "products/collider_triggerer.h"
#include "ui/shelf_info_panel.h"
#include "ui/shelf_so.h"

namespace shopvale {

SV_REGISTER_COMPONENT(ShelfInfo);

void ShelfInfo::Reflect(sv::FieldTable<ShelfInfo>& t) {
    t.Field("_shelfSO", &ShelfInfo::_shelfSO);
    t.Field("_shelf", &ShelfInfo::_shelf);
    t.Field("_unlocker", &ShelfInfo::_unlocker);
    t.Field("_colTrigger", &ShelfInfo::_colTrigger);
}

void ShelfInfo::Awake() {
    FillReferences();
}

void ShelfInfo::FillReferences() {
    // A locked shelf's parts are switched off, so inactive children count as well.
    if (!_shelf) _shelf = gameObject()->GetComponentInChildren<Collector>(true);
    // References already set are kept; the search fills empty ones.
    if (!_unlocker) _unlocker = gameObject()->GetComponentInChildren<shopvale::Unlocker>(true);
    if (!_colTrigger) _colTrigger = gameObject()->GetComponentInChildren<ColliderTriggerer>(true);
}

void ShelfInfo::OnEnable() {
    if (!_colTrigger) return;
    // Remembers the hooked zone, so OnDisable releases this one even if Configure has set another.
    _subscribed = _colTrigger;
    _colTrigger->TriggerEnterEvent().AddListener(this, &ShelfInfo::OnEnter);
    _colTrigger->TriggerStayEvent().AddListener(this, &ShelfInfo::OnStay);
    _colTrigger->TriggerLeaveEvent().AddListener(this, &ShelfInfo::OnLeave);
}

void ShelfInfo::OnDisable() {
    // The zone may be going with the same object; the handle says whether it is still there.
    if (ColliderTriggerer* zone = _subscribed.Get()) {
        zone->TriggerEnterEvent().RemoveListener(this, &ShelfInfo::OnEnter);
        zone->TriggerStayEvent().RemoveListener(this, &ShelfInfo::OnStay);
        zone->TriggerLeaveEvent().RemoveListener(this, &ShelfInfo::OnLeave);
    }
    _subscribed.Reset();
}

void ShelfInfo::OnEnter(IPlayer*) {
    ShelfInfoPanel* panel = ShelfInfoPanel::I();
    if (!panel) return;
    // At this point the panel still holds its former shelf; the next call replaces it and rebuilds
    // the contents.
    panel->EnablePanel(true);
    panel->SetNewShelfInfo(this);
}

void ShelfInfo::OnStay(IPlayer*, float) {}

void ShelfInfo::OnLeave(IPlayer*) {
    ShelfInfoPanel* panel = ShelfInfoPanel::I();
    if (!panel || panel->GetShelfInfo() != this) return;
    // Closing comes first because EnablePanel(false) may collapse the unlocker of the shelf still
    // held; with the shelf already cleared it would find none.
    panel->EnablePanel(false);
    panel->SetNewShelfInfo(nullptr);
}

}  // namespace shopvale

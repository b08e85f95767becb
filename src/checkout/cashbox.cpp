#include "checkout/cashbox.h"

#include <algorithm>

#include "products/level_manager.h"
#include "checkout/cashbox_state_machine.h"
#include "checkout/queue_spline_path.h"
#include "services/sounds_manager.h"
#include "platform/physics/physics.h"
#include "platform/random.h"
#include "products/collector.h"
#include "products/collider_triggerer.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Cashbox);

namespace {
// Shoppers one counter may have coming or queued at once, at the busiest the full store gets; a
// longer queue grows the lists once.
constexpr size_t kQueueRoom = 64;
}  // namespace

void Cashbox::Reflect(sv::FieldTable<Cashbox>& t) {
    t.Field("input", &Cashbox::input);
    t.Field("checker", &Cashbox::checker);
    t.Field("output", &Cashbox::output);
    t.Field("_transformTimer", &Cashbox::_transformTimer);
    t.Field("_randomTransformTimer", &Cashbox::_randomTransformTimer);
    t.Field("requiresWorker", &Cashbox::requiresWorker);
    t.Field("_queuePath", &Cashbox::_queuePath);
    t.Field("_stateMachine", &Cashbox::_stateMachine);
    t.Field("scanSounds", &Cashbox::scanSounds);
    t.Field("_kachingSound", &Cashbox::_kachingSound);
    t.Field("_triggerer", &Cashbox::_triggerer);
    t.Field("_collider", &Cashbox::_collider);
    t.Field("_UIOffset", &Cashbox::_UIOffset);
    t.Field("_center", &Cashbox::_center);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------

void Cashbox::Awake() {
    if (!_stateMachine) _stateMachine = GetComponent<CashboxStateMachine>();
    // Every shopper on the way to the counter or in its queue is in these lists and listens to
    // the queue: room made now keeps a long queue at a busy hour from growing them in play.
    _visitorsQueue.reserve(kQueueRoom);
    _projVisitors.reserve(kQueueRoom);
    OnQueueChanged.Reserve(kQueueRoom);
    if (_queuePath) _queuePath->GetVerts();
    if (_triggerer) {
        _triggerer->TriggerStayEvent().AddListener(this, &Cashbox::OnServiceZoneStay);
        _triggerer->TriggerLeaveEvent().AddListener(this, &Cashbox::OnServiceZoneLeave);
        _subscribedZone = _triggerer;
    }
}

void Cashbox::Start() {
    if (LevelManager* registry = LevelManager::I()) registry->AddCashbox(this);
}

void Cashbox::Update() {
    if (_stateMachine) _stateMachine->Tick();
}

void Cashbox::OnDestroy() {
    // A zone already gone took its listeners with it.
    if (ColliderTriggerer* zone = _subscribedZone.Get()) {
        zone->TriggerStayEvent().RemoveListener(this, &Cashbox::OnServiceZoneStay);
        zone->TriggerLeaveEvent().RemoveListener(this, &Cashbox::OnServiceZoneLeave);
    }
    _subscribedZone.Reset();
}

// ---------------------------------------------------------------------------------------------
// Service
// ---------------------------------------------------------------------------------------------

bool Cashbox::NeedServant() const {
    // A worker still walking here already counts as assigned, so no second one is called, though
    // its distance keeps CanServe false until it arrives.
    return requiresWorker && !worker && !playerServes;
}

bool Cashbox::CanServe() const {
    if (!requiresWorker || playerServes) return true;
    if (!worker || !checker) return false;
    return sv::Vector3::Distance(worker->WorkerPosition(), checker->WorkerIntPoint()) <
           kWorkerReach;
}

float Cashbox::SpeedUp() const {
    if (!worker) return 1;
    const float speed = worker->NavigationSpeed();
    // A worker that cannot move would make every scan endless; it scans at the base pace.
    if (!(speed > 0)) return 1;
    // A worker at speed 5 gives 2.5 / 5 = 0.5, so a 0.5 second scan takes 0.25 seconds.
    return kBaseWorkerSpeed / speed;
}

void Cashbox::OnServiceZoneStay(IPlayer*, float duration) {
    if (duration < kAttendTime) return;
    playerServes = true;
    // A repeated stay report finds no worker left and changes nothing.
    RemoveAssignedWorker();
}

void Cashbox::OnServiceZoneLeave(IPlayer*) {
    playerServes = false;
}

void Cashbox::RemoveAssignedWorker() {
    if (!worker) return;
    ICashboxWorker* leaving = worker;
    leaving->ClearCashbox();
    // Clearing the field again is harmless if the callback already did so through
    // AssignWorker(nullptr).
    worker = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Queue
// ---------------------------------------------------------------------------------------------

void Cashbox::RemoveVisitorFromProjected(Visitor* vis) {
    // Takes out the first match only, so a shopper added twice needs two removals; an unknown one
    // is ignored.
    auto it = std::find(_projVisitors.begin(), _projVisitors.end(), vis);
    if (it != _projVisitors.end()) _projVisitors.erase(it);
}

void Cashbox::RemoveVisitorFromQueue(Visitor* vis) {
    auto it = std::find(_visitorsQueue.begin(), _visitorsQueue.end(), vis);
    // The erase keeps the order of the others, which is what decides their places.
    if (it != _visitorsQueue.end()) _visitorsQueue.erase(it);
}

sv::Vector3 Cashbox::GetQueuePosFor(const Visitor* visitor) const {
    auto it = std::find(_visitorsQueue.begin(), _visitorsQueue.end(), visitor);
    // A shopper not found gives end(), hence an index equal to the queue length: with three
    // queued, index 3, the fourth place.
    return GetPositionForQueueIndex(static_cast<int>(it - _visitorsQueue.begin()));
}

sv::Vector3 Cashbox::GetPositionForQueueIndex(int index) const {
    const std::vector<sv::Vector3>* places = _queuePath ? &_queuePath->Positions() : nullptr;
    if (!places || places->empty()) return transform()->position();
    const size_t last = places->size() - 1;
    // A negative index is raised to 0 before the cast, since as size_t it would be huge and land
    // on the last place. With four places, -1 gives place 0 and 6 gives place 3.
    return (*places)[std::min(static_cast<size_t>(std::max(index, 0)), last)];
}

// ---------------------------------------------------------------------------------------------
// Counter
// ---------------------------------------------------------------------------------------------

void Cashbox::DropAllItems() {
    for (Collector* c : {input, checker, output})
        if (c) c->DropAllItems();
}

void Cashbox::PlaySound(SFX sfx) {
    SoundsManager* sounds = SoundsManager::I();
    if (!sounds) return;
    const sv::Vector3 at = checker ? checker->transform()->position() : transform()->position();
    switch (sfx) {
        case SFX::Kaching:
            sounds->PlayClipAtPoint(_kachingSound, at, kSoundVolume);
            break;
        case SFX::Beep:
            if (!scanSounds.empty())
                sounds->PlayClipAtPoint(
                    scanSounds[size_t(sv::Random::Range(0, int(scanSounds.size())))], at,
                    kSoundVolume);
            break;
    }
}

void Cashbox::NewRandomTimer() {
    // Drawn from the base time on each call, so the spread does not build up; a base of 0.5 gives
    // 0.35 to 0.65.
    _randomTransformTimer = _transformTimer + sv::Random::Range(-kRandomSpread, kRandomSpread);
}

void Cashbox::Unlock(bool value) {
    // Disabling the component also stops Update, and with it the ticking of the scanning machine.
    SetEnabled(value);
    if (_collider) _collider->SetEnabled(value);
}

}  // namespace shopvale

// Cashbox: a checkout counter. Shoppers queue along a drawn path, lay their products on the
// input, have them scanned one at a time (the checker holds the product being scanned), pay the
// bill into the player's balance and take their products back from the output. The scanning
// cycle is the counter's own state machine (cashbox_state_machine.h), ticked every frame while
// the counter is enabled.
//
// Who serves:
//   requiresWorker false   the counter serves by itself (self-service)
//   requiresWorker true    only while the player attends it (standing still in its service zone
//                          for 0.15 s; leaving ends it) or while its assigned worker stands less
//                          than 0.5 units from the checker's worker interaction point
//   NeedServant            requiresWorker, no worker assigned and the player not attending
//   SpeedUp                scan-time multiplier: 2.5 / the assigned worker's navigation speed,
//                          1 without a worker (or with one that cannot move)
// The player attending releases an assigned worker.
//
// Attendance comes from the service zone (`_triggerer`, a ColliderTriggerer): its stay report
// goes to OnServiceZoneStay, its leave report to OnServiceZoneLeave. Both are public so that a
// zone wired differently (or a tool) can report the same way.
//
// Queue: the shopper AI adds and removes itself (AddVisitorToQueue ...) and raises
// OnQueueChanged; the counter raises it after each charge. Places come from the queue path;
// index 0 is the place at the counter, and shoppers beyond the end of the path share its last
// place. A counter whose path yields no place sends everybody to the counter's own position.
//
// Life: at wake-up the queue places are built and the zone is subscribed to; at its first
// activation (a locked counter: when unlocked) the counter registers with the LevelManager.
//
// Sounds: the Beep (one of scanSounds at random) and the Kaching play at the checker's position
// with volume 0.4 through the SoundsManager. Without clips nothing plays.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/interfaces.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {
class AudioClip;
class Collider;
}  // namespace sv

namespace shopvale {

class Collector;
class ColliderTriggerer;
class IPlayer;
class QueueSplinePath;
class StateMachine;
class Visitor;

// What the counter needs of the worker assigned to it (the worker AI implements it). The counter
// keeps a plain pointer: a worker that leaves the store (back to the pool) first clears itself
// with AssignWorker(nullptr).
class ICashboxWorker {
public:
    virtual ~ICashboxWorker() = default;
    // Where the worker stands now, world units.
    virtual sv::Vector3 WorkerPosition() const = 0;
    // The worker's navigation speed, units per second.
    virtual float NavigationSpeed() const = 0;
    // The counter lets the worker go: the worker forgets its counter.
    virtual void ClearCashbox() = 0;
};

class Cashbox : public sv::Component, public IUnlockable, public IHoverable {
    SV_COMPONENT(Cashbox)
public:
    enum class SFX { Beep = 0, Kaching = 1 };

    // Seconds the player must stand still in the service zone to attend the counter.
    static constexpr float kAttendTime = 0.15f;
    // How near the worker must be to the checker's worker point, world units.
    static constexpr float kWorkerReach = 0.5f;
    // Worker speed at which scanning takes exactly the base time, units per second.
    static constexpr float kBaseWorkerSpeed = 2.5f;
    static constexpr float kSoundVolume = 0.4f;
    // Spread of the wait after each product, seconds either side of the base time.
    static constexpr float kRandomSpread = 0.15f;

    static void Reflect(sv::FieldTable<Cashbox>& t);

    uint8_t Ticks() const override { return kUpdate; }
    // Queue places, the machine (the one on this object when the scene names none), the zone.
    void Awake() override;
    // Registers with the LevelManager.
    void Start() override;
    // One step of the machine.
    void Update() override;
    void OnDestroy() override;

    // --- Service -------------------------------------------------------------------------------
    bool NeedServant() const;
    bool CanServe() const;
    float SpeedUp() const;
    // The service zone's reports: seconds the player has stood still inside, and leaving.
    void OnServiceZoneStay(IPlayer* player, float duration);
    void OnServiceZoneLeave(IPlayer* player);
    // Assigns (or with nullptr clears) the worker; the worker AI calls it.
    void AssignWorker(ICashboxWorker* w) { worker = w; }
    // Lets the assigned worker go (it forgets this counter), then forgets it.
    void RemoveAssignedWorker();

    // --- Queue ---------------------------------------------------------------------------------
    void AddVisitorToProjected(Visitor* vis) { _projVisitors.push_back(vis); }
    void RemoveVisitorFromProjected(Visitor* vis);
    void AddVisitorToQueue(Visitor* vis) { _visitorsQueue.push_back(vis); }
    void RemoveVisitorFromQueue(Visitor* vis);
    // The shopper's place: its queue index, or the next free place when it is not queued.
    sv::Vector3 GetQueuePosFor(const Visitor* visitor) const;
    // The place for a queue index (past the end of the path: its last place).
    sv::Vector3 GetPositionForQueueIndex(int index) const;
    const std::vector<Visitor*>& VisitorsQueue() const { return _visitorsQueue; }
    const std::vector<Visitor*>& ProjVisitors() const { return _projVisitors; }

    // --- Counter -------------------------------------------------------------------------------
    // Everything on the input, checker and output falls to the floor (a served shopper gave up).
    void DropAllItems();
    void PlaySound(SFX sfx);
    void SetProcessing(bool value) { _processing = value; }
    // _randomTransformTimer = _transformTimer + uniform in [-0.15, 0.15].
    void NewRandomTimer();

    // --- IUnlockable / IHoverable --------------------------------------------------------------
    sv::GameObject* GetGameObject() const override { return gameObject(); }
    bool IsEnabled() const override { return enabled(); }
    void SetEnabled(bool value) override { sv::Component::SetEnabled(value); }
    sv::Transform* GetTransform() const override { return transform(); }
    // Component and solid body enabled = value.
    void Unlock(bool value) override;
    sv::Vector3 HoverAbove() const override { return transform()->TransformPoint(_UIOffset); }
    sv::Vector3 UIOffset() const override { return _UIOffset; }
    sv::Transform* Center() const override { return _center ? _center : transform(); }

    // --- Properties ----------------------------------------------------------------------------
    Collector* Input() const { return input; }
    Collector* Checker() const { return checker; }
    Collector* Output() const { return output; }
    float TransformTimer() const { return _transformTimer; }
    float RandomTransformTimer() const { return _randomTransformTimer; }
    bool Processing() const { return _processing; }
    ColliderTriggerer* Triggerer() const { return _triggerer; }
    sv::Collider* Collider() const { return _collider; }
    QueueSplinePath* QueuePath() const { return _queuePath; }
    StateMachine* Machine() const { return _stateMachine; }
    bool PlayerServes() const { return playerServes; }
    ICashboxWorker* Worker() const { return worker; }
    bool RequiresWorker() const { return requiresWorker; }

    // Set-up from code (tools, tests); the scene file normally configures these.
    void Configure(Collector* in, Collector* scanner, Collector* out, QueueSplinePath* path,
                   bool needsWorker) {
        input = in;
        checker = scanner;
        output = out;
        _queuePath = path;
        requiresWorker = needsWorker;
    }
    void SetMachine(StateMachine* machine) { _stateMachine = machine; }
    void SetSounds(std::vector<sv::AudioClip*> scans, sv::AudioClip* kaching) {
        scanSounds = std::move(scans);
        _kachingSound = kaching;
    }
    void SetTriggerer(ColliderTriggerer* zone) { _triggerer = zone; }
    void SetTransformTimer(float seconds) { _transformTimer = seconds; }

    // Sum of the prices scanned since the last charge.
    float generatedProfit = 0;
    // Raised when the queue changed or a customer was charged: queued shoppers walk to their place.
    sv::Event<> OnQueueChanged;
    // Display text of the machine's state; no rule reads it.
    std::string state;

private:
    // Fields in declaration order. "scene" = configured per counter in the scene file.
    Collector* input = nullptr;          // scene
    Collector* checker = nullptr;        // scene
    Collector* output = nullptr;         // scene
    float _transformTimer = 0.5f;        // seconds [Limit: >= 0]
    float _randomTransformTimer = 0.5f;  // seconds
    bool requiresWorker = false;         // scene
    ICashboxWorker* worker = nullptr;
    std::vector<Visitor*> _visitorsQueue;
    std::vector<Visitor*> _projVisitors;
    bool playerServes = false;
    QueueSplinePath* _queuePath = nullptr;  // scene
    StateMachine* _stateMachine = nullptr;  // scene
    bool _processing = false;
    std::vector<sv::AudioClip*> scanSounds;   // scene
    sv::AudioClip* _kachingSound = nullptr;   // scene
    ColliderTriggerer* _triggerer = nullptr;  // scene
    sv::Collider* _collider = nullptr;        // scene
    sv::Vector3 _UIOffset{0, 0, 0};
    sv::Transform* _center = nullptr;  // scene

    // The zone listened to; a handle, since the zone may go first (its listeners go with it).
    sv::Handle<ColliderTriggerer> _subscribedZone;
};

}  // namespace shopvale

// Autopilot: a built-in player (`shopvale --headless --autopilot`, or `--autopilot` in the window
// to watch it).
//
// It plays the way a person does, through the same input actions: it pushes the scripted
// device's left stick ("Move") and, when auto-collect is switched off, holds the collect button
// ("CollectObjects"). It never moves products itself; the pick-up zones do that because the
// character stands in them. Its round, decided afresh whenever a task ends:
//
//   Serve     a cashbox that needs an attendant has shoppers queued or on their way: stand in
//             its service zone until nobody is left to serve
//   Deliver   the hands carry products: walk to a shopper-facing shelf that takes them and is
//             not full, stand until the hands are empty or the shelf is full
//   Discard   the hands carry products no shelf takes: empty them into the nearest trash can
//   Collect   the hands are empty: walk to a generator whose product some shelf needs (the
//             emptiest shelf first), stand until the hands are full or the generator runs dry
//
// Routes come from the shoppers' navigation mesh (NavMesh::CalculatePath), walked corner by
// corner; without a mesh it walks straight. A route that makes no progress is searched again,
// and a task that stays stuck is given up for a while.
//
// Tick() runs once before every engine step. It keeps no pointers across scene loads: everything
// is looked up through handles and the managers each tick.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace sv {
class Engine;
class ScriptedInputDevice;
struct NavMeshPath;
}  // namespace sv

namespace shopvale {

class Cashbox;
class Collector;
class Player;

class Autopilot {
public:
    enum class Task : uint8_t { None, Collect, Deliver, Discard, Serve };

    // What the autopilot did, for the run's summary.
    struct Stats {
        uint64_t tasksStarted = 0;
        uint64_t collectTrips = 0;    // Collect tasks that ended with products in the hands
        uint64_t deliverTrips = 0;    // Deliver tasks that put at least one product on a shelf
        uint64_t itemsCollected = 0;  // products that came into the hands while collecting
        uint64_t itemsDelivered = 0;  // products that left the hands at a shelf
        uint64_t itemsDiscarded = 0;  // products that left the hands at a trash can
        uint64_t serveShifts = 0;
        double secondsServing = 0;
        uint64_t routeSearches = 0;
        uint64_t tasksAbandoned = 0;  // stuck or without progress for too long
    };

    explicit Autopilot(sv::Engine& engine);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Reads the store and sets this frame's controls. `dt` is the coming step (seconds).
    void Tick(float dt);

    const Stats& stats() const { return stats_; }
    Task task() const { return task_; }
    static const char* TaskName(Task task);

private:
    // Finds the player (again after a scene load); nullptr while there is none.
    Player* FindPlayer();
    void ChooseTask(Player& player);
    void StartTask(Task task, Collector* target, Cashbox* cashbox, sv::Vector3 goal);
    void EndTask(bool abandoned);
    // True while the current task still makes sense.
    bool TaskStillValid(Player& player) const;
    // Standing at the goal: whether the task is complete.
    bool StandAndWork(Player& player, float dt);
    // Walks toward the goal; true once there.
    bool WalkTo(Player& player, float dt);
    void SearchRoute(sv::Vector3 from);
    // Pushes the stick toward a world direction on the ground (length 0..1); zero stands still.
    void Steer(sv::Vector3 worldDirection);
    void SetCollectButton(bool down);

    Collector* PickShelfFor(const Player& player) const;
    Collector* PickGenerator(sv::Vector3 from) const;
    Collector* NearestTrashCan(sv::Vector3 from) const;
    Cashbox* CashboxNeedingAttendant() const;

    sv::Engine& engine_;
    sv::ScriptedInputDevice& pad_;
    sv::Handle<Player> player_;
    Stats stats_;

    Task task_ = Task::None;
    sv::Handle<Collector> target_;
    sv::Handle<Cashbox> cashbox_;
    sv::Vector3 goal_{};
    std::unique_ptr<sv::NavMeshPath> path_;  // the search's answer, kept so searches reuse it
    std::vector<sv::Vector3> route_;         // corners still to walk, reserved once
    size_t corner_ = 0;
    bool arrived_ = false;
    bool collectHeld_ = false;
    float taskTime_ = 0;      // seconds since the task started
    float standTime_ = 0;     // seconds standing at the goal
    float idleTime_ = 0;      // seconds standing without the hands changing
    float routeAge_ = 0;      // seconds since the route was searched
    float progressTime_ = 0;  // seconds since the distance to the goal last shrank
    float bestDistance_ = 0;  // the smallest distance to the goal so far
    int handsAtLastChange_ = 0;
    int handsAtStart_ = 0;
    int researches_ = 0;  // route searches of this task caused by no progress
    float cooldown_ = 0;  // seconds before a task is chosen again after giving up
};

}  // namespace shopvale

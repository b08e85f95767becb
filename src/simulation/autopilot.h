// Autopilot: a built-in player (`shopvale --headless --autopilot`, or `--autopilot` in the window
// to watch it).
//
// It plays the way a person does, through the same input actions: it pushes the scripted
// device's left stick ("Move") and, when auto-collect is switched off, holds the collect button
// ("CollectObjects"), and it presses the screen's buttons with the scripted device's pointer at
// the buttons' rectangles, as a finger would. It never moves products or money itself; the zones
// and the panels do that. A question on the screen (the age, at the first start) is answered
// before anything else. Then its round, decided afresh whenever a task ends:
//
//   Serve     a cashbox that needs an attendant has shoppers queued or on their way: stand in
//             its service zone until nobody is left to serve
//   Pay       the cheapest locked unlocker of the earliest open stage, once the balance covers
//             what is left of its price (or, when no hire is being saved for, half of it and at
//             least 40, paid as an instalment): walk
//             into its shelf's ShelfInfo zone and hold the panel's pay button until it is paid
//             or the balance is spent
//   Staff     the balance covers the next unlock and a hire or an upgrade besides: stand still,
//             open the staff panel with the HUD's Staff button, page the carousel to the hire
//             page or the bot, press the pay button, close the panel. At most one worker per
//             stage opened (a guard per two, once thieves come), bots upgraded no higher than
//             the stage; the next unlock is always kept in reserve
//   Deliver   the hands carry products: walk to a shopper-facing shelf that takes them and is
//             not full, stand until the hands are empty or the shelf is full
//   Discard   the hands carry products no shelf takes: empty them into the nearest trash can
//   Collect   the hands are empty: walk to a generator whose product some shelf needs (the
//             emptiest shelf first), stand until the hands are full, hold as many as the shelves
//             have room for, or the generator runs dry
//
// Routes come from the shoppers' navigation mesh (NavMesh::CalculatePath), walked corner by
// corner; without a mesh it walks straight. A route that makes no progress is searched again;
// stalled within half a unit of the goal counts as there (furniture in the way of the last
// centimetres), and a task that stays stuck is given up, its shelf or generator left out of the
// choices for half a minute.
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
class UiButton;
struct NavMeshPath;
}  // namespace sv

namespace shopvale {

class AgePanel;
class Cashbox;
class Collector;
class Player;
class ShelfInfo;
class Unlocker;
class Worker;

class Autopilot {
public:
    enum class Task : uint8_t { None, Collect, Deliver, Discard, Serve, Pay, Staff };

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
        uint64_t payTrips = 0;        // Pay tasks that paid something
        uint64_t unlockersPaid = 0;   // unlockers the autopilot's payments completed
        double moneyPaid = 0;         // paid toward unlock prices
        uint64_t staffHired = 0;      // workers and guards hired through the staff panel
        uint64_t upgradesBought = 0;  // capacity and speed levels bought there
        double moneyOnStaff = 0;      // spent on hires and upgrades
        // Game seconds at which the store first stood at each level (index = level); -1 = not
        // reached while the autopilot played.
        static constexpr int kLevels = 8;
        double levelReachedAt[kLevels] = {-1, -1, -1, -1, -1, -1, -1, -1};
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
    // Walking to pay: inside the shelf's zone, near its centre, and the panel shows the shelf.
    bool InPayZone(Player& player) const;
    void SearchRoute(sv::Vector3 from);
    // Pushes the stick toward a world direction on the ground (length 0..1); zero stands still.
    void Steer(sv::Vector3 worldDirection);
    void SetCollectButton(bool down);

    Collector* PickShelfFor(const Player& player) const;
    Collector* PickGenerator(sv::Vector3 from) const;
    Collector* NearestTrashCan(sv::Vector3 from) const;
    // A target that could not be reached is left out of the choices for a while.
    void Avoid(Collector* target);
    bool Avoided(const Collector* c) const;
    // Free places on the shopper shelves that take the generator's product.
    int RoomOnShelvesFor(const Collector& generator) const;
    Cashbox* CashboxNeedingAttendant() const;

    // --- Spending (autopilot_spending.cpp) -----------------------------------------------------
    // What the staff panel is opened for.
    enum class StaffGoal : uint8_t { None, HireWorker, HireGuard, UpgradeCapacity, UpgradeSpeed };
    enum class StaffStep : uint8_t { Settle, Open, Page, Press, Confirm, Close };
    // The unlocker to pay next: the cheapest locked one of the earliest open stage that has a
    // zone to stand in, with that zone; nullptr when none is left.
    Unlocker* NextUnlock(ShelfInfo** zone) const;
    // Starts a Pay or a Staff task when the balance calls for one; whether it did.
    bool ChooseSpending(Player& player);
    // Picks what the staff panel should be opened for with `spare` money to spend.
    // `need` is what is left of the next unlock; `hireDue` says a hire is being saved for.
    StaffGoal PickStaffGoal(float spare, float need, bool& hireDue);
    bool PayAndHold(float dt);
    // Lets go of the pay button and counts what the hold paid.
    void FinishPayment();
    // The zone or its panel did not answer: counts it and waits before paying again.
    void GiveUpPaying();
    bool WorkStaffPanel(float dt);
    void StartStaffStep(StaffStep step);
    // --- Screens (autopilot_screens.cpp) ---------------------------------------------------------
    // While the age question is up: answers it (an age row, then confirm); true while it is up.
    bool AnswerAgeGate(float dt);
    // The pointer: a tap (down now, up on the next tick) or a hold, on a button's rectangle.
    // False when the button is not on the screen or something else lies over its centre.
    bool Tap(sv::UiButton* button);
    bool PressAndHold(sv::UiButton* button);
    void ReleasePointer();
    bool CanPress(sv::UiButton* button) const;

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
    static constexpr size_t kAvoidSlots = 4;
    sv::Handle<Collector> avoid_[kAvoidSlots];
    float avoidTime_[kAvoidSlots] = {};

    // Pay
    mutable std::vector<ShelfInfo*> zones_;  // the scene's shelf zones, gathered when choosing
    sv::Handle<ShelfInfo> zone_;
    sv::Handle<Unlocker> unlocker_;
    bool holding_ = false;   // the pay button is held down
    float holdTime_ = 0;     // seconds since the press
    float paidAtPress_ = 0;  // the unlocker's paid amount when the press began
    bool fullPaidAtPress_ = false;
    float payRetry_ = 0;  // seconds before a payment is tried again after one failed

    // Staff
    StaffGoal staffGoal_ = StaffGoal::None;
    StaffStep staffStep_ = StaffStep::Settle;
    float stepTime_ = 0;     // seconds in the current step
    int pageClicks_ = 0;     // arrow presses this task (bounded)
    int botIndex_ = 0;       // the bot an upgrade is for, in its manager's list
    bool guardBot_ = false;  // ... a guard rather than a worker
    sv::Handle<Worker> bot_;
    int levelBefore_ = 0;  // the bot's level, or the manager's target count, before paying
    float balanceBefore_ = 0;
    float staffCooldown_ = 0;  // seconds before the staff panel is considered again

    // The age question
    sv::Handle<AgePanel> agePanel_;
    float ageLookup_ = 0;  // seconds before looking for the question again
    float ageWait_ = 0;    // seconds before the next press on it

    // The pointer: where it is down, and a tap's release due on the next tick.
    bool pointerDown_ = false;
    bool releaseNextTick_ = false;
    sv::Vector2 pointerAt_{};
};

}  // namespace shopvale

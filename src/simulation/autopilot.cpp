#include "simulation/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "products/level_manager.h"
#include "characters/player.h"
#include "characters/player_control.h"
#include "checkout/cashbox.h"
#include "economy/level_object_manager.h"
#include "economy/unlocker.h"
#include "platform/engine.h"
#include "platform/input/input_system.h"
#include "platform/nav/navigation.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/collider_triggerer.h"
#include "products/generator_shelf.h"
#include "products/hands_collector.h"
#include "products/shelf.h"
#include "ui/shelf_info.h"
#include "ui/shelf_info_panel.h"

namespace shopvale {

namespace {

constexpr const char* kStick = "<Gamepad>/leftStick";
constexpr const char* kCollectButton = "<Keyboard>/e";

constexpr float kCornerReach = 0.3f;   // a corner on the way counts as passed this near
constexpr float kArriveReach = 0.15f;  // the goal counts as reached this near
constexpr float kSlowDownDistance = 0.6f;
constexpr float kMinPush = 0.3f;         // the stick near the goal, so the walk never stalls
constexpr float kRouteRefresh = 2.0f;    // seconds between route searches while walking
constexpr float kNoProgressTime = 2.5f;  // seconds without getting nearer before searching again
constexpr int kMaxResearches = 3;        // ... and before giving the task up
constexpr float kMaxTaskTime = 45.0f;    // seconds any task may take
constexpr float kGiveUpCooldown = 1.0f;
constexpr float kCollectPatience = 1.5f;  // standing at an empty generator with something in hand
constexpr float kCollectMaxWait = 8.0f;   // standing at an empty generator with empty hands
constexpr float kDropPatience = 1.5f;     // standing at a shelf or a can that takes nothing more
constexpr float kServeLinger = 1.0f;      // seconds a served-out counter is still attended
constexpr float kNearEnough = 0.5f;       // stalled this near the goal: arrived
constexpr float kAvoidTime = 30.0f;   // seconds a target that could not be reached is left alone
constexpr float kInZoneReach = 0.8f;  // in the shelf zone, the panel shown, this near: arrived
constexpr float kStaffRetryAfterTimeout = 20.0f;

float FlatDistance(sv::Vector3 a, sv::Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

sv::Vector3 Ground(sv::Vector3 p) {
    return {p.x, 0, p.z};
}

// The first carried product a container would accept, or nullptr.
const Collectible* FirstAccepted(const Collector& container, const HandsCollector& hands) {
    for (const Collectible* item : hands.Objects())
        if (item && container.CanInteractWithCollectible(item)) return item;
    return nullptr;
}

}  // namespace

Autopilot::Autopilot(sv::Engine& engine)
    : engine_(engine), pad_(engine.input().scripted()), path_(std::make_unique<sv::NavMeshPath>()) {
    route_.reserve(64);
    path_->corners.reserve(64);
    zones_.reserve(64);
}

Autopilot::~Autopilot() {
    Steer({});
    SetCollectButton(false);
    ReleasePointer();
}

const char* Autopilot::TaskName(Task task) {
    switch (task) {
        case Task::None:
            return "none";
        case Task::Collect:
            return "collect";
        case Task::Deliver:
            return "deliver";
        case Task::Discard:
            return "discard";
        case Task::Serve:
            return "serve";
        case Task::Pay:
            return "pay";
        case Task::Staff:
            return "staff";
    }
    return "?";
}

Player* Autopilot::FindPlayer() {
    if (Player* p = player_.Get(); p && p->isActiveAndEnabled()) return p;
    player_ = {};
    std::vector<Player*> players;
    engine_.scene().FindObjectsOfType(players);
    for (Player* p : players)
        if (p->isActiveAndEnabled() && p->Col()) {
            player_ = p;
            return p;
        }
    return nullptr;
}

void Autopilot::Tick(float dt) {
    // A tap's finger comes off one frame after it went down.
    if (releaseNextTick_) ReleasePointer();
    if (!holding_ && AnswerAgeGate(dt)) {
        Steer({});
        SetCollectButton(false);
        return;
    }
    Player* player = FindPlayer();
    if (!player || !LevelManager::I()) {
        Steer({});
        SetCollectButton(false);
        ReleasePointer();
        holding_ = false;
        task_ = Task::None;
        return;
    }
    taskTime_ += dt;
    if (cooldown_ > 0) cooldown_ -= dt;
    if (staffCooldown_ > 0) staffCooldown_ -= dt;
    if (payRetry_ > 0) payRetry_ -= dt;
    for (float& t : avoidTime_)
        if (t > 0) t -= dt;
    if (const LevelObjectManager* levels = LevelObjectManager::I()) {
        const int level = levels->CurrentLevel();
        if (level >= 0 && level < Stats::kLevels && stats_.levelReachedAt[level] < 0)
            stats_.levelReachedAt[level] = sv::Time::time();
    }

    // A counter with customers and nobody at it comes first, whatever the hands hold — but a
    // finger on a panel finishes what it does first.
    const bool atPanel = task_ == Task::Staff || (task_ == Task::Pay && arrived_);
    if (task_ != Task::Serve && task_ != Task::None && !atPanel) {
        if (Cashbox* box = CashboxNeedingAttendant()) {
            EndTask(false);
            StartTask(Task::Serve, nullptr, box, box->Triggerer()->transform()->position());
        }
    }
    if (task_ != Task::None && !TaskStillValid(*player)) EndTask(false);
    if (task_ != Task::None && taskTime_ > kMaxTaskTime) EndTask(true);
    if (task_ == Task::None) {
        if (cooldown_ > 0) {
            Steer({});
            return;
        }
        ChooseTask(*player);
        if (task_ == Task::None) {
            Steer({});
            return;
        }
    }

    if (!arrived_ && task_ == Task::Pay && InPayZone(*player)) {
        arrived_ = true;  // the panel shows: near enough
        standTime_ = 0;
    }
    if (!arrived_) {
        arrived_ = WalkTo(*player, dt);
        if (!arrived_) return;
        standTime_ = 0;
        idleTime_ = 0;
        handsAtLastChange_ = player->Col()->Count();
    }
    Steer({});
    if (StandAndWork(*player, dt)) EndTask(false);
}

// ---------------------------------------------------------------------------------------------
// Choosing
// ---------------------------------------------------------------------------------------------

void Autopilot::ChooseTask(Player& player) {
    const sv::Vector3 at = player.transform()->position();
    if (Cashbox* box = CashboxNeedingAttendant()) {
        StartTask(Task::Serve, nullptr, box, box->Triggerer()->transform()->position());
        return;
    }
    if (ChooseSpending(player)) return;
    HandsCollector* hands = player.Col();
    if (!hands->IsEmpty()) {
        if (Collector* shelf = PickShelfFor(player)) {
            StartTask(Task::Deliver, shelf, nullptr, shelf->IntPoint());
            return;
        }
        if (Collector* can = NearestTrashCan(at)) {
            StartTask(Task::Discard, can, nullptr, can->IntPoint());
            return;
        }
        return;
    }
    if (Collector* generator = PickGenerator(at))
        StartTask(Task::Collect, generator, nullptr, generator->IntPoint());
}

Collector* Autopilot::PickShelfFor(const Player& player) const {
    const HandsCollector& hands = *player.Col();
    const sv::Vector3 at = player.transform()->position();
    Collector* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Collector* c : LevelManager::I()->VisitorsCanTake()) {
        if (!c || !c->isActiveAndEnabled() || !c->CanTake() || c->IsFull() || c->Limit() <= 0)
            continue;
        if (Avoided(c) || !FirstAccepted(*c, hands)) continue;
        // The emptiest shelf first; distance breaks near-ties.
        const float fill = float(c->Count()) / float(c->Limit());
        const float score = fill + FlatDistance(at, c->IntPoint()) * 0.01f;
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

Collector* Autopilot::PickGenerator(sv::Vector3 from) const {
    // The shelf that needs products most, then the nearest generator that makes one it takes.
    Collector* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Collector* shelf : LevelManager::I()->VisitorsCanTake()) {
        if (!shelf || !shelf->isActiveAndEnabled() || shelf->IsFull() || shelf->Limit() <= 0)
            continue;
        const float fill = float(shelf->Count()) / float(shelf->Limit());
        for (Collector* c : LevelManager::I()->All()) {
            auto* gen = dynamic_cast<GeneratorShelf*>(c);
            if (!gen || !gen->isActiveAndEnabled() || !gen->MainCollectible() || Avoided(gen))
                continue;
            if (!shelf->CanInteractWithCollectibleName(gen->MainCollectible()->Name())) continue;
            const float stock = gen->Count() > 0 ? 0.0f : 0.5f;  // rather one that has products now
            const float score = fill + stock + FlatDistance(from, gen->IntPoint()) * 0.01f;
            if (score < bestScore) {
                bestScore = score;
                best = gen;
            }
        }
    }
    return best;
}

void Autopilot::Avoid(Collector* target) {
    if (!target) return;
    // The oldest entry makes room.
    size_t slot = 0;
    for (size_t i = 0; i < kAvoidSlots; ++i)
        if (avoidTime_[i] < avoidTime_[slot]) slot = i;
    avoid_[slot] = target;
    avoidTime_[slot] = kAvoidTime;
}

bool Autopilot::Avoided(const Collector* c) const {
    for (size_t i = 0; i < kAvoidSlots; ++i)
        if (avoidTime_[i] > 0 && avoid_[i].Get() == c) return true;
    return false;
}

int Autopilot::RoomOnShelvesFor(const Collector& generator) const {
    const CollectibleSO* product = generator.MainCollectible();
    if (!product) return 0;
    int room = 0;
    for (Collector* shelf : LevelManager::I()->VisitorsCanTake()) {
        if (!shelf || !shelf->isActiveAndEnabled() || !shelf->CanTake()) continue;
        if (!shelf->CanInteractWithCollectibleName(product->Name())) continue;
        room += std::max(0, shelf->Limit() - shelf->Count());
    }
    return room;
}

Collector* Autopilot::NearestTrashCan(sv::Vector3 from) const {
    Collector* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (Collector* c : LevelManager::I()->TrashCans()) {
        if (!c || !c->isActiveAndEnabled()) continue;
        const float d = FlatDistance(from, c->IntPoint());
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

Cashbox* Autopilot::CashboxNeedingAttendant() const {
    for (Cashbox* box : LevelManager::I()->Cashboxes()) {
        if (!box || !box->isActiveAndEnabled() || !box->Triggerer() || !box->RequiresWorker())
            continue;
        if (box->Worker()) continue;  // a hired cashier is on it
        if (box->VisitorsQueue().empty() && box->ProjVisitors().empty()) continue;
        return box;
    }
    return nullptr;
}

bool Autopilot::TaskStillValid(Player& player) const {
    HandsCollector* hands = player.Col();
    switch (task_) {
        case Task::None:
            return false;
        case Task::Serve:
            return cashbox_.Get() && cashbox_.Get()->isActiveAndEnabled();
        case Task::Pay:
            // Once at the panel, PayAndHold decides (and lets go of the button).
            return arrived_ || (unlocker_.Get() && unlocker_.Get()->isActiveAndEnabled() &&
                                unlocker_.Get()->StateCache() == UnlockerStateCache::LockedByMoney);
        case Task::Staff:
            return true;
        case Task::Collect: {
            Collector* gen = target_.Get();
            return gen && gen->isActiveAndEnabled() && (arrived_ || !hands->IsFull());
        }
        case Task::Deliver:
        case Task::Discard: {
            Collector* c = target_.Get();
            if (!c || !c->isActiveAndEnabled()) return false;
            // On the way, a shelf that filled up (shoppers do not fill shelves, workers do) or
            // hands that emptied end the trip; once there, StandAndWork decides.
            return arrived_ || (!hands->IsEmpty() && !c->IsFull());
        }
    }
    return false;
}

void Autopilot::StartTask(Task task, Collector* target, Cashbox* cashbox, sv::Vector3 goal) {
    task_ = task;
    target_ = target;
    cashbox_ = cashbox;
    goal_ = Ground(goal);
    route_.clear();
    corner_ = 0;
    arrived_ = false;
    taskTime_ = 0;
    standTime_ = 0;
    idleTime_ = 0;
    routeAge_ = kRouteRefresh;  // search on the first step
    progressTime_ = 0;
    bestDistance_ = std::numeric_limits<float>::max();
    researches_ = 0;
    Player* p = player_.Get();
    handsAtStart_ = p ? p->Col()->Count() : 0;
    handsAtLastChange_ = handsAtStart_;
    ++stats_.tasksStarted;
    if (task == Task::Serve) ++stats_.serveShifts;
}

void Autopilot::EndTask(bool abandoned) {
    if (Player* p = player_.Get()) {
        const int now = p->Col()->Count();
        switch (task_) {
            case Task::Collect:
                if (now > handsAtStart_) {
                    ++stats_.collectTrips;
                    stats_.itemsCollected += uint64_t(now - handsAtStart_);
                }
                break;
            case Task::Deliver:
                if (now < handsAtStart_) {
                    ++stats_.deliverTrips;
                    stats_.itemsDelivered += uint64_t(handsAtStart_ - now);
                }
                break;
            case Task::Discard:
                if (now < handsAtStart_) stats_.itemsDiscarded += uint64_t(handsAtStart_ - now);
                break;
            default:
                break;
        }
    }
    if (task_ == Task::Pay) FinishPayment();
    if (task_ == Task::Staff && abandoned) staffCooldown_ = kStaffRetryAfterTimeout;
    if (abandoned) {
        ++stats_.tasksAbandoned;
        cooldown_ = kGiveUpCooldown;
    }
    ReleasePointer();
    holding_ = false;
    staffGoal_ = StaffGoal::None;
    zone_ = {};
    unlocker_ = {};
    SetCollectButton(false);
    task_ = Task::None;
    target_ = {};
    cashbox_ = {};
    arrived_ = false;
}

// ---------------------------------------------------------------------------------------------
// Standing
// ---------------------------------------------------------------------------------------------

bool Autopilot::StandAndWork(Player& player, float dt) {
    HandsCollector* hands = player.Col();
    standTime_ += dt;
    const int count = hands->Count();
    if (count != handsAtLastChange_) {
        handsAtLastChange_ = count;
        idleTime_ = 0;
    } else {
        idleTime_ += dt;
    }
    // The panels are worked where the character stands (the shelf zone tells PayAndHold when
    // it was pushed out of it).
    if (task_ == Task::Pay) return PayAndHold(dt);
    if (task_ == Task::Staff) return WorkStaffPanel(dt);
    // Pushed off the spot (a shopper walked into us): walk back first.
    if (FlatDistance(player.transform()->position(), goal_) > 0.6f) {
        arrived_ = false;
        routeAge_ = kRouteRefresh;
        return false;
    }
    switch (task_) {
        case Task::Collect: {
            // Auto-collect does it by standing; without it the button must be held.
            SetCollectButton(!player.IsAutoCollecting());
            Collector* gen = target_.Get();
            if (hands->IsFull()) return true;
            if (!gen) return true;
            // As many as the shelves have room for: more would only go to the trash.
            if (count > 0 && count >= RoomOnShelvesFor(*gen)) return true;
            if (count > 0 && idleTime_ > kCollectPatience) return true;
            return idleTime_ > kCollectMaxWait;
        }
        case Task::Deliver:
        case Task::Discard: {
            SetCollectButton(false);
            Collector* c = target_.Get();
            if (hands->IsEmpty() || !c) return true;
            if (task_ == Task::Deliver && (c->IsFull() || !FirstAccepted(*c, *hands))) return true;
            // Dropping starts half a second after the button is let go; give it that and more.
            return player.DroppingMode() && idleTime_ > kDropPatience;
        }
        case Task::Serve: {
            SetCollectButton(false);
            stats_.secondsServing += dt;
            Cashbox* box = cashbox_.Get();
            if (!box) return true;
            const bool busy = !box->VisitorsQueue().empty() || !box->ProjVisitors().empty() ||
                              !box->Input()->IsEmpty() || !box->Checker()->IsEmpty();
            if (busy) idleTime_ = 0;
            return !busy && idleTime_ > kServeLinger;
        }
        case Task::Pay:
        case Task::Staff:
        case Task::None:
            return true;
    }
    return true;
}

bool Autopilot::InPayZone(Player& player) const {
    const ShelfInfo* zone = zone_.Get();
    const ShelfInfoPanel* panel = ShelfInfoPanel::I();
    if (!zone || !panel || !panel->Enabled() || panel->GetShelfInfo() != zone) return false;
    return FlatDistance(player.transform()->position(), goal_) < kInZoneReach;
}

// ---------------------------------------------------------------------------------------------
// Walking
// ---------------------------------------------------------------------------------------------

void Autopilot::SearchRoute(sv::Vector3 from) {
    ++stats_.routeSearches;
    routeAge_ = 0;
    route_.clear();
    corner_ = 0;
    sv::NavMeshPath& path = *path_;
    path.corners.clear();
    if (sv::NavMesh::CalculatePath(from, goal_, sv::NavMesh::AllAreas, &path, 0) &&
        path.status != sv::NavMeshPath::Status::Invalid && !path.corners.empty()) {
        for (const sv::Vector3& c : path.corners) route_.push_back(Ground(c));
        // The mesh keeps a margin from walls and furniture; the goal itself may lie inside it.
        if (FlatDistance(route_.back(), goal_) > 0.01f) route_.push_back(goal_);
    } else {
        route_.push_back(goal_);  // no mesh (yet): straight there
    }
}

bool Autopilot::WalkTo(Player& player, float dt) {
    const sv::Vector3 at = Ground(player.transform()->position());
    const float toGoal = FlatDistance(at, goal_);
    if (toGoal <= kArriveReach) {
        Steer({});
        return true;
    }
    if (toGoal < bestDistance_ - 0.05f) {
        bestDistance_ = toGoal;
        progressTime_ = 0;
    } else {
        progressTime_ += dt;
    }
    if (progressTime_ > kNoProgressTime) {
        // Furniture in the way of the last few centimetres: standing this near does the job.
        if (toGoal <= kNearEnough) {
            Steer({});
            goal_ = at;
            return true;
        }
        progressTime_ = 0;
        bestDistance_ = toGoal;
        if (++researches_ > kMaxResearches) {
            Steer({});
            Avoid(target_.Get());
            EndTask(true);
            return false;
        }
        routeAge_ = kRouteRefresh;
    }
    routeAge_ += dt;
    if (routeAge_ >= kRouteRefresh || route_.empty()) SearchRoute(at);

    while (corner_ + 1 < route_.size() && FlatDistance(at, route_[corner_]) < kCornerReach)
        ++corner_;
    const sv::Vector3 next = route_[std::min(corner_, route_.size() - 1)];
    sv::Vector3 d = next - at;
    d.y = 0;
    const float len = d.Magnitude();
    if (len < 1e-4f) {
        Steer({});
        return corner_ + 1 >= route_.size();
    }
    float push = 1;
    if (corner_ + 1 >= route_.size() && len < kSlowDownDistance)
        push = std::max(kMinPush, len / kSlowDownDistance);
    Steer(d * (push / len));
    return false;
}

void Autopilot::Steer(sv::Vector3 world) {
    // The stick is turned by the camera's heading (PlayerControl::CameraRelative); undo that so
    // the character walks along `world`.
    float yaw = 0;
    if (PlayerControl* control = PlayerControl::I()) yaw = control->CameraYaw();
    const sv::Vector3 local = sv::Quaternion::AngleAxis(-yaw, sv::Vector3::up()) * world;
    pad_.SetVector(kStick, {local.x, local.z});
}

void Autopilot::SetCollectButton(bool down) {
    if (down == collectHeld_) return;
    collectHeld_ = down;
    pad_.Set(kCollectButton, down ? 1.0f : 0.0f);
}

}  // namespace shopvale

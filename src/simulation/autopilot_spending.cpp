// The autopilot's spending: paying unlockers through the shelf panel and hiring and upgrading
// staff through the staff panel, both pressed on the screen with the scripted pointer.
//
// Money rules, in the order ChooseSpending applies them (need = what is left of the next unlock):
//   1. Staff when the balance covers need + the price of a hire or an upgrade that is allowed:
//        a worker while workers < stages opened, a guard while guards < stages / 2 once thieves
//        come, then a bot's capacity or speed while its level < stages opened.
//   2. Pay in full when the balance covers need, unless a hire is being saved for (one that
//      costs no more than the unlock it delays): then the unlock waits for need + hire.
//   3. Pay an instalment once the balance is worth the trip (half of need, at least
//      kMinInstalment) and no hire is being saved for.
// So hiring delays each stage by at most one hire, and never spends the next unlock's money.
#include <algorithm>
#include <cmath>
#include <limits>

#include "simulation/autopilot.h"
#include "characters/player.h"
#include "characters/security_manager.h"
#include "characters/thief_manager.h"
#include "characters/worker.h"
#include "characters/workers_manager.h"
#include "economy/expansion.h"
#include "economy/level_object_manager.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/engine.h"
#include "platform/input/input_system.h"
#include "platform/log.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_button.h"
#include "products/collider_triggerer.h"
#include "products/hands_collector.h"
#include "ui/shelf_info.h"
#include "ui/shelf_info_panel.h"
#include "ui/worker_info_panel.h"

namespace shopvale {

namespace {

constexpr float kMinInstalment = 40.0f;     // the least balance worth a trip to pay in part
constexpr float kInstalmentShare = 0.5f;    // ... and the share of what is left it must cover
constexpr float kPanelWait = 1.5f;          // seconds for a panel to answer before giving up
constexpr float kMaxHold = 20.0f;           // seconds the pay button is held at most
constexpr float kSettleTime = 0.3f;         // standing still before opening the staff panel
constexpr float kTextDelay = 3.0f / 60.0f;  // the panel's texts (and level fields) arrive
constexpr float kStaffRetry = 20.0f;        // seconds before a failed staff visit is retried
constexpr float kPayRetry = 10.0f;          // ... and a failed payment
constexpr int kMaxPageClicks = 24;

float Balance() {
    const PlayerManager* money = PlayerManager::I();
    return money ? money->CollectedMoney() : 0.0f;
}

int StagesOpened() {
    const LevelObjectManager* levels = LevelObjectManager::I();
    return levels ? std::max(1, levels->CurrentLevel()) : 1;
}

// The cheapest next level of a bot, or a negative price when it is at the top.
struct Upgrade {
    float price = -1;
    bool speed = false;
};

template <class M>
Upgrade CheapestUpgrade(const M& manager, const Worker& bot, int maxLevel) {
    Upgrade best;
    const WorkerStats& stats = bot.Stats();
    if (stats._capacityLevel < maxLevel)
        if (CapacityLevelSO* now = manager.GetCapacityLevelSO(stats._capacityLevel))
            if (CapacityLevelSO* next = now->Next()) best = {next->Price(), false};
    if (stats._speedLevel < maxLevel)
        if (SpeedLevelSO* now = manager.GetSpeedLevelSO(stats._speedLevel))
            if (SpeedLevelSO* next = now->Next())
                if (best.price < 0 || next->Price() < best.price) best = {next->Price(), true};
    return best;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Choosing
// ---------------------------------------------------------------------------------------------

Unlocker* Autopilot::NextUnlock(ShelfInfo** zone) const {
    *zone = nullptr;
    const LevelObjectManager* levels = LevelObjectManager::I();
    if (!levels) return nullptr;
    zones_.clear();
    engine_.scene().FindObjectsOfType(zones_);
    auto zoneOf = [&](const Unlocker* u) -> ShelfInfo* {
        for (ShelfInfo* info : zones_)
            if (info->Unlocker() == u && info->isActiveAndEnabled() && info->Trigger()) return info;
        return nullptr;
    };
    auto cheapest = [&](const std::vector<Unlocker*>& unlockers) -> Unlocker* {
        Unlocker* best = nullptr;
        for (Unlocker* u : unlockers) {
            if (!u || !u->isActiveAndEnabled() ||
                u->StateCache() != UnlockerStateCache::LockedByMoney)
                continue;
            ShelfInfo* info = zoneOf(u);
            if (!info) continue;  // nowhere to stand to pay it
            if (!best || u->NeedToPay() < best->NeedToPay()) {
                best = u;
                *zone = info;
            }
        }
        return best;
    };
    // The expansions are sorted by level: the earliest open stage with something locked.
    for (const Expansion* stage : levels->Expansions())
        if (stage && stage->gameObject()->activeInHierarchy())
            if (Unlocker* u = cheapest(stage->Unlockers())) return u;
    return cheapest(levels->Unlockers());  // unlockers outside any stage
}

Autopilot::StaffGoal Autopilot::PickStaffGoal(float spare, float need, bool& hireDue) {
    hireDue = false;
    const int stages = StagesOpened();
    WorkersManager* workers = WorkersManager::I();
    SecurityManager* guards = SecurityManager::I();
    const WorkerInfoPanel* panel = WorkerInfoPanel::I();
    if (!panel || !panel->ButtonShow()) return StaffGoal::None;
    // A hire that costs no more than the unlock it delays is worth saving for.
    auto hire = [&](float price) {
        if (price <= need) hireDue = true;
        return spare >= price;
    };
    if (workers && workers->TargetCount() < stages && hire(workers->Price()))
        return StaffGoal::HireWorker;
    const ThiefManager* thieves = ThiefManager::I();
    const bool thievesCome = thieves && (thieves->TargetCount() > 0 || thieves->BotsCount() > 0);
    if (guards && thievesCome && guards->TargetCount() < stages / 2 && hire(guards->Price()))
        return StaffGoal::HireGuard;
    if (hireDue) return StaffGoal::None;
    // Upgrades only from what is spare; the cheapest first, workers before guards.
    float bestPrice = std::numeric_limits<float>::max();
    StaffGoal goal = StaffGoal::None;
    auto consider = [&](const auto& manager, bool guard) {
        const auto& bots = manager.Bots();
        for (size_t i = 0; i < bots.size(); ++i) {
            if (!bots[i]) continue;
            const Upgrade up = CheapestUpgrade(manager, *bots[i], stages);
            if (up.price < 0 || up.price > spare || up.price >= bestPrice) continue;
            bestPrice = up.price;
            goal = up.speed ? StaffGoal::UpgradeSpeed : StaffGoal::UpgradeCapacity;
            botIndex_ = int(i);
            guardBot_ = guard;
        }
    };
    if (workers) consider(*workers, false);
    if (guards) consider(*guards, true);
    return goal;
}

bool Autopilot::ChooseSpending(Player& player) {
    if (!PlayerManager::I()) return false;
    const float balance = Balance();
    ShelfInfo* zone = nullptr;
    Unlocker* next = NextUnlock(&zone);
    const float need = next ? std::max(0.0f, next->NeedToPay()) : 0.0f;
    bool hireDue = false;
    if (staffCooldown_ <= 0) {
        staffGoal_ = PickStaffGoal(balance - need, need, hireDue);
        if (staffGoal_ != StaffGoal::None) {
            StartTask(Task::Staff, nullptr, nullptr, player.transform()->position());
            arrived_ = true;  // it is done where the character stands
            StartStaffStep(StaffStep::Settle);
            return true;
        }
    }
    if (!next || balance <= 0 || payRetry_ > 0) return false;
    const bool full = balance >= need;
    const bool instalment = balance >= std::max(kMinInstalment, kInstalmentShare * need);
    if (hireDue || !(full || instalment)) return false;
    StartTask(Task::Pay, nullptr, nullptr, zone->Trigger()->transform()->position());
    zone_ = zone;
    unlocker_ = next;
    holding_ = false;
    stepTime_ = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pay: stand in the zone, expand the panel if it is collapsed, hold the pay button
// ---------------------------------------------------------------------------------------------

void Autopilot::FinishPayment() {
    if (!holding_) return;
    ReleasePointer();
    holding_ = false;
    if (Unlocker* unlocker = unlocker_.Get()) {
        const float paid = unlocker->PaidAmount() - paidAtPress_;
        if (paid > 0) {
            stats_.moneyPaid += paid;
            ++stats_.payTrips;
        }
        if (!fullPaidAtPress_ && unlocker->FullPaid()) ++stats_.unlockersPaid;
    }
}

void Autopilot::GiveUpPaying() {
    // A zone that shows no panel, or a button that cannot be pressed: not again for a while.
    ++stats_.tasksAbandoned;
    payRetry_ = kPayRetry;
}

bool Autopilot::PayAndHold(float dt) {
    Unlocker* unlocker = unlocker_.Get();
    ShelfInfo* zone = zone_.Get();
    ShelfInfoPanel* panel = ShelfInfoPanel::I();
    auto finish = [&]() {
        FinishPayment();
        return true;
    };
    if (!unlocker || !zone || !panel) return finish();
    if (unlocker->StateCache() != UnlockerStateCache::LockedByMoney) return finish();
    const bool shown = panel->Enabled() && panel->GetShelfInfo() == zone;
    if (!shown) {
        // Standing in the zone shows the panel; give the trigger a moment, then give up.
        if (holding_ || standTime_ > kPanelWait) {
            if (!holding_) GiveUpPaying();
            return finish();
        }
        return false;
    }
    if (holding_) {
        holdTime_ += dt;
        // The press lands at the next frame; after that the panel pays every frame it is held.
        if (holdTime_ > kPanelWait && !panel->Pressing()) return finish();
        if (unlocker->FullPaid() || Balance() <= 0.0f || holdTime_ > kMaxHold) return finish();
        return false;
    }
    if (!panel->Expanded()) {
        // A shelf the player collapsed: its info button opens the panel again.
        if (stepTime_ <= 0 && Tap(panel->InfoButton())) stepTime_ = kPanelWait;
        stepTime_ -= dt;
        if (standTime_ > 2 * kPanelWait + 1) {
            GiveUpPaying();
            return finish();
        }
        return false;
    }
    PayButton* pay = panel->GetPayButton();
    if (!pay || !PressAndHold(pay->Button())) {
        if (standTime_ > 2 * kPanelWait + 1) {
            GiveUpPaying();
            return finish();
        }
        return false;
    }
    holding_ = true;
    holdTime_ = 0;
    paidAtPress_ = unlocker->PaidAmount();
    fullPaidAtPress_ = unlocker->FullPaid();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Staff: settle, open, page, press, confirm, close
// ---------------------------------------------------------------------------------------------

void Autopilot::StartStaffStep(StaffStep step) {
    staffStep_ = step;
    stepTime_ = 0;
}

bool Autopilot::WorkStaffPanel(float dt) {
    WorkerInfoPanel* panel = WorkerInfoPanel::I();
    WorkersManager* workers = WorkersManager::I();
    SecurityManager* guards = SecurityManager::I();
    stepTime_ += dt;
    auto giveUp = [&]() {
        ++stats_.tasksAbandoned;
        staffCooldown_ = kStaffRetry;
        if (panel && panel->gameObject()->activeSelf() && panel->ButtonClose())
            Tap(panel->ButtonClose()->Button());
        return true;
    };
    if (!panel) return giveUp();
    const bool open = panel->gameObject()->activeSelf();
    const bool hire = staffGoal_ == StaffGoal::HireWorker || staffGoal_ == StaffGoal::HireGuard;
    const int w = workers ? workers->BotsCount() : 0;
    // The page the goal lives on (the carousel: hire worker, workers, hire guard, guards).
    int page = 0;
    switch (staffGoal_) {
        case StaffGoal::HireWorker:
            page = 0;
            break;
        case StaffGoal::HireGuard:
            page = w + 1;
            break;
        default:
            page = guardBot_ ? w + 2 + botIndex_ : 1 + botIndex_;
            break;
    }
    switch (staffStep_) {
        case StaffStep::Settle:
            // Any stick movement closes the panel: stand still first.
            if (stepTime_ < kSettleTime) return false;
            if (open) {
                StartStaffStep(StaffStep::Page);
                return false;
            }
            if (!Tap(panel->ButtonShow())) return giveUp();
            StartStaffStep(StaffStep::Open);
            return false;
        case StaffStep::Open:
            if (open && stepTime_ > kTextDelay) {
                StartStaffStep(StaffStep::Page);
                return false;
            }
            return stepTime_ > kPanelWait ? giveUp() : false;
        case StaffStep::Page: {
            if (!open) return giveUp();
            if (stepTime_ < kTextDelay) return false;  // the last page's texts and levels
            const int n = panel->PageCount();
            if (page >= n) return giveUp();  // the bot went away
            if (panel->Selection() == page) {
                StartStaffStep(StaffStep::Press);
                return false;
            }
            if (++pageClicks_ > kMaxPageClicks) return giveUp();
            // The shorter way round the carousel.
            const int right = (page - panel->Selection() + n) % n;
            sv::UiButton* arrow = right <= n - right ? panel->ButtonRight() : panel->ButtonLeft();
            if (!Tap(arrow)) return giveUp();
            stepTime_ = 0;
            return false;
        }
        case StaffStep::Press: {
            if (!open) return giveUp();
            sv::UiButton* button = nullptr;
            balanceBefore_ = Balance();
            if (hire) {
                button = panel->ButtonPay() ? panel->ButtonPay()->Button() : nullptr;
                const bool guard = staffGoal_ == StaffGoal::HireGuard;
                levelBefore_ = guard ? (guards ? guards->TargetCount() : 0)
                                     : (workers ? workers->TargetCount() : 0);
            } else {
                Worker* bot = panel->SelectedWorker();
                if (!bot) return giveUp();
                bot_ = bot;
                const bool speed = staffGoal_ == StaffGoal::UpgradeSpeed;
                levelBefore_ = speed ? bot->Stats()._speedLevel : bot->Stats()._capacityLevel;
                RowWithPayButton* row = speed ? panel->RowSpeed() : panel->RowCapacity();
                button = row && row->PayButton() ? row->PayButton()->Button() : nullptr;
            }
            if (!button || !button->interactable() || !Tap(button)) return giveUp();
            StartStaffStep(StaffStep::Confirm);
            return false;
        }
        case StaffStep::Confirm: {
            // The tap's release lands a frame after the press; the panel pays on the click.
            if (stepTime_ < kTextDelay) return false;
            bool done = false;
            if (hire) {
                const bool guard = staffGoal_ == StaffGoal::HireGuard;
                const int now = guard ? (guards ? guards->TargetCount() : 0)
                                      : (workers ? workers->TargetCount() : 0);
                if (now > levelBefore_) {
                    ++stats_.staffHired;
                    done = true;
                }
            } else if (Worker* bot = bot_.Get()) {
                const bool speed = staffGoal_ == StaffGoal::UpgradeSpeed;
                const int now = speed ? bot->Stats()._speedLevel : bot->Stats()._capacityLevel;
                if (now > levelBefore_) {
                    ++stats_.upgradesBought;
                    done = true;
                }
            }
            if (!done && stepTime_ < kPanelWait) return false;
            if (done)
                stats_.moneyOnStaff += std::max(0.0f, balanceBefore_ - Balance());
            else
                staffCooldown_ = kStaffRetry;  // the press did not take; look again later
            StartStaffStep(StaffStep::Close);
            return false;
        }
        case StaffStep::Close:
            if (!open) return true;
            if (stepTime_ > kPanelWait) return giveUp();
            if (stepTime_ < kTextDelay) return false;
            if (!panel->ButtonClose() || !Tap(panel->ButtonClose()->Button())) return giveUp();
            stepTime_ = -kPanelWait;  // one tap, then wait for the panel to go
            return false;
    }
    return true;
}

}  // namespace shopvale

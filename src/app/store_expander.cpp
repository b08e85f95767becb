#include "app/store_expander.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "characters/security_manager.h"
#include "characters/thief_manager.h"
#include "characters/visitor_manager.h"
#include "characters/workers_manager.h"
#include "economy/expansion.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/log.h"
#include "platform/time.h"

namespace shopvale {

namespace {
template <class M>
void Populate(M* manager, int count) {
    if (!manager) return;
    manager->SetSpawnDelay(0);
    manager->SetInactiveFactor(0);
    manager->SetBotsCount(count);
}
}  // namespace

void StoreExpander::Tick() {
    const double now = sv::Time::time();
    if (crowdSince_ >= 0) {
        KeepCrowd();
        if (!expanded_ && now - crowdSince_ >= kSettleSeconds) {
            expanded_ = true;
            int open = 0, total = 0;
            CountStages(open, total);
            sv::Log::Info("Store expanded: {}/{} stages open, {} unlockers bought, {} stages opened directly",
                          open, total, unlockersBought_, stagesForced_);
        }
        return;
    }
    if (now < nextRound_) return;
    nextRound_ = now + kRoundSeconds;
    if (BuyEverything() > 0 || OpenNextStage()) return;  // the next round sees what opened
    Populate(VisitorManager::I(), kShoppers);
    Populate(WorkersManager::I(), kWorkers);
    Populate(SecurityManager::I(), kGuards);
    Populate(ThiefManager::I(), kThieves);
    KeepCrowd();
    crowdSince_ = now;
}

int StoreExpander::BuyEverything() {
    PlayerManager* money = PlayerManager::I();
    if (!money) return 0;
    std::vector<Unlocker*> unlockers;
    engine_.scene().FindObjectsOfType(unlockers, true);
    int bought = 0;
    for (Unlocker* u : unlockers) {
        if (!u->gameObject()->activeInHierarchy() || u->Unlocked()) continue;
        if (!u->FullPaid()) {
            money->AddMoney(u->NeedToPay() + 1, sv::Vector3::zero(), /*showNotification=*/false,
                            /*earned=*/false);
            while (!u->FullPaid() && u->PayFromBalance() > 0) {
            }
        }
        u->AdTimerIncrease(std::numeric_limits<int>::max());
        ++bought;
    }
    unlockersBought_ += bought;
    return bought;
}

bool StoreExpander::OpenNextStage() {
    std::vector<Expansion*> stages;
    engine_.scene().FindObjectsOfType(stages, true);
    std::sort(stages.begin(), stages.end(), [](Expansion* a, Expansion* b) { return a->Level() < b->Level(); });
    for (Expansion* e : stages)
        if (!e->IsUnlocked()) {
            e->UnlockExpansion(true);
            ++stagesForced_;
            return true;
        }
    return false;
}

// The managers recompute their targets from the stock and the rating; the crowd is held at the
// counts measured.
void StoreExpander::KeepCrowd() {
    if (VisitorManager* v = VisitorManager::I()) {
        v->SetMinVisitors(kShoppers);
        v->SetBotsCount(kShoppers);
    }
    if (ThiefManager* t = ThiefManager::I()) {
        t->SetMaxThiefesValue(kThieves);
        t->SetBotsCount(kThieves);
    }
    if (WorkersManager* w = WorkersManager::I()) w->SetBotsCount(kWorkers);
    if (SecurityManager* s = SecurityManager::I()) s->SetBotsCount(kGuards);
}

void StoreExpander::CountStages(int& open, int& total) const {
    std::vector<Expansion*> stages;
    engine_.scene().FindObjectsOfType(stages, true);
    total = int(stages.size());
    open = 0;
    for (const Expansion* e : stages) open += e->IsUnlocked() ? 1 : 0;
}

sv::Summary StoreExpander::ToSummary() const {
    int open = 0, total = 0;
    CountStages(open, total);
    sv::Summary s;
    s.Set("expanded", expanded_);
    s.Set("stages_open", open);
    s.Set("stages_total", total);
    s.Set("unlockers_bought", unlockersBought_);
    s.Set("stages_forced", stagesForced_);
    return s;
}

}  // namespace shopvale

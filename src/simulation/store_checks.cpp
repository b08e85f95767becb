#include "simulation/store_checks.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "products/level_manager.h"
#include "checkout/cashbox.h"
#include "checkout/cashbox_state_machine.h"
#include "economy/player_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/pool.h"
#include "platform/time.h"
#include "products/collectible.h"
#include "products/collector.h"

namespace shopvale {

void StoreChecks::Invariant::Record(bool holds, const std::string& why) {
    ++checks;
    if (holds) return;
    if (violations++ == 0) first = why;
    if (messages.size() < kKeptMessages) messages.push_back(why);
}

StoreChecks::StoreChecks(sv::Engine& engine) : engine_(engine) {
    cashboxes_.reserve(16);
    taken_.reserve(16);
    built_.reserve(16);
    standing_.reserve(64);
    kinds_.reserve(128);
}

StoreChecks::~StoreChecks() {
    Unwatch();
}

void StoreChecks::Unwatch() {
    for (WatchedCashbox& w : cashboxes_)
        if (Collector* out = w.output.Get()) out->ObjectAdded.RemoveListener(w.listener);
    cashboxes_.clear();
    knownCashboxes_ = 0;
}

void StoreChecks::WatchNewCashboxes() {
    if (engine_.sceneLoadCount() != sceneLoads_) {  // a reset: the old counters are gone
        sceneLoads_ = engine_.sceneLoadCount();
        Unwatch();
    }
    LevelManager* registry = LevelManager::I();
    if (!registry) return;
    const auto& boxes = registry->Cashboxes();  // only grows
    for (; knownCashboxes_ < boxes.size(); ++knownCashboxes_) {
        Cashbox* box = boxes[knownCashboxes_];
        if (!box) continue;
        WatchedCashbox w;
        w.box = box;
        if (Collector* out = box->Output()) {
            w.output = out;
            // Every product reaching the output has been scanned and charged for.
            w.listener = out->ObjectAdded.AddListener([this](int change) {
                if (change > 0) ++itemsSold_;
            });
        }
        w.lastState = box->Machine() ? box->Machine()->CurrentState() : nullptr;
        cashboxes_.push_back(std::move(w));
    }
}

void StoreChecks::Observe() {
    WatchNewCashboxes();
    for (WatchedCashbox& w : cashboxes_) {
        Cashbox* box = w.box.Get();
        if (!box || !box->Machine()) continue;
        auto* machine = dynamic_cast<CashboxStateMachine*>(box->Machine());
        const IState* state = box->Machine()->CurrentState();
        // The charging state lasts at least one tick, and the counter ticks once a frame.
        if (machine && state != w.lastState && state == machine->Finish()) ++customersServed_;
        w.lastState = state;
    }
    if (PlayerManager* money = PlayerManager::I()) {
        const float balance = money->CollectedMoney();
        if (!sawBalance_ || balance < lowestBalance_) lowestBalance_ = balance;
        sawBalance_ = true;
        if (balance < 0)
            balance_.Record(false, sv::Format("balance {} at {:.2f} s", balance, sv::Time::time()));
    }
}

void StoreChecks::RefreshLists() {
    const sv::Scene& scene = engine_.scene();
    if (listed_ && listedVersion_ == scene.structureVersion() && listedLoads_ == engine_.sceneLoadCount())
        return;
    listed_ = true;
    listedVersion_ = scene.structureVersion();
    listedLoads_ = engine_.sceneLoadCount();
    items_.clear();
    containers_.clear();
    members_.clear();
    agents_.clear();
    for (sv::GameObject* root : scene.roots())
        if (root) List(*root);
    itemIndex_.clear();
    itemMembers_.clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        itemIndex_.emplace_back(items_[i], uint32_t(i));
        itemMembers_.push_back(items_[i]->GetComponent<sv::PoolMember>());
    }
    std::sort(itemIndex_.begin(), itemIndex_.end());
}

const StoreChecks::Kinds& StoreChecks::KindsOf(sv::Component& c) {
    const std::type_info* type = &typeid(c);
    for (const auto& [known, kinds] : kinds_)
        if (known == type) return kinds;
    Kinds k;
    k.item = dynamic_cast<Collectible*>(&c) != nullptr;
    k.container = dynamic_cast<Collector*>(&c) != nullptr;
    k.member = dynamic_cast<sv::PoolMember*>(&c) != nullptr;
    k.agent = dynamic_cast<sv::NavMeshAgent*>(&c) != nullptr;
    kinds_.emplace_back(type, k);
    return kinds_.back().second;
}

// In the order a search of the scene by type gives: objects depth first, each object's
// components in order, components being destroyed left out.
void StoreChecks::List(const sv::GameObject& go) {
    for (const auto& c : go.components()) {
        if (c->destroyPending()) continue;
        const Kinds& k = KindsOf(*c);
        if (k.item) items_.push_back(static_cast<Collectible*>(c.get()));
        if (k.container) containers_.push_back(static_cast<Collector*>(c.get()));
        if (k.member) members_.push_back(static_cast<sv::PoolMember*>(c.get()));
        if (k.agent) agents_.push_back(static_cast<sv::NavMeshAgent*>(c.get()));
    }
    for (sv::Transform* child : go.transform()->children()) List(*child->gameObject());
}

void StoreChecks::Check() {
    ++checked_;
    RefreshLists();
    if (sawBalance_)
        balance_.Record(!(lowestBalance_ < 0), sv::Format("lowest balance {}", lowestBalance_));
    CheckProducts();
    CheckCounter();
    CheckPool();
    CheckNumbers();
    CheckStuck();
}

void StoreChecks::CheckNumbers() {
    bool ok = true;
    std::string why;
    if (const PlayerManager* money = PlayerManager::I()) {
        if (std::isnan(money->CollectedMoney()) || std::isnan(money->EarnedMoney()) ||
            std::isnan(money->CollectedMoneyVisualValue())) {
            ok = false;
            why = sv::Format("balance {} (shown {}) and earnings {} at {:.2f} s",
                             money->CollectedMoney(), money->CollectedMoneyVisualValue(),
                             money->EarnedMoney(), sv::Time::time());
        }
    }
    // Every object, inactive ones too; a NaN local position spoils the whole subtree's world.
    transforms_.clear();
    for (sv::GameObject* root : engine_.scene().roots())
        if (root) transforms_.push_back(root->transform());
    while (ok && !transforms_.empty()) {
        sv::Transform* t = transforms_.back();
        transforms_.pop_back();
        const sv::Vector3 p = t->localPosition();
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) {
            ok = false;
            why = sv::Format("'{}' stands at ({}, {}, {}) at {:.2f} s", t->gameObject()->name(),
                             p.x, p.y, p.z, sv::Time::time());
            break;
        }
        for (sv::Transform* child : t->children()) transforms_.push_back(child);
    }
    numbers_.Record(ok, why);
}

void StoreChecks::CheckStuck() {
    const double now = sv::Time::time();
    // A spell of standing seen first now may have begun just after the last check: counting from
    // there means nobody standing longer than the limit goes unreported.
    const double previous = lastStuckCheck_ < 0 ? now : lastStuckCheck_;
    lastStuckCheck_ = now;
    for (StandingAgent& s : standing_) s.seen = false;
    bool ok = true;
    std::string why;
    for (sv::NavMeshAgent* agent : agents_) {
        if (!agent->isActiveAndEnabled()) continue;  // inactive characters (the pool's) too
        const sv::Vector3 at = agent->transform()->position();
        // Somewhere to go: a path followed or searched for, and not yet within stopping distance.
        const sv::Vector3 d = agent->destination() - at;
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        const bool wantsToMove = (agent->hasPath() || agent->pathPending()) &&
                                 flat > agent->stoppingDistance() + kStuckRadius;
        auto it = std::find_if(standing_.begin(), standing_.end(),
                               [&](const StandingAgent& s) { return s.agent.Get() == agent; });
        if (!wantsToMove) {
            if (it != standing_.end()) {
                it->since = -1;  // not waiting to move: no spell running
                it->seen = true;
            }
            continue;
        }
        if (it == standing_.end()) {
            StandingAgent s;
            s.agent = agent;
            s.since = -1;
            standing_.push_back(s);
            it = standing_.end() - 1;
        }
        it->seen = true;
        const sv::Vector3 moved = at - it->spot;
        const float away = std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z);
        if (it->since < 0 || away > kStuckRadius) {
            it->spot = at;  // a new spell of standing starts here
            it->since = previous;
            it->reported = false;
            continue;
        }
        if (now - it->since > kStuckSeconds && !it->reported) {
            it->reported = true;
            if (ok) {
                ok = false;
                why = sv::Format(
                    "'{}' has stood at ({:.2f}, {:.2f}, {:.2f}) for {:.0f} s on its way to "
                    "({:.2f}, {:.2f}, {:.2f}) at {:.2f} s",
                    agent->gameObject()->name(), at.x, at.y, at.z, now - it->since,
                    agent->destination().x, agent->destination().y, agent->destination().z, now);
            }
        }
    }
    // Agents gone or inactive start afresh when they come back.
    standing_.erase(std::remove_if(standing_.begin(), standing_.end(),
                                   [](const StandingAgent& s) { return !s.seen; }),
                    standing_.end());
    stuck_.Record(ok, why);
}

void StoreChecks::CheckProducts() {
    // How many containers list each product (a product of another scene is not counted).
    holders_.assign(items_.size(), 0);
    for (const Collector* c : containers_)
        for (const Collectible* item : c->Objects()) {
            const auto it = std::lower_bound(itemIndex_.begin(), itemIndex_.end(),
                                             std::pair<const Collectible*, uint32_t>(item, 0));
            if (it != itemIndex_.end() && it->first == item) ++holders_[it->second];
        }
    bool ok = true;
    std::string why;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Collectible* item = items_[i];
        const sv::PoolMember* member = itemMembers_[i];
        const bool pooled = member && !member->taken;
        const int held = holders_[i];
        const char* fault = nullptr;
        if (held > 1)
            fault = "held by several containers";
        else if (pooled && held > 0)
            fault = "in the pool and held by a container";
        else if (!pooled && held == 0 && !item->Fallen())
            fault = "out of the pool, held by nothing and not on the floor";
        if (fault && ok) {
            ok = false;
            const sv::Vector3 p = item->transform()->position();
            why = sv::Format("'{}' at ({:.2f}, {:.2f}, {:.2f}) {} at {:.2f} s",
                             item->gameObject()->name(), p.x, p.y, p.z, fault, sv::Time::time());
        }
    }
    // Every container's list names live items.
    for (const Collector* c : containers_)
        for (const Collectible* item : c->Objects())
            if (!item && ok) {
                ok = false;
                why = sv::Format("'{}' lists a missing product at {:.2f} s",
                                 c->gameObject()->name(), sv::Time::time());
            }
    products_.Record(ok, why);
}

void StoreChecks::CheckCounter() {
    LevelManager* registry = LevelManager::I();
    if (!registry) return;
    const int counter = registry->AvailableCollectiblesCounter();
    const int counted = registry->CountAvailableCollectibles();
    counter_.Record(counter == counted, sv::Format("counter {} but {} on the shelves at {:.2f} s",
                                                   counter, counted, sv::Time::time()));
}

void StoreChecks::CheckPool() {
    taken_.clear();
    // Built per template, then compared with what the pool holds free.
    std::vector<std::pair<const sv::Prefab*, size_t>>& built = built_;
    built.clear();
    for (const sv::PoolMember* m : members_) {
        auto it = std::find_if(built.begin(), built.end(),
                               [&](const auto& b) { return b.first == m->prefab; });
        if (it == built.end())
            built.emplace_back(m->prefab, 1);
        else
            ++it->second;
        auto t = std::find_if(taken_.begin(), taken_.end(),
                              [&](const auto& b) { return b.first == m->prefab; });
        if (t == taken_.end()) t = taken_.insert(taken_.end(), {m->prefab, 0});
        if (m->taken) ++t->second;
    }
    size_t takenTotal = 0;
    bool ok = true;
    std::string why;
    for (const auto& [prefab, count] : built) {
        const auto t = std::find_if(taken_.begin(), taken_.end(),
                                    [p = prefab](const auto& b) { return b.first == p; });
        const size_t taken = t == taken_.end() ? 0 : t->second;
        takenTotal += taken;
        const size_t free = engine_.pool().FreeCount(prefab);
        if (count != free + taken && ok) {
            ok = false;
            why = sv::Format("template {}: {} built, {} free, {} taken at {:.2f} s",
                             prefab ? prefab->id() : std::string("?"), count, free, taken,
                             sv::Time::time());
        }
    }
    if (ok && takenTotal != engine_.pool().TakenCount()) {
        ok = false;
        why = sv::Format("{} objects out of the pool, but the pool counts {} at {:.2f} s",
                         takenTotal, engine_.pool().TakenCount(), sv::Time::time());
    }
    pool_.Record(ok, why);
}

sv::Summary StoreChecks::ToSummary() const {
    std::vector<std::string> texts;
    for (const Invariant* inv : {&balance_, &products_, &counter_, &pool_, &numbers_, &stuck_}) {
        for (const std::string& m : inv->messages)
            texts.push_back(std::string(inv->name) + ": " + m);
        if (inv->violations > inv->messages.size())
            texts.push_back(
                sv::Format("{}: {} more", inv->name, inv->violations - inv->messages.size()));
    }
    sv::Summary s;
    s.Set("checked", checked_);
    s.Set("violations", std::move(texts));
    return s;
}

sv::Summary StoreChecks::DetailSummary() const {
    sv::Summary s;
    for (const Invariant* inv : {&balance_, &products_, &counter_, &pool_, &numbers_, &stuck_}) {
        sv::Summary one;
        one.Set("ok", inv->ok());
        one.Set("checks", inv->checks);
        one.Set("violations", inv->violations);
        if (!inv->ok()) one.Set("first", inv->first);
        s.Set(inv->name, std::move(one));
    }
    s.Set("all_ok", allOk());
    return s;
}

}  // namespace shopvale

// StoreChecks: what a long headless run watches in the store, for the run's summary.
//
// Every frame (Observe): the lowest balance seen, the customers served (a cashbox's machine
// entering its charging state) and the items sold (products arriving on a cashbox's output, each
// one scanned). Once a simulated second (Check, and once more at the end), the invariants:
//
//   balance_never_negative     the balance never went below zero
//   products_accounted_for     every product out of the pool is held by exactly one container,
//                              or held by none and lying on the floor (fallen) or falling; none
//                              in the pool is held by a container
//   shopper_counter_matches    LevelManager's shopper-facing counter equals the products on the
//                              shopper-facing shelves, counted again
//   pool_whole                 per template, objects built = objects free in the pool + taken
//   numbers_are_numbers        the balance (and the balance shown), the earnings and every
//                              object's position are not NaN
//   nobody_stuck               no character with somewhere to go (an active navigation agent
//                              with a path, or one being searched, short of its destination)
//                              stands within kStuckRadius of one spot for more than
//                              kStuckSeconds of game time (counted from the check before it was
//                              first seen there)
//
// Each failed check counts one violation and keeps its message (the first kKeptMessages of each
// invariant), so the summary says what went wrong and when.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/event.h"
#include "platform/nav/navigation.h"
#include "platform/object.h"
#include "platform/summary.h"

namespace sv {
class Engine;
class NavMeshAgent;
class PoolMember;
class Prefab;
}  // namespace sv

namespace shopvale {

class Cashbox;
class Collectible;
class Collector;
class IState;

class StoreChecks {
public:
    static constexpr size_t kKeptMessages = 8;     // per invariant
    static constexpr double kStuckSeconds = 60.0;  // game seconds standing still with a destination
    static constexpr float kStuckRadius = 0.1f;  // metres a character must leave to count as moving

    struct Invariant {
        explicit Invariant(const char* checkName) : name(checkName) {}

        const char* name = "";
        uint64_t checks = 0;
        uint64_t violations = 0;
        std::string first;                  // the first violation, with the game time
        std::vector<std::string> messages;  // the first kKeptMessages violations

        bool ok() const { return violations == 0; }
        void Record(bool holds, const std::string& why);
    };

    explicit StoreChecks(sv::Engine& engine);
    ~StoreChecks();
    StoreChecks(const StoreChecks&) = delete;
    StoreChecks& operator=(const StoreChecks&) = delete;

    // After every engine step.
    void Observe();
    // The full checks (walks the scene; once a simulated second is plenty).
    void Check();

    uint64_t customersServed() const { return customersServed_; }
    uint64_t itemsSold() const { return itemsSold_; }
    float lowestBalance() const { return lowestBalance_; }
    const Invariant& balance() const { return balance_; }
    const Invariant& products() const { return products_; }
    const Invariant& counter() const { return counter_; }
    const Invariant& pool() const { return pool_; }
    const Invariant& numbers() const { return numbers_; }
    const Invariant& stuck() const { return stuck_; }
    bool allOk() const {
        return balance_.ok() && products_.ok() && counter_.ok() && pool_.ok() && numbers_.ok() &&
               stuck_.ok();
    }
    // How many times Check ran.
    uint64_t checked() const { return checked_; }

    // {"checked": N, "violations": ["<invariant>: <what, when>", ...]}
    sv::Summary ToSummary() const;
    // {"<invariant>": {"ok", "checks", "violations", "first"?}, ..., "all_ok"}
    sv::Summary DetailSummary() const;

private:
    struct WatchedCashbox {
        sv::Handle<Cashbox> box;
        sv::Handle<Collector> output;
        sv::ListenerId listener{};
        const IState* lastState = nullptr;
    };
    void WatchNewCashboxes();
    void Unwatch();
    // The components the checks walk, gathered again only when the scene's structure changed.
    void RefreshLists();
    void CheckProducts();
    void CheckCounter();
    void CheckPool();
    void CheckNumbers();
    void CheckStuck();

    sv::Engine& engine_;
    std::vector<WatchedCashbox> cashboxes_;
    size_t knownCashboxes_ = 0;
    uint32_t sceneLoads_ = 0;
    uint64_t customersServed_ = 0;
    uint64_t itemsSold_ = 0;
    bool sawBalance_ = false;
    float lowestBalance_ = 0;

    uint64_t checked_ = 0;
    Invariant balance_{"balance_never_negative"};
    Invariant products_{"products_accounted_for"};
    Invariant counter_{"shopper_counter_matches"};
    Invariant pool_{"pool_whole"};
    Invariant numbers_{"numbers_are_numbers"};
    Invariant stuck_{"nobody_stuck"};

    // Where each agent with a destination has stood since when (game seconds); one report per
    // spell of standing.
    struct StandingAgent {
        sv::Handle<sv::NavMeshAgent> agent;
        sv::Vector3 spot{};
        double since = 0;
        bool reported = false;
        bool seen = false;  // seen in this check
    };
    std::vector<StandingAgent> standing_;
    double lastStuckCheck_ = -1;
    std::vector<sv::Transform*> transforms_;

    // Every product, container, pool member and navigation agent of the scene (inactive ones
    // too), as of the scene's structure version listedVersion_ after listedLoads_ loads.
    std::vector<Collectible*> items_;
    std::vector<const sv::PoolMember*> itemMembers_;  // each product's pool membership, or null
    std::vector<Collector*> containers_;
    std::vector<sv::PoolMember*> members_;
    std::vector<sv::NavMeshAgent*> agents_;
    uint64_t listedVersion_ = 0;
    uint32_t listedLoads_ = 0;
    bool listed_ = false;
    // Which of those lists each class of component belongs in, found once per class: a refresh
    // walks the scene once and casts nothing it has seen before.
    struct Kinds {
        bool item = false, container = false, member = false, agent = false;
    };
    std::vector<std::pair<const std::type_info*, Kinds>> kinds_;
    const Kinds& KindsOf(sv::Component& c);
    void List(const sv::GameObject& go);
    // The products by address, with their place in items_, to count their holders.
    std::vector<std::pair<const Collectible*, uint32_t>> itemIndex_;

    // Working lists, reused between checks.
    std::vector<int> holders_;
    std::vector<std::pair<const sv::Prefab*, size_t>> built_;
    std::vector<std::pair<const sv::Prefab*, size_t>> taken_;
};

}  // namespace shopvale

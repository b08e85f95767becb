// LevelManager: the registry of every enabled container and every started cashbox. It ticks the
// containers once per frame (in registration order), remembers which product kinds shoppers can
// find, and keeps the running count of products on shopper-facing shelves, which feeds the
// rating's shelf-fill factor and the size of the shopper population.
//
// Lists (a container may be in several): All, WorkersCanTake (restocking sources),
// VisitorsCanTake (shopper-facing shelves), RequiredFullShelfs (restocking targets), TrashCans,
// Banks (by Collector::IsTrashCan / IsBank), Cashboxes (never shrinks), AvailableCollectibles
// (kinds any shopper-facing shelf ever accepted; only grows).
//
// THE SHOPPER-FACING PRODUCT COUNTER — the rule every subsystem follows:
//
//   availableCollectiblesCounter == the number of items held by the containers currently in
//   VisitorsCanTake(), at every moment, whatever order things are enabled, filled or restored in.
//
// It is kept exact like this, and nothing else writes it:
//   * A container entering VisitorsCanTake is subscribed to (its ObjectAdded event, once) and
//     the items it already holds are added to the counter; leaving the list unsubscribes it and
//     takes its items off the counter. Disabling and enabling a shelf therefore never counts it
//     twice.
//   * While it is in the list, each of its ObjectAdded(+1 / -1) moves the counter by one.
//   * There is no "add N to the counter" entry point. A save restore simply puts the saved items
//     into the shelf (AddCollectible, before or after the shelf enables, in any order); the
//     counter follows by itself. Do NOT try to pre-add a restored count.
// Each change updates the best-ever maximum (at least 1), sets the shelf-fill factor to
// counter x 1.2 / maximum and raises AvailableCollectiblesCounterChanged(maximum).
// CountAvailableCollectibles() recounts from the containers for invariant checks.
//
// Tick order: LevelManager's Update ticks every registered container; containers are never ticked
// by the scene.
#pragma once

#include <vector>

#include "core/singleton.h"
#include "platform/event.h"
#include "platform/reflect.h"
#include "products/collectible_types.h"

namespace shopvale {

class Collector;
class Cashbox;
class Collectible;
struct WorkerStats;

class LevelManager : public Singleton<LevelManager> {
    SV_COMPONENT(LevelManager)
public:
    static void Reflect(sv::FieldTable<LevelManager>& t) {
        t.Field("AssignerWorkerMultiplier", &LevelManager::AssignerWorkerMultiplier);
        t.Field("AssignerDistanceMultiplier", &LevelManager::AssignerDistanceMultiplier);
    }

    uint8_t Ticks() const override { return kUpdate; }
    // Sizes the lists once.
    void Awake() override;
    // Ticks every registered container, in list order.
    void Update() override;
    // Unsubscribes from the shelves still registered.
    void OnDestroy() override;

    // A container became enabled (after defining its accepted kinds).
    void AddCollector(Collector* collector);
    // A container became disabled: it leaves every list it is in.
    void RemoveCollector(Collector* collector);
    // A cashbox started; kept for good.
    void AddCashbox(Cashbox* cashbox);
    // A container (re)defined its accepted kinds or product: a shopper-facing one adds its kinds
    // to AvailableCollectibles (first occurrence kept, never removed).
    void UpdateVisitorsCanTake(Collector* collector);

    // Items on the containers in VisitorsCanTake(), counted now (equals the counter).
    int CountAvailableCollectibles() const;

    const std::vector<Collector*>& All() const { return _all; }
    const std::vector<Collector*>& WorkersCanTake() const { return _workersCanTake; }
    const std::vector<Collector*>& VisitorsCanTake() const { return _visitorsCanTake; }
    const std::vector<Collector*>& RequiredFullShelfs() const { return _requiredFullShelfs; }
    const std::vector<Collector*>& TrashCans() const { return _trashCans; }
    const std::vector<Collector*>& Banks() const { return _banks; }
    const std::vector<Cashbox*>& Cashboxes() const { return _cashboxes; }
    const std::vector<CollectibleName>& AvailableCollectibles() const { return _availableCollectibles; }
    int AvailableCollectiblesCounter() const { return availableCollectiblesCounter; }
    int MaxAvailableCollectiblesCounter() const { return maxAvailableCollectiblesCounter; }
    // Raised after each counter change with the best-ever maximum.
    sv::Event<int>& AvailableCollectiblesCounterChanged() { return availableCollectiblesCounterChanged; }

    // Weights of the worker task score (assigned workers, distance).
    float AssignerWorkerMultiplier = 1;
    float AssignerDistanceMultiplier = 1;

    // --- Where the computer-driven characters go next ------------------------------------------
    // Defined with the characters that ask them (characters/level_manager_queries.cpp): they read
    // cashboxes and staff records, which sit in the layers above the registry.
    // They read the lists and the containers and change nothing, except that the shopper's shelf
    // search leaves VisitorsCanTake() in a new random order. None allocates once warmed up.
    //
    // A restocking task for a worker at `position`: the shelf to fill (`output`, lowest
    // ProjCount/Limit + AssignerWorkerMultiplier x assigned workers + AssignerDistanceMultiplier
    // x distance from the worker first) and a source that holds an item of a kind it accepts now
    // (`input`, shortest trip worker -> source -> shelf first). Both none and false when there is
    // no task. Shelves full by count and by incoming items are skipped; ties keep list order.
    bool GetWorkerTaskCollectors(sv::Vector3 position, Collector*& input, Collector*& output);
    // Where a worker puts `collectible`: the nearest restocking shelf that takes it and will not
    // be full, else (and for a fallen item always) the nearest trash can.
    Collector* GetWorkerCollectorFor(const Collectible* collectible, const sv::Transform* worker) const;
    // The trash can whose interaction point is nearest to `from`; none without trash cans.
    Collector* GetWorkerTrashCan(const sv::Transform* from) const;
    // A shopping list of `count` kinds drawn uniformly, with repetition, from AvailableCollectibles
    // (empty when count <= 0 or no kind is known). The second form refills `list` in place.
    std::vector<CollectibleName> GetVisitorRandomAvailableCollectibles(int count) const;
    void GetVisitorRandomAvailableCollectibles(int count, std::vector<CollectibleName>& list) const;
    // A non-empty shopper-facing shelf that takes one of `names`: the distinct kinds are tried in
    // random order, and for each the shelves are shuffled and the first match is taken.
    Collector* VisitorGetCollectorToCollect(const std::vector<CollectibleName>& names);
    // The checkout for a shopper at `position`: lowest distance / 100 + queued + heading there,
    // minus 4 when it can serve now; ties keep start order. None without cashboxes.
    Cashbox* VisitorGetCashbox(sv::Vector3 position) const;
    // The first cashbox that needs a cashier and has shoppers queued or on their way (for a
    // cashbox-only worker, shoppers or not); none otherwise.
    Cashbox* WorkerGetCashbox(const WorkerStats& workerStats) const;

private:
    // Listener of each shopper-facing container's ObjectAdded; also applies entry/exit counts.
    void UpdateCurrentCollectiblesCounter(int change);

    std::vector<Collector*> _all;
    std::vector<Collector*> _workersCanTake;
    std::vector<Collector*> _visitorsCanTake;
    std::vector<Collector*> _requiredFullShelfs;
    std::vector<Collector*> _trashCans;
    std::vector<Collector*> _banks;
    std::vector<Cashbox*> _cashboxes;
    std::vector<CollectibleName> _availableCollectibles;
    int availableCollectiblesCounter = 0;
    int maxAvailableCollectiblesCounter = 0;
    sv::Event<int> availableCollectiblesCounterChanged;

    // Working lists of the queries, kept between calls so that a query does not allocate.
    struct ScoredCollector {
        float score;
        Collector* collector;
    };
    std::vector<ScoredCollector> _taskOutputs;
    std::vector<ScoredCollector> _taskInputs;
    std::vector<CollectibleName> _wantedKinds;
};

}  // namespace shopvale

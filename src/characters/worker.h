// Worker: a hired member of staff. It mans cashboxes that need a cashier and otherwise carries
// products from the sources (generator shelves, stock) to the shelves that must stay full,
// choosing its tasks through the registry. Its behaviour is a WorkerStateMachine
// (worker_state_machine.h); WorkersManager hires, spawns and stores it.
//
//   _stats   speed level, capacity level and the cashbox-only switch; the levels index the
//            worker manager's level lists (guards use the same lists). The staff panel edits
//            them and UpdateStats() writes them back into the manager's saved list.
//
// Items taken from a source are announced to the target shelf as incoming (ProjObjects) so that
// other workers and the task scoring see them; RemoveFromOutputCollectorWorkers withdraws the
// announcement and the assignment.
//
// To the cashbox it is an ICashboxWorker: where it stands, how fast it walks (scanning speeds up
// with it) and the release (the cashbox lets it go when the player takes over).
//
// Scene fields: those of AIPerson.
#pragma once

#include "characters/ai_person.h"
#include "characters/upgrade_levels.h"
#include "checkout/cashbox.h"
#include "platform/reflect.h"

namespace shopvale {

class Worker : public AIPerson, public ICashboxWorker {
    SV_COMPONENT(Worker)
public:
    static void Reflect(sv::FieldTable<Worker>& t) { ReflectAIPerson(t); }

    // Back in the pool: lets go of its cashbox and its shelf so that neither points at a bot
    // that is no longer in the store.
    void OnDespawn() override;

    const WorkerStats& Stats() const { return _stats; }
    bool CashboxOnly() const { return _stats._stayOnCashbox; }

    // Takes the record and applies its levels from the worker manager's lists.
    void SetStats(const WorkerStats& stats);
    // Speed: level index <- the asset's Level, agent speed <- _speedAdditive + its value.
    void ApplySpeedLevel(const SpeedLevelSO* level);
    // Capacity: level index <- the asset's Level, the hands' limit <- its value.
    void ApplyCapacityLevel(const CapacityLevelSO* level);
    void SetCashboxOnly(bool value) { _stats._stayOnCashbox = value; }
    // Writes the stats into the manager's list at `index` (a guard writes to its own manager).
    virtual void UpdateStats();
    // Withdraws the carried items from output's incoming items, leaves its assigned workers and
    // forgets it.
    void RemoveFromOutputCollectorWorkers();

    // Items in hands (0 without hands).
    int HandsCount() const { return _col ? _col->Count() : 0; }
    // Still a live member of staff (not back in the pool).
    bool InStore() const { return gameObject()->activeInHierarchy(); }

    // --- ICashboxWorker --------------------------------------------------------------------------
    sv::Vector3 WorkerPosition() const override { return transform()->position(); }
    float NavigationSpeed() const override { return _agent ? _agent->speed() : 0.0f; }
    void ClearCashbox() override { cashbox = nullptr; }

protected:
    WorkerStats _stats;
};

}  // namespace shopvale

/*
 * Turns a worker's stats record into agent speed and hand capacity, and undoes its ties to shelf
 * and cashbox. SetStats stores the record before the Apply methods look up its levels; a null
 * level changes nothing. UpdateStats passes the record back to the manager.
 */
#include "characters/worker.h"

#include <algorithm>

#include "characters/workers_manager.h"
#include "products/collector.h"
#include "products/hands_collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Worker);

void Worker::OnDespawn() {
    AIPerson::OnDespawn();
    // Checked first so that a cashier who has since taken over the post keeps it.
    if (cashbox && cashbox->Worker() == this) cashbox->AssignWorker(nullptr);
    cashbox = nullptr;
    RemoveFromOutputCollectorWorkers();
    input = nullptr;
}

void Worker::SetStats(const WorkerStats& stats) {
    _stats = stats;
    WorkersManager* manager = WorkersManager::I();
    if (!manager) return;
    ApplySpeedLevel(manager->GetSpeedLevelSO(stats._speedLevel));
    ApplyCapacityLevel(manager->GetCapacityLevelSO(stats._capacityLevel));
}

void Worker::ApplySpeedLevel(const SpeedLevelSO* level) {
    if (!level) return;
    _stats._speedLevel = level->Level();
    if (_agent) _agent->SetSpeed(_speedAdditive + level->value);
}

void Worker::ApplyCapacityLevel(const CapacityLevelSO* level) {
    if (!level) return;
    _stats._capacityLevel = level->Level();
    if (_col) _col->SetMaxObjects(level->value);
}

void Worker::UpdateStats() {
    if (WorkersManager* manager = WorkersManager::I()) manager->UpdateStats(_stats, index);
}

void Worker::RemoveFromOutputCollectorWorkers() {
    if (!output) return;
    std::vector<Collectible*>& incoming = output->MutableProjObjects();
    if (_col)
        for (Collectible* item : _col->Objects()) {
            // Only this worker's own items are withdrawn; those announced by others stay.
            auto it = std::find(incoming.begin(), incoming.end(), item);
            if (it != incoming.end()) incoming.erase(it);
        }
    std::vector<Worker*>& assigned = output->AssignedWorkers();
    assigned.erase(std::remove(assigned.begin(), assigned.end(), this), assigned.end());
    // Cleared last, as both lists above belong to it; a repeated call then returns at once.
    output = nullptr;
}

}  // namespace shopvale

#include "characters/workers_manager.h"

#include "characters/staff_saved_fields.h"

namespace shopvale {

SV_REGISTER_COMPONENT(WorkersManager);

void WorkersManager::Reflect(sv::FieldTable<WorkersManager>& t) {
    ReflectStaffManager(t);
    MarkSavedFields(t, {"_workerStats", "_targetCount"});
}

void WorkersManager::InitializeStartup_Additional() {
    StaffBotManager::InitializeStartup_Additional();
    CheckLevelList(_workerSpeedLevels, gameObject()->name(), "speed");
    CheckLevelList(_workerCapacityLevels, gameObject()->name(), "capacity");
}

}  // namespace shopvale

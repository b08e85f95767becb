#include "characters/security_manager.h"

#include "characters/staff_saved_fields.h"
#include "characters/workers_manager.h"

namespace shopvale {

SV_REGISTER_COMPONENT(SecurityManager);

void SecurityManager::Reflect(sv::FieldTable<SecurityManager>& t) {
    ReflectStaffManager(t);
    MarkSavedFields(t, {"_workerStats", "_targetCount"});
}

void SecurityManager::InitializeStartup_Additional() {
    StaffBotManager::InitializeStartup_Additional();
    CheckLevelList(_workerSpeedLevels, gameObject()->name(), "speed");
    CheckLevelList(_workerCapacityLevels, gameObject()->name(), "capacity");
}

}  // namespace shopvale

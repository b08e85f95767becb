// SecurityManager: hires, spawns and stores the security guards (the staff manager of
// bot_manager.h for SecurityWorker). Each hire appends one all-zero WorkerStats record; a guard
// takes the record at its position in the bot list when it spawns. The target count and the
// records are saved with the player's progress.
//
// Guards apply their levels from the worker manager's lists (a guard is a worker); the staff
// panel reads this manager's own lists for the guard pages, so the scene gives both managers
// the same level assets.
//
// Scene fields: those of BotManager; saved: _workerStats, _targetCount.
#pragma once

#include "characters/bot_manager.h"
#include "characters/security_worker.h"
#include "platform/reflect.h"

namespace shopvale {

class SecurityManager : public StaffBotManager<SecurityManager, SecurityWorker> {
    SV_COMPONENT(SecurityManager)
public:
    static void Reflect(sv::FieldTable<SecurityManager>& t);

    // Pads the stats records to the target count and checks the level lists.
    void InitializeStartup_Additional() override;
};

}  // namespace shopvale

// WorkersManager: hires, spawns and stores the workers (the staff manager of bot_manager.h for
// Worker). Each hire appends one all-zero WorkerStats record; a worker takes the record at its
// position in the bot list when it spawns. The target count and the records are saved with the
// player's progress.
//
// Its level lists (_workerSpeedLevels, _workerCapacityLevels, data assets under assets/data/)
// are the ones every worker and every guard uses. Stats store a level's `_level` and look it up
// as a list position, so at start-up a level whose `_level` differs from its position is logged.
//
// Scene fields: those of BotManager; saved: _workerStats, _targetCount.
#pragma once

#include "characters/bot_manager.h"
#include "characters/worker.h"
#include "platform/reflect.h"

namespace shopvale {

class WorkersManager : public StaffBotManager<WorkersManager, Worker> {
    SV_COMPONENT(WorkersManager)
public:
    static void Reflect(sv::FieldTable<WorkersManager>& t);

    // Pads the stats records to the target count and checks the level lists.
    void InitializeStartup_Additional() override;
};

// Logs every level whose `_level` is not its position in `list` (stats would then point at the
// wrong level). Returns whether the list is consistent.
template <class L>
bool CheckLevelList(const std::vector<L*>& list, std::string_view owner, std::string_view what) {
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) {
            sv::Log::Error("{}: {} level {} is missing", owner, what, i);
            ok = false;
        } else if (list[i]->Level() != int(i)) {
            sv::Log::Error("{}: {} level at position {} says it is level {}", owner, what, i,
                           list[i]->Level());
            ok = false;
        }
    }
    return ok;
}

}  // namespace shopvale

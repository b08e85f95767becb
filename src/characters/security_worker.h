// SecurityWorker: a hired guard. It chases revealed thieves, takes the stolen goods out of their
// hands into its own and puts them back on a shelf that takes them (or into a trash can). It is
// a Worker: the same stats, speed and capacity upgrades (looked up in the worker manager's level
// lists) and the worker's placing states. Its behaviour is a SecurityStateMachine
// (security_state_machine.h); SecurityManager hires, spawns and stores it.
//
// Scene fields: those of AIPerson.
#pragma once

#include "characters/worker.h"
#include "platform/reflect.h"

namespace shopvale {

class ThiefVisitor;

class SecurityWorker : public Worker {
    SV_COMPONENT(SecurityWorker)
public:
    static void Reflect(sv::FieldTable<SecurityWorker>& t) { ReflectAIPerson(t); }

    // Writes the stats into the security manager's list at `index`.
    void UpdateStats() override;
    // Back in the pool: hunts nobody.
    void OnDespawn() override;

    // The thief being hunted; none when not hunting.
    ThiefVisitor* TargetThief = nullptr;
};

}  // namespace shopvale

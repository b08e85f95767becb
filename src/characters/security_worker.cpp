/*
 * Passes a guard's stats to the security manager under its index, if there is one, and drops its
 * target on despawn.
 */
#include "characters/security_worker.h"

#include "characters/security_manager.h"

namespace shopvale {

SV_REGISTER_COMPONENT(SecurityWorker);

void SecurityWorker::UpdateStats() {
    if (SecurityManager* manager = SecurityManager::I()) manager->UpdateStats(_stats, index);
}

void SecurityWorker::OnDespawn() {
    Worker::OnDespawn();
    TargetThief = nullptr;
}

}  // namespace shopvale

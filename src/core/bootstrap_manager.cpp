#include "core/bootstrap_manager.h"

namespace shopvale {

SV_REGISTER_COMPONENT(BootstrapManager);
SV_REGISTER_COMPONENT(DontDestroy);

void BootstrapManager::Awake() {
    // Entries on inactive objects are initialised too, so hidden panels still register. A
    // missing or destroyed entry is skipped. An exception from one entry ends the pass and
    // propagates: the entries behind it stay uninitialised.
    for (SingletonMB* entry : _initList) {
        if (!entry || entry->destroyPending() || entry->gameObject()->destroyPending()) continue;
        entry->InitializeStartup();
    }
}

}  // namespace shopvale

// BootstrapManager: wakes first in the scene and initialises every manager in list order.
#pragma once

#include <vector>

#include "core/singleton.h"
#include "platform/reflect.h"

namespace shopvale {

class BootstrapManager : public sv::Component {
    SV_COMPONENT(BootstrapManager)
public:
    static void Reflect(sv::FieldTable<BootstrapManager>& t) { t.Field("_initList", &BootstrapManager::_initList); }

    // Runs before every other component's Awake and OnEnable.
    int ExecutionOrder() const override { return -10000; }
    uint8_t Ticks() const override { return 0; }
    void Awake() override;

    std::vector<SingletonMB*>& InitList() { return _initList; }

private:
    std::vector<SingletonMB*> _initList;
};

// Keeps its object alive when another scene loads.
class DontDestroy : public sv::Component {
    SV_COMPONENT(DontDestroy)
public:
    int ExecutionOrder() const override { return -9000; }
    uint8_t Ticks() const override { return 0; }
    void Awake() override { scene()->DontDestroyOnLoad(gameObject()); }
};

}  // namespace shopvale

// MySceneManager: the store's fixed areas that shoppers and thieves walk to — the entrance, the
// street exit, the checkout zone and the shop exit — each a random point generator in the scene.
//
// Scene fields: _entrance, _exit, _checkboxZone, _shopExit.
#pragma once

#include "core/random_point_generator.h"
#include "core/singleton.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace shopvale {

class MySceneManager : public Singleton<MySceneManager> {
    SV_COMPONENT(MySceneManager)
public:
    static void Reflect(sv::FieldTable<MySceneManager>& t) {
        t.Field("_entrance", &MySceneManager::_entrance);
        t.Field("_exit", &MySceneManager::_exit);
        t.Field("_checkboxZone", &MySceneManager::_checkboxZone);
        t.Field("_shopExit", &MySceneManager::_shopExit);
    }
    uint8_t Ticks() const override { return 0; }

    // A random point of the area; the zero vector when the area is not configured.
    sv::Vector3 GetEntrancePos() const {
        return _entrance ? _entrance->GetRandomPosition() : sv::Vector3{};
    }
    sv::Vector3 GetExitPos() const { return _exit ? _exit->GetRandomPosition() : sv::Vector3{}; }
    // A point around the area's anchor nearest to `point`; `point` when the area is not set.
    sv::Vector3 GetCheckboxPos(sv::Vector3 point) const {
        return _checkboxZone ? _checkboxZone->GetClosestPosition(point) : point;
    }
    sv::Vector3 GetShopExit(sv::Vector3 point) const {
        return _shopExit ? _shopExit->GetClosestPosition(point) : point;
    }
    // Locale changes do not concern the areas.
    void SetNewLocale() {}

    void SetAreas(RandomPointGenerator* entrance, RandomPointGenerator* exit,
                  RandomPointGenerator* checkout, RandomPointGenerator* shopExit) {
        _entrance = entrance;
        _exit = exit;
        _checkboxZone = checkout;
        _shopExit = shopExit;
    }

private:
    RandomPointGenerator* _entrance = nullptr;
    RandomPointGenerator* _exit = nullptr;
    RandomPointGenerator* _checkboxZone = nullptr;
    RandomPointGenerator* _shopExit = nullptr;
};

}  // namespace shopvale

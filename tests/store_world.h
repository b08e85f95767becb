// A small headless store for the container tests: a real engine, the LevelManager registered (so
// containers are ticked once per frame as in the game), and a few product definitions loaded as
// data assets. Time only moves through Step(), with the engine's own clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "products/level_manager.h"
#include "platform/engine.h"
#include "platform/pool.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/collector.h"

namespace shopvale::testing {

// Sizes are x = width, y = height, z = depth (world units).
inline constexpr std::string_view kTestProducts = R"({ "assets": [
  { "type": "CollectibleSO", "id": "test.apple",
    "fields": { "_name": 501, "_size": [0.3, 0.2, 0.25], "_weight": 1, "_price": 2 } },
  { "type": "CollectibleSO", "id": "test.melon",
    "fields": { "_name": 503, "_size": [0.5, 0.4, 0.5], "_weight": 3, "_price": 5 } },
  { "type": "CollectibleSO", "id": "test.jam",
    "fields": { "_name": 801, "_size": [0.25, 0.25, 0.25], "_weight": 1, "_price": 8 } },
  { "type": "CollectibleSO", "id": "test.watermelon",
    "fields": { "_name": 507, "_size": [2, 0.5, 0.5], "_weight": 6, "_price": 9 } }
] })";

// A marker that writes down what its container asks of it (the UI's label stands in here).
class RecordingMarker : public ICollectorMarker {
public:
    void SetNewCollectible(CollectibleSO* collectible) override { products.push_back(collectible); }
    void SetTimerValues(float value) override { timerValues.push_back(value); }
    void ActivateTimer(bool value) override { activations.push_back(value); }
    void UpdateVisualsBase() override { ++redraws; }

    std::vector<CollectibleSO*> products;
    std::vector<float> timerValues;
    std::vector<bool> activations;
    int redraws = 0;
};

// Sets a reflected field of a component by its file name, as a scene file would.
template <class V>
void SetField(sv::Component* component, std::string_view field, V value) {
    const sv::ClassInfo* info = sv::ClassRegistry::Get().Find(component->TypeName());
    ASSERT_NE(info, nullptr) << component->TypeName();
    const sv::FieldInfo* f = info->FindField(field);
    ASSERT_NE(f, nullptr) << field;
    *static_cast<V*>(f->access(component)) = value;
}

class StoreWorld {
public:
    StoreWorld() {
        std::string error;
        loaded = engine.assets().LoadJson(kTestProducts, "test_products.json", &error);
        EXPECT_TRUE(loaded) << error;
        levels = scene().CreateGameObject("Managers")->AddComponent<LevelManager>();
        levels->InitializeStartup();
    }

    sv::Scene& scene() { return engine.scene(); }
    sv::ObjectPool& pool() { return engine.pool(); }

    CollectibleSO* Product(std::string_view id) {
        auto* so = engine.assets().Get<CollectibleSO>(id);
        EXPECT_NE(so, nullptr) << id;
        return so;
    }

    // A fresh copy from the pool, at the scene root.
    Collectible* Spawn(std::string_view id, sv::Vector3 at = {}) {
        return Product(id)->Spawn(at, sv::Quaternion::identity(), nullptr);
    }

    // An inactive object: add and configure components, then Activate() wakes them together.
    sv::GameObject* Inactive(std::string name, sv::Transform* parent = nullptr) {
        sv::GameObject* go = scene().CreateGameObject(std::move(name), parent);
        go->SetActive(false);
        return go;
    }

    void Step(int frames = 1, float dt = kDt) {
        for (int i = 0; i < frames; ++i) engine.Step(dt);
    }

    // Every live item listed by exactly one of `containers`, none twice, and the pool's taken
    // count equal to the items held (plus `extraTaken` pooled objects that are not items).
    static ::testing::AssertionResult NothingLeaks(const sv::ObjectPool& pool,
                                                   const std::vector<const Collector*>& containers,
                                                   size_t extraTaken = 0) {
        size_t held = 0;
        std::vector<const Collectible*> seen;
        for (const Collector* c : containers) {
            for (const Collectible* item : c->Objects()) {
                for (const Collectible* s : seen)
                    if (s == item) return ::testing::AssertionFailure() << "an item is listed twice";
                seen.push_back(item);
                ++held;
            }
        }
        if (pool.TakenCount() != held + extraTaken)
            return ::testing::AssertionFailure()
                   << "pool has " << pool.TakenCount() << " taken, containers hold " << held
                   << " items (+" << extraTaken << " other pooled objects)";
        return ::testing::AssertionSuccess();
    }

    static constexpr float kDt = 0.02f;

    sv::Engine engine;
    LevelManager* levels = nullptr;
    bool loaded = false;
};

}  // namespace shopvale::testing

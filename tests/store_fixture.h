// Shared set-up for the product, container and registry tests: a real engine with a small
// catalogue of test products (unit-sized, so volumes and weights are easy numbers), the managers
// registered through the bootstrap as in the game, and helpers to build containers in code.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "products/level_manager.h"
#include "core/bootstrap_manager.h"
#include "economy/player_manager.h"
#include "economy/rating_manager.h"
#include "platform/engine.h"
#include "platform/pool.h"
#include "platform/render/mesh_renderer.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/collectibles_manager.h"
#include "products/collector.h"
#include "products/hands_collector.h"

namespace shopvale::test {

// A plain container with a settable count limit; the configured fields are opened up so that
// tests can set what the scene would.
class TestContainer : public Collector {
public:
    // Read through Limit() on every call, so a test can change it after the container is built and
    // the next query already sees the new value.
    int limit = 8;
    int Limit() const override { return limit; }
    int DisplayValue() const override { return Count(); }

    using Collector::_acceptedAll;
    using Collector::_acceptedCollectibles;
    using Collector::_acceptsFallen;
    using Collector::_canGive;
    using Collector::_canTake;
    using Collector::_collectibleChangable;
    using Collector::_collectibleScaler;
    using Collector::_excludedCollectibles;
    using Collector::_insertFront;
    using Collector::_jumpHeight;
    using Collector::_mainCollectible;
    using Collector::_maxCarriedWeight;
    using Collector::_offsetPoint;
    using Collector::_padding;
    using Collector::_projObjects;
    using Collector::_propTypes;
    using Collector::_readyToInteractDelay;
    using Collector::_requiredFull;
    using Collector::_visitorsCanTake;
    using Collector::_workersCanTake;
};

// Hands with their fields opened up the same way.
class TestHands : public HandsCollector {
public:
    using Collector::_acceptedAll;
    using Collector::_acceptsFallen;
    using Collector::_canGive;
    using Collector::_readyToInteractDelay;
    using Collector::_visitorsCanTake;
};

// The sizes give volumes of 1 for the apple, 3 for the cola, 2 for the milk, 8 for the melon and
// 0.5 for the feather. The fractions 0.5 and 0.25 are exact in binary, so sums can be compared
// without tolerance: four feathers weigh 4 x 0.25 = 1, the same as one apple. The melon gives its
// type as a number where the others use names. The ids must match the lookups in the StoreTest
// constructor.
inline constexpr const char* kTestCatalogue = R"({ "assets": [
  { "type": "Material", "id": "t.clean", "fields": { "color": [1, 1, 1, 1] } },
  { "type": "Material", "id": "t.dirty", "fields": { "color": [0.5, 0.4, 0.3, 1] } },
  { "type": "Mesh", "id": "t.mesh", "fields": { "parts": [ { "shape": "Box" } ] } },
  { "type": "CollectibleSO", "id": "t.apple", "fields": { "_name": 501, "_types": ["FruitVegetable"],
      "_size": [1, 1, 1], "_price": 2, "_weight": 1, "_axis": "No", "_yAngleRange": 0, "_mesh": "t.mesh" } },
  { "type": "CollectibleSO", "id": "t.cola", "fields": { "_name": 201, "_types": ["Drinks"],
      "_size": [1, 3, 1], "_price": 3, "_weight": 1, "_axis": "No", "_yAngleRange": 0, "_mesh": "t.mesh" } },
  { "type": "CollectibleSO", "id": "t.milk", "fields": { "_name": 202, "_types": ["Drinks", "Frozen"],
      "_size": [1, 2, 1], "_price": 4, "_weight": 2, "_axis": "No", "_yAngleRange": 0, "_mesh": "t.mesh" } },
  { "type": "CollectibleSO", "id": "t.melon", "fields": { "_name": 503, "_types": [3],
      "_size": [2, 2, 2], "_price": 8, "_weight": 2, "_axis": "No", "_yAngleRange": 0, "_mesh": "t.mesh" } },
  { "type": "CollectibleSO", "id": "t.feather", "fields": { "_name": 702, "_types": ["Boxed"],
      "_size": [1, 0.5, 1], "_price": 1, "_weight": 0.25, "_axis": "No", "_yAngleRange": 0, "_mesh": "t.mesh" } }
] })";

class StoreTest : public ::testing::Test {
protected:
    StoreTest() {
        std::string error;
        // The result is checked with EXPECT because the ASSERT macros return from the function,
        // which a constructor does not allow. A failed load is therefore reported with its error
        // text, and the lines below still run.
        const bool loaded = engine.assets().LoadJson(kTestCatalogue, "test_catalogue.json", &error);
        EXPECT_TRUE(loaded) << error;
        apple = engine.assets().Get<CollectibleSO>("t.apple");
        cola = engine.assets().Get<CollectibleSO>("t.cola");
        milk = engine.assets().Get<CollectibleSO>("t.milk");
        melon = engine.assets().Get<CollectibleSO>("t.melon");
        feather = engine.assets().Get<CollectibleSO>("t.feather");
        clean = engine.assets().Get<sv::Material>("t.clean");
        dirty = engine.assets().Get<sv::Material>("t.dirty");

        sv::Scene& s = engine.scene();
        // The managers are created, given their data and listed for the bootstrap between this
        // call and FinishLoad, so the wiring is complete by the time the load finishes.
        s.BeginLoad();
        sv::GameObject* managers = s.CreateGameObject("Managers");
        catalogue = managers->AddComponent<CollectiblesManager>();
        rating = managers->AddComponent<RatingManager>();
        slider = managers->AddComponent<RatingSlider>();
        registry = managers->AddComponent<LevelManager>();
        money = managers->AddComponent<PlayerManager>();
        catalogue->SetMaterials(clean, dirty);
        // This assignment replaces the whole list. A product added to kTestCatalogue must be added
        // here too for the manager to list it.
        catalogue->MutableAll() = {apple, cola, milk, melon, feather};
        rating->SetSlider(slider);
        auto* boot = s.CreateGameObject("Bootstrap")->AddComponent<BootstrapManager>();
        // The slider is not in this list; the rating manager receives it directly through
        // SetSlider.
        boot->InitList() = {catalogue, rating, registry, money};
        s.FinishLoad();
    }

    sv::Scene& scene() { return engine.scene(); }

    // A container built inactive, configured, then activated (so it registers with its
    // configuration, as a scene-loaded one does).
    template <class C = TestContainer>
    C* MakeContainer(const std::string& name, const std::function<void(C&)>& configure = {}, bool active = true) {
        sv::GameObject* go = scene().CreateGameObject(name);
        // Must come before AddComponent: the component then joins an inactive object, and the
        // activation below happens only once configure has set its fields.
        go->SetActive(false);
        C* c = go->template AddComponent<C>();
        // An empty std::function throws when called, and empty is the default here.
        if (configure) configure(*c);
        // With active false the object stays inactive, so a test can choose the moment of
        // activation itself.
        if (active) go->SetActive(true);
        return c;
    }

    // Hands that take every kind.
    TestHands* MakeHands(const std::string& name, int maxObjects = 8) {
        // Capturing maxObjects by reference works because configure runs inside MakeContainer,
        // before this call returns.
        return MakeContainer<TestHands>(name, [&](TestHands& h) {
            h._acceptedAll = true;
            h.maxObjects = maxObjects;
        });
    }

    // The item belongs to no container until a test adds it. A null result is recorded as a
    // failure but still returned.
    Collectible* Spawn(CollectibleSO* so, sv::Vector3 at = {}) {
        Collectible* item = so->Spawn(at, sv::Quaternion::identity());
        EXPECT_NE(item, nullptr);
        return item;
    }

    // Fills `c` with fresh items, bypassing the readiness pacing.
    std::vector<Collectible*> Fill(Collector* c, CollectibleSO* so, int n) {
        std::vector<Collectible*> items;
        for (int i = 0; i < n; ++i) {
            Collectible* item = Spawn(so);
            EXPECT_EQ(
                c->AddCollectible(item, /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true),
                item);
            items.push_back(item);
        }
        return items;
    }

    // Runs frames of `dt` until `seconds` of game time have passed.
    void Run(double seconds, float dt = 0.01f) {
        // The end is measured on the game clock, not in frames, so the clock must advance for the
        // loop to finish. The last frame may overshoot: if each step adds dt, 0.25 seconds at 0.1
        // takes three frames. The 1e-9 absorbs tiny rounding errors that would otherwise cost one
        // more frame. Zero seconds steps nothing.
        const double until = sv::Time::time() + seconds - 1e-9;
        while (sv::Time::time() < until) engine.Step(dt);
    }

    // The pointers below are looked up in or created through this engine, and the fixture never
    // deletes them, so they must not be used after it is gone.
    sv::Engine engine;
    CollectibleSO* apple = nullptr;
    CollectibleSO* cola = nullptr;
    CollectibleSO* milk = nullptr;
    CollectibleSO* melon = nullptr;
    CollectibleSO* feather = nullptr;
    sv::Material* clean = nullptr;
    sv::Material* dirty = nullptr;
    CollectiblesManager* catalogue = nullptr;
    RatingManager* rating = nullptr;
    RatingSlider* slider = nullptr;
    LevelManager* registry = nullptr;
    PlayerManager* money = nullptr;
};

}  // namespace shopvale::test

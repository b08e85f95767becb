// Off-screen containers in the shipped store: every container's renderer reports to it whether a
// camera sees it. A product put on a shelf nobody sees lands in its place in one step; on a shelf
// in view it flies there over a few frames, as the player would watch it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/render/mesh_renderer.h"
#include "products/collectible.h"
#include "products/collector.h"
#include "products/hands_collector.h"
#include "products/shelf.h"
#include "shipped_store_session.h"

namespace shopvale {
namespace {

using shipped::Find;

class ShippedStoreVisibility : public shipped::ShippedStore {
protected:
    void SetUp() override {
        ShippedStore::SetUp();
        StartStore();
        Frames(30);
        Buy({"AppleShelf", "AppleCrate"});
        shelf = Find<Shelf>(scene(), "AppleShelf");
        ASSERT_NE(shelf, nullptr);
        renderer = shelf->GetComponent<sv::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        from = Find<Collector>(scene(), "AppleCrate")->transform()->position() + sv::Vector3{0, 2, 0};
    }
    // The player (and the camera that follows) goes to `where` and stays a couple of seconds.
    void StandAt(sv::Vector3 where) {
        player->transform()->SetPosition(where);
        Seconds(2);
    }
    // A fresh apple from above the crate onto the shelf; how far it still is from its place
    // one frame later.
    float PutAnAppleOn() {
        Collectible* apple = shelf->MainCollectible()->Spawn(from, sv::Quaternion::identity(), nullptr);
        EXPECT_NE(shelf->AddCollectible(apple, /*force=*/true, /*playSound=*/false,
                                        /*ignoreLimits=*/false),
                  nullptr);
        Frames(1);
        return apple->transform()->localPosition().Magnitude();
    }

    Shelf* shelf = nullptr;
    sv::MeshRenderer* renderer = nullptr;
    sv::Vector3 from;
};

TEST_F(ShippedStoreVisibility, EveryContainerWithARendererHasAnObserver) {
    std::vector<VisibleObserver*> observers;
    scene().FindObjectsOfType(observers, true);
    std::vector<Collector*> watched;
    for (VisibleObserver* o : observers) {
        ASSERT_NE(o->TargetCollector(), nullptr) << o->gameObject()->name();
        watched.push_back(o->TargetCollector());
        // Each container agrees with its renderer.
        const sv::MeshRenderer* r = o->GetComponent<sv::MeshRenderer>();
        ASSERT_NE(r, nullptr) << o->gameObject()->name();
        if (!o->gameObject()->activeInHierarchy()) continue;
        EXPECT_EQ(o->TargetCollector()->IsVisible(), r->isVisible()) << o->gameObject()->name();
    }
    std::vector<Collector*> containers;
    scene().FindObjectsOfType(containers, true);
    int seen = 0;
    for (Collector* c : containers) {
        // Containers drawn by a renderer of their own or of the counter or machine they sit in.
        if (!c->GetComponent<sv::MeshRenderer>() && !c->GetComponentInParent<sv::MeshRenderer>()) continue;
        if (c->GetComponentInParent<HandsCollector>()) continue;  // carried by a character
        EXPECT_NE(std::find(watched.begin(), watched.end(), c), watched.end()) << c->gameObject()->name();
        ++seen;
    }
    EXPECT_GE(seen, 60);
}

TEST_F(ShippedStoreVisibility, AShelfOutOfViewPlacesAtOnceAndOneInViewAnimates) {
    StandAt({-1, 0, -12});  // out on the street, the shelves far behind the frame
    ASSERT_FALSE(renderer->isVisible());
    EXPECT_FALSE(shelf->IsVisible());
    EXPECT_LT(PutAnAppleOn(), 1e-4f) << "off screen: in its place at once";

    StandAt({-8, 0, -1});  // back by the shelves
    ASSERT_TRUE(renderer->isVisible());
    EXPECT_TRUE(shelf->IsVisible());
    EXPECT_GT(PutAnAppleOn(), 0.5f) << "in view: it flies to its place";
    Seconds(2);
    for (const Collectible* item : shelf->Objects())
        EXPECT_LT(item->transform()->localPosition().Magnitude(), 0.05f) << "and lands there";
}

}  // namespace
}  // namespace shopvale

// The player magnet in the shipped store: every shelf carries one on its interaction point,
// facing the shelf, and a player who stops a little off the point, turned away, is drawn onto it
// and turned to face the shelf while standing there, until the magnet lets go.
#include <gtest/gtest.h>

#include <vector>

#include "products/player_magnet.h"
#include "products/shelf.h"
#include "shipped_store_session.h"

namespace shopvale {
namespace {

using shipped::Find;

class ShippedStoreMagnet : public shipped::ShippedStore {
protected:
    void SetUp() override {
        ShippedStore::SetUp();
        StartStore();
        Frames(30);
        Buy({"AppleShelf"});
        shelf = Find<Shelf>(scene(), "AppleShelf");
        ASSERT_NE(shelf, nullptr);
    }
    static float FlatDistance(sv::Vector3 a, sv::Vector3 b) {
        a.y = b.y = 0;
        return sv::Vector3::Distance(a, b);
    }

    Shelf* shelf = nullptr;
};

TEST_F(ShippedStoreMagnet, EveryShelfHasAMagnetOnItsInteractionPointFacingIt) {
    std::vector<Shelf*> shelves;
    scene().FindObjectsOfType(shelves, true);
    ASSERT_GE(shelves.size(), 20u);
    for (Shelf* s : shelves) {
        const std::string name = s->gameObject()->name();
        sv::Transform* magnet = s->InteractionMagnet();
        ASSERT_NE(magnet, nullptr) << name;
        PlayerMagnet* pull = magnet->gameObject()->GetComponent<PlayerMagnet>();
        ASSERT_NE(pull, nullptr) << name;
        EXPECT_EQ(pull->MagnetCollector(), s) << name;
        EXPECT_LT(FlatDistance(magnet->position(), s->IntPoint()), 1e-3f) << name;
        // Facing the shelf: its forward points from the point towards the shelf.
        const sv::Vector3 toShelf = (s->transform()->position() - s->IntPoint()).Normalized();
        EXPECT_GT(sv::Vector3::Dot(magnet->forward(), toShelf), 0.99f) << name;
    }
}

TEST_F(ShippedStoreMagnet, AStandingPlayerIsDrawnOntoThePointAndTurnedToTheShelf) {
    sv::Transform* magnet = shelf->InteractionMagnet();
    ASSERT_NE(magnet, nullptr);
    // Half a metre along the shelf from its point, inside the zone, facing along the shelf.
    const sv::Vector3 off = shelf->IntPoint() + shelf->transform()->right() * 0.5f;
    ASSERT_TRUE(WalkTo(off));
    player->transform()->SetRotation(
        sv::Quaternion::LookRotation(shelf->transform()->right(), sv::Vector3::up()));
    Frames(1);
    const float before = FlatDistance(At(), shelf->IntPoint());
    const float turnedBefore = sv::Quaternion::Angle(player->transform()->rotation(), magnet->rotation());
    ASSERT_GT(before, 0.4f);
    ASSERT_GT(turnedBefore, 80.0f);

    Seconds(2);  // standing still
    const float after = FlatDistance(At(), shelf->IntPoint());
    const float turnedAfter = sv::Quaternion::Angle(player->transform()->rotation(), magnet->rotation());
    EXPECT_LT(after, before - 0.15f) << "drawn towards the point";
    EXPECT_LT(turnedAfter, turnedBefore - 20.0f) << "turned towards the shelf";

    // Once the magnet lets go (after a second of standing) nothing more moves.
    const sv::Vector3 rest = At();
    Seconds(1);
    EXPECT_LT(FlatDistance(At(), rest), 0.01f);
}

}  // namespace
}  // namespace shopvale

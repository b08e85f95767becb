// The pick-up zones with the real player: the scripted pad walks the character (Bullet moves its
// body) into a shelf's zone and out of it, holds the collect button at a generator, and the
// products flow as the standing rules say.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "characters/player.h"
#include "characters/player_control.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "products/collider_triggerer.h"
#include "products/dropping_zone.h"
#include "store_fixture.h"

namespace shopvale::test {
namespace {

// Frame counts below convert through this step: 30 frames are 0.6 s, 200 frames are 4 s.
constexpr float kDt = 0.02f;

class ZonePlayerTest : public StoreTest {
protected:
    // Builds control, camera, floor and player in that order. The control and the player stay
    // inactive until their components are configured, so neither goes live half set up.
    ZonePlayerTest() {
        sv::GameObject* controlObject = scene().CreateGameObject("PlayerControl");
        controlObject->SetActive(false);
        control = controlObject->AddComponent<PlayerControl>();
        control->InitializeStartup();
        controlObject->SetActive(true);
        sv::GameObject* cameraObject = scene().CreateGameObject("Main Camera");
        cameraObject->AddComponent<sv::Camera>();
        cameraObject->transform()->SetPositionAndRotation({0, 10, -8},
                                                          sv::Quaternion::Euler(50, 0, 0));
        sv::GameObject* floor = scene().CreateGameObject("Floor");
        // The box is 1 thick and centred at -0.5, so its top lies at y = 0. The player's capsule,
        // 2 high and centred at y = 1, starts out standing on it.
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<sv::BoxCollider>()->SetSize({200, 1, 200});

        sv::GameObject* go = scene().CreateGameObject("Player");
        go->SetActive(false);
        go->transform()->SetPosition({0, 1, 0});
        auto* rb = go->AddComponent<sv::Rigidbody>();
        // Keeps the capsule upright while it is pushed around.
        rb->SetFreezeRotation(true);
        rb->SetMass(60);
        auto* capsule = go->AddComponent<sv::CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(2);
        hands = go->AddComponent<TestHands>();
        hands->_acceptedAll = true;
        player = go->AddComponent<Player>();
        player->SetRigidbody(rb);
        player->SetCollector(hands);
        go->SetActive(true);
    }

    // A zone 4 units ahead (+Z) of the start: a 3 x 2 x 2 trigger with its container.
    TestContainer* MakeZone(bool canTake, sv::Vector3 at) {
        return MakeContainer<TestContainer>("Zone", [&](TestContainer& c) {
            c._acceptedAll = true;
            c._canTake = canTake;
            c.transform()->SetPosition(at);
            auto* box = c.gameObject()->template AddComponent<sv::BoxCollider>();
            box->SetTrigger(true);
            // The 2 units of depth reach 1 to either side of the centre: a zone at z = 4 covers z
            // from 3 to 5.
            box->SetSize({3, 2, 2});
            // The fixture remembers the trigger of the zone made last, so a test with several
            // zones would see just that one here.
            trigger = c.gameObject()->template AddComponent<ColliderTriggerer>();
            auto* drop = c.gameObject()->template AddComponent<DroppingZone>();
            drop->SetColTrigger(trigger);
        });
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    sv::ScriptedInputDevice& pad() { return engine.input().scripted(); }

    PlayerControl* control = nullptr;
    Player* player = nullptr;
    TestHands* hands = nullptr;
    ColliderTriggerer* trigger = nullptr;
};

TEST_F(ZonePlayerTest, WalkingInStoppingAndStandingDropsTheCarriedProducts) {
    TestContainer* shelf = MakeZone(true, {0, 1, 4});
    Fill(hands, apple, 3);
    Frames(30);  // start: dropping mode after 0.5 s
    ASSERT_TRUE(player->DroppingMode());

    pad().SetVector("<Gamepad>/leftStick", {0, 1});
    // Four seconds of walking have to carry the player in at z = 3 and out beyond z = 5.
    Frames(200);
    ASSERT_EQ(trigger->CurrentPlayer(), nullptr) << "walked right through";
    EXPECT_EQ(shelf->Count(), 0) << "a player walking through drops nothing";

    // Back into the zone and stand there.
    pad().SetVector("<Gamepad>/leftStick", {0, -1});
    // Gives up after 400 frames (8 s), so a player that misses the zone fails the next check
    // instead of looping forever.
    int guard = 0;
    while (trigger->CurrentPlayer() == nullptr && ++guard < 400) Frames(1);
    ASSERT_EQ(trigger->CurrentPlayer(), player);
    pad().SetVector("<Gamepad>/leftStick", {0, 0});
    Frames(1);
    EXPECT_LT(trigger->InteractionTimer(), 0.05f);
    // The timer stood at 0.04 at most, and ten steps add 0.2. That makes 0.24, still short of the
    // quarter second.
    Frames(10);
    EXPECT_EQ(shelf->Count(), 0) << "not before a quarter second of standing";
    Frames(60);
    EXPECT_EQ(shelf->Count(), 3) << "then one after another";
    EXPECT_EQ(hands->Count(), 0);
}

TEST_F(ZonePlayerTest, HoldingTheCollectButtonAtAGeneratorFillsTheHands) {
    TestContainer* generator = MakeZone(false, {0, 1, 0});  // the player starts inside
    Fill(generator, cola, 3);
    // Auto-collect is on from the start, as the next test asserts, and would otherwise empty the
    // generator by itself.
    player->ToggleAutoCollecting(false);
    Frames(30);
    EXPECT_EQ(hands->Count(), 0) << "without the button or auto-collect nothing comes";
    pad().Press("<Keyboard>/e");
    // The button does not wait for standing time, so 0.8 s leaves room for three items with a
    // pause after each.
    Frames(40);
    EXPECT_TRUE(player->CollectingMode());
    EXPECT_EQ(hands->Count(), 3);
    pad().Release("<Keyboard>/e");
    Frames(5);
    EXPECT_FALSE(player->CollectingMode());
}

TEST_F(ZonePlayerTest, AutoCollectTakesFromAGeneratorAfterStanding) {
    TestContainer* generator = MakeZone(false, {0, 1, 0});
    Fill(generator, cola, 2);
    ASSERT_TRUE(player->AutoCollectingMode);
    // Twelve steps are 0.24 s at most, just short of the threshold. The 30 frames that follow
    // carry the timer past it and leave time for both items.
    Frames(12);
    EXPECT_EQ(hands->Count(), 0) << "not before a quarter second of standing";
    Frames(30);
    EXPECT_EQ(hands->Count(), 2);
    EXPECT_EQ(generator->Count(), 0);
}

}  // namespace
}  // namespace shopvale::test

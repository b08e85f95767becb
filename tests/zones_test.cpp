// The pick-up zones and doors in a real engine with real Bullet steps: the trigger relay's
// enter/stay/leave reports and its standing timer, the drop zone's direction and timing rules,
// the player magnet, picking up fallen items, and doors swinging open and shut (alone, through
// an Opener, and with the player walking in and out of the doorway).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/physics/physics.h"
#include "platform/tween.h"
#include "products/collider_triggerer.h"
#include "products/door.h"
#include "products/dropping_zone.h"
#include "products/fallen_collectibles_pickuper.h"
#include "products/player_magnet.h"
#include "store_fixture.h"
#include "test_player.h"

namespace shopvale::test {
namespace {

using sv::Quaternion;
using sv::Vector3;

// The expected frame numbers and distances below are worked out from this step and change with it.
constexpr float kDt = 0.02f;  // one physics step per frame

// Common ground for the zone, magnet, pick-up and door tests: one player whose flags and input are
// set directly, and helpers that build triggers and zones around it. Tests move the player by
// setting its position, and physics notices the change on the next step.
class ZoneTest : public StoreTest {
protected:
    // Ten units from the trigger volumes built at kInside, so a player parked here touches none of
    // them.
    static constexpr Vector3 kOutside{10, 1, 0};
    static constexpr Vector3 kInside{0, 1, 0};

    // The hands must exist before the player, since MakePlayer hands them over. The player starts
    // outside, so no entry happens until a test moves it.
    ZoneTest() {
        hands = MakeHands("PlayerHands");
        player = MakePlayer("Player", kOutside);
    }

    // A dynamic body without gravity (it stays where it is put) carrying the player marker.
    TestPlayer* MakePlayer(const std::string& name, Vector3 at) {
        sv::GameObject* go = scene().CreateGameObject(name);
        // Stays inactive until body, capsule and marker are complete, so the player goes live with
        // its hands already set.
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* body = go->AddComponent<sv::Rigidbody>();
        body->SetUseGravity(false);
        body->SetFreezeRotation(true);
        auto* capsule = go->AddComponent<sv::CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.8f);
        auto* p = go->AddComponent<TestPlayer>();
        p->hands = hands;
        go->SetActive(true);
        return p;
    }

    // A body in the zone that is not the player (a shopper, say).
    sv::GameObject* MakeBystander(Vector3 at) {
        // Carries a body and a collider but no IPlayer component, which is what tells it apart
        // from the player.
        sv::GameObject* go = scene().CreateGameObject("Shopper");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        go->AddComponent<sv::Rigidbody>()->SetUseGravity(false);
        go->AddComponent<sv::SphereCollider>()->SetRadius(0.3f);
        go->SetActive(true);
        return go;
    }

    // A 2 x 2 x 2 trigger volume at `at` with the relay on it.
    ColliderTriggerer* MakeTrigger(sv::GameObject* go, Vector3 at) {
        // Works on an object given by the caller, so the trigger can share it with a container or
        // an Opener, and the caller can keep the object inactive while wiring it.
        go->transform()->SetPosition(at);
        auto* box = go->AddComponent<sv::BoxCollider>();
        box->SetTrigger(true);
        box->SetSize({2, 2, 2});
        return go->AddComponent<ColliderTriggerer>();
    }

    // A zone whose container sits on the zone's own object (the drop zone finds it itself).
    struct Zone {
        // Plain pointers to components on one scene object. The scene keeps them, so copying the
        // struct copies no zone.
        ColliderTriggerer* trigger = nullptr;
        TestContainer* container = nullptr;
        DroppingZone* drop = nullptr;
    };
    Zone MakeZone(bool canTake, int items, Vector3 at = kInside) {
        Zone z;
        z.container = MakeContainer<TestContainer>("Zone", [&](TestContainer& c) {
            c._acceptedAll = true;
            c._canTake = canTake;
            // The trigger has to be made before the drop zone, which is given it two lines further
            // down.
            z.trigger = MakeTrigger(c.gameObject(), at);
            z.drop = c.gameObject()->AddComponent<DroppingZone>();
            z.drop->SetColTrigger(z.trigger);
        });
        // Filling makes the container busy for a moment, so tests that expect a transfer step some
        // frames first.
        Fill(z.container, apple, items);
        return z;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }

    // Frames stepped until `done` holds (counting the frame where it first holds), or -1.
    int FramesUntil(const std::function<bool()>& done, int max = 200) {
        // The check comes after each step, so a condition that already held beforehand still costs
        // one frame and gives 1.
        for (int f = 1; f <= max; ++f) {
            engine.Step(kDt);
            if (done()) return f;
        }
        return -1;
    }

    TestHands* hands = nullptr;
    TestPlayer* player = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The trigger relay
// ---------------------------------------------------------------------------------------------

TEST_F(ZoneTest, RelayReportsEnterThenEveryStepThenLeaveAndKeepsItsTimer) {
    ColliderTriggerer* trigger = MakeTrigger(scene().CreateGameObject("Trigger"), kInside);
    // Keeps the reports in order. An entry with "?" would mean that a report named someone other
    // than the test's player.
    std::vector<std::string> log;
    std::vector<float> timers;
    trigger->TriggerEnterEvent().AddListener(
        [&](IPlayer* p) { log.push_back(p == player ? "enter" : "enter ?"); });
    trigger->TriggerStayEvent().AddListener([&](IPlayer* p, float t) {
        log.push_back(p == player ? "stay" : "stay ?");
        timers.push_back(t);
    });
    trigger->TriggerLeaveEvent().AddListener(
        [&](IPlayer* p) { log.push_back(p == player ? "leave" : "leave ?"); });

    Frames(2);
    EXPECT_TRUE(log.empty()) << "nothing while the player is away";
    player->transform()->SetPosition(kInside);
    // The first step gives the entry, the other three one stay each, with the timer at 0.02, 0.04
    // and 0.06.
    Frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "stay", "stay", "stay"}))
        << "the step that brings the player in reports the entry only";
    ASSERT_EQ(timers.size(), 3u);
    for (size_t i = 0; i < timers.size(); ++i) EXPECT_NEAR(timers[i], kDt * float(i + 1), 1e-5f);
    EXPECT_EQ(trigger->CurrentPlayer(), player);

    log.clear();
    player->transform()->SetPosition(kOutside);
    // Three frames outside must give a single leave report and no stay.
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"leave"}));
    EXPECT_EQ(trigger->CurrentPlayer(), nullptr);
    EXPECT_NEAR(trigger->InteractionTimer(), 3 * kDt, 1e-5f) << "leaving does not reset the timer";

    player->transform()->SetPosition(kInside);
    // Again the first step is the entry and does not count, the second adds 0.02 to the 0.06 kept
    // from before: 0.08.
    Frames(2);
    EXPECT_NEAR(trigger->InteractionTimer(), 4 * kDt, 1e-5f)
        << "standing on after re-entering counts on";
    // An input of this length counts as moving, and CountOnMoving is off here, so the timer goes
    // back to 0.
    player->input = {0.5f, 0, 0};
    Frames(1);
    EXPECT_EQ(trigger->InteractionTimer(), 0.0f) << "moving restarts it";
}

TEST_F(ZoneTest, RelayIgnoresBodiesThatAreNotThePlayerButTheyQuickenItsReports) {
    ColliderTriggerer* trigger = MakeTrigger(scene().CreateGameObject("Trigger"), kInside);
    int stays = 0, enters = 0;
    trigger->TriggerEnterEvent().AddListener([&](IPlayer*) { ++enters; });
    trigger->TriggerStayEvent().AddListener([&](IPlayer*, float) { ++stays; });
    // Inside the volume but about 0.71 from the player's spot, just over the two radii together
    // (0.3 + 0.4), so the bodies do not push each other.
    MakeBystander({0.5f, 1, 0.5f});
    Frames(5);
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(stays, 0) << "no player inside: a shopper alone reports nothing";

    player->transform()->SetPosition(kInside);
    Frames(1);  // the player's entry step (the shopper's stay may come before or after it)
    // Whether the shopper's stay counts in the entry step depends on the order of the contacts, so
    // the checks below measure from here instead of from zero.
    const float afterEntry = trigger->InteractionTimer();
    const int staysAfterEntry = stays;
    Frames(4);
    EXPECT_EQ(enters, 1);
    // Four steps with two colliders inside make 8 reports, and each adds 0.02 to the timer: 0.16
    // instead of 0.08.
    EXPECT_EQ(stays - staysAfterEntry, 8) << "one report per staying collider per step";
    EXPECT_NEAR(trigger->InteractionTimer() - afterEntry, 8 * kDt, 1e-5f)
        << "so the timer runs twice as fast";
}

TEST_F(ZoneTest, ATriggerVolumeCarriedThroughTheZoneLeavesItsTimerAlone) {
    // A character's pick-up volume for dirty items is a trigger on its body, not a body.
    ColliderTriggerer* trigger = MakeTrigger(scene().CreateGameObject("Trigger"), kInside);
    int stays = 0;
    trigger->TriggerStayEvent().AddListener([&](IPlayer*, float) { ++stays; });
    sv::GameObject* carrier = MakeBystander({0.5f, 1, 0.5f});
    sv::GameObject* volume = scene().CreateGameObject("PickUpVolume", carrier->transform());
    auto* box = volume->AddComponent<sv::BoxCollider>();
    box->SetTrigger(true);
    box->SetSize({2, 2, 2});
    carrier->GetComponent<sv::SphereCollider>()->SetEnabled(false);  // only the volume is left
    player->transform()->SetPosition(kInside);
    Frames(1);
    const float afterEntry = trigger->InteractionTimer();
    const int staysAfterEntry = stays;
    Frames(4);
    EXPECT_EQ(stays - staysAfterEntry, 4) << "one report per step, for the player alone";
    EXPECT_NEAR(trigger->InteractionTimer() - afterEntry, 4 * kDt, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// The drop zone: which way products flow (rules with exact durations)
// ---------------------------------------------------------------------------------------------

struct FlowCase {
    // One report handed straight to the drop zone. The duration stands in for the trigger's timer,
    // so a rule can be tested right at its threshold without stepping up to it.
    const char* name;
    bool collecting, dropping, autoCollecting, canTake;
    float duration;
    int expect;  // +1: one item into the hands, -1: one item into the zone, 0: nothing
};

class DropZoneRuleTest : public ZoneTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(DropZoneRuleTest, DirectionFollowsTheFlagsAndTheStandingTime) {
    const FlowCase& c = GetParam();
    // Placed at z = 20, away from the player, so physics sends no reports of its own and the
    // single call below decides the outcome.
    Zone zone = MakeZone(c.canTake, 2, {0, 1, 20});
    Fill(hands, cola, 2);
    // 15 frames are 0.3 s, longer than the 0.2 s a container needs after a transfer. Without the
    // wait a refusal could come from a busy container instead of from the rule under test.
    Frames(15);  // both containers ready again after the fills
    player->collecting = c.collecting;
    player->dropping = c.dropping;
    player->autoCollecting = c.autoCollecting;
    // One call moves one item at most: +1 leaves 3 in the hands and 1 in the zone, -1 the reverse,
    // and the sum stays 4.
    zone.drop->OnColTriggerStay(player, c.duration);
    EXPECT_EQ(hands->Count(), 2 + c.expect) << c.name;
    EXPECT_EQ(zone.container->Count(), 2 - c.expect) << c.name;
}

// The two thresholds differ at the edge: auto-collect needs more than 0.25 s, dropping starts at
// 0.25 s itself, a value a float holds exactly. Where several flags are set, taking is tried
// first, and auto-collect takes just from a zone that cannot take items itself.
INSTANTIATE_TEST_SUITE_P(
    Zones, DropZoneRuleTest,
    ::testing::Values(
        FlowCase{"the collect button takes at once", true, false, false, true, 0, +1},
        FlowCase{"auto-collect waits for more than the threshold", false, false, true, false, 0.25f,
                 0},
        FlowCase{"auto-collect after the threshold", false, false, true, false, 0.26f, +1},
        FlowCase{"auto-collect never empties a zone that takes", false, false, true, true, 1, 0},
        FlowCase{"dropping at the threshold", false, true, false, true, 0.25f, -1},
        FlowCase{"dropping before the threshold", false, true, false, true, 0.24f, 0},
        FlowCase{"no dropping into a zone that cannot take", false, true, false, false, 1, 0},
        FlowCase{"taking beats dropping", true, true, false, true, 1, +1},
        FlowCase{"auto-collect and dropping at a shelf: drop", false, true, true, true, 1, -1},
        FlowCase{"auto-collect and dropping at a generator: take", false, true, true, false, 1, +1},
        FlowCase{"no flags: nothing", false, false, false, false, 5, 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so everything else becomes an
        // underscore: "no flags: nothing" turns into "no_flags__nothing". Two case names must not
        // become equal this way. The cast matters because isalnum is undefined for negative char
        // values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(ZoneTest, DropZoneDoesNothingWhileItsContainerIsSwitchedOff) {
    Zone zone = MakeZone(true, 0, {0, 1, 20});
    Fill(hands, apple, 2);
    Frames(15);
    player->dropping = true;
    // With the container off the call must move nothing. The same call after switching it on moves
    // one apple, which shows that nothing else in the setup was holding the transfer back.
    zone.container->SetEnabled(false);
    zone.drop->OnColTriggerStay(player, 1);
    EXPECT_EQ(hands->Count(), 2);
    zone.container->SetEnabled(true);
    zone.drop->OnColTriggerStay(player, 1);
    EXPECT_EQ(hands->Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// The drop zone in play: timing through real physics steps
// ---------------------------------------------------------------------------------------------

struct TimingCase {
    // A player placed in the zone with fixed flags and a fixed input, and the frame on which the
    // first item should move.
    const char* name;
    bool collecting, dropping, autoCollecting, canTake, countOnMoving;
    float input;     // move input length held all along
    int firstFrame;  // frame (1 = the entry step) of the first transfer; -1: none in 200 frames
    int toHands;     // +1 into the hands, -1 into the zone
};

class DropZoneTimingTest : public ZoneTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(DropZoneTimingTest, FirstTransferComesWhenTheRulesSay) {
    const TimingCase& c = GetParam();
    Zone zone = MakeZone(c.canTake, 4);
    // Lets the timer run on while the player moves; without it the walking cases never reach the
    // threshold.
    zone.trigger->CountOnMoving = c.countOnMoving;
    Fill(hands, cola, 4);
    Frames(15);
    player->collecting = c.collecting;
    player->dropping = c.dropping;
    player->autoCollecting = c.autoCollecting;
    player->input = {c.input, 0, 0};
    // The flags and input are already set, so they hold from the entry step on, and that step is
    // frame 1 of the count below.
    player->transform()->SetPosition(kInside);
    // Watching the hands is enough, since a transfer in either direction changes their count from
    // 4.
    const int frame = FramesUntil([&] { return hands->Count() != 4; });
    EXPECT_EQ(frame, c.firstFrame) << c.name;
    // Cases without a transfer end with -1 and have no direction to check.
    if (frame > 0) {
        EXPECT_EQ(hands->Count(), 4 + c.toHands) << c.name;
    }
}

// Entry on frame 1, stay reports from frame 2 with the timer at 0.02 x (frame - 1): 0.26 s of
// standing (over the 0.25 s threshold) is frame 14.
INSTANTIATE_TEST_SUITE_P(
    Zones, DropZoneTimingTest,
    ::testing::Values(TimingCase{"drop after standing still a quarter second", false, true, false,
                                 true, false, 0, 14, -1},
                      TimingCase{"auto-collect from a generator after a quarter second", false,
                                 false, true, false, false, 0, 14, +1},
                      TimingCase{"the collect button takes on the first report", true, false, false,
                                 false, false, 0, 2, +1},
                      TimingCase{"auto-collect off keeps the generator full", false, false, false,
                                 false, false, 0, -1, 0},
                      TimingCase{"a walking player drops nothing", false, true, false, true, false,
                                 0.5f, -1, 0},
                      TimingCase{"counting on the move drops while walking", false, true, false,
                                 true, true, 0.5f, 14, -1},
                      TimingCase{"an input under 0.03 is standing still", false, true, false, true,
                                 false, 0.02f, 14, -1}),
    [](const auto& info) {
        // Same conversion as for the flow cases: test names allow no spaces or punctuation.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(ZoneTest, StandingPlayerDropsOneItemPerReadinessDelayAndMovingStopsIt) {
    Zone zone = MakeZone(true, 0);
    Fill(hands, apple, 5);
    Frames(15);
    player->dropping = true;
    player->transform()->SetPosition(kInside);

    std::vector<int> frames;
    // Notes the frame of each arrival, which gives the first wait and the gaps between items.
    zone.container->ObjectAdded.AddListener(
        [&](int) { frames.push_back(int(sv::Time::frameCount())); });
    const int start = int(sv::Time::frameCount());
    Frames(40);
    // With a first item on frame 14 and gaps of 12 at most, the third arrives by frame 38, inside
    // the 40.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0] - start, 14);
    for (size_t i = 1; i < frames.size(); ++i) {
        const int gap = frames[i] - frames[i - 1];
        // 0.2 s of readiness is 10 frames; the wait resumes after that frame's physics step.
        EXPECT_GE(gap, 10) << "never faster than the readiness delay";
        EXPECT_LE(gap, 12);
    }

    // Walking inside the zone: the timer drops to 0 and nothing moves.
    const size_t before = frames.size();
    // At best items arrive on frames 14, 24 and 34, so at least two of the five apples are still
    // in the hands. The pause that follows is therefore due to moving and not to empty hands.
    player->input = {0, 0, 1};
    Frames(30);
    EXPECT_EQ(frames.size(), before);
    EXPECT_EQ(zone.trigger->InteractionTimer(), 0.0f);

    // Standing still again: a quarter second before the next item.
    player->input = {};
    const int stopped = int(sv::Time::frameCount());
    Frames(20);
    ASSERT_GT(frames.size(), before);
    // One frame less than after walking in, because the player is already inside and no step is
    // spent on the entry.
    EXPECT_EQ(frames[before] - stopped, 13)
        << "12 reports of 0.02 s reach 0.24, the 13th passes 0.25";
}

TEST_F(ZoneTest, SwitchingTheZoneOffStopsTransfersAndItsTrigger) {
    Zone zone = MakeZone(false, 4);
    Frames(15);
    // The collect button needs no standing time, so with the zone on, items would move almost at
    // once. That makes the empty hands below a clear sign.
    player->collecting = true;
    zone.drop->SetEnabled(false);
    EXPECT_FALSE(zone.trigger->enabled()) << "the zone switches its trigger off";
    player->transform()->SetPosition(kInside);
    Frames(30);
    EXPECT_EQ(hands->Count(), 0);
    // The player already stands inside and is not moved again, so the zone has to resume with
    // someone who came in while it was off.
    zone.drop->SetEnabled(true);
    EXPECT_TRUE(zone.trigger->enabled());
    Frames(30);
    EXPECT_GE(hands->Count(), 2);
}

TEST_F(ZoneTest, APlayerWorkingAZoneAllocatesNothingPerStep) {
    Zone zone = MakeZone(true, 0);
    auto* magnet = zone.container->gameObject()->AddComponent<PlayerMagnet>();
    magnet->SetEnabled(false);
    magnet->SetCollector(zone.container);
    magnet->SetColTrigger(zone.trigger);
    magnet->SetEnabled(true);
    // Warm-up: both containers have held all eight items once (their child lists are grown).
    Fill(zone.container, apple, 8);
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(hands->MoveFrom(zone.container, /*force=*/true, /*playSound=*/false,
                                  /*ignoreLimits=*/true),
                  nullptr);
    player->dropping = true;
    player->transform()->SetPosition({0.5f, 1, 0});
    Frames(40);  // dropping, pulling and turning are all under way
    ASSERT_GT(zone.container->Count(), 0);
    sv::test::AllocationCounter allocations;
    Frames(60);
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_EQ(zone.container->Count(), 8) << "everything was dropped meanwhile";
}

// ---------------------------------------------------------------------------------------------
// The player magnet
// ---------------------------------------------------------------------------------------------

class MagnetTest : public ZoneTest {
protected:
    // Shelf and magnet are separate objects at the same spot, far from the zones around the
    // origin. No trigger is set here, so the rule tests can call the magnet directly with any
    // duration.
    MagnetTest() {
        container =
            MakeContainer<TestContainer>("Shelf", [](TestContainer& c) { c._acceptedAll = true; });
        container->transform()->SetPosition({0, 0, 30});
        magnetObject = scene().CreateGameObject("Magnet");
        magnetObject->transform()->SetPosition({0, 0, 30});
        // A quarter turn away from the player's starting rotation, so that turning towards the
        // magnet's heading can be measured.
        magnetObject->transform()->SetEulerAngles({0, 90, 0});
        magnet = magnetObject->AddComponent<PlayerMagnet>();
        magnet->SetCollector(container);
        Frames(1);  // the magnet's step length is this frame's 0.02 s
    }
    TestContainer* container = nullptr;
    sv::GameObject* magnetObject = nullptr;
    PlayerMagnet* magnet = nullptr;
};

// One report to the magnet. Pulling and turning are checked apart, because close to the point the
// player is still turned but no longer moved.
struct MagnetCase {
    const char* name;
    Vector3 start;  // player position
    float duration;
    Vector3 expect;  // player position after one report
    bool turns;
};

class MagnetRuleTest : public MagnetTest, public ::testing::WithParamInterface<MagnetCase> {};

// The window includes both ends, 0.25 s and 1 s. Inside it a report moves the player 0.02 towards
// the point, unless the player is within 0.2 of it: from 0.21 there is one more step, to 0.19, and
// then no more.
TEST_P(MagnetRuleTest, PullsOnlyBetweenTheThresholdAndOneSecond) {
    const MagnetCase& c = GetParam();
    player->transform()->SetPosition(c.start);
    // Starting without any rotation, the angle measured below comes from this one report alone.
    player->transform()->SetRotation(Quaternion::identity());
    magnet->OnColTriggerStay(player, c.duration);
    const Vector3 p = player->transform()->position();
    EXPECT_NEAR(p.x, c.expect.x, 1e-4f) << c.name;
    EXPECT_NEAR(p.y, c.expect.y, 1e-4f) << c.name;
    EXPECT_NEAR(p.z, c.expect.z, 1e-4f) << c.name;
    const float turned = Quaternion::Angle(player->transform()->rotation(), Quaternion::identity());
    if (c.turns) {
        // A normalised lerp 0.04 of the way (1 x 0.02 x 2) from 0 to the magnet's 90 degrees:
        // the quaternion halfway terms give 2 atan(0.04 sin 45 / (1 - 0.04 + 0.04 cos 45)).
        const float s45 = std::sqrt(0.5f);
        // Comes to about 3.28 degrees, a little under the 3.6 that 0.04 of 90 would suggest,
        // because a normalised lerp does not turn evenly. The 45 is half of 90, since quaternions
        // store half angles.
        const float expected =
            2 * std::atan(0.04f * s45 / (0.96f + 0.04f * s45)) * sv::mathf::kRad2Deg;
        EXPECT_NEAR(turned, expected, 0.01f) << c.name;
        // The same angle about the vertical axis shows that the player was not tilted.
        EXPECT_NEAR(player->transform()->eulerAngles().y, expected, 0.01f)
            << "turned about the vertical";
    } else {
        EXPECT_NEAR(turned, 0, 1e-3f) << c.name;
    }
}

// Interaction point (0, 0, 30); a step moves 1 x 0.02.
INSTANTIATE_TEST_SUITE_P(
    Zones, MagnetRuleTest,
    ::testing::Values(
        MagnetCase{"before the threshold: nothing", {2, 1, 30}, 0.2f, {2, 1, 30}, false},
        MagnetCase{
            "at the threshold: pulled at its own height", {2, 1, 30}, 0.25f, {1.98f, 1, 30}, true},
        MagnetCase{"at one second: still pulled", {0, 1, 32}, 1.0f, {0, 1, 31.98f}, true},
        MagnetCase{"after one second: let go", {2, 1, 30}, 1.01f, {2, 1, 30}, false},
        MagnetCase{
            "within 0.2 of the point: only turned", {0.15f, 1, 30}, 0.5f, {0.15f, 1, 30}, true},
        MagnetCase{"just outside 0.2: pulled", {0.21f, 1, 30}, 0.5f, {0.19f, 1, 30}, true}),
    [](const auto& info) {
        // Turns the case text into a valid test name, as for the zone cases.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(MagnetTest, StandingPlayerIsPulledForThreeQuartersOfASecondThenLeft) {
    // Reaches to x = 1. The player below stands at 1.2, but its 0.4 radius overlaps the edge, so
    // reports come from the start.
    ColliderTriggerer* trigger = MakeTrigger(scene().CreateGameObject("MagnetZone"), {0, 1, 30});
    magnet->SetEnabled(false);
    magnet->SetColTrigger(trigger);
    magnet->SetEnabled(true);  // subscribes now that it has a trigger
    player->transform()->SetPosition({1.2f, 1, 30});
    // 2.4 s, well past the 1 s limit. The 38 steps bring the player from 1.2 to 0.44, and the
    // tolerance below allows for one report more or less, as the summed timer may land on either
    // side of 1.00.
    Frames(120);
    // Reports with 0.25 <= timer <= 1 s: timers 0.26 .. 1.00 in 0.02 steps = 38 reports,
    // each 0.02 closer (the point is 1.2 away, so it never gets within 0.2).
    EXPECT_NEAR(player->transform()->position().x, 1.2f - 38 * 0.02f, 0.021f);
    // The pull is level: the shelf stands at y = 0, yet the player keeps its height of 1.
    EXPECT_NEAR(player->transform()->position().y, 1, 1e-4f);
    const Vector3 resting = player->transform()->position();
    Frames(30);
    EXPECT_NEAR(player->transform()->position().x, resting.x, 1e-5f) << "after a second it lets go";

    magnet->SetEnabled(false);
    // One frame of moving sets the timer back to 0. Without it the timer would be past one second,
    // and even a subscribed magnet would leave the player alone.
    player->input = {1, 0, 0};
    Frames(1);
    player->input = {};
    player->transform()->SetPosition({0.9f, 1, 30});
    // 1.2 s covers the whole span in which a listening magnet would pull.
    Frames(60);
    EXPECT_NEAR(player->transform()->position().x, 0.9f, 1e-4f)
        << "a disabled magnet is not subscribed";
}

// ---------------------------------------------------------------------------------------------
// Fallen items picked up by a character's trigger
// ---------------------------------------------------------------------------------------------

class PickuperTest : public ZoneTest {
protected:
    // A floor with its top at y = 0 around z = 50, so dropped items come to rest away from the
    // other zones.
    PickuperTest() {
        sv::GameObject* floor = scene().CreateGameObject("Floor");
        floor->transform()->SetPosition({0, -0.5f, 50});
        floor->AddComponent<sv::BoxCollider>()->SetSize({20, 1, 20});
    }

    // A kinematic character with a sphere trigger that carries the pick-up.
    FallenCollectiblesPickuper* MakeCollector(HandsCollector* carried, Vector3 at) {
        // The body is kinematic and stays where it is put, while the reach is a trigger on a child
        // object. The hands are set before the body is switched on, so the first contact already
        // finds them.
        sv::GameObject* body = scene().CreateGameObject("Guard");
        body->SetActive(false);
        body->transform()->SetPosition(at);
        body->AddComponent<sv::Rigidbody>()->SetKinematic(true);
        sv::GameObject* reach = scene().CreateGameObject("Reach", body->transform());
        auto* sphere = reach->AddComponent<sv::SphereCollider>();
        sphere->SetTrigger(true);
        sphere->SetRadius(1.5f);
        auto* pick = reach->AddComponent<FallenCollectiblesPickuper>();
        pick->SetHands(carried);
        body->SetActive(true);
        return pick;
    }

    // An item dropped from a shelf: it falls and turns dirty.
    Collectible* DropItem(Vector3 at) {
        // The shelf is there just to drop the item, because dropping from a container is what
        // makes it dirty. Each call makes a new shelf.
        TestContainer* shelf = MakeContainer<TestContainer>(
            "Dropper", [](TestContainer& c) { c._acceptedAll = true; });
        shelf->transform()->SetPosition(at);
        Fill(shelf, apple, 1);
        // Taken before the drop, while the shelf still lists the item.
        Collectible* item = shelf->Objects()[0];
        // Puts the item exactly at the wanted point, whatever place the shelf gave it.
        item->transform()->SetPosition(at);
        shelf->DropAllItems();
        return item;
    }
};

TEST_F(PickuperTest, HandsThatAcceptFallenItemsPickThemUpAndSwitchTheirPhysicsOff) {
    TestHands* guardHands = MakeContainer<TestHands>("GuardHands", [](TestHands& h) {
        h._acceptedAll = true;
        h._acceptsFallen = true;
    });
    Collectible* item = DropItem({0, 1, 50});
    ASSERT_TRUE(item->Fallen());
    Frames(10);
    // Made after the item is already falling, so the contact begins on the first step counted
    // below and the first stay report comes on the second.
    MakeCollector(guardHands, {0, 0.5f, 50});
    const int frame = FramesUntil([&] { return guardHands->Count() == 1; }, 50);
    EXPECT_EQ(frame, 2) << "the first stay report (the step after the contact began) picks it up";
    EXPECT_TRUE(item->Fallen()) << "it stays dirty";
    // With its body kinematic and its collider off, a carried item neither falls nor bumps into
    // things.
    EXPECT_TRUE(item->ItemRigidbody()->isKinematic());
    EXPECT_FALSE(item->ItemCollider()->enabled());
}

TEST_F(PickuperTest, HandsThatRefuseFallenItemsLeaveThemOnTheFloor) {
    // Accepts every product but leaves _acceptsFallen at its default, so the refusal comes from
    // the dirt and not from the kind of item.
    TestHands* workerHands =
        MakeContainer<TestHands>("WorkerHands", [](TestHands& h) { h._acceptedAll = true; });
    Collectible* item = DropItem({0, 1, 50});
    Frames(10);
    MakeCollector(workerHands, {0, 0.5f, 50});
    // Ten times the two frames that accepting hands need.
    Frames(20);
    EXPECT_EQ(workerHands->Count(), 0);
    EXPECT_FALSE(item->ItemRigidbody()->isKinematic()) << "still a falling body";
    EXPECT_TRUE(item->ItemCollider()->enabled());
}

TEST_F(PickuperTest, CleanItemsAreNotPickedUp) {
    TestHands* guardHands = MakeContainer<TestHands>("GuardHands", [](TestHands& h) {
        h._acceptedAll = true;
        h._acceptsFallen = true;
    });
    // A clean item whose physics is on (a test drop without dirt).
    Collectible* item = Spawn(apple, {0, 1, 50});
    item->ToggleActiveRigidbody(/*value=*/true, /*makeDirty=*/false);
    Frames(10);
    MakeCollector(guardHands, {0, 0.5f, 50});
    Frames(20);
    EXPECT_EQ(guardHands->Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Doors
// ---------------------------------------------------------------------------------------------

class DoorTest : public ZoneTest {
protected:
    // The angles are set after the component is added and do not turn the door. A door whose
    // closed angle is not 0 has to be rotated by the test.
    Door* MakeDoor(const std::string& name, float closed = 0, float opened = 90) {
        sv::GameObject* go = scene().CreateGameObject(name);
        auto* door = go->AddComponent<Door>();
        SetDoorAngles(door, closed, opened);
        return door;
    }
    // Writes the two angles through the class registry by field name. The access gives an untyped
    // pointer, so the cast must match the field's type. ASSERT needs a function returning void,
    // and a failure leaves just this helper, not the test that called it.
    static void SetDoorAngles(Door* door, float closed, float opened) {
        const sv::ClassInfo* info = sv::ClassRegistry::Get().Find("Door");
        ASSERT_NE(info, nullptr);
        *static_cast<float*>(info->FindField("_closedAngle")->access(door)) = closed;
        *static_cast<float*>(info->FindField("_openedAngle")->access(door)) = opened;
    }
    static float Yaw(const Door* door) { return door->transform()->eulerAngles().y; }
    // The angle between two rotations is not negative and does not jump at 360, so it suits a
    // check for closeness better than comparing yaw values.
    static float AngleTo(const Door* door, float yaw) {
        return Quaternion::Angle(door->transform()->rotation(), Quaternion::Euler(0, yaw, 0));
    }
};

TEST_F(DoorTest, OpensAndClosesInHalfASecond) {
    Door* door = MakeDoor("Door");
    door->Open();
    // After 0.24 s the door must be more than 30 degrees from closed and more than 20 from open,
    // which rules out both a door that has not started and one that jumped to the end.
    Frames(12);
    EXPECT_GT(AngleTo(door, 0), 30.0f) << "on the way";
    EXPECT_GT(AngleTo(door, 90), 20.0f);
    // Together with the 12 above these are 25 frames, exactly 0.5 s.
    Frames(13);
    EXPECT_NEAR(AngleTo(door, 90), 0, 0.05f) << "open after 0.5 s";
    EXPECT_FALSE(sv::Engine::Current()->tweens().IsActive(door->Rotation()))
        << "released when done";
    door->Close();
    Frames(25);
    EXPECT_NEAR(AngleTo(door, 0), 0, 0.05f);
}

TEST_F(DoorTest, OpeningWhileClosingTurnsBackFromWhereItIs) {
    Door* door = MakeDoor("Door");
    door->Open();
    Frames(26);
    door->Close();
    // Stops roughly halfway, so that a restart from either end angle would show as a jump.
    Frames(12);
    // Copied before reopening, because Rotation() afterwards gives the new swing, and the old one
    // could no longer be checked.
    const sv::TweenHandle closing = door->Rotation();
    const float reached = Yaw(door);
    ASSERT_GT(reached, 20.0f);
    ASSERT_LT(reached, 70.0f);
    door->Open();
    EXPECT_FALSE(sv::Engine::Current()->tweens().IsActive(closing))
        << "the closing swing is killed";
    Frames(1);
    EXPECT_GT(Yaw(door), reached) << "it turns back from where it was, with no jump";
    // One frame may turn the door by less than 10 degrees; a larger change would mean a jump.
    EXPECT_LT(Yaw(door), reached + 10);
    Frames(30);
    EXPECT_NEAR(AngleTo(door, 90), 0, 0.05f);
}

TEST_F(DoorTest, DestroyingTheDoorKillsItsSwing) {
    Door* door = MakeDoor("Door");
    door->Open();
    Frames(3);
    // Keeps the handle apart from the door, which is gone by the time it is checked again.
    const sv::TweenHandle swing = door->Rotation();
    ASSERT_TRUE(sv::Engine::Current()->tweens().IsActive(swing));
    scene().Destroy(door->gameObject());
    // The swing is checked after one more frame, which gives the destruction time to take effect.
    Frames(1);
    EXPECT_FALSE(sv::Engine::Current()->tweens().IsActive(swing));
    Frames(30);  // nothing touches the deleted transform
}

TEST_F(DoorTest, OpenerWorksEveryDoorAndFollowsThePlayerThroughTheDoorway) {
    Door* left = MakeDoor("Left", 0, 90);
    // Closes at 180 and opens at 90, the opposite sense to the left door, so the Opener must use
    // each door's own angles.
    Door* right = MakeDoor("Right", 180, 90);
    right->transform()->SetEulerAngles({0, 180, 0});
    sv::GameObject* doorway = scene().CreateGameObject("Doorway");
    // The doorway stays off until its doors and trigger are set, so the Opener does not go live
    // without them.
    doorway->SetActive(false);
    ColliderTriggerer* trigger = MakeTrigger(doorway, kInside);
    auto* opener = doorway->AddComponent<Opener>();
    opener->openables = {left, right, nullptr};  // a missing door is skipped
    opener->SetTrigger(trigger);
    doorway->SetActive(true);

    // Walk in: both open and stay open while the player is inside.
    player->transform()->SetPosition(kInside);
    // 40 frames hold the entry step and the 25 frames of the swing, with some to spare.
    Frames(40);
    EXPECT_NEAR(AngleTo(left, 90), 0, 0.05f);
    EXPECT_NEAR(AngleTo(right, 90), 0, 0.05f);
    // A shopper passing through changes nothing.
    MakeBystander({0.5f, 1, 0});
    Frames(10);
    EXPECT_NEAR(AngleTo(left, 90), 0, 0.05f);
    // Walk out: both close.
    player->transform()->SetPosition(kOutside);
    Frames(40);
    EXPECT_NEAR(AngleTo(left, 0), 0, 0.05f);
    EXPECT_NEAR(AngleTo(right, 180), 0, 0.05f);

    // Switched off, it no longer follows the trigger; called directly, it still works.
    opener->SetEnabled(false);
    player->transform()->SetPosition(kInside);
    Frames(40);
    EXPECT_NEAR(AngleTo(left, 0), 0, 0.05f);
    // A direct call bypasses the trigger, so the doors open although the component is switched
    // off.
    opener->Open();
    Frames(30);
    EXPECT_NEAR(AngleTo(left, 90), 0, 0.05f);
}

}  // namespace
}  // namespace shopvale::test

namespace shopvale::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Scene files: every zone and door field by its file name
// ---------------------------------------------------------------------------------------------

constexpr const char* kZoneScene = R"({ "scene": "Zones", "version": 1, "objects": [
  { "id": "boot", "components": [ { "type": "BootstrapManager", "fields": { "_initList": ["registry"] } } ] },
  { "id": "managers", "components": [ { "type": "LevelManager", "id": "registry" } ] },
  { "id": "shelf", "position": [0, 0, 5], "components": [
      { "type": "BasicCollector", "id": "shelfBox", "fields": { "_acceptedAll": true } } ],
    "children": [
      { "id": "zone", "components": [
          { "type": "BoxCollider", "fields": { "isTrigger": true, "size": [2, 2, 2] } },
          { "type": "ColliderTriggerer", "id": "zoneTrigger", "fields": { "CountOnMoving": true } },
          { "type": "DroppingZone", "id": "drop",
            "fields": { "_collector": "shelfBox", "_interactionTimerThreshold": 0.5, "_colTrigger": "zoneTrigger" } },
          { "type": "PlayerMagnet", "id": "magnet",
            "fields": { "_collector": "shelfBox", "_colTrigger": "zoneTrigger", "_interactionTimerThreshold": 0.3,
                        "_magnetLerpForce": 2 } } ] } ] },
  { "id": "generator", "components": [
      { "type": "BasicCollector", "id": "genBox", "fields": { "_canTake": false } },
      { "type": "DroppingZone", "id": "genDrop" } ] },
  { "id": "guard", "components": [
      { "type": "HandsCollector", "id": "guardHands", "fields": { "_acceptsFallen": true } },
      { "type": "SphereCollider", "fields": { "isTrigger": true } },
      { "type": "FallenCollectiblesPickuper", "id": "pick", "fields": { "_hands": "guardHands" } } ] },
  { "id": "doorway", "components": [
      { "type": "BoxCollider", "fields": { "isTrigger": true } },
      { "type": "ColliderTriggerer", "id": "doorTrigger" },
      { "type": "Opener", "id": "opener", "fields": { "openables": ["leftDoor", "rightDoor"], "_trigger": "doorTrigger" } } ] },
  { "id": "left", "components": [ { "type": "Door", "id": "leftDoor", "fields": { "_openedAngle": 100 } } ] },
  { "id": "right", "components": [ { "type": "Door", "id": "rightDoor", "fields": { "_closedAngle": 180, "_openedAngle": 80 } } ] }
] })";

// Gives a single object of the type, so it suits types that occur once in the scene. The two drop
// zones are collected in a list instead.
template <class T>
T* Find(sv::Engine& engine) {
    return engine.scene().FindObjectOfType<T>(true);
}

TEST(ZoneSceneTest, EveryZoneAndDoorFieldLoadsByItsName) {
    sv::Engine engine;
    std::string error;
    ASSERT_TRUE(engine.LoadSceneJson(kZoneScene, "zones.json", &error)) << error;
    std::vector<DroppingZone*> drops;
    engine.scene().FindObjectsOfType(drops, true);
    ASSERT_EQ(drops.size(), 2u);
    // Does not rely on the order of the search: the shelf's zone names a trigger in the scene and
    // the generator's does not, which tells them apart.
    DroppingZone* drop = drops[0]->ColTrigger() ? drops[0] : drops[1];
    DroppingZone* generatorDrop = drop == drops[0] ? drops[1] : drops[0];
    ASSERT_NE(drop->ZoneCollector(), nullptr);
    // The shelf is the object placed at z = 5, so this shows that the zone on the child object
    // refers to the container of its parent.
    EXPECT_EQ(drop->ZoneCollector()->gameObject()->transform()->position().z, 5.0f);
    EXPECT_FLOAT_EQ(drop->InteractionTimerThreshold(), 0.5f);
    EXPECT_TRUE(drop->ColTrigger()->CountOnMoving);
    ASSERT_NE(generatorDrop->ZoneCollector(), nullptr)
        << "an empty container is the one on its object";
    // The generator's container is the one with _canTake switched off, so this also proves which
    // container the zone found.
    EXPECT_FALSE(generatorDrop->ZoneCollector()->CanTake());
    EXPECT_EQ(Find<PlayerMagnet>(engine)->MagnetCollector(), drop->ZoneCollector());
    EXPECT_TRUE(Find<FallenCollectiblesPickuper>(engine)->Hands()->AcceptsFallen());

    Opener* opener = Find<Opener>(engine);
    // The doors keep the order of the scene's list, left then right, and the angle checks below
    // index them that way.
    ASSERT_EQ(opener->openables.size(), 2u);
    EXPECT_FLOAT_EQ(opener->openables[0]->OpenedAngle(), 100);
    EXPECT_FLOAT_EQ(opener->openables[1]->ClosedAngle(), 180);
    EXPECT_FLOAT_EQ(opener->openables[1]->OpenedAngle(), 80);
    EXPECT_FLOAT_EQ(opener->openables[0]->ClosedAngle(), 0) << "the default";
    opener->Open();
    // 30 frames are 0.6 s, a little more than the half second a door takes.
    for (int i = 0; i < 30; ++i) engine.Step(0.02f);
    EXPECT_NEAR(opener->openables[0]->transform()->eulerAngles().y, 100, 0.05f);
    EXPECT_NEAR(opener->openables[1]->transform()->eulerAngles().y, 80, 0.05f);
}

}  // namespace
}  // namespace shopvale::test

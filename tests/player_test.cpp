// The player and its input: the scripted device presses the same controls a person would, the
// engine clock drives the frames, and Bullet moves the body.
#include "characters/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "characters/player_control.h"
#include "characters/player_input_actions.h"
#include "services/camera_manager.h"
#include "services/timer_manager.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "store_fixture.h"
#include "case_names.h"

namespace shopvale::test {
namespace {

// One frame at 60 Hz. As a float it is slightly more than 1/60, which matters where a time in
// seconds is turned into a frame count.
constexpr float kDt = 1.0f / 60.0f;

// The player's configured fields, opened up for the tests.
class TestPlayer : public Player {
public:
    using Player::_moveSpeed;
    using Player::_rotationSpeed;
    using Player::_runSpeed;
};

// Builds the scene the player tests share: the input control, a camera that gives the heading, and
// a floor. The player itself is left to MakePlayer, so a test can choose its settings and height
// first, and tests of the control alone can run without one.
class PlayerTest : public StoreTest {
protected:
    PlayerTest() {
        // The bootstrap registers PlayerControl in the game; here it joins a running scene.
        sv::GameObject* controlObject = scene().CreateGameObject("PlayerControl");
        // The object stays inactive while the component is added and InitializeStartup runs, so
        // activation comes last and finds the control already set up.
        controlObject->SetActive(false);
        control = controlObject->AddComponent<PlayerControl>();
        control->InitializeStartup();
        controlObject->SetActive(true);

        sv::GameObject* cameraObject = scene().CreateGameObject("Main Camera");
        camera = cameraObject->AddComponent<sv::Camera>();
        // Above and behind the origin, pitched 50 degrees down with yaw 0. At this heading stick
        // up means +z and stick right means +x.
        cameraObject->transform()->SetPositionAndRotation({0, 10, -8},
                                                          sv::Quaternion::Euler(50, 0, 0));

        sv::GameObject* floor = scene().CreateGameObject("Floor");
        // The box is 1 high, so a centre at -0.5 puts its top face at y = 0. At 200 units across,
        // a player walking or running for a few seconds from the origin stays on it.
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<sv::BoxCollider>()->SetSize({200, 1, 200});
    }

    // A capsule player standing on the floor (or `height` above it).
    TestPlayer* MakePlayer(const std::function<void(TestPlayer&)>& configure = {},
                           float height = 0) {
        sv::GameObject* go = scene().CreateGameObject("Player");
        go->SetActive(false);
        // The capsule below is 2 high, so a centre at y = 1 puts its lowest point on the floor;
        // height is added on top of that.
        go->transform()->SetPosition({0, 1 + height, 0});
        auto* rb = go->AddComponent<sv::Rigidbody>();
        // Keeps contacts from tipping the capsule over. Turning to face the input is tested
        // separately and still has to work with this set.
        rb->SetFreezeRotation(true);
        rb->SetMass(60);
        auto* capsule = go->AddComponent<sv::CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(2);
        TestHands* hands = go->AddComponent<TestHands>();
        hands->_acceptedAll = true;
        auto* p = go->AddComponent<TestPlayer>();
        p->SetRigidbody(rb);
        p->SetCollector(hands);
        // Runs after the body and collector are attached but before activation, so the player
        // first becomes active with the test's values already in its fields.
        if (configure) configure(*p);
        go->SetActive(true);
        // These two members stay null until this point, so a test must call MakePlayer before it
        // uses player or body.
        player = p;
        body = rb;
        return p;
    }

    sv::ScriptedInputDevice& pad() { return engine.input().scripted(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    // Rounds to the nearest frame instead of truncating. 1 / kDt comes out just below 60 because
    // kDt is a rounded float, so a plain cast would give 59 frames for one second. Seconds(0.45)
    // gives 27 frames and Seconds(0.1) gives 6.
    void Seconds(double s) { Frames(int(std::lround(s / kDt))); }
    // Changes the heading and keeps the 50 degree pitch, so the direction tests also show that a
    // camera tilted downward does not tilt or shorten the move.
    void SetCameraYaw(float yaw) {
        camera->transform()->SetRotation(sv::Quaternion::Euler(50, yaw, 0));
    }
    // Leaves y out, so gravity and small settling on the floor don't count as walking speed or
    // distance.
    static float Horizontal(sv::Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

    PlayerControl* control = nullptr;
    sv::Camera* camera = nullptr;
    TestPlayer* player = nullptr;
    sv::Rigidbody* body = nullptr;
};

// --- Camera-relative direction ----------------------------------------------------------------

struct DirectionCase {
    // Camera heading in degrees. A positive yaw turns stick up from +z toward +x, so yaw 90 maps
    // (0, 1) to (1, 0, 0) and stick right (1, 0) to (0, 0, -1).
    float yaw;
    sv::Vector2 stick;
    sv::Vector3 expected;
};

class PlayerDirectionTest : public PlayerTest,
                            public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(PlayerDirectionTest, StickIsTurnedByTheCameraHeadingAndMovesThePlayerThatWay) {
    const DirectionCase& c = GetParam();
    // The static conversion is checked alone first. The rest of the test sends the same stick
    // value through the device, the control and the player, so a failure here points at the maths
    // and a later one at the wiring.
    const sv::Vector3 pure = PlayerControl::CameraRelative(c.stick, c.yaw);
    EXPECT_NEAR(pure.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(pure.y, 0, 1e-6f);
    EXPECT_NEAR(pure.z, c.expected.z, 1e-5f);

    MakePlayer();
    SetCameraYaw(c.yaw);
    Frames(2);
    const sv::Vector3 start = player->transform()->position();
    pad().SetVector("<Gamepad>/leftStick", c.stick);
    Seconds(1);
    // CameraYaw reports a heading from 0 up to 360. Adding 360 before fmod is needed because fmod
    // keeps the sign of its first argument: -90 becomes 270, and 270 becomes 630, then 270 again.
    EXPECT_NEAR(control->CameraYaw(), std::fmod(c.yaw + 360, 360), 1e-3f);
    const sv::Vector3 input = control->InputVector();
    EXPECT_NEAR(input.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(input.z, c.expected.z, 1e-4f);
    EXPECT_EQ(player->MoveInput(), input);

    // Walking speed 5 for about a second, along the expected direction on the ground.
    const sv::Vector3 moved = player->transform()->position() - start;
    EXPECT_NEAR(Horizontal(moved), 5 * c.expected.Magnitude(), 0.5f);
    EXPECT_NEAR(moved.y, 0, 0.05f);
    const sv::Vector3 dir = sv::Vector3{moved.x, 0, moved.z}.Normalized();
    // The dot product of two unit vectors is the cosine of the angle between them, so 0.999 allows
    // about 2.6 degrees of drift.
    EXPECT_GT(sv::Vector3::Dot(dir, c.expected.Normalized()), 0.999f);
}

constexpr float kHalf = 0.70710678f;
INSTANTIATE_TEST_SUITE_P(PlayerDirection, PlayerDirectionTest,
                         ::testing::Values(DirectionCase{0, {0, 1}, {0, 0, 1}},
                                           DirectionCase{90, {0, 1}, {1, 0, 0}},
                                           DirectionCase{180, {0, 1}, {0, 0, -1}},
                                           DirectionCase{270, {0, 1}, {-1, 0, 0}},
                                           DirectionCase{-90, {0, 1}, {-1, 0, 0}},
                                           DirectionCase{90, {1, 0}, {0, 0, -1}},
                                           DirectionCase{45, {0, 1}, {kHalf, 0, kHalf}},
                                           DirectionCase{0, {0.5f, 0}, {0.5f, 0, 0}}),
    [](const auto& info) {
                             const DirectionCase& c = info.param;
                             return shopvale::test::CaseName("Yaw", c.yaw, "Stick", c.stick.x, c.stick.y);
                         });

// --- Speed ------------------------------------------------------------------------------------

struct SpeedCase {
    const char* what;
    // The expected speed is the walk or run speed times the stick's length, limited by maxSpeed.
    // Run 10 with a maximum of 8 gives 8, with a maximum of 12 it gives 10, and walk 5 with half a
    // stick gives 2.5.
    float moveSpeed, runSpeed, maxSpeed;
    bool run;
    sv::Vector2 stick;
    float expected;  // horizontal speed
};

class PlayerSpeedTest : public PlayerTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PlayerSpeedTest, VelocityFollowsTheInputAndNeverExceedsTheCap) {
    const SpeedCase& c = GetParam();
    MakePlayer([&](TestPlayer& p) {
        p._moveSpeed = c.moveSpeed;
        p._runSpeed = c.runSpeed;
        p.SetMaxSpeed(c.maxSpeed);
    });
    Frames(2);
    pad().SetVector("<Gamepad>/leftStick", c.stick);
    // The stick must already be moving the player when run is pressed, since a press while
    // standing does not switch run on.
    Frames(3);
    if (c.run) {
        pad().Press("<Gamepad>/leftStickPress");
        Frames(1);
        // Run is a toggle, so the mode has to survive this release; Running() is checked 30 frames
        // later.
        pad().Release("<Gamepad>/leftStickPress");
    }
    Frames(30);
    EXPECT_EQ(player->Running(), c.run);
    // Read after the physics step: the floor's friction has taken a few hundredths off.
    EXPECT_NEAR(Horizontal(body->velocity()), c.expected, 0.1f);
    // Speed is measured a second way, as distance over one second, so a velocity that reads right
    // but doesn't carry the body would still fail.
    const sv::Vector3 start = player->transform()->position();
    Seconds(1);
    EXPECT_NEAR(Horizontal(player->transform()->position() - start), c.expected, 0.15f);
    // Uses the full velocity, vertical part included, so the cap is checked on the whole vector
    // and not just on the ground plane.
    EXPECT_LE(body->velocity().Magnitude(), c.maxSpeed + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    PlayerSpeed, PlayerSpeedTest,
    ::testing::Values(SpeedCase{"walk", 5, 10, 8, false, {0, 1}, 5},
                      SpeedCase{"run capped at the default max", 5, 10, 8, true, {0, 1}, 8},
                      SpeedCase{"run diagonally capped", 5, 10, 8, true, {kHalf, kHalf}, 8},
                      SpeedCase{"run under a higher max", 5, 10, 12, true, {0, 1}, 10},
                      SpeedCase{"walk above a lower max", 5, 10, 3, false, {-1, 0}, 3},
                      SpeedCase{
                          "half stick walks at half speed", 5, 10, 8, false, {0, 0.5f}, 2.5f}),
    [](const auto& info) {
        std::string n = info.param.what;
        // GoogleTest accepts only letters, digits and underscores in parameterized test names, so
        // spaces are replaced. The cast is needed because isalnum is undefined for a negative
        // char.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(PlayerTest, InputNeverLiftsThePlayerAndFallingSpeedIsKept) {
    MakePlayer({}, /*height=*/20);
    pad().SetVector("<Gamepad>/leftStick", {0, 1});
    // Half a second of free fall covers a little over 1 unit, so from 20 up the player is still in
    // the air and floor contact can't affect the velocities read next.
    Seconds(0.5);
    const sv::Vector3 falling = body->velocity();
    EXPECT_LT(falling.y, -3.0f);  // about half a second of free fall
    EXPECT_NEAR(falling.z, 5, 0.01f);

    body->SetVelocity({0, 6, 5});  // something threw it upward
    engine.Step(0.02f);
    // With the stick held, the step removes upward velocity, while the downward speed checked
    // above was kept. Only the upward part is cut.
    EXPECT_LE(body->velocity().y, 0.0f);
}

TEST_F(PlayerTest, WithoutInputTheBodyIsLeftToPhysicsAfterOneStoppingStep) {
    MakePlayer({}, /*height=*/50);  // in the air: nothing but gravity acts on it
    pad().SetVector("<Gamepad>/leftStick", {1, 0});
    Seconds(0.3);
    // No friction acts in the air, so the tolerance can be ten times tighter than in the speed
    // test on the floor.
    EXPECT_NEAR(body->velocity().x, 5, 0.01f);
    pad().SetVector("<Gamepad>/leftStick", {0, 0});
    Frames(1);           // the move is cancelled in this frame's input update
    engine.Step(0.02f);  // the first step without input stops the horizontal motion
    EXPECT_NEAR(Horizontal(body->velocity()), 0, 1e-4f);
    EXPECT_EQ(player->LastInput(), sv::Vector3{});

    // Once the stopping step is done the player no longer writes the velocity, so the sideways
    // push must last ten frames unchanged. If the player kept zeroing its motion without input,
    // outside forces could not move it.
    body->SetVelocity({3, body->velocity().y, -1});  // a shove
    Frames(10);
    EXPECT_NEAR(body->velocity().x, 3, 1e-3f);
    EXPECT_NEAR(body->velocity().z, -1, 1e-3f);
}

TEST_F(PlayerTest, TurnsTowardTheInput) {
    MakePlayer([](TestPlayer& p) { p._rotationSpeed = 10; });
    // With the camera at yaw 0, this key means +x, a quarter turn from where the player starts.
    // Two seconds gives a gradual turn time to finish, and forward.y near 0 shows that it turns
    // about the vertical axis alone.
    pad().Press("<Keyboard>/d");
    Seconds(2);
    const sv::Vector3 forward = player->transform()->forward();
    EXPECT_GT(forward.x, 0.99f);
    EXPECT_NEAR(forward.y, 0, 1e-4f);
}

// --- Run mode ---------------------------------------------------------------------------------

enum class Step { Stick, Release, RunPress };

struct RunCase {
    const char* what;
    // Played in order on one player, with three frames after each step so the input is handled
    // before the next one.
    std::vector<Step> steps;
    bool running;
};

class PlayerRunTest : public PlayerTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(PlayerRunTest, RunTogglesOnlyWhileMovingAndEndsWhenTheStickIsLetGo) {
    MakePlayer();
    Frames(2);
    for (Step s : GetParam().steps) {
        switch (s) {
            case Step::Stick:
                pad().SetVector("<Gamepad>/leftStick", {0, 1});
                break;
            case Step::Release:
                pad().SetVector("<Gamepad>/leftStick", {0, 0});
                break;
            case Step::RunPress:
                pad().Press("<Keyboard>/shift");
                // The key is held for two frames before release, so the press is seen by an update
                // instead of being set and cleared between two.
                Frames(2);
                pad().Release("<Keyboard>/shift");
                break;
        }
        Frames(3);
    }
    EXPECT_EQ(player->Running(), GetParam().running);
    // 10 and 5 are the player's own defaults, as MakePlayer gets no configuration here. GetSpeed
    // reports the speed of the current mode and does not apply the maximum that limits the actual
    // motion.
    EXPECT_FLOAT_EQ(player->GetSpeed(), GetParam().running ? 10.0f : 5.0f);
}

// A press while standing is ignored and not remembered. Letting go of the stick clears run, so
// moving again starts at a walk until run is pressed once more.
INSTANTIATE_TEST_SUITE_P(
    PlayerRun, PlayerRunTest,
    ::testing::Values(
        RunCase{"standing", {Step::RunPress}, false},
        RunCase{"moving", {Step::Stick, Step::RunPress}, true},
        RunCase{"pressed twice", {Step::Stick, Step::RunPress, Step::RunPress}, false},
        RunCase{"stick let go", {Step::Stick, Step::RunPress, Step::Release}, false},
        RunCase{"moving again after letting go",
                {Step::Stick, Step::RunPress, Step::Release, Step::Stick},
                false},
        RunCase{"standing after moving", {Step::Stick, Step::Release, Step::RunPress}, false}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// --- Collect and drop modes -------------------------------------------------------------------

TEST_F(PlayerTest, StartsInDroppingModeHalfASecondIn) {
    MakePlayer();
    Frames(1);
    EXPECT_FALSE(player->CollectingMode());
    EXPECT_FALSE(player->DroppingMode());
    // Now 28 frames in, about 0.47 s, just short of the half second. The 6 frames that follow
    // bring it to 34, about 0.57 s, so the two checks bracket the switch.
    Seconds(0.45);
    EXPECT_FALSE(player->DroppingMode());
    Seconds(0.1);
    EXPECT_TRUE(player->DroppingMode());
    EXPECT_TRUE(player->IsAutoCollecting());
    // Activating the player also hands its collector to the money manager as the player's hands.
    EXPECT_EQ(money->PlayerHands(), player->Col());
}

TEST_F(PlayerTest, ATapShorterThanTheHoldNeverCollects) {
    MakePlayer();
    Seconds(1);
    pad().Press("<Keyboard>/e");
    Frames(2);  // 1/60 s after the first update that saw it
    pad().Release("<Keyboard>/e");
    for (int i = 0; i < 60; ++i) {
        engine.Step(kDt);
        // Checked on each frame with ASSERT, so a mode that flips for a single frame is caught and
        // the message gives the frame index.
        ASSERT_FALSE(player->CollectingMode()) << i;
        ASSERT_TRUE(player->DroppingMode()) << i;
    }
}

TEST_F(PlayerTest, HoldingCollectsAndReleasingDropsHalfASecondLater) {
    MakePlayer();
    Seconds(1);
    pad().Press("<Gamepad>/buttonWest");
    Seconds(0.1);
    // Six frames are long enough to count as a hold. Collecting then replaces dropping, so the two
    // modes swap together here, unlike after the release.
    EXPECT_TRUE(player->CollectingMode());
    EXPECT_FALSE(player->DroppingMode());
    pad().Release("<Gamepad>/buttonWest");
    Frames(1);
    // Collecting ends on the release at once but dropping returns only after its wait, which
    // leaves a gap with both modes off.
    EXPECT_FALSE(player->CollectingMode());
    EXPECT_FALSE(player->DroppingMode());
    Seconds(0.45);
    EXPECT_FALSE(player->DroppingMode());
    Seconds(0.1);
    EXPECT_TRUE(player->DroppingMode());
}

TEST_F(PlayerTest, PressingAgainWithinTheDropDelayLeavesBothModesOn) {
    MakePlayer();
    Seconds(1);
    pad().Press("<Keyboard>/e");
    Seconds(0.1);
    pad().Release("<Keyboard>/e");
    Seconds(0.2);
    pad().Press("<Keyboard>/e");
    Seconds(0.1);
    EXPECT_TRUE(player->CollectingMode());
    EXPECT_FALSE(player->DroppingMode());
    // Counted from the first release: 0.2 s idle, 0.1 s of the new hold and these 0.3 s make 0.6
    // s, past the half second. The second press does not cancel the running wait, so dropping
    // comes on while collecting is still held.
    Seconds(0.3);  // the first release's wait ends
    EXPECT_TRUE(player->CollectingMode());
    EXPECT_TRUE(player->DroppingMode());
    pad().Release("<Keyboard>/e");
    Frames(1);
    EXPECT_FALSE(player->CollectingMode());
}

TEST_F(PlayerTest, DropWaitCountsGameTime) {
    MakePlayer();
    Seconds(1);
    pad().Press("<Keyboard>/e");
    Seconds(0.1);
    pad().Release("<Keyboard>/e");
    Frames(1);
    // Frames still advance at the usual rate but game time runs at a tenth. A wait measured in
    // real seconds would finish during the next second and fail the check.
    sv::Time::SetTimeScale(0.1f);
    Seconds(1);  // 0.1 s of game time
    EXPECT_FALSE(player->DroppingMode());
    sv::Time::SetTimeScale(1);
    // 0.1 s of slowed time plus this 0.5 s passes the half second, so the wait carried on from
    // where it was instead of starting again.
    Seconds(0.5);
    EXPECT_TRUE(player->DroppingMode());
}

// --- Events and receivers ---------------------------------------------------------------------

TEST_F(PlayerTest, MoveIsRaisedOnStartChangeAndCancel) {
    std::vector<sv::Vector3> moves;
    // No player is made: the control raises its event from input alone. The listener captures a
    // local by reference, so its id is kept for removal before the test returns.
    const sv::ListenerId id = control->move.AddListener([&](sv::Vector3 v) { moves.push_back(v); });
    pad().SetVector("<Gamepad>/leftStick", {0, 1});
    Frames(1);
    pad().SetVector("<Gamepad>/leftStick", {1, 0});
    Frames(1);
    pad().SetVector("<Gamepad>/leftStick", {0, 0});
    Frames(1);
    // started and performed both carry the first value; the cancel carries zero.
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0], moves[1]);
    EXPECT_NEAR(moves[0].z, 1, 1e-5f);
    EXPECT_NEAR(moves[2].x, 1, 1e-5f);
    EXPECT_EQ(moves[3], sv::Vector3{});
    EXPECT_EQ(control->InputVector(), sv::Vector3{});
    control->move.RemoveListener(id);  // `moves` goes before the scene does
}

TEST_F(PlayerTest, DisabledControlHearsNothing) {
    int moves = 0;
    const sv::ListenerId id = control->move.AddListener([&](sv::Vector3) { ++moves; });
    control->SetEnabled(false);
    pad().SetVector("<Gamepad>/leftStick", {0, 1});
    Frames(2);
    EXPECT_EQ(moves, 0);
    control->SetEnabled(true);  // Move checks its state on enable
    Frames(1);
    // The stick was pushed while the control was off and has not moved since, yet enabling reports
    // it as a fresh start: one started and one performed call.
    EXPECT_EQ(moves, 2);
    // The scene's unload cancels the held Move once more; `moves` is gone by then.
    control->move.RemoveListener(id);
}

// Records each callback as "Action:Phase" in arrival order, so one comparison checks which actions
// were heard, their phases and their sequence.
struct Receiver : IPlayerActions {
    std::vector<std::string> heard;
    void Note(const char* what, const InputContext& c) {
        heard.push_back(std::string(what) + ":" + std::string(sv::PhaseName(c.phase)));
    }
    void OnMove(const InputContext& c) override { Note("Move", c); }
    void OnJump(const InputContext& c) override { Note("Jump", c); }
    void OnDropObjects(const InputContext& c) override { Note("DropObjects", c); }
    void OnCollectObjects(const InputContext& c) override { Note("CollectObjects", c); }
    void OnRun(const InputContext& c) override { Note("Run", c); }
};

TEST_F(PlayerTest, ReceiversHearEveryNotificationOnce) {
    PlayerInputActions* actions = control->Actions();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->valid());
    ASSERT_NE(actions->GamepadScheme(), nullptr);
    EXPECT_EQ(actions->GamepadScheme()->name, "Gamepad");
    Receiver r;
    actions->AddCallbacks(&r);
    // Adding the same receiver twice is deliberate. The second call must have no effect, or each
    // entry in the list below would appear twice.
    actions->AddCallbacks(&r);
    pad().Press("<Keyboard>/space");
    pad().Press("<Keyboard>/f");
    Frames(1);
    pad().Release("<Keyboard>/space");
    pad().Release("<Keyboard>/f");
    Frames(1);
    const std::vector<std::string> want = {"Jump:Started",        "Jump:Performed",
                                           "DropObjects:Started", "DropObjects:Performed",
                                           "Jump:Canceled",       "DropObjects:Canceled"};
    EXPECT_EQ(r.heard, want);
    // The receiver is a local, so it must be taken off before it goes out of scope. The press that
    // follows shows that it hears nothing more, as the list stays at six entries.
    actions->RemoveCallbacks(&r);
    pad().Press("<Keyboard>/space");
    Frames(1);
    EXPECT_EQ(r.heard.size(), want.size());
}

struct BadMap {
    const char* what;
    const char* json;
};

class PlayerInputActionsBrokenTest : public ::testing::TestWithParam<BadMap> {};

// Loading is all or nothing. In the case without Run, the text does define a proper Move, yet
// Move() is still null, so callers never get a partly filled map.
TEST_P(PlayerInputActionsBrokenTest, LeavesAnEmptyMapThatDoesNothing) {
    // Declared before the actions, so it is destroyed after them.
    sv::Engine engine;
    PlayerInputActions actions(GetParam().json, "bad.json");
    EXPECT_FALSE(actions.valid());
    EXPECT_EQ(actions.Move(), nullptr);
    EXPECT_EQ(actions.Run(), nullptr);
    // Enabling an invalid map must be harmless: the step runs with nothing to update, and
    // enabled() stays false.
    actions.Enable();
    engine.Step(kDt);
    EXPECT_FALSE(actions.enabled());
}

// Each text fails at a later stage than the one before: JSON that is cut off, a map missing by
// name, an action missing from the map, and a Move action without the Vector2 control type.
INSTANTIATE_TEST_SUITE_P(
    PlayerInputActionsBroken, PlayerInputActionsBrokenTest,
    ::testing::Values(BadMap{"damaged", "{\"name\": \"PlayerInputActions\", \"maps\": ["},
                      BadMap{"no Player map",
                             R"({"name":"PlayerInputActions","maps":[{"name":"UI"}]})"},
                      BadMap{"no Run action",
                             R"({"name":"PlayerInputActions","maps":[{"name":"Player","actions":[
                   {"name":"Move","type":"Value","expectedControlType":"Vector2"},
                   {"name":"Jump","type":"Button"},{"name":"DropObjects","type":"Button"},
                   {"name":"CollectObjects","type":"Button"}]}]})"},
                      BadMap{"Move not a vector",
                             R"({"name":"PlayerInputActions","maps":[{"name":"Player","actions":[
                   {"name":"Move","type":"Value"},{"name":"Run","type":"Button"},
                   {"name":"Jump","type":"Button"},{"name":"DropObjects","type":"Button"},
                   {"name":"CollectObjects","type":"Button"}]}]})"}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(PlayerTest, WalkingFramesAllocateNothing) {
    MakePlayer();
    pad().SetVector("<Gamepad>/leftStick", {0.3f, 0.9f});
    pad().Press("<Keyboard>/e");
    // Warm-up: first-time allocations, such as those for starting to move and to collect, happen
    // before the counter exists.
    Seconds(1);
    sv::test::AllocationCounter allocations;
    for (int i = 0; i < 60; ++i) {
        // The y value falls from 0.9 to 0.31 in steps of 0.01, so the move keeps changing and its
        // notification path is measured too, not just steady walking.
        pad().SetVector("<Gamepad>/leftStick", {0.3f, 0.9f - 0.01f * float(i)});
        engine.Step(kDt);
    }
    EXPECT_EQ(allocations.Count(), 0u);
}

}  // namespace
}  // namespace shopvale::test

// --- The shipped store ------------------------------------------------------------------------

namespace shopvale::test {
namespace {

class PlayerSceneTest : public ::testing::Test {
protected:
    PlayerSceneTest() {
        // Keep the clock's network request on this machine (a refused local port).
        TimerManager::SetServerOverride(TimerManager::ServerAddress{"127.0.0.1", 1});
    }
    // The override is static and would outlast the fixture, so it is cleared for later tests. This
    // body runs before the engine member is destroyed.
    ~PlayerSceneTest() override { TimerManager::SetServerOverride(std::nullopt); }
    sv::Engine engine;
};

TEST_F(PlayerSceneTest, TheStorePlayerWalksWhereTheCameraLooksAndSwitchesItToMain) {
    std::string error;
    // Assets are loaded before the scene, and ASSERT stops the test with the loader's message if
    // either fails, since nothing below can work without them.
    ASSERT_TRUE(engine.LoadAssets(&error)) << error;
    ASSERT_TRUE(engine.LoadScene("Shopvale", &error)) << error;
    engine.Step(kDt);
    Player* player = engine.scene().FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(PlayerControl::I(), nullptr);
    ASSERT_NE(player->Rb(), nullptr);
    ASSERT_NE(player->Col(), nullptr);
    for (int i = 0; i < 30; ++i) engine.Step(kDt);  // settle on the floor
    const sv::Vector3 start = player->transform()->position();
    // Taken from the scene instead of being set, so the test follows whatever heading the store's
    // camera has. It is read before walking, so the expected direction matches the moment the key
    // goes down.
    const float yaw = PlayerControl::I()->CameraYaw();

    engine.input().scripted().Press("<Keyboard>/w");
    for (int i = 0; i < 60; ++i) engine.Step(kDt);
    engine.input().scripted().Release("<Keyboard>/w");
    // Lets the release be handled and the player come to a stop before the distance is measured.
    for (int i = 0; i < 5; ++i) engine.Step(kDt);

    const sv::Vector3 moved = player->transform()->position() - start;
    const sv::Vector3 expected = PlayerControl::CameraRelative({0, 1}, yaw);
    EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.z * moved.z), 5, 0.5f);
    EXPECT_GT(sv::Vector3::Dot(sv::Vector3{moved.x, 0, moved.z}.Normalized(), expected), 0.99f);
    EXPECT_NEAR(moved.y, 0, 0.05f);  // stands on the store floor
    // The camera state is checked only if the scene has a camera manager; without one the walking
    // checks still stand alone.
    if (CameraManager* cameras = CameraManager::I()) {
        EXPECT_EQ(cameras->CurrentState(), CameraManager::CameraState::Main);
    }
}

}  // namespace
}  // namespace shopvale::test

// The input system: the player's action definition, value/button rules, the Hold interaction,
// 2D composites, devices (dead zone, quick taps, unplugging) and the floating joystick, driven
// through the scripted device and the engine clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/engine.h"
#include "platform/input/input_action_asset.h"
#include "platform/input/input_system.h"
#include "case_names.h"

namespace sv {
namespace {

// Sixty steps a second. Cases that depend on time are worked out from this step: three frames make
// 0.05 s, the hold duration of CollectObjects.
constexpr float kDt = 1.0f / 60.0f;

// Records every notification of the actions it watches as "Action:phase".
struct Recorder {
    // Each notification adds one entry to both lists, so an index into log finds the value of the
    // same event in values.
    std::vector<std::string> log;
    std::vector<Vector2> values;
    // The listeners capture this recorder's address, so it has to stay in place while the actions
    // can notify. Watching several actions merges them into one log in the order they fire, which
    // lets a test check the order between actions as well.
    void Watch(InputAction* a) {
        auto rec = [this](const InputAction::CallbackContext& c) {
            log.push_back(c.action->name() + ":" + std::string(PhaseName(c.phase)));
            values.push_back(c.value);
        };
        a->started.AddListener(rec);
        a->performed.AddListener(rec);
        a->canceled.AddListener(rec);
    }
};

// Loads the real action definition into a fresh engine for each test. The actions are left
// disabled, so a test can attach its listeners, or hold a key down, before it calls Enable.
class InputTest : public ::testing::Test {
protected:
    InputTest() {
        std::string error;
        asset =
            InputActionAsset::LoadFile(engine.AssetPath("input/PlayerInputActions.json"), &error);
        EXPECT_TRUE(asset) << error;
        // A constructor cannot use ASSERT, so a failed load leaves the three actions null. Tests
        // that use them start with ASSERT_TRUE(asset) to stop before a null pointer is followed.
        if (!asset) return;
        move = asset->FindAction("Player/Move");
        collect = asset->FindAction("Player/CollectObjects");
        run = asset->FindAction("Player/Run");
    }

    InputSystem& input() { return engine.input(); }
    ScriptedInputDevice& scripted() { return input().scripted(); }
    // Input set between calls is picked up by the next step, so a test needs at least one frame
    // between two states that the actions must both see.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }

    Engine engine;
    // Declared after the engine, so it is destroyed before it. The three action pointers below are
    // found through this asset and are never deleted here.
    std::unique_ptr<InputActionAsset> asset;
    InputAction* move = nullptr;
    InputAction* collect = nullptr;
    InputAction* run = nullptr;
    Recorder rec;
};

// --- The definition ---------------------------------------------------------------------------

TEST_F(InputTest, DefinitionHasTheActionsBindingsAndScheme) {
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->name(), "PlayerInputActions");
    InputActionMap* map = asset->FindActionMap("Player");
    ASSERT_NE(map, nullptr);
    struct Want {
        const char* name;
        InputActionType type;
        InputControlType control;
        bool hold;
    };
    // Compared by index, so this table has to follow the order of the actions in the definition.
    const Want actions[] = {
        {"Move", InputActionType::Value, InputControlType::Vector2, false},
        {"Jump", InputActionType::Button, InputControlType::Button, false},
        {"DropObjects", InputActionType::Button, InputControlType::Button, false},
        {"CollectObjects", InputActionType::Button, InputControlType::Button, true},
        {"Run", InputActionType::Button, InputControlType::Button, false},
    };
    // Fatal on a mismatch, because the loop below indexes the map's actions by this table's size.
    ASSERT_EQ(map->actions().size(), std::size(actions));
    for (size_t i = 0; i < std::size(actions); ++i) {
        const InputAction& a = *map->actions()[i];
        SCOPED_TRACE(actions[i].name);
        EXPECT_EQ(a.name(), actions[i].name);
        EXPECT_EQ(a.type(), actions[i].type);
        EXPECT_EQ(a.expectedControlType(), actions[i].control);
        // Also fatal, since the hold's duration is read from element 0 just below.
        ASSERT_EQ(a.interactions().size(), actions[i].hold ? 1u : 0u);
        if (actions[i].hold) {
            EXPECT_FLOAT_EQ(a.interactions()[0].duration, 0.05f);
        }
    }
    // This flag goes with Move starting from a key that was already down when the asset is
    // enabled; a later test checks that behaviour.
    EXPECT_TRUE(move->initialStateCheck());

    // Bindings in file order; composites followed by their parts.
    const char* paths[] = {"2DVector",
                           "<Keyboard>/w",
                           "<Keyboard>/s",
                           "<Keyboard>/a",
                           "<Keyboard>/d",
                           "2DVector",
                           "<Keyboard>/upArrow",
                           "<Keyboard>/downArrow",
                           "<Keyboard>/leftArrow",
                           "<Keyboard>/rightArrow",
                           "<Gamepad>/leftStick",
                           "2DVector",
                           "<Gamepad>/dpad/up",
                           "<Gamepad>/dpad/down",
                           "<Gamepad>/dpad/left",
                           "<Gamepad>/dpad/right",
                           "<Keyboard>/space",
                           "<Keyboard>/f",
                           "<Gamepad>/buttonNorth",
                           "<Keyboard>/e",
                           "<Gamepad>/buttonWest",
                           "<Keyboard>/shift",
                           "<Gamepad>/leftStickPress"};
    ASSERT_EQ(map->bindings().size(), std::size(paths));
    for (size_t i = 0; i < std::size(paths); ++i) {
        EXPECT_EQ(map->bindings()[i].path, paths[i]) << i;
        EXPECT_TRUE(map->bindings()[i].groups.empty()) << i;
    }
    // The indices 0, 5 and 11 are the three composite headers in the list above: each keyboard
    // composite takes five entries, itself and four parts, and the stick sits alone at 10.
    EXPECT_EQ(map->bindings()[0].name, "WASD");
    EXPECT_EQ(map->bindings()[5].name, "Arrows");
    EXPECT_EQ(map->bindings()[11].name, "Gamepad Arrows");
    // A composite and its parts count as one source, so Move's first 16 bindings (5 + 5 + 1 + 5)
    // come down to four.
    EXPECT_EQ(move->sources().size(), 4u);  // three composites and the stick

    ASSERT_EQ(asset->controlSchemes().size(), 1u);
    const InputControlScheme& pad = asset->controlSchemes()[0];
    EXPECT_EQ(pad.name, "Gamepad");
    EXPECT_EQ(pad.bindingGroup, "Gamepad");
    ASSERT_EQ(pad.deviceRequirements.size(), 1u);
    EXPECT_EQ(pad.deviceRequirements[0].controlPath, "<Gamepad>");
    EXPECT_TRUE(pad.deviceRequirements[0].isOptional);

    InputAction* found = nullptr;
    // The result is a position in the map's whole binding list, not within the action: counting
    // from 0, the E key is entry 19 of paths. The owning action comes back through the pointer.
    EXPECT_EQ(asset->FindBinding(InputBinding{.path = "<Keyboard>/e"}, &found), 19);
    EXPECT_EQ(found, collect);
}

// One faulty definition and the words its error has to contain. The label in what also becomes the
// test's name.
struct BrokenDefinition {
    const char* what;
    std::string json;
    const char* mentions;  // the error names this
};

// A one-map definition with the given actions and bindings.
std::string Map(const std::string& actions, const std::string& bindings) {
    // The pieces are pasted in unchecked, so the caller supplies the commas between entries; an
    // empty string gives an empty array.
    return R"j({"name":"T","maps":[{"name":"P","actions":[)j" + actions + R"j(],"bindings":[)j" +
           bindings + "]}]}";
}
// Move asks for a Vector2 and Run is a plain button. The cases below pair each with a control of
// the other kind to provoke the value mismatch error.
const std::string kMove = R"j({"name":"Move","type":"Value","expectedControlType":"Vector2"})j";
const std::string kRun = R"j({"name":"Run","type":"Button"})j";

class InputDefinitionErrorTest : public ::testing::TestWithParam<BrokenDefinition> {};

// A refusal must return null and give an error that names both the source passed in and the
// reason, so that a broken definition can be traced.
TEST_P(InputDefinitionErrorTest, IsRefusedWithAReason) {
    std::string error;
    auto asset = InputActionAsset::FromJson(GetParam().json, "broken.json", &error);
    EXPECT_EQ(asset, nullptr);
    EXPECT_NE(error.find("broken.json"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

// The raw strings need the j delimiter: texts such as Hold(duration=soon) are followed by a quote,
// and a parenthesis with a quote would end an undelimited raw string early.
INSTANTIATE_TEST_SUITE_P(
    InputDefinition, InputDefinitionErrorTest,
    ::testing::Values(
        BrokenDefinition{"not json", "{", "not valid JSON"},
        BrokenDefinition{"no maps", R"j({"name":"T","maps":[]})j", "no action maps"},
        BrokenDefinition{"unknown key", Map(R"j({"name":"Run","type":"Button","colour":1})j", ""),
                         "unknown key \"colour\""},
        BrokenDefinition{"unknown control",
                         Map(kRun, R"j({"path":"<Keyboard>/ww","action":"Run"})j"),
                         "<Keyboard>/ww"},
        BrokenDefinition{"unknown action",
                         Map(kRun, R"j({"path":"<Keyboard>/w","action":"Walk"})j"),
                         "no action of that name"},
        BrokenDefinition{
            "part outside composite",
            Map(kMove,
                R"j({"name":"up","path":"<Keyboard>/w","action":"Move","isPartOfComposite":true})j"),
            "outside a composite"},
        BrokenDefinition{"unknown part",
                         Map(kMove, R"j({"path":"2DVector","action":"Move","isComposite":true},
                                       {"name":"forward","path":"<Keyboard>/w","action":"Move","isPartOfComposite":true})j"),
                         "forward"},
        BrokenDefinition{"empty composite",
                         Map(kMove, R"j({"path":"2DVector","action":"Move","isComposite":true})j"),
                         "no parts"},
        BrokenDefinition{"stick on a button",
                         Map(kRun, R"j({"path":"<Gamepad>/leftStick","action":"Run"})j"),
                         "does not give the action's value"},
        BrokenDefinition{"key on a vector",
                         Map(kMove, R"j({"path":"<Keyboard>/w","action":"Move"})j"),
                         "does not give the action's value"},
        BrokenDefinition{
            "unknown interaction",
            Map(R"j({"name":"Run","type":"Button","interactions":"Tap(duration=1)"})j", ""),
            "unknown interaction 'Tap'"},
        BrokenDefinition{
            "bad hold duration",
            Map(R"j({"name":"Run","type":"Button","interactions":"Hold(duration=soon)"})j", ""),
            "not a number"},
        BrokenDefinition{"two actions of a name", Map(kRun + "," + kRun, ""), "a second action"},
        BrokenDefinition{
            "unknown scheme device",
            R"j({"name":"T","maps":[{"name":"P"}],"controlSchemes":[{"name":"Pad","devices":[{"devicePath":"<Joystick>"}]}]})j",
            "<Joystick>"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "not json" becomes
        // "not_json". Labels must still differ after this replacement, because names within a
        // suite have to be unique.
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// --- Notification order -----------------------------------------------------------------------

TEST_F(InputTest, ValueActionStartsPerformsOnEveryChangeAndCancelsAtRest) {
    ASSERT_TRUE(asset);
    rec.Watch(move);
    asset->Enable();
    // Leaving rest gives Started and Performed in the same frame, so this one change accounts for
    // the first two log entries.
    scripted().SetVector("<Gamepad>/leftStick", {0, 0.5f});
    Frames(1);
    Frames(2);  // unchanged: nothing more
    scripted().SetVector("<Gamepad>/leftStick", {0.5f, 0});
    Frames(1);
    scripted().SetVector("<Gamepad>/leftStick", {0, 0});
    Frames(2);
    const std::vector<std::string> want = {"Move:Started", "Move:Performed", "Move:Performed",
                                           "Move:Canceled"};
    EXPECT_EQ(rec.log, want);
    ASSERT_EQ(rec.values.size(), 4u);
    EXPECT_EQ(rec.values[0], Vector2(0, 0.5f));
    EXPECT_EQ(rec.values[2], Vector2(0.5f, 0));
    // The cancel carries the value at rest, not the last direction held.
    EXPECT_EQ(rec.values[3], Vector2(0, 0));
    EXPECT_EQ(move->phase(), InputActionPhase::Waiting);
}

TEST_F(InputTest, ButtonActionStartsAndPerformsOnPressAndCancelsOnRelease) {
    ASSERT_TRUE(asset);
    rec.Watch(run);
    asset->Enable();
    scripted().Press("<Keyboard>/shift");
    // Five frames of holding still give a single Performed: a button reports the press, not each
    // frame it stays down.
    Frames(5);
    EXPECT_TRUE(run->ReadValue<bool>());
    scripted().Release("<Keyboard>/shift");
    Frames(1);
    const std::vector<std::string> want = {"Run:Started", "Run:Performed", "Run:Canceled"};
    EXPECT_EQ(rec.log, want);
}

struct HoldCase {
    double heldSeconds;  // from the first update that sees the press to the last one before
                         // the release (0: let go before any update)
    std::vector<std::string> expected;
};

// InputTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class InputHoldTest : public InputTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(InputHoldTest, CollectPerformsOnlyAfterFiftyMilliseconds) {
    ASSERT_TRUE(asset);
    rec.Watch(collect);
    asset->Enable();
    scripted().Press("<Keyboard>/e");
    // With 0 no frame runs between press and release, so both fall before the same update.
    if (GetParam().heldSeconds > 0) {
        Frames(1);
        // Taken after the first frame, so the hold is timed from the update that saw the press.
        // The loop then runs whole frames: 0.03 stops after two, at about 0.033 s and too short,
        // while 0.05 stops after three and performs. The 1e-9 keeps rounding from adding another
        // frame.
        const double pressedAt = Time::unscaledTime();
        while (Time::unscaledTime() - pressedAt < GetParam().heldSeconds - 1e-9) Frames(1);
    }
    scripted().Release("<Keyboard>/e");
    // One frame would be enough for the cancel; the others show that nothing fires after it.
    Frames(3);
    EXPECT_EQ(rec.log, GetParam().expected);
    EXPECT_EQ(collect->phase(), InputActionPhase::Waiting);
}

INSTANTIATE_TEST_SUITE_P(
    InputHold, InputHoldTest,
    ::testing::Values(
        // Pressed and let go before any update: the press is still seen once.
        HoldCase{0.0, {"CollectObjects:Started", "CollectObjects:Canceled"}},
        HoldCase{1.0 / 60, {"CollectObjects:Started", "CollectObjects:Canceled"}},
        HoldCase{0.03, {"CollectObjects:Started", "CollectObjects:Canceled"}},
        HoldCase{0.05,
                 {"CollectObjects:Started", "CollectObjects:Performed", "CollectObjects:Canceled"}},
        HoldCase{
            0.5,
            {"CollectObjects:Started", "CollectObjects:Performed", "CollectObjects:Canceled"}}),
    [](const auto& info) { return shopvale::test::CaseName("Held", info.param.heldSeconds); });

TEST_F(InputTest, HoldCountsRealTimeWhileTheGameIsSlowedDown) {
    ASSERT_TRUE(asset);
    rec.Watch(collect);
    asset->Enable();
    Time::SetTimeScale(0.01f);
    scripted().Press("<Keyboard>/e");
    Frames(5);  // 0.083 s of real time, under a millisecond of game time
    // The time scale is static state shared with other tests, so it is put back before the checks.
    // The key is still down, which is why the log ends without a cancel.
    Time::SetTimeScale(1);
    const std::vector<std::string> want = {"CollectObjects:Started", "CollectObjects:Performed"};
    EXPECT_EQ(rec.log, want);
}

TEST_F(InputTest, ADropOfActuationBelowTheReleasePointCancelsAHold) {
    ASSERT_TRUE(asset);
    rec.Watch(collect);
    asset->Enable();
    scripted().Set("<Gamepad>/buttonWest", 0.6f);
    // The first frame sees the press and the next three bring the hold to its 0.05 s.
    Frames(4);
    scripted().Set("<Gamepad>/buttonWest", 0.45f);  // above 0.5 x 0.75: still held
    Frames(2);
    // This check tells the two drops apart: had 0.45 already cancelled the hold, the final log
    // would look just the same. The release point is 0.375, so only 0.3 is below it.
    ASSERT_EQ(collect->phase(), InputActionPhase::Performed);
    scripted().Set("<Gamepad>/buttonWest", 0.3f);
    Frames(1);
    const std::vector<std::string> want = {"CollectObjects:Started", "CollectObjects:Performed",
                                           "CollectObjects:Canceled"};
    EXPECT_EQ(rec.log, want);
}

TEST_F(InputTest, DisablingAnActionInProgressCancelsIt) {
    ASSERT_TRUE(asset);
    rec.Watch(move);
    asset->Enable();
    scripted().Press("<Keyboard>/w");
    Frames(1);
    asset->Disable();
    // The log is read a frame after Disable, so the test also shows that the key still held does
    // not start the action again.
    Frames(1);
    const std::vector<std::string> want = {"Move:Started", "Move:Performed", "Move:Canceled"};
    EXPECT_EQ(rec.log, want);
    EXPECT_EQ(move->phase(), InputActionPhase::Disabled);
}

TEST_F(InputTest, AButtonHeldWhileEnabledWaitsForARepressButMoveStartsAtOnce) {
    ASSERT_TRUE(asset);
    rec.Watch(move);
    rec.Watch(run);
    scripted().Press("<Keyboard>/shift");
    scripted().Press("<Keyboard>/d");
    // This frame makes both keys held state before Enable, rather than presses that arrive along
    // with it.
    Frames(1);
    asset->Enable();
    Frames(2);
    std::vector<std::string> want = {"Move:Started", "Move:Performed"};
    EXPECT_EQ(rec.log, want);
    scripted().Release("<Keyboard>/shift");
    // The release needs a frame of its own, or the following press would not be seen as a new one.
    // It logs no cancel for Run, because Run had not started.
    Frames(1);
    scripted().Press("<Keyboard>/shift");
    Frames(1);
    want.push_back("Run:Started");
    want.push_back("Run:Performed");
    EXPECT_EQ(rec.log, want);
}

// --- Composites -------------------------------------------------------------------------------

struct CompositeCase {
    std::vector<const char*> held;
    Vector2 expected;
};

class InputCompositeTest : public InputTest, public ::testing::WithParamInterface<CompositeCase> {};

TEST_P(InputCompositeTest, KeysMakeANormalisedVector) {
    ASSERT_TRUE(asset);
    asset->Enable();
    // All keys go down before the one frame, so the composite is read with the full set held.
    // Opposite keys cancel before the length is normalised: W, S and D together give (1, 0), not a
    // shortened vector.
    for (const char* path : GetParam().held) scripted().Press(path);
    Frames(1);
    const Vector2 v = move->ReadValue<Vector2>();
    EXPECT_NEAR(v.x, GetParam().expected.x, 1e-5f);
    EXPECT_NEAR(v.y, GetParam().expected.y, 1e-5f);
    EXPECT_LE(v.Magnitude(), 1.0f + 1e-5f);
}

constexpr float kDiag = 0.70710678f;
INSTANTIATE_TEST_SUITE_P(
    InputComposite, InputCompositeTest,
    ::testing::Values(
        CompositeCase{{"<Keyboard>/w"}, {0, 1}}, CompositeCase{{"<Keyboard>/s"}, {0, -1}},
        CompositeCase{{"<Keyboard>/a"}, {-1, 0}},
        CompositeCase{{"<Keyboard>/w", "<Keyboard>/d"}, {kDiag, kDiag}},
        CompositeCase{{"<Keyboard>/s", "<Keyboard>/a"}, {-kDiag, -kDiag}},
        CompositeCase{{"<Keyboard>/w", "<Keyboard>/s"}, {0, 0}},
        CompositeCase{{"<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/d"}, {1, 0}},
        CompositeCase{{"<Keyboard>/upArrow", "<Keyboard>/leftArrow"}, {-kDiag, kDiag}},
        CompositeCase{{"<Gamepad>/dpad/down", "<Gamepad>/dpad/right"}, {kDiag, -kDiag}},
        CompositeCase{{"<Keyboard>/q"}, {0, 0}}),
    [](const auto& info) {
        std::string name;
        for (const char* control : info.param.held) name += shopvale::test::NamePart(control);
        return name;
    });

// The source with the greatest magnitude wins: the key's 1 beats the stick's 0.3, and the stick
// takes over again on release because it was held throughout. The 0.3 arrives unscaled, so
// scripted stick values do not go through the dead zone.
TEST_F(InputTest, TheStrongestBindingDrivesMove) {
    ASSERT_TRUE(asset);
    asset->Enable();
    scripted().SetVector("<Gamepad>/leftStick", {0.3f, 0});
    Frames(1);
    EXPECT_EQ(move->ReadValue<Vector2>(), Vector2(0.3f, 0));
    scripted().Press("<Keyboard>/w");
    Frames(1);
    EXPECT_EQ(move->ReadValue<Vector2>(), Vector2(0, 1));
    EXPECT_EQ(move->magnitude(), 1.0f);
    scripted().Release("<Keyboard>/w");
    Frames(1);
    EXPECT_EQ(move->ReadValue<Vector2>(), Vector2(0.3f, 0));
}

TEST_F(InputTest, BindingMaskKeepsOnlyItsGroup) {
    ASSERT_TRUE(asset);
    asset->Enable();
    // No binding of the definition is in a group, so the Gamepad mask silences all of them.
    asset->SetBindingMask(InputBinding{.groups = "Gamepad"});
    scripted().Press("<Keyboard>/w");
    Frames(1);
    EXPECT_EQ(move->phase(), InputActionPhase::Waiting);
    asset->SetBindingMask(std::nullopt);
    // W was held all along, so lifting the mask is enough for Move to start, with no new press.
    Frames(1);
    EXPECT_EQ(move->ReadValue<Vector2>(), Vector2(0, 1));
}

TEST_F(InputTest, DeviceListKeepsOtherDevicesOut) {
    ASSERT_TRUE(asset);
    asset->Enable();
    // The scripted device is a device of its own even when it is given keyboard paths, so a list
    // with just the real keyboard's id shuts it out.
    asset->SetDevices(std::vector<uint32_t>{input().keyboard().id()});
    scripted().Press("<Keyboard>/w");
    Frames(1);
    EXPECT_EQ(move->phase(), InputActionPhase::Waiting);
    input().keyboard().SetKey(Key::W, true);
    Frames(1);
    EXPECT_EQ(move->ReadValue<Vector2>(), Vector2(0, 1));
}

// --- Devices ----------------------------------------------------------------------------------

TEST_F(InputTest, EitherShiftKeyRuns) {
    ASSERT_TRUE(asset);
    rec.Watch(run);
    asset->Enable();
    input().keyboard().SetKey(Key::RightShift, true);
    Frames(1);
    // The keys change over within one frame. The binding covers both shift keys, so Run sees no
    // gap and neither cancels nor starts again.
    input().keyboard().SetKey(Key::LeftShift, true);
    input().keyboard().SetKey(Key::RightShift, false);
    Frames(1);  // still held by the left key
    input().keyboard().SetKey(Key::LeftShift, false);
    Frames(1);
    const std::vector<std::string> want = {"Run:Started", "Run:Performed", "Run:Canceled"};
    EXPECT_EQ(rec.log, want);
}

TEST_F(InputTest, UnpluggingAControllerCancelsWhatItHeld) {
    ASSERT_TRUE(asset);
    rec.Watch(move);
    asset->Enable();
    Gamepad* pad = input().AddGamepad(7, "Test pad");
    pad->SetStick(GamepadControl::LeftStick, {0, 1});
    Frames(1);
    EXPECT_EQ(move->ReadValue<Vector2>(), Vector2(0, 1));
    EXPECT_TRUE(input().RemoveGamepad(7));
    Frames(1);
    const std::vector<std::string> want = {"Move:Started", "Move:Performed", "Move:Canceled"};
    EXPECT_EQ(rec.log, want);
    // The id is gone after the first removal, so a second one reports false.
    EXPECT_FALSE(input().RemoveGamepad(7));
}

TEST_F(InputTest, FocusLossReleasesHeldKeys) {
    ASSERT_TRUE(asset);
    asset->Enable();
    input().keyboard().SetKey(Key::W, true);
    Frames(1);
    // ReleaseAll is called directly here; no window event takes part.
    input().keyboard().ReleaseAll();
    Frames(1);
    EXPECT_EQ(move->phase(), InputActionPhase::Waiting);
    EXPECT_FALSE(input().keyboard().IsDown(Key::W));
}

struct DeadZoneCase {
    Vector2 raw;
    float expectedLength;
};

class InputDeadZoneTest : public ::testing::TestWithParam<DeadZoneCase> {};

TEST_P(InputDeadZoneTest, StickRescalesBetweenTheZoneEdgesAndKeepsItsDirection) {
    // With the default zone, lengths up to 0.125 give 0 and from 0.925 give 1, with a straight
    // line between: 0.525 becomes (0.525 - 0.125) / 0.8 = 0.5.
    const Vector2 v = ApplyStickDeadZone(GetParam().raw, StickDeadZone{});
    EXPECT_NEAR(v.Magnitude(), GetParam().expectedLength, 1e-4f);
    if (GetParam().expectedLength > 0) {
        const Vector2 raw = GetParam().raw;
        // A zero cross product also holds for opposite vectors, so the dot product below rules out
        // a flipped direction. A zero result has no direction and is skipped.
        EXPECT_NEAR(v.x * raw.y - v.y * raw.x, 0, 1e-5f);  // same direction
        EXPECT_GT(v.x * raw.x + v.y * raw.y, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(InputDeadZone, InputDeadZoneTest,
                         ::testing::Values(DeadZoneCase{{0.1f, 0}, 0}, DeadZoneCase{{0, 0.125f}, 0},
                                           DeadZoneCase{{0.525f, 0}, 0.5f},
                                           DeadZoneCase{{0, -0.925f}, 1},
                                           DeadZoneCase{{0.8f, 0.8f}, 1}, DeadZoneCase{{0, 0}, 0}),
    [](const auto& info) {
                             return shopvale::test::CaseName("Raw", info.param.raw.x, info.param.raw.y);
                         });

struct DragCase {
    Vector2 drag;  // screen points, y down
    Vector2 expected;
};

class FloatingJoystickDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(FloatingJoystickDragTest, DragGivesAVectorUpTheScreenOfLengthAtMostOne) {
    // Lengths are measured against the radius and rescaled above the dead zone: 5 points are 0.05
    // and give nothing, while 55 give (0.55 - 0.1) / 0.9 = 0.5. Longer drags are cut to length 1,
    // and y changes sign because the screen's y points down.
    const FloatingJoystickSettings s{.radius = 100, .deadZone = 0.1f};
    const Vector2 v = FloatingJoystick::DragToValue(GetParam().drag, s);
    EXPECT_NEAR(v.x, GetParam().expected.x, 1e-4f);
    EXPECT_NEAR(v.y, GetParam().expected.y, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(FloatingJoystick, FloatingJoystickDragTest,
                         ::testing::Values(DragCase{{0, 0}, {0, 0}}, DragCase{{5, 0}, {0, 0}},
                                           DragCase{{0, -100}, {0, 1}},
                                           DragCase{{0, -55}, {0, 0.5f}},
                                           DragCase{{300, 0}, {1, 0}},
                                           DragCase{{-1000, 1000}, {-kDiag, -kDiag}}),
    [](const auto& info) {
                             return shopvale::test::CaseName("Drag", info.param.drag.x, info.param.drag.y);
                         });

TEST_F(InputTest, FloatingJoystickDrivesMoveAndIgnoresPressesOnTheUi) {
    ASSERT_TRUE(asset);
    asset->Enable();
    FloatingJoystick& stick = input().floatingJoystick();
    EXPECT_FALSE(stick.PointerDown({200, 200}, /*uiWantsPointer=*/true));
    EXPECT_FALSE(stick.active());
    ASSERT_TRUE(stick.PointerDown({200, 200}, false));
    EXPECT_FALSE(stick.PointerDown({400, 400}, false));  // already held
    // Two radii above the press point, so both the value and the knob have to be limited. The
    // knob's position below also shows that the refused second press did not move the centre.
    stick.PointerMove({200, 200 - 2 * stick.settings().radius});
    Frames(1);
    EXPECT_EQ(move->ReadValue<Vector2>(), Vector2(0, 1));
    EXPECT_EQ(stick.knob().y, 200 - stick.settings().radius);  // pulled back onto the ring
    stick.PointerUp();
    Frames(1);
    EXPECT_EQ(move->phase(), InputActionPhase::Waiting);
    EXPECT_FALSE(stick.active());
}

// Wrong kinds are refused both ways, a single value for a stick and a vector for a key. The device
// needs its angle brackets but letter case does not matter, and a vector of length 5 is cut to 1.
TEST_F(InputTest, ScriptedDeviceRefusesUnknownPathsAndWrongKinds) {
    EXPECT_FALSE(scripted().Set("<Keyboard>/nope", 1));
    EXPECT_FALSE(scripted().Set("<Gamepad>/leftStick", 1));
    EXPECT_FALSE(scripted().SetVector("<Keyboard>/w", {1, 0}));
    EXPECT_FALSE(scripted().Set("Keyboard/w", 1));
    EXPECT_TRUE(scripted().SetVector("<gamepad>/LEFTSTICK", {3, 4}));
    EXPECT_NEAR(scripted().Read(ControlOf(GamepadControl::LeftStick)).Magnitude(), 1, 1e-5f);
}

TEST_F(InputTest, SteadyFramesWithHeldInputAllocateNothing) {
    ASSERT_TRUE(asset);
    int performed = 0;
    // The listener only counts, because the recorder's strings and lists would allocate and spoil
    // the measurement.
    move->performed.AddListener([&](const InputAction::CallbackContext&) { ++performed; });
    asset->Enable();
    scripted().SetVector("<Gamepad>/leftStick", {0.2f, 0.3f});
    scripted().Press("<Keyboard>/e");
    // Warm-up before counting: the actions start and the hold on E completes, so first-time
    // allocations are not charged to the steady frames.
    Frames(10);
    test::AllocationCounter allocations;
    for (int i = 0; i < 30; ++i) {
        // A new y each time makes Move perform in all 30 frames, so the zero covers notifications
        // and the lookup of the path, not just idle steps.
        scripted().SetVector("<Gamepad>/leftStick", {0.2f, 0.01f * float(i)});
        engine.Step(kDt);
    }
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_GE(performed, 30);
}

}  // namespace
}  // namespace sv

// The first-time tutorial in a store scene: its three steps in order with the arrow and the
// camera swing, the starts that show nothing (something already bought, a tutorial finished in an
// earlier run), its saved progress through the real save file, and where the arrow and the circle
// pointer go on the screen.
#include "ui/tutorial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "services/camera_manager.h"
#include "panel_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/geometry.h"
#include "platform/save/auto_save.h"
#include "platform/ui/ui_image.h"
#include "ui/arrow_pointer.h"
#include "ui/circle_pointer.h"

namespace shopvale::paneltest {
namespace {

// The level manager listens to every unlocker for good (a bought shelf changes the walkable floor).
constexpr size_t kLevelManagerListeners = 1;

using Cam = CameraManager::CameraState;
using unlocktest::ShelfJson;
using unlocktest::UnlockerSetup;

// The marker sits directly after the last field's value, so its replacement has to bring its own
// leading comma. An empty replacement leaves valid JSON with no saved step.
constexpr const char* kTutorialJson = R"(
    { "id": "tutorialObject", "name": "Tutorial", "persistentId": "tutorial", "components": [
        { "type": "Tutorial", "id": "tutorial", "fields": { "_firstShelf": "unlocker.s.u",
          "_firstSupplyBox": "unlocker.g.u", "_firstCashbox": "unlocker.c.u"%STEP% } } ] })";

// Starting state of one scene. The price is 10, so a paid amount of 10 means bought and 0 means
// untouched; a null savedStep leaves the field out of the JSON altogether.
struct Firsts {
    float shelfPaid = 0, supplyPaid = 0, cashboxPaid = 0;
    const char* savedStep = nullptr;  // the tutorial's _step in the file, or none
};

// The three first unlockers (price 10, no wait) at distinct places, and the tutorial.
std::string TutorialScene(const Firsts& f) {
    // An hour before the test clock, so an unlocker that starts paid also has its unlock time
    // behind it.
    const int64_t longAgo = TicksOf(DefaultNow() - std::chrono::hours(1));
    auto unlocker = [&](const char* id, float paid, sv::Vector3 at) {
        UnlockerSetup u;
        // The short id ends up in the object name, Shelf_s for example, which ShelfTransform looks
        // up, and in the references inside the tutorial's JSON. All three must agree.
        u.id = id;
        u.definition = "u.10x0";
        u.paid = paid;
        u.unlockedAtTicks = paid > 0 ? longAgo : 0;
        u.position = at;
        return ShelfJson(u);
    };
    std::string tutorial = kTutorialJson;
    const std::string step = f.savedStep ? sv::Format(", \"_step\": \"{}\"", f.savedStep) : "";
    // 6 is the length of the marker. For a saved step of Done the text put in is a comma followed
    // by the _step field.
    tutorial.replace(tutorial.find("%STEP%"), 6, step);
    return unlocker("s", f.shelfPaid, {-3, 0, 3}) + "," + unlocker("g", f.supplyPaid, {4, 0, 4}) + "," +
           unlocker("c", f.cashboxPaid, {3, 0, -3}) + "," + tutorial;
}

// Each accessor looks its object up again on every call. That matters for tests that load a scene
// twice, because a pointer kept from the first load would not belong to the new scene.
class TutorialTest : public ::testing::Test {
protected:
    Tutorial* tutorial() { return p.w.Component<Tutorial>("Tutorial"); }
    ArrowPointer* arrow() { return ArrowPointer::I(); }
    CameraManager* camera() { return CameraManager::I(); }
    // The id must be one of the scene's unlockers, s, g or c, since the result of Find is used
    // without a check.
    sv::Transform* ShelfTransform(const char* id) {
        return p.w.engine.scene().Find(std::string("Shelf_") + id)->transform();
    }
    // Runs frames until `seconds` of game time have passed.
    void Seconds(double seconds) { p.Frames(int(seconds / PanelWorld::kDt + 0.5)); }
    // Pays the full price in one go, then runs three frames so that the unlock and the tutorial's
    // answer to it have happened before the caller checks anything.
    void Buy(const char* id) {
        p.UnlockerOf(id)->Pay(10);
        p.Frames(3);
    }

    PanelWorld p;
};

// --- Steps ---------------------------------------------------------------------------------------

TEST_F(TutorialTest, ShelfThenSupplyBoxThenCashboxWithTheArrowAndACameraSwing) {
    p.Load(TutorialScene({}));  // 0.5 s of start-up
    ASSERT_NE(tutorial(), nullptr);
    EXPECT_EQ(tutorial()->Step(), TutorialStep::Shelf);
    EXPECT_FALSE(arrow()->IsActivated()) << "nothing before 0.6 s";
    EXPECT_NE(camera()->CurrentState(), Cam::FocusNotPlayer);

    // The arrow and the swing are due at 0.6 s, so the checks at 0.5 s and 0.7 s lie on either
    // side of that moment.
    Seconds(0.2);  // 0.7 s
    EXPECT_TRUE(arrow()->IsActivated());
    EXPECT_EQ(arrow()->Target(), ShelfTransform("s"));
    EXPECT_EQ(camera()->CurrentState(), Cam::FocusNotPlayer) << "the camera looks at the shelf";
    // The swing lasts 2 s from about 0.6 s and so ends near 2.6 s; the samples at 2.5 s and 2.8 s
    // enclose the return.
    Seconds(1.8);  // 2.5 s
    EXPECT_EQ(camera()->CurrentState(), Cam::FocusNotPlayer);
    Seconds(0.3);  // 2.8 s: 2 s after the swing began
    EXPECT_EQ(camera()->CurrentState(), Cam::Main) << "and goes back to the player";
    // Rules out a timeout: the camera has long gone back, yet the arrow still marks the same
    // shelf.
    Seconds(5);
    EXPECT_TRUE(arrow()->IsActivated()) << "the arrow stays until the shelf is bought";
    EXPECT_EQ(arrow()->Target(), ShelfTransform("s"));

    // One row per purchase: the unlocker to buy, the step that must follow, and the unlocker the
    // arrow must then point at. Buying the cashbox is handled after the loop because it ends the
    // tutorial and has no next target.
    struct Step {
        const char* buy;
        TutorialStep next;
        const char* target;
    };
    const Step steps[] = {{"s", TutorialStep::SupplyBox, "g"}, {"g", TutorialStep::Cashbox, "c"}};
    for (const Step& s : steps) {
        Buy(s.buy);
        EXPECT_EQ(tutorial()->Step(), s.next) << s.buy;
        // The next swing also starts after a delay. 0.7 s falls inside it, and the 2.1 s added
        // below reach past its end.
        Seconds(0.7);
        EXPECT_EQ(arrow()->Target(), ShelfTransform(s.target)) << s.buy;
        EXPECT_EQ(camera()->CurrentState(), Cam::FocusNotPlayer) << s.buy;
        Seconds(2.1);
        EXPECT_EQ(camera()->CurrentState(), Cam::Main) << s.buy;
    }
    Buy("c");
    EXPECT_EQ(tutorial()->Step(), TutorialStep::Done);
    // The step is Done at once, but the arrow needs a moment to shrink before it switches itself
    // off, hence the wait before these checks.
    Seconds(0.4);
    EXPECT_FALSE(arrow()->IsActivated()) << "hidden once it has shrunk";
    EXPECT_FALSE(arrow()->gameObject()->activeSelf());
    // Comparing with the level manager's single listener shows that the tutorial has removed its
    // own from the last unlocker.
    EXPECT_EQ(p.UnlockerOf("c")->OnUnlock.Count(), kLevelManagerListeners) << "no listener is left behind";
}

// The early purchase leaves the step alone, since the shelf is still the current goal. When the
// shelf is bought and the supply box turns out to be owned already, the tutorial goes straight to
// Done and does not ask for the cashbox.
TEST_F(TutorialTest, ASupplyBoxBoughtEarlyEndsTheTutorialWithTheShelf) {
    p.Load(TutorialScene({}));
    Seconds(1);
    Buy("g");  // bought during the shelf step
    EXPECT_EQ(tutorial()->Step(), TutorialStep::Shelf);
    Buy("s");
    EXPECT_EQ(tutorial()->Step(), TutorialStep::Done);
    Seconds(0.4);
    EXPECT_FALSE(arrow()->IsActivated());
}

struct StartCase {
    const char* name;
    Firsts firsts;
};

class TutorialStart : public TutorialTest, public ::testing::WithParamInterface<StartCase> {};

// Any one of the listed starting states must be enough to settle the tutorial on load, without a
// purchase during the run.
TEST_P(TutorialStart, ALoadedStoreNeverShowsItAgain) {
    p.Load(TutorialScene(GetParam().firsts));
    // Well past the 0.6 s at which an arrow would appear. An arrow once shown stays until its
    // shelf is bought, so a single look at the end would still catch it.
    Seconds(3);
    EXPECT_EQ(tutorial()->Step(), TutorialStep::Done);
    EXPECT_FALSE(arrow()->IsActivated()) << "no arrow";
    EXPECT_NE(camera()->CurrentState(), Cam::FocusNotPlayer);
    EXPECT_EQ(p.UnlockerOf("s")->OnUnlock.Count(), kLevelManagerListeners) << "the tutorial does not listen";
}

// The fields not named keep their defaults, so each case changes one thing. In the last case
// nothing has been bought, and the saved step alone marks the tutorial as finished.
INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialStart,
                         ::testing::Values(StartCase{"shelf_bought", {.shelfPaid = 10}},
                                           StartCase{"cashbox_bought", {.cashboxPaid = 10}},
                                           StartCase{"finished_before", {.savedStep = "Done"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Plays three runs over one save directory: buy the shelf and save, resume and finish, then load
// once more to see that it stays finished.
TEST_F(TutorialTest, ItsProgressIsSavedWithTheStore) {
    auto saves = std::make_unique<sv::AutoSave>(p.w.dir.path());
    // The engine gets a raw pointer while this test keeps ownership. The system is taken out again
    // at the end because the local object is destroyed before the fixture's engine.
    p.w.engine.AddSystem(saves.get());
    // Unlockers that keep nothing between runs: only the tutorial's own record can say it is over.
    std::string scene = TutorialScene({});
    // Renames the key to tag for the unlockers and leaves the tutorial's persistentId alone, as
    // its value does not match the search text. The length replaced covers the key, the colon and
    // the space, so the value stays. Each pass removes one match, which ends the loop.
    for (size_t at = scene.find("\"persistentId\": \"unlocker."); at != std::string::npos;
         at = scene.find("\"persistentId\": \"unlocker.", at))
        scene.replace(at, std::string("\"persistentId\": ").size(), "\"tag\": ");
    p.Load(scene);
    ASSERT_NE(tutorial(), nullptr);
    Buy("s");
    ASSERT_TRUE(saves->SaveNow());
    p.Load(scene);  // the next run: the shelf is locked again, the tutorial resumes
    ASSERT_NE(tutorial(), nullptr);
    // Buying the shelf had moved the tutorial on to SupplyBox. With the shelf locked again in this
    // run, it has to go back to the shelf step and neither wait for the supply box nor count as
    // finished.
    EXPECT_EQ(tutorial()->Step(), TutorialStep::Shelf) << "restored, and not over";
    Seconds(0.3);
    EXPECT_TRUE(arrow()->IsActivated());

    for (const char* id : {"s", "g", "c"}) Buy(id);
    ASSERT_EQ(tutorial()->Step(), TutorialStep::Done);
    ASSERT_TRUE(saves->SaveNow());
    p.Load(scene);
    ASSERT_NE(tutorial(), nullptr);
    // The scene again has three locked unlockers, so Done can come only from the tutorial's saved
    // record.
    EXPECT_EQ(tutorial()->Step(), TutorialStep::Done);
    Seconds(3);
    EXPECT_FALSE(arrow()->IsActivated()) << "a finished tutorial does not come back";
    EXPECT_NE(camera()->CurrentState(), Cam::FocusNotPlayer);
    p.w.engine.RemoveSystem(saves.get());
}

// --- Where the pointers go -----------------------------------------------------------------------

struct ArrowCase {
    // Used as the test's name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    sv::Vector3 target;
    bool onTarget;  // false: at the player, pointing the way
};

class TutorialArrow : public TutorialTest, public ::testing::WithParamInterface<ArrowCase> {};

// Drives the arrow directly. The saved Done step keeps the tutorial from moving it, and the shelf
// itself is carried to the place under test.
TEST_P(TutorialArrow, OnTheTargetWhenInViewAtThePlayerOtherwise) {
    const ArrowCase& c = GetParam();
    p.Load(TutorialScene({.savedStep = "Done"}));  // the test points the arrow itself
    ShelfTransform("s")->SetPosition(c.target);
    const sv::Vector3 player{0, 0, -2};
    p.WalkTo(player, 1);
    arrow()->SetPlayer(p.player->transform());
    arrow()->SetFocusObject(p.UnlockerOf("s"));
    arrow()->Activate(true);
    // Gives the arrow time to grow to full size and settle before its position, scale and
    // direction are measured.
    Seconds(2);

    sv::Transform* t = arrow()->transform();
    const sv::Vector3 expected = c.onTarget ? c.target : p.player->transform()->position();
    EXPECT_NEAR((t->position() - expected).Magnitude(), 0, 0.01f) << c.name;
    EXPECT_EQ(arrow()->LastFocused(), c.onTarget);
    EXPECT_NEAR(t->localScale().x, arrow()->ArrowScale(), 1e-3f) << "grown to full size";
    const sv::Vector3 forward = t->forward();
    if (c.onTarget) {
        EXPECT_NEAR(forward.y, -1, 1e-3f) << "points down onto the target";
    } else {
        sv::Vector3 way = c.target - t->position();
        // The fallback arrow lies level, so height is taken out of the expected direction before
        // it is scaled to length one. The two off-screen targets are tens of units away on the
        // ground, so the division is not by zero.
        way.y = 0;
        way = way * (1 / way.Magnitude());
        EXPECT_NEAR(forward.y, 0, 1e-3f) << "level";
        // The dot product of two unit vectors is 1 only when they point the same way, so this
        // checks the whole heading at once.
        EXPECT_NEAR(sv::Vector3::Dot(forward, way), 1, 1e-3f) << "turned toward the target";
    }
}

// With the player at z = -2, the first target is 2.5 units ahead and the second 28 units behind.
INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialArrow,
                         ::testing::Values(ArrowCase{"in_view", {0, 0, 0.5f}, true},
                                           ArrowCase{"behind_the_camera", {0, 0, -30}, false},
                                           ArrowCase{"far_to_the_side", {60, 0, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A target 2 units inside the camera's view (0 units inside the 2-unit inset): between the two
// margins, so the arrow keeps what it did — on the target if it was there, at the player if not.
TEST_F(TutorialTest, TheArrowKeepsItsPlaceNearTheEdgeOfTheView) {
    // Runs the same edge position from both earlier states, with a fresh scene each time so that
    // no focus carries over from the first pass.
    for (const bool startFocused : {true, false}) {
        PanelWorld& w = p;
        w.Load(TutorialScene({.savedStep = "Done"}));
        sv::Camera* cam = w.w.Component<sv::Camera>("Main Camera");
        sv::Plane planes[6];
        sv::ExtractFrustumPlanes(cam->viewProjectionMatrix(), planes);
        // On the view's axis, 40 units out: far from every plane.
        const sv::Vector3 inView =
            cam->transform()->position() + cam->transform()->forward() * 40.0f;
        const sv::Plane& left = planes[0];
        // Slides the point along the plane's normal until 2 units are left. If the start were 20
        // units from the plane, it would move by 18. Distances are positive on the inner side, so
        // subtracting moves it toward the edge.
        const sv::Vector3 edge = inView - left.normal * (left.GetDistanceToPoint(inView) - 2);
        ASSERT_NEAR(left.GetDistanceToPoint(edge), 2, 1e-3f);
        // Keeps the other five planes more than 6 units away, so the left plane alone decides what
        // the arrow does.
        for (int i = 1; i < 6; ++i) ASSERT_GT(planes[i].GetDistanceToPoint(edge), 6) << i;

        sv::Transform* target = ShelfTransform("s");
        // Puts the arrow in the wanted state first: a target on the view's axis gives focus, one
        // behind the camera leaves the arrow at the player.
        target->SetPosition(startFocused ? inView : sv::Vector3{0, 0, -30});
        w.WalkTo({0, 0, -2}, 1);
        arrow()->SetPlayer(w.player->transform());
        arrow()->SetFocusObject(w.UnlockerOf("s"));
        arrow()->Activate(true);
        Seconds(2);
        ASSERT_EQ(arrow()->LastFocused(), startFocused);
        target->SetPosition(edge);
        Seconds(2);
        EXPECT_EQ(arrow()->LastFocused(), startFocused) << startFocused;
        const sv::Vector3 expected = startFocused ? edge : w.player->transform()->position();
        EXPECT_NEAR((arrow()->transform()->position() - expected).Magnitude(), 0, 0.01f);
        // One more unit out of the view: a focused arrow still holds; 3 units in: it jumps on.
        const sv::Vector3 next = edge + left.normal * (startFocused ? -3.0f : 5.0f);
        // The distance to the left plane becomes 2 - 3 = -1 for the focused arrow, just outside
        // the view, and 2 + 5 = 7 for the other, well inside. Both must end up on the target, one
        // by holding on and the other by switching.
        target->SetPosition(next);
        Seconds(2);
        EXPECT_TRUE(arrow()->LastFocused()) << startFocused;
    }
}

// Follows the circle through hidden, tracking and closing. The tutorial is already done in this
// scene, so the test alone moves the circle.
TEST_F(TutorialTest, TheCircleIsHiddenAtStartAndTracksItsTargetOnTheScreen) {
    p.Load(TutorialScene({.savedStep = "Done"}));
    sv::Scene& s = p.w.engine.scene();
    auto* parent = s.CreateGameObject("CircleParent")->AddComponent<sv::UiImage>();
    parent->SetSize({1280, 720});
    parent->SetAlpha(0);
    sv::GameObject* maskObject = s.CreateGameObject("Mask");
    auto* mask = maskObject->AddComponent<sv::UiImage>();
    mask->SetShape(sv::ImageShape::Ring);
    mask->SetSize({60, 60});
    sv::Camera* cam = p.w.Component<sv::Camera>("Main Camera");
    CirclePointer* circle = CirclePointer::I();
    ASSERT_NE(circle, nullptr);
    // The parts have to be handed over before InitializeStartup, which then puts the circle into
    // its hidden starting state.
    circle->Configure(parent, mask, cam);
    circle->InitializeStartup();  // as the bootstrap does with a configured scene
    Seconds(0.5);
    EXPECT_FALSE(circle->IsActivated());
    EXPECT_FALSE(maskObject->activeSelf()) << "hidden at start";

    ShelfTransform("s")->SetPosition({2, 0, 1});
    circle->SetFocusObject(p.UnlockerOf("s"));
    circle->Activate(true);
    // Checked without running a frame: Activate shows the mask immediately.
    EXPECT_TRUE(maskObject->activeSelf());
    Seconds(1);
    // Brings the screen rectangles up to date with the last frame's movement before ScreenRect is
    // read below.
    p.w.engine.ui().Layout();
    const sv::Vector3 focus = circle->FocusPoint();
    EXPECT_GT(focus.Magnitude(), 0.01f) << "moving toward the target";
    // Projects the circle's own focus point, not the shelf's position, because the circle may
    // still be on its way. The mask must match wherever that point is now.
    const sv::Vector3 onScreen = cam->WorldToScreenPoint(focus);
    const sv::Vector2 centre = mask->ScreenRect().Center();
    EXPECT_NEAR(centre.x, onScreen.x, 1.5f);
    EXPECT_NEAR(centre.y, onScreen.y, 1.5f);
    const float distance = (focus - cam->transform()->position()).Magnitude();
    // The scale is inversely proportional to the camera's distance: at 20 units it would be 0.5,
    // at 40 units 0.25.
    EXPECT_NEAR(maskObject->transform()->localScale().x, 10 / distance, 1e-3f) << "zoomed in";

    circle->Activate(false);
    Seconds(0.1);
    // Closing takes a few tenths of a second. At 0.1 s the scale is already above 10 while the
    // circle is still going, and by 0.4 s the mask is switched off.
    EXPECT_GT(circle->ScaleTweened().x, 10) << "widens as it goes";
    Seconds(0.3);
    EXPECT_FALSE(circle->IsActivated());
    EXPECT_FALSE(maskObject->activeSelf());
}

}  // namespace
}  // namespace shopvale::paneltest

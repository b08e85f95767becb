// Where the screen UI puts its elements: screen elements from their anchors (scaled with the
// screen height), world labels projected by the main camera (in front, behind, off screen, sized
// by their world scale and distance), what counts as visible, and the drawing order. Headless:
// the answers are the same as in the window, nothing is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "alloc_counter.h"
#include "platform/engine.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace sv {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class UiLayout : public ::testing::Test {
protected:
    UiLayout() {
        GameObject* go = engine.scene().CreateGameObject("Camera");
        camera = go->AddComponent<Camera>();
        camera->SetFieldOfView(60);
    }

    // A world-space image of 1 x 1 canvas units at `at` with world scale `scale`.
    UiImage* WorldImage(Vector3 at, float scale = 1, Transform* parent = nullptr) {
        GameObject* go = engine.scene().CreateGameObject("Label", parent);
        go->transform()->SetPosition(at);
        go->transform()->SetLocalScale(Vector3::one() * scale);
        auto* image = go->AddComponent<UiImage>();
        image->SetSpace(UiSpace::World);
        image->SetSize({1, 1});
        return image;
    }

    // Pixels per world unit at one metre.
    float FocalPixels() const { return 720.0f / (2 * std::tan(30 * mathf::kDeg2Rad)); }

    Engine engine;
    Camera* camera = nullptr;
};

TEST_F(UiLayout, WorldLabelsAreProjectedByTheMainCamera) {
    struct Case {
        const char* what;
        Vector3 at;
        bool visible;
        Vector2 screen;  // checked when visible
    };
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, true, {640, 360}},
        {"up and right", {2, 1, 10}, true, {640 + 2 * 62.3538f, 360 - 62.3538f}},
        {"behind the camera", {0, 0, -10}, false, {}},
        {"nearer than the near plane", {0, 0, 0.1f}, false, {}},
        {"off to the right", {40, 0, 10}, false, {}},
        {"below the screen", {0, -20, 10}, false, {}},
        {"just inside the left edge", {-10.2f, 0, 10}, true, {640 - 10.2f * 62.3538f, 360}},
    };
    std::vector<UiImage*> images;
    for (const Case& c : cases) images.push_back(WorldImage(c.at));
    engine.Step(kDt);
    for (size_t i = 0; i < images.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(images[i]->VisibleOnScreen(), c.visible) << c.what;
        if (!c.visible) continue;
        EXPECT_NEAR(images[i]->ScreenPosition().x, c.screen.x, 0.05f) << c.what;
        EXPECT_NEAR(images[i]->ScreenPosition().y, c.screen.y, 0.05f) << c.what;
        EXPECT_NEAR(images[i]->Depth(), c.at.z, 1e-4f) << c.what;
    }
    // Behind the camera the depth says so.
    EXPECT_LT(images[2]->Depth(), 0);
}

TEST_F(UiLayout, ALabelsSizeOnScreenFollowsItsScaleAndDistance) {
    UiImage* near = WorldImage({0, 0, 5}, 0.014f);
    UiImage* far = WorldImage({1, 0, 10}, 0.014f);
    near->SetSize({100, 50});
    far->SetSize({100, 50});
    engine.Step(kDt);
    const float expectedNear = 0.014f * FocalPixels() / 5;
    EXPECT_NEAR(near->PixelsPerUnit(), expectedNear, 1e-4f);
    EXPECT_NEAR(near->ScreenRect().width, 100 * expectedNear, 1e-3f);
    EXPECT_NEAR(near->ScreenRect().height, 50 * expectedNear, 1e-3f);
    EXPECT_NEAR(far->ScreenRect().width * 2, near->ScreenRect().width, 1e-3f);
    // The pivot (centre by default) sits on the projected point.
    EXPECT_NEAR(near->ScreenRect().Center().x, 640, 1e-3f);

    // Scaled to zero (a hidden label) it is not visible; scaled back it is.
    near->transform()->SetLocalScale(Vector3::zero());
    engine.Step(kDt);
    EXPECT_FALSE(near->VisibleOnScreen());
    near->transform()->SetLocalScale(Vector3::one() * 0.014f);
    engine.Step(kDt);
    EXPECT_TRUE(near->VisibleOnScreen());
}

TEST_F(UiLayout, ALabelGrowsAndFadesWithItsTweens) {
    UiImage* label = WorldImage({0, 0, 10}, 0);
    label->SetAlpha(0);
    engine.tweens().To(Vector3::zero(), Vector3::one(), 0.5f,
                       [label](Vector3 s) { label->transform()->SetLocalScale(s); });
    engine.tweens().To(0.0f, 1.0f, 0.5f, [label](float a) { label->SetAlpha(a); });
    engine.Step(kDt);
    float lastWidth = label->ScreenRect().width;
    EXPECT_TRUE(label->VisibleOnScreen());
    for (int i = 0; i < 20; ++i) {
        engine.Step(kDt);
        EXPECT_GT(label->ScreenRect().width, lastWidth) << i;
        lastWidth = label->ScreenRect().width;
    }
    for (int i = 0; i < 20; ++i) engine.Step(kDt);
    EXPECT_NEAR(label->ScreenRect().width, FocalPixels() / 10, 1e-3f);
    EXPECT_FLOAT_EQ(label->alpha(), 1);
    // Faded out it is not visible, wherever it is.
    label->SetAlpha(0);
    engine.Step(kDt);
    EXPECT_FALSE(label->VisibleOnScreen());
}

TEST_F(UiLayout, WithoutACameraNoWorldLabelShows) {
    UiImage* label = WorldImage({0, 0, 10});
    camera->SetEnabled(false);
    engine.Step(kDt);
    EXPECT_FALSE(label->VisibleOnScreen());
    camera->SetEnabled(true);
    engine.Step(kDt);
    EXPECT_TRUE(label->VisibleOnScreen());
}

TEST_F(UiLayout, ScreenElementsSitOnTheirAnchorsAndScaleWithTheScreenHeight) {
    GameObject* go = engine.scene().CreateGameObject("Balance");
    auto* text = go->AddComponent<UiText>();
    text->SetAnchor({0, 0});
    text->SetPivot({0, 0});
    text->SetOffset({10, 20});
    text->SetSize({100, 40});
    auto* bar = engine.scene().CreateGameObject("Bar")->AddComponent<UiImage>();
    bar->SetAnchor({1, 1});
    bar->SetPivot({1, 1});
    bar->SetOffset({-8, -8});
    bar->SetSize({200, 20});
    engine.Step(kDt);
    EXPECT_FLOAT_EQ(text->ScreenRect().x, 10);
    EXPECT_FLOAT_EQ(text->ScreenRect().y, 20);
    EXPECT_FLOAT_EQ(text->ScreenRect().width, 100);
    EXPECT_FLOAT_EQ(bar->ScreenRect().x, 1280 - 8 - 200);
    EXPECT_FLOAT_EQ(bar->ScreenRect().y, 720 - 8 - 20);
    EXPECT_TRUE(text->VisibleOnScreen());
    EXPECT_TRUE(bar->VisibleOnScreen());

    // On a screen twice as big everything is twice as big.
    engine.render().SetViewportSize(2560, 1440);
    engine.Step(kDt);
    EXPECT_FLOAT_EQ(engine.ui().ScaleFactor(), 2);
    EXPECT_FLOAT_EQ(text->ScreenRect().x, 20);
    EXPECT_FLOAT_EQ(text->ScreenRect().height, 80);
    EXPECT_FLOAT_EQ(bar->ScreenRect().y, 1440 - 16 - 40);
    // The short side sets the scale: a portrait phone's canvas is 720 units wide.
    engine.render().SetViewportSize(1080, 2340);
    engine.Step(kDt);
    EXPECT_FLOAT_EQ(engine.ui().ScaleFactor(), 1.5f);
    EXPECT_FLOAT_EQ(bar->ScreenRect().x, 1080 - 12 - 300);

    // Pushed off the screen, switched off or on an inactive object: not visible.
    text->SetOffset({-500, 20});
    bar->SetEnabled(false);
    engine.Step(kDt);
    EXPECT_FALSE(text->VisibleOnScreen());
    EXPECT_FALSE(bar->VisibleOnScreen());
    text->SetOffset({10, 20});
    go->SetActive(false);
    engine.Step(kDt);
    EXPECT_FALSE(text->VisibleOnScreen());
    EXPECT_EQ(engine.ui().ElementCount(), 0u);
}

TEST_F(UiLayout, FarLabelsDrawFirstAndTheScreenUiOnTop) {
    // Two labels, each a panel with a text slightly in front of it.
    auto label = [&](const char* name, float z) {
        GameObject* root = engine.scene().CreateGameObject(name);
        root->transform()->SetPosition({0, 0, z});
        root->transform()->SetLocalScale(Vector3::one() * 0.014f);
        root->AddComponent<UiGroup>();
        UiImage* panel = WorldImage({0, 0, z}, 1, root->transform());
        panel->SetOrder(0);
        GameObject* t = engine.scene().CreateGameObject("Text", root->transform());
        t->transform()->SetLocalPosition({0, 0, -3});
        auto* text = t->AddComponent<UiText>();
        text->SetSpace(UiSpace::World);
        text->SetOrder(2);
        return std::pair<UiImage*, UiText*>(panel, text);
    };
    auto* hud = engine.scene().CreateGameObject("Hud")->AddComponent<UiImage>();
    const auto near = label("Near", 5);
    const auto far = label("Far", 12);
    engine.Step(kDt);
    const std::vector<UiElement*> expected = {far.first, far.second, near.first, near.second, hud};
    EXPECT_EQ(engine.ui().DrawList(), expected);
    // The text is nearer than its panel, yet drawn after it: it belongs to the panel's label.
    EXPECT_LT(near.second->Depth(), near.first->Depth());

    // Fading the group fades every element of the label.
    near.first->group()->SetAlpha(0);
    engine.Step(kDt);
    EXPECT_FALSE(near.first->VisibleOnScreen());
    EXPECT_FALSE(near.second->VisibleOnScreen());
    EXPECT_TRUE(far.first->VisibleOnScreen());
}

TEST_F(UiLayout, ASteadyFrameAllocatesNothing) {
    for (int i = 0; i < 50; ++i) WorldImage({float(i % 7) - 3, 0, 5 + float(i)}, 0.5f);
    auto* text = engine.scene().CreateGameObject("Hud")->AddComponent<UiText>();
    text->SetText("1,250<sprite=0>");
    for (int i = 0; i < 3; ++i) engine.Step(kDt);
    test::AllocationCounter allocations;
    for (int i = 0; i < 10; ++i) engine.ui().Layout();
    EXPECT_EQ(allocations.Count(), 0u);
}

}  // namespace
}  // namespace sv

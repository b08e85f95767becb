// The slider control on the screen UI, driven by a scripted pointer as the window's mouse drives
// it: a press jumps the value to the pointer's place on the track, a drag while held follows it
// (beyond the ends it stops there), the release sets it a last time; the value's listeners hear
// each change; a slider that is not interactable, has no value model or was closed under the
// finger does nothing; other elements' presses do not drag it.
#include "platform/ui/ui_slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "alloc_counter.h"
#include "platform/engine.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_button.h"

namespace sv {
namespace {

class SliderControl : public ::testing::Test {
protected:
    // A 300 x 40 slider whose top-left corner is at (100, 100): the handle (radius 20) travels
    // from x = 120 (the minimum) to x = 380 (the maximum).
    UiSlider* MakeSlider(float min = 0, float max = 1, float value = 0.5f) {
        GameObject* go = engine.scene().CreateGameObject("Slider");
        auto* model = go->AddComponent<Slider>();
        model->SetRange(min, max);
        model->SetValueWithoutNotify(value);
        model->onValueChanged.AddListener([this](float v) { heard.push_back(v); });
        auto* s = go->AddComponent<UiSlider>();
        s->SetAnchor({0, 0});
        s->SetPivot({0, 0});
        s->SetOffset({100, 100});
        s->SetSize({300, 40});
        engine.Step(1.0f / 60);
        engine.ui().Layout();
        return s;
    }
    ScreenUi& ui() { return engine.ui(); }
    // Pixels: 720 high headless, so one reference pixel is one pixel.
    static Vector2 At(float x) { return {x, 120}; }

    Engine engine;
    std::vector<float> heard;
};

TEST_F(SliderControl, PressDragAndReleaseMoveTheValueAlongTheTrack) {
    struct Case {
        const char* what;
        float min, max, start;
        std::vector<float>
            path;  // press at the first x, drag through the middle, release at the last
        float value;
        std::vector<float> heard;
    };
    const std::vector<Case> cases = {
        {"press on the handle, drag to the left end", 0, 1, 0.5f, {250, 185, 120}, 0, {0.25f, 0}},
        {"press jumps, release where it is", 0, 1, 0.5f, {315, 315}, 0.75f, {0.75f}},
        {"dragged beyond the ends it stops", 0, 1, 0.5f, {250, 900, -50}, 0, {1, 0}},
        {"a range of 0 to 10", 0, 10, 0, {120, 380}, 10, {10}},
        {"a reversed range", 1, 0, 1, {120, 380}, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        UiSlider* s = MakeSlider(c.min, c.max, c.start);
        ui().PointerDown(At(c.path.front()));
        EXPECT_TRUE(s->dragging());
        for (size_t i = 1; i + 1 < c.path.size(); ++i) ui().PointerMove(At(c.path[i]));
        ui().PointerUp(At(c.path.back()));
        EXPECT_FALSE(s->dragging());
        EXPECT_NEAR(s->model()->value(), c.value, 1e-4f);
        ASSERT_EQ(heard.size(), c.heard.size());
        for (size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(heard[i], c.heard[i], 1e-4f);
        s->gameObject()->SetActive(false);
    }
}

TEST_F(SliderControl, TheHandleStaysInsideTheRectAtBothEnds) {
    UiSlider* s = MakeSlider();
    const UiRect r = s->ScreenRect();
    EXPECT_FLOAT_EQ(s->HandlePoint(0).x - s->HandleRadius(), r.x);
    EXPECT_FLOAT_EQ(s->HandlePoint(1).x + s->HandleRadius(), r.x + r.width);
    EXPECT_FLOAT_EQ(s->HandlePoint(0.5f).y, r.y + r.height / 2);
    EXPECT_FLOAT_EQ(s->NormalizedAt(s->HandlePoint(0.3f)), 0.3f);
}

TEST_F(SliderControl, AnIdleSliderIgnoresThePointer) {
    struct Case {
        const char* what;
        bool interactable, model, closeOnPress;
    };
    for (const Case& c :
         {Case{"not interactable", false, true, false}, Case{"no value model", true, false, false},
          Case{"closed under the finger", true, true, true}}) {
        SCOPED_TRACE(c.what);
        heard.clear();
        UiSlider* s = MakeSlider();
        s->SetInteractable(c.interactable);
        if (!c.model) engine.scene().Destroy(s->model());
        engine.Step(1.0f / 60);  // destruction takes effect at the end of the frame
        ui().Layout();
        if (c.closeOnPress)
            s->model()->onValueChanged.AddListener(
                [s](float) { s->gameObject()->SetActive(false); });
        ui().PointerDown(At(150));
        ui().PointerMove(At(350));
        ui().PointerUp(At(350));
        EXPECT_FALSE(s->dragging());
        if (s->model()) {
            // Closed under the finger: the press itself was heard, the drag and release not.
            EXPECT_EQ(heard.size(), c.closeOnPress ? 1u : 0u);
        }
        s->gameObject()->SetActive(false);
    }
}

TEST_F(SliderControl, DraggingFramesAllocateNothing) {
    UiSlider* s = MakeSlider();
    heard.reserve(64);  // the test's own record of the values
    ui().PointerDown(At(150));
    engine.Step(1.0f / 60);
    test::AllocationCounter allocations;
    for (int i = 0; i < 30; ++i) {
        ui().PointerMove(At(150 + float(i) * 7));
        engine.Step(1.0f / 60);
    }
    EXPECT_EQ(allocations.Count(), 0u);
    ui().PointerUp(At(360));
    EXPECT_GT(s->model()->value(), 0.9f);
}

TEST_F(SliderControl, AMoveWithoutAPressOnItDoesNotDragIt) {
    UiSlider* s = MakeSlider();
    GameObject* go = engine.scene().CreateGameObject("Button");
    auto* b = go->AddComponent<UiButton>();
    b->SetAnchor({0, 0});
    b->SetPivot({0, 0});
    b->SetOffset({100, 300});
    b->SetSize({200, 80});
    engine.Step(1.0f / 60);
    ui().PointerMove(At(300));     // nothing held
    ui().PointerDown({150, 340});  // on the button
    ui().PointerMove(At(300));     // across the slider
    ui().PointerUp(At(300));
    EXPECT_FALSE(s->dragging());
    EXPECT_FLOAT_EQ(s->model()->value(), 0.5f);
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace sv

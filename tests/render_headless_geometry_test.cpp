// The headless game builds no frame geometry (pipeline().headlessGeometry off): nothing draws it.
// The game logic must still get the same camera answers: the same visibility callbacks in the
// same order, for plain and for skinned (dynamic) renderers, including ones that move.
#include "platform/render/skinned_mesh.h"
#include "render_fixture.h"

namespace sv::test {
namespace {

class HeadlessGeometry : public RenderTest, public ::testing::WithParamInterface<bool> {
protected:
    HeadlessGeometry() {
        MakeCamera({0, 5, -10}, {20, 0, 0});
        render().pipeline().headlessGeometry = GetParam();
    }

    struct Seen {
        std::vector<bool> plain, farAway, skinned;
    };

    // A plain cube in view, one behind the camera, a skinned cube in view that walks out of the
    // view and back.
    Seen Run() {
        MeshRenderer* plain = MakeRenderer({0, 0, 0});
        MeshRenderer* farAway = MakeRenderer({0, 0, -60});
        GameObject* walker = scene().CreateGameObject("Walker");
        walker->transform()->SetPosition({1, 0, 0});
        auto* skinned = walker->AddComponent<SkinnedMeshRenderer>();
        skinned->SetSharedMesh(cube);
        auto* a = plain->gameObject()->AddComponent<VisibilityRecorder>();
        auto* b = farAway->gameObject()->AddComponent<VisibilityRecorder>();
        auto* c = walker->AddComponent<VisibilityRecorder>();
        Step(3);
        EXPECT_TRUE(skinned->isVisible());
        walker->transform()->SetPosition({0, 0, -80});  // behind the camera
        Step(2);
        EXPECT_FALSE(skinned->isVisible());
        walker->transform()->SetPosition({-1, 0, 1});
        Step(2);
        EXPECT_TRUE(skinned->isVisible());
        return {a->events, b->events, c->events};
    }
};

TEST_P(HeadlessGeometry, VisibilityIsTheSameWithOrWithoutTheFrameGeometry) {
    const Seen seen = Run();
    EXPECT_EQ(seen.plain, (std::vector<bool>{true}));
    EXPECT_TRUE(seen.farAway.empty());
    EXPECT_EQ(seen.skinned, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(render().stats().visibleRenderers, 2u);
    EXPECT_FALSE(render().backend().DrawsPixels());
    EXPECT_EQ(render().PreparesGeometry(), GetParam());
    if (GetParam()) {
        EXPECT_GT(render().stats().instances, 0u);
        EXPECT_GT(render().stats().dynamicVertices, 0u);
        EXPECT_GT(render().stats().plannedDrawCalls, 0u);
    } else {
        EXPECT_EQ(render().stats().instances, 0u);
        EXPECT_EQ(render().stats().dynamicVertices, 0u);
        EXPECT_EQ(render().stats().plannedDrawCalls, 0u);
        EXPECT_TRUE(render().frame().batches.empty());
        EXPECT_TRUE(render().frame().dynamicVertices.empty());
    }
}

// Without the frame geometry only the renderers someone reads are tested: one with a listener
// on its object (from the moment the listener is added), one a reader follows (until it stops
// following); a renderer nobody reads answers false and costs no camera test. With the
// geometry built every renderer is tested, for drawing.
TEST_P(HeadlessGeometry, OnlyRenderersSomeoneReadsAreTestedWithoutTheGeometry) {
    MeshRenderer* unread = MakeRenderer({0, 0, 0});
    MeshRenderer* heard = MakeRenderer({1, 0, 0});
    MeshRenderer* followed = MakeRenderer({-1, 0, 0});
    followed->FollowVisibility(true);
    Step(2);
    const bool built = GetParam();
    EXPECT_EQ(unread->isVisible(), built) << "nobody reads it";
    EXPECT_EQ(heard->isVisible(), built) << "its listener comes next";
    EXPECT_TRUE(followed->isVisible());

    auto* recorder = heard->gameObject()->AddComponent<VisibilityRecorder>();
    Step(1);
    EXPECT_TRUE(heard->isVisible());
    EXPECT_EQ(recorder->events, built ? std::vector<bool>{} : std::vector<bool>{true})
        << "heard from the frame its listener came";
    EXPECT_EQ(render().stats().visibleRenderers, built ? 3u : 2u);

    followed->FollowVisibility(false);
    Step(1);
    EXPECT_EQ(followed->isVisible(), built) << "no longer followed";
    scene().Destroy(recorder);
    Step(2);
    EXPECT_EQ(heard->isVisible(), built) << "its listener went";
}

INSTANTIATE_TEST_SUITE_P(Render, HeadlessGeometry, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Built") : std::string("Skipped");
                         });

}  // namespace
}  // namespace sv::test

// The OpenGL backend in a real window (Xvfb in CI): small scenes with known colours, read back
// through the window's screenshot, and the draw calls it issues. Without a display these skip.
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/gl_backend.h"
#include "platform/window/window.h"
#include "render_fixture.h"

namespace sv::test {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

class GlBackend : public RenderTest {
protected:
    static constexpr int kW = 320, kH = 240;

    void SetUp() override {
        if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
        WindowSettings s;
        s.title = "Shopvale renderer test";
        s.width = kW;
        s.height = kH;
        s.vsync = false;
        s.resizable = false;
        ASSERT_TRUE(window.Open(s));
        auto backend = MakeGlRenderBackend();
        ASSERT_NE(backend, nullptr);
        render().SetBackend(std::move(backend));
        shot = (fs::temp_directory_path() / ("shopvale_gl_" + std::to_string(getpid()) + ".png"))
                   .string();
    }
    void TearDown() override {
        render().SetBackend(nullptr);  // while the context is current
        window.Close();
        std::error_code ignored;
        if (!shot.empty()) fs::remove(shot, ignored);
    }

    // Steps the engine and draws `frames` frames, then reads the last one back.
    void Frame(int frames = 2) {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(window.PollEvents());
            Step();
            window.BeginFrame();
            render().Draw(window.Width(), window.Height());
            window.EndFrame();
        }
        ASSERT_TRUE(window.SaveScreenshot(shot));
        pixels.clear();
        int channels = 0;
        unsigned char* data = stbi_load(shot.c_str(), &w, &h, &channels, 3);
        ASSERT_NE(data, nullptr);
        pixels.assign(data, data + size_t(w) * h * 3);
        stbi_image_free(data);
    }
    Rgb At(int x, int y) const {
        const unsigned char* p = &pixels[(size_t(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
    Rgb AtWorld(const Camera* c, Vector3 p) const {
        // The drawable may be larger than the window on high-DPI screens; the camera knows it.
        const Vector3 s = c->WorldToScreenPoint(p);
        return At(int(s.x), int(s.y));
    }

    Window window;
    std::string shot;
    std::vector<unsigned char> pixels;
    int w = 0, h = 0;
};

TEST_F(GlBackend, DrawsColouredPartsWhereTheCameraSeesThem) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0}, 60);
    scene().CreateGameObject("Sun")->AddComponent<DirectionalLight>()->transform()->SetEulerAngles(
        {20, 10, 0});
    render().pipeline().shadows = false;
    Mesh* red = MakeMesh({Part(PrimitiveShape::Box, {}, {1, 1, 1}, {1, 0, 0, 1}, true)});
    Mesh* green = MakeMesh({Part(PrimitiveShape::Sphere, {}, {1, 1, 1}, {0, 1, 0, 1}, true)});
    MakeRenderer({-1.2f, 0, 6}, red);
    MakeRenderer({1.2f, 0, 6}, green);
    Frame();

    const Rgb left = AtWorld(cam, {-1.2f, 0, 5.5f});
    const Rgb right = AtWorld(cam, {1.2f, 0, 5.5f});
    EXPECT_GT(left.r, 100);
    EXPECT_LT(left.g, 40);
    EXPECT_GT(right.g, 100);
    EXPECT_LT(right.r, 40);
    // The world's +X is on the right of the picture: the green sphere's side.
    EXPECT_GT(cam->WorldToScreenPoint({1.2f, 0, 6}).x, w / 2);
    // Elsewhere the camera's background colour.
    const Color bg = cam->backgroundColor();
    const Rgb corner = At(2, 2);
    EXPECT_NEAR(corner.r, bg.r * 255, 3);
    EXPECT_NEAR(corner.g, bg.g * 255, 3);
    EXPECT_NEAR(corner.b, bg.b * 255, 3);
    EXPECT_EQ(render().backend().LastDrawCalls(), render().stats().plannedDrawCalls);
    EXPECT_EQ(render().backend().LastDrawCalls(), 2u);
}

TEST_F(GlBackend, FacesTurnedToTheLightAreBrighter) {
    // A box seen from its front-left corner with the light travelling along +X: the -X face
    // takes the light nearly head-on, the -Z face only at a glancing angle.
    Camera* cam = MakeCamera({-3, 0, -3}, {0, 45, 0}, 60);
    GameObject* sun = scene().CreateGameObject("Sun");
    sun->transform()->SetEulerAngles({10, 80, 0});  // travelling towards +X: lights -X faces
    sun->AddComponent<DirectionalLight>();
    render().pipeline().shadows = false;
    Mesh* grey = MakeMesh({Part(PrimitiveShape::Box, {}, {2, 2, 2}, {0.8f, 0.8f, 0.8f, 1}, true)});
    MakeRenderer({0, 0, 0}, grey);
    Frame();
    const Rgb leftFace = AtWorld(cam, {-1, 0, 0});
    const Rgb frontFace = AtWorld(cam, {0, 0, -1});
    EXPECT_GT(leftFace.r, frontFace.r + 30) << "the face turned to the light is the brighter one";
}

TEST_F(GlBackend, ShadowsDarkenTheFloorUnderACaster) {
    Camera* cam = MakeCamera({0, 8, -8}, {45, 0, 0}, 60);
    GameObject* sun = scene().CreateGameObject("Sun");
    sun->transform()->SetEulerAngles({90, 0, 0});  // straight down
    auto* light = sun->AddComponent<DirectionalLight>();
    light->shadowStrength = 1;
    Mesh* floor = MakeMesh(
        {Part(PrimitiveShape::Box, {0, -0.05f, 0}, {20, 0.1f, 20}, {0.9f, 0.9f, 0.9f, 1}, true)});
    Mesh* slab = MakeMesh({Part(PrimitiveShape::Box, {}, {2, 0.2f, 2})});
    MakeRenderer({0, 0, 0}, floor);
    MakeRenderer({-3, 3, 0}, slab);  // floating slab: its shadow is straight below it
    Frame();
    const Rgb shaded = AtWorld(cam, {-3, 0, -0.6f});
    const Rgb open = AtWorld(cam, {3, 0, -0.6f});
    EXPECT_GT(open.r, shaded.r + 60) << "no shadow under the slab";

    render().pipeline().shadows = false;
    Frame();
    const Rgb unshaded = AtWorld(cam, {-3, 0, -0.6f});
    EXPECT_NEAR(unshaded.r, open.r, 6) << "with shadows off the floor is even";
}

// Casters that stand still keep their shadow depth between frames; one that moves again must
// take its shadow along, and when nothing changes the shadow map is not drawn at all.
TEST_F(GlBackend, ShadowsFollowACasterThatSettlesMovesAndSettlesAgain) {
    Camera* cam = MakeCamera({0, 8, -8}, {45, 0, 0}, 60);
    GameObject* sun = scene().CreateGameObject("Sun");
    sun->transform()->SetEulerAngles({90, 0, 0});  // straight down
    sun->AddComponent<DirectionalLight>()->shadowStrength = 1;
    Mesh* floor = MakeMesh(
        {Part(PrimitiveShape::Box, {0, -0.05f, 0}, {20, 0.1f, 20}, {0.9f, 0.9f, 0.9f, 1}, true)});
    Mesh* slab = MakeMesh({Part(PrimitiveShape::Box, {}, {2, 0.2f, 2})});
    MakeRenderer({0, 0, 0}, floor);
    MeshRenderer* caster = MakeRenderer({-3, 3, 0}, slab);
    const Vector3 left{-3, 0, -0.6f}, right{3, 0, -0.6f};

    Frame(40);  // long enough for both to settle
    EXPECT_GT(AtWorld(cam, right).r, AtWorld(cam, left).r + 60) << "no settled shadow";
    EXPECT_EQ(render().backend().LastDrawCalls(), render().frame().batches.size())
        << "nothing moved, yet the shadow map was drawn again";

    caster->transform()->SetPosition({3, 3, 0});
    Frame(1);
    EXPECT_GT(AtWorld(cam, left).r, AtWorld(cam, right).r + 60) << "the shadow stayed behind";

    Frame(40);
    EXPECT_GT(AtWorld(cam, left).r, AtWorld(cam, right).r + 60) << "lost when it settled again";
}

TEST_F(GlBackend, DynamicMeshesAreDrawnInOneCall) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0}, 60);
    render().pipeline().shadows = false;
    MeshData data;
    AppendPrimitive(PrimitiveShape::Box, {0.8f, 0.8f, 0.8f}, data);
    for (MeshVertex& v : data.vertices) {
        v.color[0] = 0;
        v.color[1] = 0;
    }
    data.RecalculateBounds();
    for (int i = 0; i < 4; ++i) MakeRenderer({-1.5f + float(i), 0, 6})->SetDynamicMesh(&data);
    Frame();
    EXPECT_EQ(render().backend().LastDrawCalls(), 1u);
    for (int i = 0; i < 4; ++i) {
        const Rgb c = AtWorld(cam, {-1.5f + float(i), 0, 5.6f});
        EXPECT_GT(c.b, 80) << i;
        EXPECT_LT(c.r, 30) << i;
    }
}

}  // namespace
}  // namespace sv::test

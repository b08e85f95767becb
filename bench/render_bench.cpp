// Cost of drawing a full store: 30 display shelves of products (the game's own product meshes),
// floor, walls, a cashbox and 50 characters as capsule compounds, all in view with shadows on.
// Reports the draw calls a frame takes (goal: fewer than 64), the instances, and the heap
// allocations of a steady-state render step (goal: none).
//
//   BM_RenderStep/0    the render step alone (camera, culling, batching), headless backend
//   BM_RenderStep/1    the same with the characters on the dynamic mesh path (merged, posed
//                      meshes handed over each frame, as skinned characters are)
//   BM_RenderStoreGl   render step plus the OpenGL draw into a real window; skipped without a
//                      display. Counts the draw calls the GL backend really issued.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render/camera.h"
#include "platform/render/gl_backend.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_world.h"
#include "platform/window/window.h"

namespace {

sv::MeshPart Part(sv::PrimitiveShape shape, sv::Vector3 position, sv::Vector3 scale,
                  sv::Color color, sv::Vector3 rotation = {}) {
    sv::MeshPart p;
    p.shape = shape;
    p.position = position;
    p.rotation = rotation;
    p.scale = scale;
    p.color = color;
    p.useColor = true;
    return p;
}

// A person of capsules: legs, body, arms, head.
std::unique_ptr<sv::Mesh> CharacterMesh() {
    using S = sv::PrimitiveShape;
    auto m = std::make_unique<sv::Mesh>();
    const sv::Color skin{0.96f, 0.78f, 0.62f}, shirt{0.25f, 0.55f, 0.85f},
        trousers{0.2f, 0.22f, 0.3f};
    m->parts = {Part(S::Capsule, {-0.12f, 0.42f, 0}, {0.18f, 0.84f, 0.18f}, trousers),
                Part(S::Capsule, {0.12f, 0.42f, 0}, {0.18f, 0.84f, 0.18f}, trousers),
                Part(S::Capsule, {0, 1.1f, 0}, {0.46f, 0.7f, 0.3f}, shirt),
                Part(S::Capsule, {-0.31f, 1.08f, 0}, {0.13f, 0.62f, 0.13f}, shirt, {0, 0, 8}),
                Part(S::Capsule, {0.31f, 1.08f, 0}, {0.13f, 0.62f, 0.13f}, shirt, {0, 0, -8}),
                Part(S::Sphere, {0, 1.6f, 0}, {0.3f, 0.32f, 0.3f}, skin)};
    m->MarkChanged();
    return m;
}

class Store {
public:
    static constexpr int kShelves = 30;
    static constexpr int kCharacters = 50;

    explicit Store(bool dynamicCharacters) {
        std::string error;
        if (!engine.LoadAssets(&error)) sv::Log::Error("render bench: {}", error);
        sv::Scene& s = engine.scene();
        sv::AssetDatabase& assets = engine.assets();
        sv::Material* surface = assets.Get<sv::Material>("material.store.surface");
        sv::Material* clean = assets.Get<sv::Material>("material.item.clean");
        std::vector<sv::Mesh*> products;
        for (sv::Mesh* m : All<sv::Mesh>())
            if (m->id().rfind("mesh.product.", 0) == 0) products.push_back(m);

        sv::GameObject* cam = s.CreateGameObject("Camera");
        cam->transform()->SetPosition({0, 30, -30});
        cam->transform()->SetEulerAngles({45, 0, 0});
        cam->AddComponent<sv::Camera>()->SetFieldOfView(60);
        sv::GameObject* sun = s.CreateGameObject("Sun");
        sun->transform()->SetEulerAngles({50, -30, 0});
        sun->AddComponent<sv::DirectionalLight>();
        engine.render().pipeline().shadowDistance = 60;  // the whole store gets shadows

        Add(nullptr, {0, 0, 0}, {2, 1, 2}, assets.Get<sv::Mesh>("mesh.store.floor"), surface);
        Add(nullptr, {0, 0, 16}, {40, 1, 1}, assets.Get<sv::Mesh>("mesh.store.wall"), surface);
        Add(nullptr, {4, 0, -14}, {1, 1, 1}, assets.Get<sv::Mesh>("mesh.store.cashbox"), surface);
        for (int i = 0; i < kShelves; ++i) {
            sv::Transform* shelf =
                Add(nullptr, {-15.0f + 6.0f * float(i % 6), 0, -10.0f + 5.0f * float(i / 6)},
                    {1, 1, 1}, assets.Get<sv::Mesh>("mesh.store.shelf"), surface);
            const float boards[4] = {0.12f, 0.45f, 0.85f, 1.25f};
            for (int b = 0; b < 4; ++b)
                for (int k = 0; k < 8; ++k) {
                    sv::Mesh* m = products[size_t(i * 4 + b) % products.size()];
                    Add(shelf, {-1.0f + 0.28f * float(k), boards[b] + 0.15f, -0.05f}, {1, 1, 1}, m,
                        clean);
                }
        }
        character_ = CharacterMesh();
        sv::BakeMesh(*character_, characterData_);
        for (int i = 0; i < kCharacters; ++i) {
            sv::Transform* t =
                Add(nullptr, {-18.0f + 0.73f * float(i), 0, -13.0f + 0.5f * float(i % 7)},
                    {1, 1, 1}, character_.get(), surface);
            if (dynamicCharacters)
                t->gameObject()->GetComponent<sv::MeshRenderer>()->SetDynamicMesh(&characterData_);
        }
        engine.render().SetViewportSize(1280, 720);
        for (int i = 0; i < 3; ++i) engine.Step(1.0f / 60.0f);  // wake, start, size the buffers
    }

    sv::Engine engine;

private:
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        engine.assets().All(out);
        return out;
    }

    sv::Transform* Add(sv::Transform* parent, sv::Vector3 position, sv::Vector3 scale,
                       sv::Mesh* mesh, sv::Material* material) {
        sv::GameObject* go = engine.scene().CreateGameObject("Look", parent);
        go->transform()->SetLocalPosition(position);
        go->transform()->SetLocalScale(scale);
        auto* r = go->AddComponent<sv::MeshRenderer>();
        r->SetMesh(mesh);
        r->SetMaterial(material);
        return go->transform();
    }

    std::unique_ptr<sv::Mesh> character_;
    sv::MeshData characterData_;
};

void Report(benchmark::State& state, const sv::RenderWorld& render, uint64_t allocations) {
    const sv::RenderStats& stats = render.stats();
    state.counters["draw_calls"] = double(stats.plannedDrawCalls);
    state.counters["batches"] = double(stats.batches);
    state.counters["shadow_batches"] = double(stats.shadowBatches);
    state.counters["visible"] = double(stats.visibleRenderers);
    state.counters["instances"] = double(stats.instances);
    state.counters["dynamic_vertices"] = double(stats.dynamicVertices);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
}

void BM_RenderStep(benchmark::State& state) {
    Store store(state.range(0) != 0);
    sv::RenderWorld& render = store.engine.render();
    const uint64_t before = bench::Allocations();
    for (auto _ : state) render.LateStep();
    const uint64_t allocations = bench::Allocations() - before;
    Report(state, render, allocations);
    if (render.stats().plannedDrawCalls >= 64)
        state.SkipWithError("the store takes 64 draw calls or more");
    if (allocations != 0) state.SkipWithError("a steady-state render step allocated on the heap");
}
BENCHMARK(BM_RenderStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderStoreGl(benchmark::State& state) {
    if (!sv::Window::DisplayAvailable()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    sv::Window window;
    sv::WindowSettings settings;
    settings.vsync = false;
    settings.resizable = false;
    if (!window.Open(settings)) {
        state.SkipWithError("the window could not be opened");
        return;
    }
    {
        Store store(false);
        sv::RenderWorld& render = store.engine.render();
        render.SetBackend(sv::MakeGlRenderBackend());
        // The driver compiles its shader variants on the first draws; let it finish.
        for (int i = 0; i < 10; ++i) {
            window.PollEvents();
            render.LateStep();
            window.BeginFrame();
            render.Draw(window.Width(), window.Height());
            window.EndFrame();
        }
        const uint64_t before = bench::Allocations();
        uint64_t inDraw = 0;
        for (auto _ : state) {
            window.PollEvents();
            render.LateStep();
            window.BeginFrame();
            const uint64_t drawStart = bench::Allocations();
            render.Draw(window.Width(), window.Height());
            inDraw += bench::Allocations() - drawStart;
            window.EndFrame();
        }
        // The window's own frame (ImGui, the driver's swap) allocates; the store's draw must not.
        Report(state, render, bench::Allocations() - before);
        state.counters["draw_allocs_per_frame"] =
            benchmark::Counter(double(inDraw) / double(state.iterations()));
        state.counters["gl_draw_calls"] = double(render.backend().LastDrawCalls());
        render.SetBackend(nullptr);  // while the context is still there
    }
    window.Close();
}
BENCHMARK(BM_RenderStoreGl)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

// Cost of the world labels and the HUD: 300 shelf, price and customer labels managed by the hover
// UI (visibility pass, facing the camera, circle and price refresh) and laid out by the screen UI,
// with the player walking so labels keep showing and hiding. Reports the heap allocations of a
// steady-state frame (goal: none).
//
//   BM_HoverLabelsFrame   one engine frame with the labels (hover pass + layout)
//   BM_ScreenUiLayout     the screen UI's layout alone over the same elements
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "alloc_hook.h"
#include "core/bootstrap_manager.h"
#include "economy/player_manager.h"
#include "platform/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/screen_ui.h"
#include "products/hands_collector.h"
#include "ui/hover_ui_manager.h"
#include "ui/timer_ui.h"
#include "ui/unlock_collector_gui.h"

namespace {

class Spot : public sv::Component, public shopvale::IHoverable {
public:
    sv::Transform* GetTransform() const override { return transform(); }
    sv::Vector3 HoverAbove() const override { return transform()->TransformPoint(UIOffset()); }
    sv::Vector3 UIOffset() const override { return {0, 2, 0}; }
    sv::Transform* Center() const override { return transform(); }
    uint8_t Ticks() const override { return 0; }
};

struct LabelStore {
    static constexpr int kLabels = 300;

    LabelStore() {
        sv::Scene& s = engine.scene();
        s.BeginLoad();
        sv::GameObject* managers = s.CreateGameObject("Managers");
        money = managers->AddComponent<shopvale::PlayerManager>();
        labels = managers->AddComponent<shopvale::HoverUIManager>();
        auto* boot = s.CreateGameObject("Bootstrap")->AddComponent<shopvale::BootstrapManager>();
        boot->InitList() = {money, labels};
        sv::GameObject* cam = s.CreateGameObject("Camera");
        cam->transform()->SetPosition({0, 12, -12});
        cam->transform()->SetEulerAngles({45, 0, 0});
        cam->AddComponent<sv::Camera>();
        player = s.CreateGameObject("Player");
        s.FinishLoad();
        money->SetPlayerHands(player->AddComponent<shopvale::HandsCollector>());
        for (int i = 0; i < kLabels; ++i) {
            sv::GameObject* go = s.CreateGameObject("Spot");
            go->transform()->SetPosition({float(i % 20) - 10, 0, float(i / 20) - 7});
            auto* spot = go->AddComponent<Spot>();
            if (i % 2 == 0) {
                labels->AddVisitorTimerUI(spot)->SetTimerValues(float(i % 10) / 10);
            } else {
                labels->AddUnlockUI(nullptr)->SetHoverAbove(spot);
            }
        }
    }
    // Walks the player round the store so labels keep switching.
    void Frame() {
        t += 1.0f / 60.0f;
        player->transform()->SetPosition({std::sin(t * 0.5f) * 8, 0, std::cos(t * 0.3f) * 6});
        engine.Step(1.0f / 60.0f);
    }

    sv::Engine engine;
    shopvale::PlayerManager* money = nullptr;
    shopvale::HoverUIManager* labels = nullptr;
    sv::GameObject* player = nullptr;
    float t = 0;
};

void BM_HoverLabelsFrame(benchmark::State& state) {
    LabelStore store;
    for (int i = 0; i < 240; ++i) store.Frame();  // every label has been shown and hidden once
    const uint64_t before = bench::Allocations();
    for (auto _ : state) store.Frame();
    state.counters["allocs/frame"] =
        benchmark::Counter(double(bench::Allocations() - before) / double(state.iterations()));
    state.counters["elements"] = double(store.engine.ui().ElementCount());
}
BENCHMARK(BM_HoverLabelsFrame);

void BM_ScreenUiLayout(benchmark::State& state) {
    LabelStore store;
    for (int i = 0; i < 240; ++i) store.Frame();
    const uint64_t before = bench::Allocations();
    for (auto _ : state) store.engine.ui().Layout();
    state.counters["allocs/layout"] =
        benchmark::Counter(double(bench::Allocations() - before) / double(state.iterations()));
    state.counters["elements"] = double(store.engine.ui().ElementCount());
}
BENCHMARK(BM_ScreenUiLayout);

// The window's share: the layout and then the draw order read back (sorted only when out of order).
void BM_ScreenUiLayoutAndDrawOrder(benchmark::State& state) {
    LabelStore store;
    for (int i = 0; i < 240; ++i) store.Frame();
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        store.engine.ui().Layout();
        benchmark::DoNotOptimize(store.engine.ui().DrawList().data());
    }
    state.counters["allocs/layout"] =
        benchmark::Counter(double(bench::Allocations() - before) / double(state.iterations()));
    state.counters["elements"] = double(store.engine.ui().ElementCount());
}
BENCHMARK(BM_ScreenUiLayoutAndDrawOrder);

}  // namespace

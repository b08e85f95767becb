// Cost of the characters' looks: dressing a bot (a random outfit merged into one mesh, done once
// per spawn), and a frame of a crowd walking in view of the camera, every character measured,
// animated, re-skinned on the CPU and kicking up dust. The crowd frame reports its heap
// allocations (the goal is none) and the skinned vertices per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "characters/character_rig.h"
#include "characters/person.h"
#include "characters/skin_randomizer.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"

namespace {

using namespace shopvale;

// Walks its character round a circle and runs the person's frame, as a bot manager would.
struct CircleWalker : sv::Component {
    Person* person = nullptr;
    float speed = 3, radius = 4, angle = 0;
    void Update() override {
        angle += speed / radius * sv::Time::deltaTime();
        transform()->SetPosition({radius * std::cos(angle), 0, radius * std::sin(angle)});
        person->UpdateAnimations();
        person->StepsSystem();
    }
};

struct Crowd {
    sv::Engine engine;
    sv::SeededRandomSource seeded{42};
    SkinRandomizer* randomizer = nullptr;
    std::vector<Person*> people;

    explicit Crowd(int count) {
        sv::Random::SetSource(&seeded);
        std::string error;
        if (!engine.LoadAssets(&error)) return;
        sv::Scene& scene = engine.scene();
        randomizer = scene.CreateGameObject("Skins")->AddComponent<SkinRandomizer>();
        randomizer->InitializeStartup();
        engine.assets().All(randomizer->MutableSkins());
        engine.assets().All(randomizer->MutableCostumes());
        sv::GameObject* cam = scene.CreateGameObject("Main Camera");
        cam->AddComponent<sv::Camera>();
        cam->transform()->SetPositionAndRotation({0, 30, 0}, sv::Quaternion::Euler(90, 0, 0));
        const CharacterRigSettings settings = DefaultCharacterRigSettings(engine.assets());
        for (int i = 0; i < count; ++i) {
            sv::GameObject* root = scene.CreateGameObject("Bot");
            const CharacterRig rig = BuildCharacterRig(root, settings);
            auto* person = root->AddComponent<Person>();
            WirePerson(*person, rig);
            auto* walker = root->AddComponent<CircleWalker>();
            walker->person = person;
            walker->radius = 2 + float(i % 8);
            walker->angle = float(i);
            walker->speed = 1.5f + float(i % 5);
            randomizer->RandomCostume(rig.skin, false);
            people.push_back(person);
        }
        engine.Step(1.0f / 60.0f);
        for (Person* p : people) p->BaseAnimationSetup();
    }
    ~Crowd() { sv::Random::SetSource(nullptr); }
};

void BM_DressBot(benchmark::State& state) {
    Crowd crowd(1);
    CharacterSkin* skin = crowd.people.front()->Skin();
    for (auto _ : state) {
        crowd.randomizer->RandomCostume(skin, false);
        benchmark::DoNotOptimize(skin->Merged()->bindMesh().vertices.data());
    }
    state.counters["vertices"] = double(skin->Merged()->bindMesh().vertices.size());
}
BENCHMARK(BM_DressBot)->Unit(benchmark::kMicrosecond);

void BM_CrowdFrame(benchmark::State& state) {
    Crowd crowd(int(state.range(0)));
    for (int i = 0; i < 120; ++i) crowd.engine.Step(1.0f / 60.0f);  // warm up
    const uint64_t before = bench::Allocations();
    for (auto _ : state) crowd.engine.Step(1.0f / 60.0f);
    const uint64_t allocations = bench::Allocations() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["skinned_vertices"] = double(crowd.engine.render().stats().dynamicVertices);
    if (allocations != 0) state.SkipWithError("a steady-state frame allocated on the heap");
}
BENCHMARK(BM_CrowdFrame)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace

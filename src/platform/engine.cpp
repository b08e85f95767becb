#include "platform/engine.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/ads/ad_network.h"
#include "platform/analytics.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/net/network.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_world.h"
#include "platform/ui/screen_ui.h"
#include "platform/scene_loader.h"

#ifndef SHOPVALE_ASSET_DIR
#define SHOPVALE_ASSET_DIR "assets"
#endif

namespace sv {

namespace {
Engine* g_engine = nullptr;
}

// Members are built in declaration order, so settings_ is already filled when routines_ and
// tweens_ read their capacities from it.
Engine::Engine(EngineSettings settings)
    : settings_(std::move(settings)),
      routines_(settings_.routineCapacity),
      tweens_(settings_.tweenCapacity) {
    if (settings_.assetDir.empty()) settings_.assetDir = SHOPVALE_ASSET_DIR;
    g_engine = this;
    physics_ = std::make_unique<PhysicsWorld>();
    AddSystem(physics_.get());
    network_ = std::make_unique<Network>();
    AddSystem(network_.get());
    localization_ = std::make_unique<Localization>(AssetPath("locales"));
    AddSystem(localization_.get());
    analytics_ = std::make_unique<Analytics>();
    AddSystem(analytics_.get());
    ads_ = std::make_unique<AdNetwork>();
    AddSystem(ads_.get());
    input_ = std::make_unique<InputSystem>();
    AddSystem(input_.get());
    navigation_ = std::make_unique<NavigationSystem>();
    AddSystem(navigation_.get());
    render_ = std::make_unique<RenderWorld>();
    AddSystem(render_.get());
    ui_ = std::make_unique<ScreenUi>();  // after the render world: lays out once cameras moved
    AddSystem(ui_.get());
    Time::ResetClock();
    RoutineScheduler::SetCurrent(&routines_);
    scene_ = std::make_unique<Scene>("Empty");
    WireScene(*scene_);
    pool_.Attach(scene_.get());
}

Engine::~Engine() {
    // The scene goes first: its OnDestroy callbacks may still use the services.
    scene_.reset();
    routines_.StopAll();
    // Another engine may have been made since; its registration must stay.
    if (g_engine == this) g_engine = nullptr;
    if (RoutineScheduler::Current() == &routines_) RoutineScheduler::SetCurrent(nullptr);
}

Engine* Engine::Current() { return g_engine; }

std::string Engine::AssetPath(std::string_view relative) const {
    return settings_.assetDir + "/" + std::string(relative);
}

// Needed for each scene before its objects wake: routines and tweens live in the engine, and these
// callbacks end them when their owner or target goes. Tweens are found by the id key of the
// component or object.
void Engine::WireScene(Scene& s) {
    s.onRoutineOwnerStopped = [this](Component* c) { routines_.StopAllOwnedBy(c); };
    s.onComponentDeleted = [this](Component* c) { tweens_.KillAll(c->Id().Key()); };
    s.onObjectDeleted = [this](GameObject* go) { tweens_.KillAll(go->Id().Key()); };
}

bool Engine::LoadAssets(std::string* error) {
    return assets_.LoadDirectory(AssetPath("data"), error);
}

bool Engine::LoadScene(const std::string& name, std::string* error) {
    std::string path = AssetPath("scenes/" + name + ".json");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open the scene file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ReplaceScene(std::make_unique<Scene>(name), ss.str(), name + ".json", error);
}

bool Engine::LoadSceneJson(std::string_view json, std::string_view label, std::string* error) {
    std::string name(label);
    if (auto dot = name.rfind(".json"); dot != std::string::npos) name.resize(dot);
    return ReplaceScene(std::make_unique<Scene>(name), std::string(json), label, error);
}

bool Engine::ReplaceScene(std::unique_ptr<Scene> next, const std::string& json, std::string_view label,
                          std::string* error) {
    next->BeginLoad();
    std::string why;
    // The sv:: is needed: without it the name would find the member function instead.
    if (!sv::LoadSceneJson(*next, json, label, assets_, &why)) {
        Log::Error("Scene not loaded: {}", why);
        if (error) *error = why;
        return false;  // `next` is dropped unwoken; the current scene carries on
    }
    for (EngineSystem* s : systems_) s->OnSceneUnloading(*scene_);
    // Taken out before the old scene is destroyed, so these objects move into the new one instead
    // of dying with it.
    auto persistent = scene_->TakePersistentObjects();
    scene_->ProcessDestroys();
    scene_.reset();
    routines_.StopAll();  // engine-owned routines belonged to the old scene too
    scene_ = std::move(next);
    WireScene(*scene_);
    scene_->AdoptPersistentObjects(std::move(persistent));
    pool_.Attach(scene_.get());
    // Leftover time from the old scene must not trigger fixed steps in the new one.
    fixedAccumulator_ = 0;
    for (EngineSystem* s : systems_) s->BeforeSceneAwake(*scene_);
    scene_->FinishLoad();
    ++sceneLoads_;
    for (EngineSystem* s : systems_) s->OnSceneLoaded(*scene_);
    return true;
}

void Engine::RequestSceneLoad(std::string name) { pendingScene_ = std::move(name); }

// Keeps a plain pointer, so a system must be removed before it is destroyed. Don't add or remove
// systems from inside a hook: the loops over systems_ would lose their iterators.
void Engine::AddSystem(EngineSystem* system) {
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Engine::RemoveSystem(EngineSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::SetApplicationPaused(bool paused) { scene_->BroadcastApplicationPause(paused); }

void Engine::NotifyQuit() {
    scene_->BroadcastApplicationQuit();
    for (EngineSystem* s : systems_) s->OnApplicationQuit();
}

void Engine::Step(float realDelta) {
    if (realDelta < 0) realDelta = 0;
    TimeState& t = Time::Mutable();
    float unscaled = std::min(realDelta, settings_.maxDeltaTime);
    float scaled = unscaled * t.timeScale;
    ++t.frameCount;
    t.unscaledDeltaTime = unscaled;
    t.deltaTime = scaled;
    t.time += scaled;
    t.unscaledTime += unscaled;
    t.realtimeSinceStartup += realDelta;

    Scene& s = *scene_;
    s.RunStarts();

    // Fixed steps run in scaled time: while the game is paused (scale 0.01) they nearly stop.
    fixedAccumulator_ += scaled;
    int steps = 0;
    const float fixed = t.fixedDeltaTime;
    const bool fixedStepsFollow = fixedAccumulator_ >= fixed && settings_.maxFixedStepsPerFrame > 0;
    for (EngineSystem* sys : systems_) sys->FrameBegins(fixedStepsFollow);
    while (fixedAccumulator_ >= fixed && steps < settings_.maxFixedStepsPerFrame) {
        t.inFixedStep = true;
        t.deltaTime = fixed;
        s.RunFixedUpdate();
        for (EngineSystem* sys : systems_) sys->FixedStep(fixed);
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    if (steps == settings_.maxFixedStepsPerFrame && fixedAccumulator_ > fixed) fixedAccumulator_ = fixed;
    t.inFixedStep = false;
    t.deltaTime = scaled;

    s.RunStarts();
    for (EngineSystem* sys : systems_) sys->BeforeUpdate();
    s.RunUpdate();
    routines_.Resume(t.frameCount, t.time, t.realtimeSinceStartup);
    pool_.Update(t.time);
    // Tweens take the time scale in force now: a pause set during this frame's Update also sets
    // the tween scale, and pairing that with the frame's old scale would jump every tween ahead.
    tweens_.Update(unscaled * t.timeScale, unscaled);
    s.RunLateUpdate();
    for (EngineSystem* sys : systems_) sys->LateStep();
    s.ProcessDestroys();

    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        std::string error;
        if (!LoadScene(name, &error)) Log::Error("Scene '{}' could not be reloaded: {}", name, error);
    }
}

}  // namespace sv

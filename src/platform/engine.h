// The engine: owns the services (scene, routines, tweens, pool, audio, assets) and runs the frame.
//
// One frame (Step):
//   1. clock: scaled delta = real delta (capped) x time scale
//   2. Start of newly enabled components
//   3. fixed steps at 50 Hz of scaled time: FixedUpdate, then each system's FixedStep (physics)
//   4. Update, then routines that are due, then delayed pool returns, then tweens
//   5. LateUpdate, then each system's LateStep (rendering, visibility)
//   6. end of frame: deferred destruction, then a requested scene load
// Both the window and the headless program drive the same Step; they differ only in the
// systems and backends they install.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset.h"
#include "platform/audio.h"
#include "platform/pool.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/tween.h"

namespace sv {

class PhysicsWorld;
class Network;
class Localization;
class Analytics;
class AdNetwork;
class InputSystem;
class NavigationSystem;
class RenderWorld;
class ScreenUi;

// A service that hooks into the frame (physics, navigation, rendering ...).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // A frame begins: after its first Start calls, before its fixed steps (fixedStepsFollow
    // when at least one runs this frame). For work whose inputs are all set by then and that can
    // run beside the physics.
    virtual void FrameBegins(bool fixedStepsFollow) {}
    virtual void FixedStep(float dt) {}
    virtual void BeforeUpdate() {}
    virtual void LateStep() {}
    virtual void OnSceneLoaded(Scene& scene) {}
    virtual void OnSceneUnloading(Scene& scene) {}
    // A new scene's objects are built and nothing in it has woken yet (the save restore runs here).
    virtual void BeforeSceneAwake(Scene& scene) {}
    // The program is closing; the components have heard OnApplicationQuit.
    virtual void OnApplicationQuit() {}
};

struct EngineSettings {
    std::string assetDir;            // "" = the build's assets folder
    size_t tweenCapacity = 4096;     // live tweens at once
    size_t routineCapacity = 16384;  // routine slots reserved up front
    float maxDeltaTime = 0.1f;       // a longer frame is simulated as this long (seconds)
    int maxFixedStepsPerFrame = 8;
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    Scene& scene() { return *scene_; }
    RoutineScheduler& routines() { return routines_; }
    TweenManager& tweens() { return tweens_; }
    ObjectPool& pool() { return pool_; }
    Audio& audio() { return audio_; }
    AssetDatabase& assets() { return assets_; }
    PhysicsWorld& physics() { return *physics_; }  // the first system, made with the engine
    Network& network() { return *network_; }                 // TCP requests, polled each frame
    Localization& localization() { return *localization_; }  // string tables (assets/locales)
    Analytics& analytics() { return *analytics_; }           // the local event sink
    AdNetwork& ads() { return *ads_; }  // the simulated advertising network
    InputSystem& input() { return *input_; }  // devices and action maps, updated before Update
    NavigationSystem& navigation() { return *navigation_; }  // surfaces, agents, queries
    RenderWorld& render() { return *render_; }  // cameras, visibility, batches; headless until a window
    ScreenUi& ui() { return *ui_; }  // screen and world-space UI elements, the pointer
    const EngineSettings& settings() const { return settings_; }
    std::string AssetPath(std::string_view relative) const;

    // Loads every data asset under assets/data/. Returns false with the reason on a bad file.
    bool LoadAssets(std::string* error);
    // Loads assets/scenes/<name>.json now, replacing the current scene. On failure the current
    // scene stays as it was and `error` says why.
    bool LoadScene(const std::string& name, std::string* error);
    bool LoadSceneJson(std::string_view json, std::string_view label, std::string* error);
    // Loads a scene at the end of the current frame (the reset reloads the store this way).
    void RequestSceneLoad(std::string name);
    const std::string& sceneName() const { return scene_->name(); }
    uint32_t sceneLoadCount() const { return sceneLoads_; }

    // Runs one frame that took `realDelta` seconds of real time.
    void Step(float realDelta);

    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);

    // Application focus: components hear OnApplicationPause.
    void SetApplicationPaused(bool paused);
    // Tells every component the program is closing (OnApplicationQuit).
    void NotifyQuit();
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

private:
    bool ReplaceScene(std::unique_ptr<Scene> next, const std::string& json, std::string_view label,
                      std::string* error);
    void WireScene(Scene& s);

    EngineSettings settings_;
    RoutineScheduler routines_;
    TweenManager tweens_;
    ObjectPool pool_;
    Audio audio_;
    AssetDatabase assets_;
    std::unique_ptr<PhysicsWorld> physics_;  // outlives the scene: its components unregister
    std::unique_ptr<Network> network_;
    std::unique_ptr<Localization> localization_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<AdNetwork> ads_;
    std::unique_ptr<InputSystem> input_;     // outlives the scene too: its maps unregister
    std::unique_ptr<NavigationSystem> navigation_;  // outlives the scene: agents unregister
    std::unique_ptr<RenderWorld> render_;  // outlives the scene: renderers unregister
    std::unique_ptr<ScreenUi> ui_;         // outlives the scene: elements unregister
    std::unique_ptr<Scene> scene_;
    std::vector<EngineSystem*> systems_;
    std::string pendingScene_;
    double fixedAccumulator_ = 0;
    uint32_t sceneLoads_ = 0;
    bool quitRequested_ = false;
};

}  // namespace sv

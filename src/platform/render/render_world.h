// RenderWorld: the engine system behind every renderer, camera and light.
//
// Sections: 1. what one render step does  2. settings and statistics  3. the class
//
// 1. LateStep, after every LateUpdate of the frame:
//    a. cameras: each enabled VirtualCamera computes its pose; the main camera's CameraBrain
//       picks the live one, blends, and moves the camera (virtual_camera.h);
//    b. view: the main camera's matrices at the viewport's aspect ratio; the light and, when
//       shadows are on, the light's box around what the camera looks at;
//    c. culling: every enabled MeshRenderer's world bounds against the camera frustum (when no
//       geometry is built, only the renderers someone follows, MeshRenderer::isVisible, kept in
//       a list of their own so the others cost nothing). A change of the answer flips
//       MeshRenderer::isVisible() and queues OnBecameVisible or OnBecameInvisible for the
//       components of the renderer's object (a renderer disabled while visible queues
//       OnBecameInvisible). Without a main camera nothing is visible;
//    d. batching: every part of every visible renderer becomes one instance of a unit primitive;
//       instances are grouped by shape and by opaque/transparent, dynamic meshes are streamed
//       into one world-space vertex list, so the whole store is a handful of batches
//       (render_frame.h); opaque instances go near to far. Shadow casters are culled against
//       the light's box the same way, and those that have not moved for a while are marked
//       settled, with a key a backend uses to keep their shadow depth between frames;
//    e. the queued visibility callbacks are delivered (they may enable, disable or destroy
//       anything; a callback whose object has gone since is dropped).
//    Draw(width, height) then hands the prepared frame to the backend. The headless backend
//    draws nothing, so headless runs and tests get the same visibility and camera answers.
//
// 2. Nothing is allocated in a steady-state step: the renderer list, the per-batch buckets and
//    the frame buffers keep their capacity, and renderers that did not move reuse their cached
//    world matrix and bounds.
//
// 3. The engine makes one (Engine::render()) and adds it as a system; it starts with the
//    headless backend. Components find it through Current() when they are enabled. A world made
//    for a scene that is already running takes in its enabled renderers, cameras and lights
//    with AdoptScene.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/render/geometry.h"
#include "platform/render/render_frame.h"

namespace sv {

class Camera;
class CameraBrain;
class DirectionalLight;
class MeshRenderer;
class VirtualCamera;

// The active rendering-pipeline settings (the quality switches of the whole renderer).
struct RenderPipelineSettings {
    bool shadows = true;          // lights may cast shadows at all
    int shadowResolution = 1024;  // shadow map texels per side [Limit: 256..8192]
    float shadowDistance = 30;    // metres of the view around the camera's focus with shadows
    // Without a screen, whether the frame's geometry (instances, posed characters, batches) is
    // still built. Tests and tools read it; the headless game turns it off and keeps only the
    // cameras and the visibility answers, which is what the game logic sees.
    bool headlessGeometry = true;
};

struct RenderStats {
    uint32_t renderers = 0;         // enabled renderers
    uint32_t visibleRenderers = 0;  // that passed the camera test
    uint32_t instances = 0;         // primitive instances in the main pass
    uint32_t shadowInstances = 0;
    uint32_t batches = 0;        // main-pass batches
    uint32_t shadowBatches = 0;  // shadow-pass batches (0 without shadows)
    uint32_t dynamicVertices = 0;
    uint32_t plannedDrawCalls = 0;  // batches + shadow batches
    uint32_t visibilityEvents = 0;  // callbacks delivered by the last step
};

class RenderWorld : public EngineSystem {
public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;

    // nullptr installs the headless backend.
    explicit RenderWorld(std::unique_ptr<RenderBackend> backend = nullptr);
    ~RenderWorld() override;
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;

    // The most recently made world still alive, or nullptr.
    static RenderWorld* Current();

    // Swaps the backend (nullptr: headless). The window installs the OpenGL backend once its
    // context exists and puts the headless one back before the context goes.
    void SetBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend& backend() { return *backend_; }

    // The screen size cameras answer for, pixels [Limit: > 0].
    void SetViewportSize(int width, int height);
    int viewportWidth() const { return width_; }
    int viewportHeight() const { return height_; }

    RenderPipelineSettings& pipeline() { return pipeline_; }
    // True when this frame's geometry is built: a backend that draws, or headlessGeometry.
    bool PreparesGeometry() const { return backend_->DrawsPixels() || pipeline_.headlessGeometry; }

    // Registers the enabled renderers, cameras and lights of a running scene.
    void AdoptScene(Scene& scene);

    // The first enabled camera, or nullptr.
    Camera* mainCamera() const;
    // The first enabled directional light, or nullptr.
    DirectionalLight* light() const;

    void LateStep() override;
    // Draws the frame the last LateStep prepared, at the drawable size (which becomes the
    // viewport from now on).
    void Draw(int width, int height);

    const RenderFrame& frame() const { return frame_; }
    const RenderStats& stats() const { return stats_; }
    size_t rendererCount() const { return renderers_.size(); }

    // --- Component use ------------------------------------------------------------------------
    void Add(MeshRenderer& r);
    void Remove(MeshRenderer& r);  // queues OnBecameInvisible when it was visible
    // Every renderer that exists, enabled or not, has room waiting in the lists (made when it
    // is built), so enabling one in play -- a shopper back from the pool, a particle -- and the
    // visibility news it brings never grow them.
    void MakeRoomForRenderer();
    void ForgetRenderer() { existingRenderers_ -= existingRenderers_ > 0 ? 1 : 0; }
    // A renderer of this world has a new follower (MeshRenderer::FollowVisibility).
    void Follow(MeshRenderer& r);
    void Add(Camera& c);
    void Remove(Camera& c);
    void Add(VirtualCamera& c);
    void Remove(VirtualCamera& c);
    void Add(DirectionalLight& l);
    void Remove(DirectionalLight& l);

private:
    struct VisibilityEvent {
        Handle<GameObject> object;
        bool visible;
    };
    // Instances of one shape in one pass while a step collects them.
    struct Bucket {
        std::vector<InstanceData> items;
    };

    // Swap-remove lists: each member keeps its slot, so removal is O(1).
    template <class T>
    static void AddTo(std::vector<T*>& list, T& item, RenderWorld* world);
    template <class T>
    static bool RemoveFrom(std::vector<T*>& list, T& item, RenderWorld* world);
    template <class T>
    static void DetachAll(std::vector<T*>& list);

    void UpdateCameras();
    void PrepareView(Camera* camera);
    void PrepareLight();
    void Collect();
    // The camera test of one renderer, and its instances when geometry is built.
    void Test(MeshRenderer& r, bool geometry, bool shadows);
    // Someone reads this renderer's visibility (see MeshRenderer::isVisible).
    static bool Followed(MeshRenderer& r);
    // The tracked list: in a step that builds no geometry, the renderers that may need the
    // camera test or an OnBecameInvisible (at least those followed or visible), in the order of
    // renderers_, so that the callbacks come in the same order as a test of every renderer.
    void Track(MeshRenderer& r);
    void Untrack(MeshRenderer& r);
    void RebuildTracked();
    void EmitPrimitives(const MeshRenderer& r, bool mainPass, bool shadowPass);
    void EmitDynamic(const MeshRenderer& r, bool shadowPass);
    void BuildBatches();
    void Deliver();

    std::unique_ptr<RenderBackend> backend_;
    RenderPipelineSettings pipeline_;
    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;

    std::vector<MeshRenderer*> renderers_;
    std::vector<MeshRenderer*> tracked_;  // sorted by slot
    // Whether tracked_ holds the list (made anew after a step with geometry or once any
    // object's components changed since trackedAt_, as that may change who follows).
    bool trackedValid_ = false;
    uint64_t trackedAt_ = 0;
    std::vector<Camera*> cameras_;
    std::vector<VirtualCamera*> virtualCameras_;
    std::vector<DirectionalLight*> lights_;

    RenderFrame frame_;
    RenderStats stats_;
    Plane cameraPlanes_[6];
    Plane lightPlanes_[6];

    Bucket main_[2][kInstancedShapeCount];  // [transparent][shape]
    Bucket shadow_[2][kInstancedShapeCount];  // [settled][shape]
    std::vector<uint32_t> dynamicIndices_[3];  // opaque, transparent, shadow casters

    std::vector<VisibilityEvent> events_;
    std::vector<VisibilityEvent> delivering_;
    bool inDelivery_ = false;  // delivering_ is being walked: it must not move
    size_t existingRenderers_ = 0;
};

}  // namespace sv

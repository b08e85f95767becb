// One prepared frame: what the render world hands a backend to draw, and the backend interface.
//
// The render world fills a RenderFrame in its LateStep (camera, light, culled instances grouped
// into batches); a backend turns it into pixels in Draw. Every batch is one draw call:
//   - a primitive batch draws `count` instances of one unit shape (box, cylinder, sphere, cone)
//     from `instances[first ..]`, each with its own matrix and colour;
//   - a dynamic batch draws `count` indices of the frame's dynamic stream from `first`, vertices
//     already in world space with their final colour.
// Batches come opaque first, then transparent. The shadow pass draws `shadowBatches` (primitive
// casters culled against the light) and the dynamic batches that cast shadows. The casters that
// have stood still for a while come first and are marked `settled`: a backend may keep their
// depth from an earlier frame while `settledShadowKey` (the light's box and every settled
// instance) is unchanged, and draw only the moving casters over it.
// Buffers keep their capacity from frame to frame, so a steady-state frame allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/render/geometry.h"
#include "platform/render/mesh_builder.h"

namespace sv {

// One primitive instance as the GPU reads it (80 bytes).
struct InstanceData {
    float rows[3][4];  // the first three rows of the affine unit-primitive -> world matrix
    float color[4];    // linear RGBA
    float params[4];   // x: emission (0..1)
};

// One vertex of the dynamic stream, in world space (28 bytes).
struct DynamicVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];
};

enum class BatchSource : uint8_t { Primitive, Dynamic };

struct DrawBatch {
    BatchSource source = BatchSource::Primitive;
    PrimitiveShape shape{};  // primitive batches
    bool transparent = false;
    bool castShadows = false;
    bool settled = false;  // shadow batches: a caster that has not moved lately
    uint32_t first = 0;  // first instance (primitive) or first index (dynamic)
    uint32_t count = 0;  // instances or indices
};

struct FrameLight {
    Vector3 direction{0, -1, 0};  // where the light travels, unit
    Color color{1, 1, 1, 1};      // already times the intensity
    Color ambientSky{0.5f, 0.5f, 0.5f, 1};
    Color ambientGround{0.3f, 0.3f, 0.3f, 1};
    bool shadows = false;      // the light casts them and the pipeline allows them
    float shadowStrength = 1;  // 0..1
    bool softShadows = true;
};

struct RenderFrame {
    bool hasCamera = false;
    int width = 0, height = 0;  // viewport in pixels
    Matrix4x4 view, projection, viewProjection;
    Vector3 cameraPosition{};
    Color background{0.55f, 0.72f, 0.86f, 1};  // the camera's, cleared to before drawing
    FrameLight light;
    Matrix4x4 lightViewProjection;  // valid when light.shadows
    int shadowResolution = 0;
    uint64_t settledShadowKey = 0;  // changes whenever the settled casters' depth would

    std::vector<InstanceData> instances;  // main pass, in batch order
    std::vector<DrawBatch> batches;
    std::vector<InstanceData> shadowInstances;
    std::vector<DrawBatch> shadowBatches;
    std::vector<DynamicVertex> dynamicVertices;
    std::vector<uint32_t> dynamicIndices;

    // Draw calls a GPU backend issues for this frame at most: every main batch, plus the shadow
    // pass (fewer when the settled shadow layer is kept from an earlier frame).
    uint32_t PlannedDrawCalls() const;
    void Clear();  // keeps the capacity
};

// Draws prepared frames. The headless backend draws nothing; the OpenGL one (gl_backend.h)
// needs the window's context current while it lives.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* Name() const = 0;
    // True when Draw really puts pixels on a screen.
    virtual bool DrawsPixels() const = 0;
    virtual void Draw(const RenderFrame& frame) = 0;
    // Draw calls issued by the last Draw (0 for the headless backend).
    virtual uint32_t LastDrawCalls() const { return 0; }
};

class HeadlessRenderBackend : public RenderBackend {
public:
    const char* Name() const override { return "headless"; }
    bool DrawsPixels() const override { return false; }
    void Draw(const RenderFrame&) override {}
};

}  // namespace sv

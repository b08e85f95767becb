// What game code sees of rendering: materials (colours), procedural meshes and the renderer
// component that draws a mesh with a material at its object's transform.
//
// A Mesh is a data asset describing a shape built from primitives (the game ships no model
// files): a box, cylinder, sphere, capsule or cone, or a compound of several placed parts, each
// with an optional colour. The drawn colour of a part is its colour (white when useColor is off)
// times the material's colour, so a white material shows the parts' own colours and a tinted one
// (the dirty item material) tints them all.
//
// The render system (render_world.h) draws every part of every renderer as an instance of one of
// a few unit primitives, so the whole store costs a handful of instanced draw calls whatever the
// number of meshes and materials. It also tests each renderer against the main camera and raises
// OnBecameVisible / OnBecameInvisible on the components of the renderer's object, once per change
// (the headless backend does this too; it just draws nothing).
//
// Dynamic meshes. A component that builds its own geometry (a character whose body and clothing
// are merged into one mesh and posed procedurally) hands it over with SetDynamicMesh(&data). The
// renderer then draws that MeshData, in its object's local space, instead of mesh(), and reads it
// afresh every frame it is drawn: edit the vertices in place (and keep data.bounds right) in
// Update or LateUpdate, and the next render step shows the change. No upload call is needed.
// The data must stay alive while it is set; SetDynamicMesh(nullptr) goes back to mesh().
// Every dynamic mesh of the frame goes into one world-space vertex stream drawn with one call
// (one more for transparent ones), so fifty characters cost one draw call, not fifty. Vertex
// colours are multiplied by the material's colour; emission applies to part meshes only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render/geometry.h"
#include "platform/render/mesh_builder.h"

namespace sv {

class RenderWorld;

class Material : public Asset {
    SV_ASSET(Material)
public:
    Color color = Color::white();
    float emission = 0;        // 0..1 share of the colour shown unlit (glow)
    bool transparent = false;  // blends by color.a and casts no shadow
    static void Reflect(FieldTable<Material>& t) {
        t.Field("color", &Material::color);
        t.Field("emission", &Material::emission);
        t.Field("transparent", &Material::transparent);
    }
    void OnLoaded() override;
};

enum class PrimitiveShape : uint8_t { Box, Cylinder, Sphere, Capsule, Cone };

struct MeshPart {
    PrimitiveShape shape = PrimitiveShape::Box;
    Vector3 position{};              // local centre of the part
    Vector3 rotation{};              // local Euler degrees
    Vector3 scale = Vector3::one();  // full extents of the part (a unit primitive scaled)
    Color color = Color::white();
    bool useColor = false;  // false: white, so the material's colour shows
    static void Reflect(FieldTable<MeshPart>& t) {
        t.Enum("shape", &MeshPart::shape, {"Box", "Cylinder", "Sphere", "Capsule", "Cone"});
        t.Field("position", &MeshPart::position);
        t.Field("rotation", &MeshPart::rotation);
        t.Field("scale", &MeshPart::scale);
        t.Field("color", &MeshPart::color);
        t.Field("useColor", &MeshPart::useColor);
    }
};

class Mesh : public Asset {
    SV_ASSET(Mesh)
public:
    std::vector<MeshPart> parts;
    static void Reflect(FieldTable<Mesh>& t) { t.Field("parts", &Mesh::parts); }
    void OnLoaded() override;

    // Local bounds of all parts (min/max corners; conservative for rotated parts).
    void GetBounds(Vector3& min, Vector3& max) const;
    Bounds LocalBounds() const;
    // The parts as unit-primitive instances (capsules expanded), built on first use.
    const std::vector<PrimitiveInstance>& Instances() const;
    // Code that edits `parts` after loading calls this so the cached forms are rebuilt.
    void MarkChanged();
    uint32_t version() const { return version_; }

private:
    void Refresh() const;
    uint32_t version_ = 1;
    mutable uint32_t builtVersion_ = 0;
    mutable std::vector<PrimitiveInstance> instances_;
    mutable Bounds bounds_;
};

class MeshRenderer : public Component {
    SV_COMPONENT(MeshRenderer)
public:
    static void Reflect(FieldTable<MeshRenderer>& t) {
        t.Field("mesh", &MeshRenderer::mesh_);
        t.Field("material", &MeshRenderer::material_);
        t.Field("castShadows", &MeshRenderer::castShadows_);
    }
    MeshRenderer();
    ~MeshRenderer() override;

    Mesh* mesh() const { return mesh_; }
    void SetMesh(Mesh* m) { mesh_ = m; }
    // nullptr draws in white.
    Material* material() const { return material_; }
    void SetMaterial(Material* m) { material_ = m; }
    bool castShadows() const { return castShadows_; }
    void SetCastShadows(bool on) { castShadows_ = on; }

    // The dynamic path (see the top of this file). nullptr returns to mesh().
    void SetDynamicMesh(const MeshData* data) { dynamic_ = data; }
    const MeshData* dynamicMesh() const { return dynamic_; }

    // Last visibility answer of the camera test (false until the first render step, and false
    // again once the renderer is disabled). A run that draws nothing (the headless game) tests
    // only the renderers someone follows: a component of the renderer's object that hears
    // OnBecameVisible / OnBecameInvisible (Component::HearsVisibility), or a reader elsewhere
    // that said so with FollowVisibility; the others answer false.
    bool isVisible() const { return visible_; }
    // A reader of isVisible() on another object (a character reading its body's) follows the
    // answer while it needs it; calls nest (each true is undone by one false).
    void FollowVisibility(bool follow);
    bool HearsVisibility() const override { return false; }
    // World-space bounds used by the last camera test.
    const Bounds& bounds() const { return cache_.worldBounds; }

    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }

private:
    friend class RenderWorld;
    // What the render world keeps between frames to skip work for objects that did not move.
    struct Cache {
        bool valid = false;
        uint32_t transformVersion = 0;
        const Mesh* mesh = nullptr;
        uint32_t meshVersion = 0;
        Matrix4x4 world;
        Bounds worldBounds;
        uint16_t stillFrames = 0;  // frames since it last moved or changed mesh (saturates)
        uint16_t settleAfter = 0;  // still frames it needs to count as settled (0: the default)
        bool Settled(uint16_t least) const { return stillFrames >= least && stillFrames >= settleAfter; }
    };

    Mesh* mesh_ = nullptr;
    Material* material_ = nullptr;
    bool castShadows_ = true;
    bool visible_ = false;
    int followers_ = 0;
    // Whether a component of this object hears visibility, as of componentsVersion heardAt_.
    bool heard_ = false;
    uint32_t heardAt_ = ~0u;
    const MeshData* dynamic_ = nullptr;
    RenderWorld* world_ = nullptr;
    int32_t slot_ = -1;
    bool tracked_ = false;  // in the world's tracked list
    Cache cache_;
};

}  // namespace sv

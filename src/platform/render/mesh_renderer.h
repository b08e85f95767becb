// What game code sees of rendering: materials (colours), procedural meshes and the renderer
// component that draws a mesh with a material at its object's transform.
//
// A Mesh is a data asset describing a shape built from primitives (the game ships no model
// files): a box, cylinder, sphere or capsule, or a compound of several placed parts, each with
// an optional colour that overrides the material's. The render system turns each Mesh into GPU
// buffers once and draws all renderers of the same mesh and material in one instanced call.
// The headless backend draws nothing but still tests renderers against the camera and raises
// OnBecameVisible / OnBecameInvisible.
#pragma once

#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class Material : public Asset {
    SV_ASSET(Material)
public:
    Color color = Color::white();
    float emission = 0;     // 0..1 glow added to the lit colour
    bool transparent = false;
    static void Reflect(FieldTable<Material>& t) {
        t.Field("color", &Material::color);
        t.Field("emission", &Material::emission);
        t.Field("transparent", &Material::transparent);
    }
};

enum class PrimitiveShape : uint8_t { Box, Cylinder, Sphere, Capsule, Cone };

struct MeshPart {
    PrimitiveShape shape = PrimitiveShape::Box;
    Vector3 position{};           // local centre of the part
    Vector3 rotation{};           // local Euler degrees
    Vector3 scale = Vector3::one();  // full extents of the part (a unit primitive scaled)
    Color color = Color::white();
    bool useColor = false;        // false: take the material's colour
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
    // Local bounds of all parts (min/max corners).
    void GetBounds(Vector3& min, Vector3& max) const;
};

class MeshRenderer : public Component {
    SV_COMPONENT(MeshRenderer)
public:
    static void Reflect(FieldTable<MeshRenderer>& t) {
        t.Field("mesh", &MeshRenderer::mesh_);
        t.Field("material", &MeshRenderer::material_);
        t.Field("castShadows", &MeshRenderer::castShadows_);
    }
    Mesh* mesh() const { return mesh_; }
    void SetMesh(Mesh* m) { mesh_ = m; }
    Material* material() const { return material_; }
    void SetMaterial(Material* m) { material_ = m; }
    bool castShadows() const { return castShadows_; }
    // Last visibility answer of the camera test (false until the first render step).
    bool isVisible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }  // render system use
    uint8_t Ticks() const override { return 0; }

private:
    Mesh* mesh_ = nullptr;
    Material* material_ = nullptr;
    bool castShadows_ = true;
    bool visible_ = false;
};

}  // namespace sv

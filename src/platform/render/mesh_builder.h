// Procedural geometry: the primitives (box, cylinder, sphere, capsule, cone) with normals, the
// baking of a Mesh asset's parts into one vertex/index list, and the expansion of a Mesh into
// unit-primitive instances for the instanced draw path.
//
// Every primitive built at size (1, 1, 1) fits the cube [-0.5, 0.5]^3 centred on the origin, so a
// MeshPart's `scale` is the part's full size in metres. Round shapes stand on the Y axis. The
// capsule is the exception to plain scaling: its end caps keep a vertical radius of half the
// smaller horizontal size (at most half the height) and only the straight middle stretches, as a
// character's body should. For instancing a capsule is drawn as a cylinder and two spheres
// placed the same way, which gives the same outline.
//
// Winding: each triangle (a, b, c) has Cross(b - a, c - a) pointing out of the surface, along
// the vertex normals (counter-clockwise seen from outside, OpenGL's default front face).
// Nothing here touches a GPU; the headless backend may bake too.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/render/geometry.h"

namespace sv {

class Mesh;
struct MeshPart;
enum class PrimitiveShape : uint8_t;

struct MeshVertex {
    Vector3 position;
    Vector3 normal;    // unit length
    uint8_t color[4];  // RGBA, 255 = 1.0; multiplied by the material colour when drawn
};

// Geometry in a mesh's local space. Also the form a component hands the renderer for the
// dynamic path (MeshRenderer::SetDynamicMesh): whoever edits the vertices keeps `bounds` right
// (RecalculateBounds), because culling reads it.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangle list
    Bounds bounds;                  // of the vertices; zero when empty

    size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
    void Clear();  // keeps the capacity
    void RecalculateBounds();
};

// Tessellation of the round primitives. The store is seen from above at a distance, where a
// head or an apple is a few dozen pixels across: twelve sides already look round there, and every
// triangle is paid for several times a frame (posing, the shadow map, the view) by a phone's GPU.
inline constexpr int kRoundSegments = 12;    // around the Y axis
inline constexpr int kSphereStacks = 6;      // pole to pole
inline constexpr int kCapsuleCapStacks = 3;  // per end cap
// Parts of baked and skinned meshes thinner than kThinPart metres across (hands, arms, necks)
// are a few pixels wide on screen and get fewer sides.
inline constexpr float kThinPart = 0.2f;
inline constexpr int kThinRoundSegments = 8;
inline constexpr int kThinSphereStacks = 4;
inline constexpr int kThinCapsuleCapStacks = 2;

// Appends one primitive of the given full size, centred on the origin, in white. Negative or
// zero sizes are taken as their absolute value (a zero size gives a flat shape).
void AppendPrimitive(PrimitiveShape shape, Vector3 size, MeshData& out);

// Appends one part: the primitive at the part's size, rotated and placed, coloured with the
// part's colour when useColor is set and white otherwise (so the material colour shows).
void AppendPart(const MeshPart& part, MeshData& out);

// All parts of a mesh in one list (cleared first). Bounds are recomputed.
void BakeMesh(const Mesh& mesh, MeshData& out);

// Vertex and index counts one primitive adds (for sizing and tests).
struct PrimitiveCounts {
    uint32_t vertices = 0;
    uint32_t indices = 0;
};
PrimitiveCounts CountPrimitive(PrimitiveShape shape);

// --- Instanced form -----------------------------------------------------------------------
// The GPU keeps one unit copy of each of these shapes; every part of every mesh is drawn as an
// instance of one of them, so the number of draw calls does not grow with the number of
// different product meshes.
inline constexpr int kInstancedShapeCount = 4;
// Box, Cylinder, Sphere, Cone in this order; -1 for the capsule (it is expanded first).
int InstancedShapeIndex(PrimitiveShape shape);
PrimitiveShape InstancedShape(int index);

struct PrimitiveInstance {
    PrimitiveShape shape;  // never Capsule
    Matrix4x4 local;       // unit primitive -> mesh space
    Color color = Color::white();
    bool useColor = false;
};

// The parts of `mesh` as unit-primitive instances (cleared first); capsules become a cylinder
// and two spheres, and a part with a zero-size axis is kept (it draws flat).
void ExpandParts(const Mesh& mesh, std::vector<PrimitiveInstance>& out);

}  // namespace sv

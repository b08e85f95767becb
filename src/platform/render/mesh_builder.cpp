#include "platform/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/render/mesh_renderer.h"

namespace sv {
namespace {

// Serves both as the smallest divisor in SafeInv and as the length below which a capsule has no
// straight middle.
constexpr float kTiny = 1e-6f;

Vector3 AbsSize(Vector3 s) {
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// Expects v >= 0, which AbsSize provides. A size of 0 gives 1e6 rather than infinity, so a
// flattened shape still gets finite normals.
float SafeInv(float v) {
    return 1.0f / std::max(v, kTiny);
}

// Appends vertices and triangles to a MeshData, in white. Tri() orders each triangle so that it
// faces the way its vertex normals point, which keeps every generator's winding right without
// reasoning about each loop's direction.
struct Builder {
    MeshData& out;
    int segments = kRoundSegments;
    int stacks = kSphereStacks;
    int capStacks = kCapsuleCapStacks;

    // The returned index counts from the start of the whole mesh, so generators can append after
    // earlier parts.
    uint32_t Vertex(Vector3 p, Vector3 n) {
        out.vertices.push_back({p, n.Normalized(), {255, 255, 255, 255}});
        return uint32_t(out.vertices.size() - 1);
    }

    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        const MeshVertex& va = out.vertices[a];
        const MeshVertex& vb = out.vertices[b];
        const MeshVertex& vc = out.vertices[c];
        // With corners (0,0,0), (1,0,0), (0,1,0) the cross product is (0,0,1): normals along +Z
        // keep the order, normals along -Z swap b and c. A zero-area triangle gives 0 and is kept
        // as it is.
        const Vector3 face = Vector3::Cross(vb.position - va.position, vc.position - va.position);
        if (Vector3::Dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
        out.indices.push_back(a);
        out.indices.push_back(b);
        out.indices.push_back(c);
    }

    // The corners must follow the outline, because the quad is split along a-c; a crossed order
    // would make the halves overlap.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a-b-c-d around the edge
        Tri(a, b, c);
        Tri(a, c, d);
    }
};

// Unit shapes scaled by `s`: positions scale, normals scale by the inverse (then normalise).
struct Scaler {
    Vector3 s;
    Vector3 P(Vector3 p) const { return Vector3::Scale(p, s); }
    // Dividing keeps normals perpendicular to a stretched slope: with s = (2,1,1), (1,1,0) becomes
    // (0.5,1,0). Builder::Vertex restores unit length.
    Vector3 N(Vector3 n) const {
        return {n.x * SafeInv(s.x), n.y * SafeInv(s.y), n.z * SafeInv(s.z)};
    }
};

// A point on the unit circle in the XZ plane, also usable as an outward normal; callers halve it
// for a radius of 0.5.
Vector3 Ring(int i, int segments) {
    const float a = 2.0f * mathf::kPi * float(i) / float(segments);
    return {std::cos(a), 0, std::sin(a)};
}

// Faces share no vertices, so edges stay sharp: 6 faces of 4 vertices and 6 indices give 24 and
// 36.
void AppendBox(Builder& b, const Scaler& sc) {
    const Vector3 axes[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3 u = axes[(axis + 1) % 3];
        const Vector3 v = axes[(axis + 2) % 3];
        for (float sign : {1.0f, -1.0f}) {
            const Vector3 n = axes[axis] * sign;
            const Vector3 c = n * 0.5f;
            const uint32_t i0 = b.Vertex(sc.P(c - u * 0.5f - v * 0.5f), sc.N(n));
            const uint32_t i1 = b.Vertex(sc.P(c + u * 0.5f - v * 0.5f), sc.N(n));
            const uint32_t i2 = b.Vertex(sc.P(c + u * 0.5f + v * 0.5f), sc.N(n));
            const uint32_t i3 = b.Vertex(sc.P(c - u * 0.5f + v * 0.5f), sc.N(n));
            b.Quad(i0, i1, i2, i3);
        }
    }
}

void AppendCylinder(Builder& b, const Scaler& sc) {
    const int S = b.segments;
    const uint32_t side = uint32_t(b.out.vertices.size());
    for (int i = 0; i < S; ++i) {
        const Vector3 d = Ring(i, S);
        b.Vertex(sc.P(d * 0.5f + Vector3{0, -0.5f, 0}), sc.N(d));
        b.Vertex(sc.P(d * 0.5f + Vector3{0, 0.5f, 0}), sc.N(d));
    }
    for (int i = 0; i < S; ++i) {
        const uint32_t j = uint32_t((i + 1) % S);
        b.Quad(side + 2 * i, side + 2 * j, side + 2 * j + 1, side + 2 * i + 1);
    }
    for (float y : {0.5f, -0.5f}) {
        const Vector3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        const uint32_t centre = b.Vertex(sc.P({0, y, 0}), sc.N(n));
        for (int i = 0; i < S; ++i) b.Vertex(sc.P(Ring(i, S) * 0.5f + Vector3{0, y, 0}), sc.N(n));
        for (int i = 0; i < S; ++i)
            b.Tri(centre, centre + 1 + uint32_t(i), centre + 1 + uint32_t((i + 1) % S));
    }
}

void AppendSphere(Builder& b, const Scaler& sc) {
    const int S = b.segments;
    const int St = b.stacks;
    const uint32_t top = b.Vertex(sc.P({0, 0.5f, 0}), sc.N(Vector3::up()));
    const uint32_t first = top + 1;
    for (int k = 1; k < St; ++k) {
        const float phi = mathf::kPi * float(k) / float(St);
        for (int i = 0; i < S; ++i) {
            const Vector3 d = Ring(i, S);
            const Vector3 n{d.x * std::sin(phi), std::cos(phi), d.z * std::sin(phi)};
            b.Vertex(sc.P(n * 0.5f), sc.N(n));
        }
    }
    const uint32_t bottom = b.Vertex(sc.P({0, -0.5f, 0}), sc.N(Vector3::down()));
    auto at = [&](int ring, int i) { return first + uint32_t(ring * S + (i % S)); };
    for (int i = 0; i < S; ++i) {
        b.Tri(top, at(0, i), at(0, i + 1));
        b.Tri(bottom, at(St - 2, i), at(St - 2, i + 1));
    }
    for (int ring = 0; ring + 1 < St - 1; ++ring)
        for (int i = 0; i < S; ++i)
            b.Quad(at(ring, i), at(ring, i + 1), at(ring + 1, i + 1), at(ring + 1, i));
}

void AppendCone(Builder& b, const Scaler& sc) {
    const int S = b.segments;
    auto slope = [](Vector3 d) { return Vector3{d.x, 0.5f, d.z}; };  // radius 0.5 over height 1
    const uint32_t ring = uint32_t(b.out.vertices.size());
    for (int i = 0; i < S; ++i) {
        const Vector3 d = Ring(i, S);
        b.Vertex(sc.P(d * 0.5f + Vector3{0, -0.5f, 0}), sc.N(slope(d)));
    }
    const uint32_t apex = uint32_t(b.out.vertices.size());
    for (int i = 0; i < S; ++i) {
        const float a = 2.0f * mathf::kPi * (float(i) + 0.5f) / float(S);
        b.Vertex(sc.P({0, 0.5f, 0}), sc.N(slope({std::cos(a), 0, std::sin(a)})));
    }
    for (int i = 0; i < S; ++i)
        b.Tri(ring + uint32_t(i), ring + uint32_t((i + 1) % S), apex + uint32_t(i));
    const Vector3 down = Vector3::down();
    const uint32_t centre = b.Vertex(sc.P({0, -0.5f, 0}), sc.N(down));
    for (int i = 0; i < S; ++i)
        b.Vertex(sc.P(Ring(i, S) * 0.5f + Vector3{0, -0.5f, 0}), sc.N(down));
    for (int i = 0; i < S; ++i)
        b.Tri(centre, centre + 1 + uint32_t(i), centre + 1 + uint32_t((i + 1) % S));
}

// Capsule proportions for a full size: horizontal half-sizes, the caps' vertical radius and the
// half-height of the straight middle.
struct CapsuleShape {
    float ax, az, cap, halfMiddle;
};
// The cap radius is the smallest half-size, so the caps never exceed the height. Size (1,2,1)
// gives cap 0.5 and halfMiddle 0.5; size (2,1,2) gives cap 0.5 and halfMiddle 0, a flattened round
// body.
CapsuleShape CapsuleFor(Vector3 size) {
    const Vector3 s = AbsSize(size);
    CapsuleShape c{s.x * 0.5f, s.z * 0.5f, 0, 0};
    c.cap = std::min(std::min(c.ax, c.az), s.y * 0.5f);
    c.halfMiddle = std::max(0.0f, s.y * 0.5f - c.cap);
    return c;
}

void AppendCapsule(Builder& b, Vector3 size) {
    const int S = b.segments;
    const int C = b.capStacks;
    const CapsuleShape c = CapsuleFor(size);
    const Vector3 inv{SafeInv(c.ax), SafeInv(c.cap), SafeInv(c.az)};
    const uint32_t top = b.Vertex({0, c.halfMiddle + c.cap, 0}, Vector3::up());
    const uint32_t first = top + 1;
    // Rings 0..C-1 are the top cap (down to its equator), C..2C-1 the bottom cap from its equator.
    for (int k = 0; k < 2 * C; ++k) {
        const bool upper = k < C;
        const float phi = upper ? 0.5f * mathf::kPi * float(k + 1) / float(C)
                                : 0.5f * mathf::kPi * (1.0f + float(k - C) / float(C));
        const float centreY = upper ? c.halfMiddle : -c.halfMiddle;
        for (int i = 0; i < S; ++i) {
            const Vector3 d = Ring(i, S);
            const Vector3 unit{d.x * std::sin(phi), std::cos(phi), d.z * std::sin(phi)};
            const Vector3 p{unit.x * c.ax, centreY + unit.y * c.cap, unit.z * c.az};
            b.Vertex(p, Vector3::Scale(unit, inv));
        }
    }
    const uint32_t bottom = b.Vertex({0, -c.halfMiddle - c.cap, 0}, Vector3::down());
    auto at = [&](int ring, int i) { return first + uint32_t(ring * S + (i % S)); };
    for (int i = 0; i < S; ++i) {
        b.Tri(top, at(0, i), at(0, i + 1));
        b.Tri(bottom, at(2 * C - 1, i), at(2 * C - 1, i + 1));
    }
    for (int ring = 0; ring + 1 < 2 * C; ++ring)
        for (int i = 0; i < S; ++i)
            b.Quad(at(ring, i), at(ring, i + 1), at(ring + 1, i + 1), at(ring + 1, i));
}

// Clamps before rounding, so 1.2 becomes 255 instead of wrapping; 0.5 becomes 128.
uint8_t ToByte(float v) {
    return uint8_t(std::lround(mathf::Clamp01(v) * 255.0f));
}

}  // namespace

void MeshData::Clear() {
    vertices.clear();
    indices.clear();
    bounds = {};
}

// Must run after vertices change, as the append functions leave bounds alone. The empty case
// returns early because the seed reads vertices[0].
void MeshData::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    bounds = {vertices[0].position, vertices[0].position};
    for (const MeshVertex& v : vertices) bounds.Encapsulate(v.position);
}

namespace {

void AppendShape(Builder& b, PrimitiveShape shape, Vector3 size) {
    const Scaler sc{AbsSize(size)};
    switch (shape) {
        case PrimitiveShape::Box:
            AppendBox(b, sc);
            break;
        case PrimitiveShape::Cylinder:
            AppendCylinder(b, sc);
            break;
        case PrimitiveShape::Sphere:
            AppendSphere(b, sc);
            break;
        case PrimitiveShape::Capsule:
            AppendCapsule(b, size);
            break;
        case PrimitiveShape::Cone:
            AppendCone(b, sc);
            break;
    }
}

}  // namespace

void AppendPrimitive(PrimitiveShape shape, Vector3 size, MeshData& out) {
    Builder b{out};
    AppendShape(b, shape, size);
}

void AppendPart(const MeshPart& part, MeshData& out) {
    const size_t first = out.vertices.size();
    Builder b{out};
    // A thin part (a hand, an arm, a neck) is a few pixels across: eight sides are enough.
    const Vector3 size = AbsSize(part.scale);
    if (std::max(size.x, size.z) < kThinPart) {
        b.segments = kThinRoundSegments;
        b.stacks = kThinSphereStacks;
        b.capStacks = kThinCapsuleCapStacks;
    }
    AppendShape(b, part.shape, part.scale);
    const Quaternion r = Quaternion::Euler(part.rotation);
    const Color c = part.useColor ? part.color : Color::white();
    const uint8_t rgba[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    for (size_t i = first; i < out.vertices.size(); ++i) {
        MeshVertex& v = out.vertices[i];
        v.position = part.position + r * v.position;
        v.normal = r * v.normal;
        std::copy(rgba, rgba + 4, v.color);
    }
}

void BakeMesh(const Mesh& mesh, MeshData& out) {
    out.Clear();
    // Totals are summed first so the buffers are reserved once instead of growing part by part.
    PrimitiveCounts total;
    for (const MeshPart& p : mesh.parts) {
        const PrimitiveCounts c = CountPrimitive(p.shape);
        total.vertices += c.vertices;
        total.indices += c.indices;
    }
    out.vertices.reserve(total.vertices);
    out.indices.reserve(total.indices);
    for (const MeshPart& p : mesh.parts) AppendPart(p, out);
    out.RecalculateBounds();
}

// These must match the generators. A cylinder, for example, has 2S side vertices and two caps of S
// + 1, so 4S + 2.
PrimitiveCounts CountPrimitive(PrimitiveShape shape) {
    constexpr uint32_t S = kRoundSegments, St = kSphereStacks, C = kCapsuleCapStacks;
    switch (shape) {
        case PrimitiveShape::Box:
            return {24, 36};
        case PrimitiveShape::Cylinder:
            return {4 * S + 2, 12 * S};
        case PrimitiveShape::Sphere:
            return {2 + S * (St - 1), 6 * S * (St - 1)};
        case PrimitiveShape::Capsule:
            return {2 + 2 * C * S, 12 * C * S};
        case PrimitiveShape::Cone:
            return {3 * S + 1, 6 * S};
    }
    return {};
}

// The inverse of InstancedShape, so both orders must change together. A capsule gets -1 because
// ExpandParts splits it into other shapes.
int InstancedShapeIndex(PrimitiveShape shape) {
    switch (shape) {
        case PrimitiveShape::Box:
            return 0;
        case PrimitiveShape::Cylinder:
            return 1;
        case PrimitiveShape::Sphere:
            return 2;
        case PrimitiveShape::Cone:
            return 3;
        case PrimitiveShape::Capsule:
            return -1;
    }
    return -1;
}

PrimitiveShape InstancedShape(int index) {
    constexpr PrimitiveShape shapes[kInstancedShapeCount] = {
        PrimitiveShape::Box, PrimitiveShape::Cylinder, PrimitiveShape::Sphere,
        PrimitiveShape::Cone};
    // Out-of-range indices clamp to the ends, so a capsule's -1 would yield Box.
    return shapes[std::clamp(index, 0, kInstancedShapeCount - 1)];
}

// Replaces out's contents, with one instance per part, or up to three for a capsule. The useColor
// flag is passed on, where AppendPart substitutes white.
void ExpandParts(const Mesh& mesh, std::vector<PrimitiveInstance>& out) {
    out.clear();
    for (const MeshPart& p : mesh.parts) {
        const Quaternion r = Quaternion::Euler(p.rotation);
        const Vector3 size = AbsSize(p.scale);
        if (p.shape != PrimitiveShape::Capsule) {
            out.push_back({p.shape, Matrix4x4::TRS(p.position, r, size), p.color, p.useColor});
            continue;
        }
        const CapsuleShape c = CapsuleFor(size);
        // The capsule's own axis after rotation, so the caps move along the tilted body rather
        // than straight up.
        const Vector3 up = r * Vector3::up();
        if (c.halfMiddle > kTiny) {
            out.push_back({PrimitiveShape::Cylinder,
                           Matrix4x4::TRS(p.position, r, {size.x, 2 * c.halfMiddle, size.z}),
                           p.color, p.useColor});
        }
        // Two caps; a capsule with no straight middle is one round body.
        for (float sign : {1.0f, -1.0f}) {
            // Size (1,2,1) gives a cylinder of height 1 and spheres at +0.5 and -0.5; size (2,1,2)
            // gives one sphere scaled (2,1,2), as a second would coincide with it.
            if (c.halfMiddle <= kTiny && sign < 0) break;
            out.push_back({PrimitiveShape::Sphere,
                           Matrix4x4::TRS(p.position + up * (sign * c.halfMiddle), r,
                                          {size.x, 2 * c.cap, size.z}),
                           p.color, p.useColor});
        }
    }
}

}  // namespace sv

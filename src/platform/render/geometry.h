// Geometry for rendering and visibility: 4x4 matrices, axis-aligned bounds, planes and the
// frustum test. Plain structs over the engine's Vector3/Quaternion; nothing here needs a GPU,
// so the headless backend culls with exactly the same code as the window.
//
// Conventions: the world is Y-up with +Z forward and +X right. Matrices are column-major
// (m[column * 4 + row]) and map to OpenGL clip space (x, y, z in -w..w, the camera looking
// down its local -Z after the view matrix flips the world's +Z forward).
#pragma once

#include "platform/math.h"

namespace sv {

struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Matrix4x4 identity() { return {}; }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    // Translation x rotation x scale: what a Transform's world pose means.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // World-to-eye matrix of a viewer at `position` whose forward (+Z) and up (+Y) follow
    // `rotation`. Eye space is OpenGL's: right +X, up +Y, looking down -Z.
    static Matrix4x4 View(Vector3 position, Quaternion rotation);
    // Perspective projection; fovYDeg is the vertical field of view in degrees [Limit: 0..180),
    // aspect = width / height [Limit: > 0], 0 < zNear < zFar in metres.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Matrix4x4 Orthographic(float left, float right, float bottom, float top, float zNear,
                                  float zFar);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    // Full projective transform of a point (divides by w; w == 0 leaves x, y, z undivided).
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine part only (no divide): for model and view matrices.
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;  // upper 3x3 only
    Matrix4x4 Inverse() const;
};

// Axis-aligned box given by its corners.
struct Bounds {
    Vector3 min{};
    Vector3 max{};

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 mn, Vector3 mx) : min(mn), max(mx) {}
    static constexpr Bounds FromCenterExtents(Vector3 c, Vector3 e) { return {c - e, c + e}; }

    constexpr Vector3 center() const { return (min + max) * 0.5f; }
    constexpr Vector3 extents() const { return (max - min) * 0.5f; }
    constexpr Vector3 size() const { return max - min; }
    void Encapsulate(Vector3 p);
    void Encapsulate(const Bounds& b);
    bool Contains(Vector3 p) const;
    constexpr bool operator==(const Bounds&) const = default;
};

// The axis-aligned box around `local` after the affine transform `m` (exact for the box's
// eight corners, so it grows when the box is rotated).
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local);

// A plane n.x + distance = 0 with a unit normal; points with a positive distance are on the
// side the normal points to.
struct Plane {
    Vector3 normal = Vector3::up();
    float distance = 0;
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
};

// A half-line from `origin` along the unit vector `direction`.
struct Ray {
    Vector3 origin{};
    Vector3 direction = Vector3::forward();
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The six planes of a view-projection matrix's frustum, normals pointing inwards, in the order
// left, right, bottom, top, near, far.
void ExtractFrustumPlanes(const Matrix4x4& viewProjection, Plane out[6]);

// True when the box is at least partly inside all six planes (conservative: a box near a
// frustum corner may pass although it is just outside).
bool TestPlanesAABB(const Plane planes[6], const Bounds& bounds);

}  // namespace sv

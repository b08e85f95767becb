/*
 * Implements the matrix, box and frustum maths used for cameras and culling. Products, inverses
 * and projections go to glm through plain memory copies, which works because both sides store
 * sixteen floats column by column; poses, views and point transforms are written out by hand. For
 * culling, ExtractFrustumPlanes turns a view-projection matrix into six planes, and TestPlanesAABB
 * checks a world box against them, such as one from TransformBounds.
 */
#include "platform/render/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace sv {
namespace {

glm::mat4 ToGlm(const Matrix4x4& a) {
    // Needs no initial value, as the copy overwrites all sixteen floats.
    glm::mat4 r;
    std::memcpy(&r[0][0], a.m, sizeof a.m);
    return r;
}

Matrix4x4 FromGlm(const glm::mat4& a) {
    Matrix4x4 r;
    std::memcpy(r.m, &a[0][0], sizeof r.m);
    return r;
}

}  // namespace

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    // Rotation matrix of a unit quaternion, columns scaled by s.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // The products assume a unit quaternion; another length would distort the axes. A quarter turn
    // about Y has y = w = 0.707, so yy = wy = 0.5 and the third column becomes (1, 0, 0): forward
    // now points along +X.
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    Matrix4x4 r;
    r.m[0] = (1 - 2 * (yy + zz)) * s.x;
    r.m[1] = (2 * (xy + wz)) * s.x;
    r.m[2] = (2 * (xz - wy)) * s.x;
    r.m[3] = 0;
    r.m[4] = (2 * (xy - wz)) * s.y;
    r.m[5] = (1 - 2 * (xx + zz)) * s.y;
    r.m[6] = (2 * (yz + wx)) * s.y;
    r.m[7] = 0;
    r.m[8] = (2 * (xz + wy)) * s.z;
    r.m[9] = (2 * (yz - wx)) * s.z;
    r.m[10] = (1 - 2 * (xx + yy)) * s.z;
    r.m[11] = 0;
    // The translation is not scaled, and the bottom row stays 0 0 0 1, which lets MultiplyPoint3x4
    // do without a divide.
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

// The inverse of a pure rotation is its transpose, so the viewer's axes can be written as rows
// without a general inverse.
Matrix4x4 Matrix4x4::View(Vector3 position, Quaternion rotation) {
    const Vector3 right = rotation * Vector3::right();
    const Vector3 up = rotation * Vector3::up();
    const Vector3 fwd = rotation * Vector3::forward();
    // Rows: eye x = right, eye y = up, eye z = -forward (OpenGL looks down -Z).
    Matrix4x4 r;
    r.at(0, 0) = right.x;
    r.at(0, 1) = right.y;
    r.at(0, 2) = right.z;
    r.at(0, 3) = -Vector3::Dot(right, position);
    r.at(1, 0) = up.x;
    r.at(1, 1) = up.y;
    r.at(1, 2) = up.z;
    r.at(1, 3) = -Vector3::Dot(up, position);
    r.at(2, 0) = -fwd.x;
    r.at(2, 1) = -fwd.y;
    r.at(2, 2) = -fwd.z;
    // Positive because the whole row is negated. A viewer at (0, 0, -10) looking along +Z gets -10
    // here, so the world origin has eye z = -10, ten units in front.
    r.at(2, 3) = Vector3::Dot(fwd, position);
    r.at(3, 0) = 0;
    r.at(3, 1) = 0;
    r.at(3, 2) = 0;
    r.at(3, 3) = 1;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    return FromGlm(glm::perspective(fovYDeg * mathf::kDeg2Rad, aspect, zNear, zFar));
}

Matrix4x4 Matrix4x4::Orthographic(float l, float r, float b, float t, float n, float f) {
    return FromGlm(glm::ortho(l, r, b, t, n, f));
}

// The right operand acts first, hence projection * view.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    return FromGlm(ToGlm(*this) * ToGlm(o));
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (w == 0) return {x, y, z};
    return {x / w, y / w, z / w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    // The fourth column is left out, so moving an object does not change its directions.
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4x4 Matrix4x4::Inverse() const {
    // The matrix must be invertible; glm does not check for a zero determinant, as a zero scale on
    // one axis would give.
    return FromGlm(glm::inverse(ToGlm(*this)));
}

// Only ever grows the box. A default Bounds is a point at the origin and would keep the origin
// inside, so begin with a box at the first point.
void Bounds::Encapsulate(Vector3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Bounds::Encapsulate(const Bounds& b) {
    Encapsulate(b.min);
    Encapsulate(b.max);
}

bool Bounds::Contains(Vector3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
           p.z <= max.z;
}

Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
    // Centre moves with the matrix; each world extent is the sum of the absolute projections
    // of the local extents (Arvo's method), which equals the box around the eight corners.
    const Vector3 c = m.MultiplyPoint3x4(local.center());
    const Vector3 e = local.extents();
    Vector3 we;
    // Absolute values keep the extents from cancelling out. A cube of half size 0.5 turned 45
    // degrees about Y gets 0.707 * 0.5 + 0.707 * 0.5 = 0.707 here.
    we.x = std::fabs(m.m[0]) * e.x + std::fabs(m.m[4]) * e.y + std::fabs(m.m[8]) * e.z;
    we.y = std::fabs(m.m[1]) * e.x + std::fabs(m.m[5]) * e.y + std::fabs(m.m[9]) * e.z;
    we.z = std::fabs(m.m[2]) * e.x + std::fabs(m.m[6]) * e.y + std::fabs(m.m[10]) * e.z;
    return Bounds::FromCenterExtents(c, we);
}

void ExtractFrustumPlanes(const Matrix4x4& vp, Plane out[6]) {
    // Gribb & Hartmann: each plane is the last row plus or minus one of the others.
    auto row = [&](int r, float v[4]) {
        for (int c = 0; c < 4; ++c) v[c] = vp.at(r, c);
    };
    float r0[4], r1[4], r2[4], r3[4];
    row(0, r0);
    row(1, r1);
    row(2, r2);
    row(3, r3);
    const float* rows[3] = {r0, r1, r2};
    for (int i = 0; i < 6; ++i) {
        // A clip point is inside while -w <= x <= w, that is w + x >= 0 and w - x >= 0, likewise
        // for y and z. So i = 3 picks row 1 with a minus: the top plane.
        const float* a = rows[i / 2];
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        Vector3 n{r3[0] + sign * a[0], r3[1] + sign * a[1], r3[2] + sign * a[2]};
        float d = r3[3] + sign * a[3];
        const float len = n.Magnitude();
        // Dividing both parts by the length makes distances come out in world units; a zero normal
        // is left alone to avoid dividing by zero.
        if (len > 0) {
            n = n / len;
            d /= len;
        }
        out[i] = {n, d};
    }
}

bool TestPlanesAABB(const Plane planes[6], const Bounds& b) {
    const Vector3 c = b.center();
    const Vector3 e = b.extents();
    for (int i = 0; i < 6; ++i) {
        const Vector3& n = planes[i].normal;
        // Distance of the box corner furthest along the normal.
        const float r = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
        // Rejects only if even that corner is outside. For normal (1, 0, 0), distance 10 and x
        // extent 1, a centre at x = -10.5 gives 0.5 and stays, while -12 gives -1 and is culled.
        if (Vector3::Dot(n, c) + planes[i].distance + r < 0) return false;
    }
    return true;
}

}  // namespace sv

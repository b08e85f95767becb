// Each shape is a core (a box, a point or a segment) grown by a radius: two shapes overlap when
// their cores come closer than the sum of the radii. Box against box is the separating-axis
// test; the rest are closest distances.
#include "platform/physics/shape_overlap.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cmath>

namespace sv::phys {

namespace {

struct Core {
    enum class Kind { Box, Point, Segment, None } kind = Kind::None;
    btTransform pose;     // Box: centre and axes
    btVector3 half{0, 0, 0};  // Box: half extents
    btScalar margin = 0;      // Box: its collision margin, see BoxAgainst
    btVector3 p0{0, 0, 0}, p1{0, 0, 0};  // Point: p0; Segment: p0 to p1
    btScalar radius = 0;
};

Core CoreOf(const btCollisionShape& s, const btTransform& pose) {
    Core c;
    switch (s.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            c.kind = Core::Kind::Box;
            c.pose = pose;
            c.half = static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin();
            c.margin = s.getMargin();
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            c.kind = Core::Kind::Point;
            c.p0 = pose.getOrigin();
            c.radius = static_cast<const btSphereShape&>(s).getRadius();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(s);
            btVector3 axis(0, 0, 0);
            axis[cap.getUpAxis()] = cap.getHalfHeight();
            c.kind = Core::Kind::Segment;
            c.p0 = pose * -axis;
            c.p1 = pose * axis;
            c.radius = cap.getRadius();
            break;
        }
        default: break;
    }
    return c;
}

btScalar PointSegmentDistance2(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    const btScalar t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, btScalar(0), btScalar(1)) : 0;
    return (p - (a + ab * t)).length2();
}

// Closest distance between segments p0-p1 and q0-q1, squared (Ericson, Real-Time Collision
// Detection, 5.1.9).
btScalar SegmentSegmentDistance2(const btVector3& p0, const btVector3& p1, const btVector3& q0,
                                 const btVector3& q1) {
    constexpr btScalar kEps = btScalar(1e-9);
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= kEps && e <= kEps) return r.length2();
    if (a <= kEps) {
        t = std::clamp(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kEps) {
            s = std::clamp(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > kEps ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length2();
}

// Squared distance from a point in the box's own frame to the box.
btScalar LocalPointBoxDistance2(const btVector3& p, const btVector3& half) {
    btScalar d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar out = std::fabs(p[i]) - half[i];
        if (out > 0) d2 += out * out;
    }
    return d2;
}

// Whether the segment a-b (world) comes closer than `radius` to the box. First the part of the
// segment inside the box grown by the radius on every side (slabs): none means apart, and most
// near misses end there. On that part the distance to the box is convex in the segment's
// parameter, so a ternary search finds its least value; it stops as soon as a point is near
// enough.
bool SegmentNearBox(const btVector3& a, const btVector3& b, btScalar radius, const Core& box) {
    const btTransform inv = box.pose.inverse();
    const btVector3 la = inv * a, lb = inv * b, d = lb - la;
    btScalar lo = 0, hi = 1;
    for (int i = 0; i < 3; ++i) {
        const btScalar reach = box.half[i] + radius;
        if (std::fabs(d[i]) < btScalar(1e-9)) {
            if (std::fabs(la[i]) >= reach) return false;
            continue;
        }
        btScalar t0 = (-reach - la[i]) / d[i], t1 = (reach - la[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo >= hi) return false;
    }
    const btScalar r2 = radius * radius;
    auto at = [&](btScalar t) { return LocalPointBoxDistance2(la + d * t, box.half); };
    if (at(lo) < r2 || at(hi) < r2) return true;
    for (int i = 0; i < 28; ++i) {
        const btScalar m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        const btScalar f1 = at(m1), f2 = at(m2);
        if (f1 < r2 || f2 < r2) return true;
        if (f1 < f2)
            hi = m2;
        else
            lo = m1;
    }
    return false;
}

// Separating-axis test of two oriented boxes (Ericson 4.4.1); touching faces are apart.
bool BoxesOverlap(const Core& a, const Core& b) {
    constexpr btScalar kEps = btScalar(1e-6);
    const btMatrix3x3& ra = a.pose.getBasis();
    const btMatrix3x3& rb = b.pose.getBasis();
    btScalar R[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = ra.getColumn(i).dot(rb.getColumn(j));
            absR[i][j] = std::fabs(R[i][j]) + kEps;
        }
    const btVector3 tw = b.pose.getOrigin() - a.pose.getOrigin();
    const btVector3 t(tw.dot(ra.getColumn(0)), tw.dot(ra.getColumn(1)), tw.dot(ra.getColumn(2)));
    const btVector3& ea = a.half;
    const btVector3& eb = b.half;
    for (int i = 0; i < 3; ++i) {
        const btScalar rA = ea[i], rB = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) >= rA + rB) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar rA = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j], rB = eb[j];
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) >= rA + rB) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar rA = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const btScalar rB = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) >= rA + rB) return false;
        }
    }
    return true;
}

// A box against a point or segment core. Against spheres and capsules a box is its extents
// shrunk by its collision margin and grown back by it as a radius: faces stay where they are,
// edges and corners are rounded (by 4 cm for all but tiny boxes). That is the box Bullet's
// contacts met, so a shopper brushing a zone's corner stays out of it as before.
bool BoxAgainst(const Core& box, const Core& other) {
    const btVector3 end = other.kind == Core::Kind::Segment ? other.p1 : other.p0;
    if (other.radius <= 0) return false;
    Core rounded = box;
    rounded.half = box.half - btVector3(box.margin, box.margin, box.margin);
    return SegmentNearBox(other.p0, end, other.radius + box.margin, rounded);
}

}  // namespace

bool ShapesOverlap(const btCollisionShape& sa, const btTransform& poseA, const btCollisionShape& sb,
                   const btTransform& poseB) {
    const Core a = CoreOf(sa, poseA), b = CoreOf(sb, poseB);
    if (a.kind == Core::Kind::None || b.kind == Core::Kind::None) return false;
    if (a.kind == Core::Kind::Box && b.kind == Core::Kind::Box) return BoxesOverlap(a, b);
    if (a.kind == Core::Kind::Box) return BoxAgainst(a, b);
    if (b.kind == Core::Kind::Box) return BoxAgainst(b, a);
    const btVector3 aEnd = a.kind == Core::Kind::Segment ? a.p1 : a.p0;
    const btVector3 bEnd = b.kind == Core::Kind::Segment ? b.p1 : b.p0;
    const btScalar reach = a.radius + b.radius;
    const btScalar d2 = b.kind == Core::Kind::Point ? PointSegmentDistance2(b.p0, a.p0, aEnd)
                                                    : SegmentSegmentDistance2(a.p0, aEnd, b.p0, bEnd);
    return d2 < reach * reach;
}

}  // namespace sv::phys

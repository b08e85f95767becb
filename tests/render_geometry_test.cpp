// Procedural geometry and the matrix helpers the renderer and the frustum test rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render/geometry.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"

namespace sv {
namespace {

// Generates shapes and matrices and checks them by geometric properties such as extents, winding,
// counts and round trips, rather than against stored vertex lists. Each table row goes through
// AppendPrimitive into a fresh MeshData, whose triangles are then walked one by one. The capsule
// and baking tests cover the two ways a Mesh made of parts is used: ExpandParts turns it into
// instances of simpler shapes, and BakeMesh merges it into one vertex list. The matrix tests fix
// the conventions: the camera faces world +Z, eye space looks down -Z, and frustum planes have
// their positive side inside.
struct ShapeCase {
    const char* name;
    PrimitiveShape shape;
    Vector3 size;
};

class Primitives : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Primitives, FillTheirSizeFaceOutwardAndMatchTheirCounts) {
    const ShapeCase& c = GetParam();
    MeshData data;
    AppendPrimitive(c.shape, c.size, data);
    // The counts are worked out separately from the mesh, so a change to how a shape is built must
    // be made in both places.
    const PrimitiveCounts counts = CountPrimitive(c.shape);
    EXPECT_EQ(data.vertices.size(), counts.vertices);
    EXPECT_EQ(data.indices.size(), counts.indices);
    // Fatal on purpose: the loop below reads three indices at a time and would run past the end of
    // a partial triangle.
    ASSERT_EQ(data.indices.size() % 3, 0u);

    data.RecalculateBounds();
    // Size is the full extent and shapes are centred on the origin, so the flat box of {2, 0.1, 3}
    // must reach 1, 0.05 and 1.5.
    const Vector3 half = c.size * 0.5f;
    EXPECT_NEAR(data.bounds.max.x, half.x, 1e-4f);
    EXPECT_NEAR(data.bounds.max.y, half.y, 1e-4f);
    EXPECT_NEAR(data.bounds.max.z, half.z, 1e-4f);
    EXPECT_NEAR(data.bounds.min.y, -half.y, 1e-4f);

    int inward = 0, degenerate = 0;
    for (size_t i = 0; i < data.indices.size(); i += 3) {
        const MeshVertex& a = data.vertices[data.indices[i]];
        const MeshVertex& b = data.vertices[data.indices[i + 1]];
        const MeshVertex& v = data.vertices[data.indices[i + 2]];
        const Vector3 face = Vector3::Cross(b.position - a.position, v.position - a.position);
        // The cross product is twice the triangle's area in length. Triangles with no area, as can
        // occur where a ring shrinks to a pole, have no usable direction and are counted apart.
        if (face.SqrMagnitude() < 1e-14f) {
            ++degenerate;
            continue;
        }
        // Out of the shape: away from its centre, and along the vertex normals.
        const Vector3 centroid = (a.position + b.position + v.position) / 3.0f;
        // The centroid works as an outward direction only because these shapes are convex and
        // contain the origin. The sum of the normals also catches normals that point against the
        // winding.
        if (Vector3::Dot(face, centroid) <= 0 ||
            Vector3::Dot(face, a.normal + b.normal + v.normal) <= 0)
            ++inward;
    }
    EXPECT_EQ(inward, 0);
    // Fewer than a quarter of the triangles may be degenerate, so that skipping them cannot hide a
    // broken shape.
    EXPECT_LT(degenerate, int(data.indices.size() / 3 / 4));
    for (const MeshVertex& v : data.vertices) EXPECT_NEAR(v.normal.Magnitude(), 1, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Primitives,
    ::testing::Values(ShapeCase{"Box", PrimitiveShape::Box, {1, 1, 1}},
                      ShapeCase{"FlatBox", PrimitiveShape::Box, {2, 0.1f, 3}},
                      ShapeCase{"Cylinder", PrimitiveShape::Cylinder, {0.5f, 2, 0.5f}},
                      ShapeCase{"Sphere", PrimitiveShape::Sphere, {1, 1, 1}},
                      ShapeCase{"Ellipsoid", PrimitiveShape::Sphere, {0.3f, 1, 0.6f}},
                      ShapeCase{"Cone", PrimitiveShape::Cone, {1, 2, 1}},
                      ShapeCase{"Capsule", PrimitiveShape::Capsule, {0.5f, 1.8f, 0.5f}},
                      ShapeCase{"WideCapsule", PrimitiveShape::Capsule, {0.6f, 1.2f, 0.3f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrimitiveShapes, CapsuleCapsStayRoundWhenStretched) {
    MeshData data;
    AppendPrimitive(PrimitiveShape::Capsule, {0.4f, 2, 0.4f}, data);
    // The top pole, then the first ring just below it: a cap of radius 0.2 starts 0.2 below.
    const float top = data.vertices[0].position.y;
    EXPECT_NEAR(top, 1, 1e-5f);
    int straight = 0;
    for (const MeshVertex& v : data.vertices) {
        // Distance from the Y axis; only vertices at the full radius of 0.2 are counted. The total
        // is exact, so an extra vertex at the seam of a ring would also fail.
        const float r = std::sqrt(v.position.x * v.position.x + v.position.z * v.position.z);
        if (std::fabs(r - 0.2f) < 1e-4f) ++straight;
    }
    EXPECT_EQ(straight, 2 * kRoundSegments) << "the two equators bound the straight middle";
}

TEST(PrimitiveShapes, CapsuleInstancesHaveTheCapsuleOutline) {
    Mesh mesh;
    MeshPart p;
    p.shape = PrimitiveShape::Capsule;
    p.position = {1, 2, 3};
    p.rotation = {0, 0, 90};  // lying along X
    p.scale = {0.5f, 2, 0.5f};
    mesh.parts = {p};
    std::vector<PrimitiveInstance> instances;
    ExpandParts(mesh, instances);
    ASSERT_EQ(instances.size(), 3u);
    // Starts inside out, so the first box added sets both corners.
    Bounds outline{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (const PrimitiveInstance& inst : instances) {
        EXPECT_NE(inst.shape, PrimitiveShape::Capsule);
        // Instances are unit shapes spanning -0.5 to 0.5 that their local matrix scales and
        // places. Together they must cover the capsule: length 2 along X around x = 1 gives 0 to
        // 2, and radius 0.25 above y = 2 gives 2.25.
        outline.Encapsulate(
            TransformBounds(inst.local, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}));
    }
    EXPECT_NEAR(outline.min.x, 0, 1e-4f);
    EXPECT_NEAR(outline.max.x, 2, 1e-4f);
    EXPECT_NEAR(outline.max.y, 2.25f, 1e-4f);

    mesh.parts[0].scale = {1, 0.6f, 1};  // shorter than wide: one round body
    // The same vector is passed again, so a size of 1 also shows that the three earlier instances
    // were cleared.
    ExpandParts(mesh, instances);
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0].shape, PrimitiveShape::Sphere);
}

TEST(PrimitiveShapes, BakedPartsArePlacedRotatedAndColoured) {
    Mesh mesh;
    MeshPart a;
    a.shape = PrimitiveShape::Box;
    a.position = {0, 1, 0};
    a.scale = {2, 2, 2};
    a.color = {1, 0, 0, 1};
    a.useColor = true;
    MeshPart b;
    b.shape = PrimitiveShape::Box;
    b.position = {5, 0, 0};
    b.rotation = {0, 90, 0};
    b.scale = {4, 1, 1};  // long along local X, so along world Z after the turn
    mesh.parts = {a, b};
    MeshData data;
    BakeMesh(mesh, data);
    // A box has 24 vertices, four for each face so that its edges stay sharp. Index 24 is
    // therefore the first vertex of part b.
    EXPECT_EQ(data.vertices.size(), 48u);
    EXPECT_EQ(data.vertices[0].color[0], 255);
    EXPECT_EQ(data.vertices[0].color[1], 0);
    EXPECT_EQ(data.vertices[24].color[1], 255) << "without its own colour a part is white";
    // The lowest point comes from b, half a metre below 0, and the highest from a, whose 2 m box
    // is centred at y = 1. After the turn b spans 2 m either way in Z but only 4.5 to 5.5 in X.
    EXPECT_NEAR(data.bounds.min.y, -0.5f, 1e-5f);
    EXPECT_NEAR(data.bounds.max.y, 2, 1e-5f);
    EXPECT_NEAR(data.bounds.max.z, 2, 1e-4f);
    EXPECT_NEAR(data.bounds.max.x, 5.5f, 1e-4f);
}

TEST(RenderMatrices, ViewShowsWorldRightOnTheScreenRight) {
    const Matrix4x4 view = Matrix4x4::View({0, 0, 0}, Quaternion::identity());
    const Vector3 right = view.MultiplyPoint3x4({1, 0, 0});
    const Vector3 ahead = view.MultiplyPoint3x4({0, 0, 5});
    EXPECT_GT(right.x, 0);
    EXPECT_NEAR(ahead.z, -5, 1e-5f) << "eye space looks down -Z";
    const Matrix4x4 turned = Matrix4x4::View({1, 2, 3}, Quaternion::Euler(10, 70, 0));
    const Vector3 p{4, -2, 9};
    // Going through the view and its inverse must return the same point. The eye is moved and
    // turned so that errors in either part show up.
    const Vector3 back = turned.Inverse().MultiplyPoint3x4(turned.MultiplyPoint3x4(p));
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
    EXPECT_NEAR(back.z, p.z, 1e-4f);
}

TEST(RenderMatrices, RotatedBoundsGrow) {
    const Matrix4x4 m = Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 45, 0), {1, 1, 1});
    const Bounds b = TransformBounds(m, {{-1, -1, -1}, {1, 1, 1}});
    EXPECT_NEAR(b.center().x, 10, 1e-5f);
    // At 45 degrees the half width is cos 45 + sin 45 = 1.414, the corner of the square. Y is the
    // axis of rotation and stays at 1.
    EXPECT_NEAR(b.extents().x, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.extents().y, 1, 1e-5f);
}

TEST(RenderMatrices, FrustumPlanesFaceInwards) {
    // Projection times view, in that order, gives planes in world space, so world points can be
    // tested directly.
    const Matrix4x4 vp =
        Matrix4x4::Perspective(60, 1, 0.5f, 100) * Matrix4x4::View({}, Quaternion::identity());
    Plane planes[6];
    ExtractFrustumPlanes(vp, planes);
    for (const Plane& p : planes) EXPECT_GT(p.GetDistanceToPoint({0, 0, 10}), 0);
    // The order of the planes matters: index 4 is near and 5 is far. The points at 0.1 and 150 lie
    // just outside the range of 0.5 to 100.
    EXPECT_LT(planes[4].GetDistanceToPoint({0, 0, 0.1f}), 0) << "in front of the near plane";
    EXPECT_LT(planes[5].GetDistanceToPoint({0, 0, 150}), 0) << "beyond the far plane";
}

}  // namespace
}  // namespace sv

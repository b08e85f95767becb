// Batching: what one render step hands the backend. Every part of every visible renderer is an
// instance of a unit primitive, grouped by shape and by opaque/transparent; dynamic meshes are
// streamed in world space; shadow casters go to their own list; a steady step allocates nothing.
#include <algorithm>

#include "alloc_counter.h"
#include "platform/render/mesh_builder.h"
#include "products/collectible_so.h"
#include "render_fixture.h"

namespace sv::test {
namespace {

class RenderBatches : public RenderTest {
protected:
    RenderBatches() {
        MakeCamera({0, 5, -10}, {20, 0, 0});
        render().pipeline().shadows = false;  // the shadow list has its own tests
    }

    // The frame is filled again by each step, so tests read it anew after Step() instead of
    // keeping references into it.
    const RenderFrame& frame() { return engine.render().frame(); }

    // Gives the first primitive batch of that shape and transparency, or null. Dynamic batches are
    // passed over, and the pointer is good only until the next step.
    const DrawBatch* Find(PrimitiveShape shape, bool transparent) {
        for (const DrawBatch& b : frame().batches)
            if (b.source == BatchSource::Primitive && b.shape == shape &&
                b.transparent == transparent)
                return &b;
        return nullptr;
    }
};

TEST_F(RenderBatches, SameMeshAndMaterialIsOneBatch) {
    // A 10 by 10 grid: x runs from -5 to 4 and the integer division gives z from 0 to 9. All of it
    // must be in view, since the count below expects every renderer.
    for (int i = 0; i < 100; ++i) MakeRenderer({float(i % 10) - 5, 0, float(i / 10)});
    Step();
    ASSERT_EQ(frame().batches.size(), 1u);
    EXPECT_EQ(frame().batches[0].shape, PrimitiveShape::Box);
    EXPECT_EQ(frame().batches[0].count, 100u);
    EXPECT_EQ(render().stats().plannedDrawCalls, 1u);
}

TEST_F(RenderBatches, BatchesDoNotGrowWithMeshesOrMaterials) {
    // Forty different two-part meshes in forty colours: still one batch per primitive shape.
    for (int i = 0; i < 40; ++i) {
        Mesh* m = MakeMesh({Part(PrimitiveShape::Box, {0, 0, 0}, {1, 0.2f, 1}),
                            Part(PrimitiveShape::Sphere, {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f})});
        // Colour travels with each instance, so forty materials do not split a batch; only shape
        // and transparency do.
        Material* mat = MakeMaterial({float(i) / 40, 0.5f, 0.2f, 1});
        MakeRenderer({float(i % 8) - 4, 0, float(i / 8)}, m, mat);
    }
    Step();
    EXPECT_EQ(frame().batches.size(), 2u);
    ASSERT_NE(Find(PrimitiveShape::Box, false), nullptr);
    ASSERT_NE(Find(PrimitiveShape::Sphere, false), nullptr);
    EXPECT_EQ(Find(PrimitiveShape::Box, false)->count, 40u);
    // Two parts for each of forty renderers: the instances grow with the scene while the batches
    // stay at two.
    EXPECT_EQ(render().stats().instances, 80u);
}

TEST_F(RenderBatches, InstancesCarryTheWorldMatrixAndTheTintedColour) {
    Mesh* m =
        MakeMesh({Part(PrimitiveShape::Cylinder, {0, 1, 0}, {2, 4, 2}, {0.5f, 1, 1, 1}, true)});
    Material* dirty = MakeMaterial({0.5f, 0.5f, 0.25f, 1});
    MeshRenderer* r = MakeRenderer({3, 0, 2}, m, dirty);
    // Scaling the object also moves its part: the centre at height 1 ends up at 2, while the
    // object's own x and z stay 3 and 2.
    r->transform()->SetLocalScale({2, 2, 2});
    Step();
    ASSERT_EQ(frame().instances.size(), 1u);
    const InstanceData& d = frame().instances[0];
    // Object scale 2 times part size: a unit cylinder stretched to 4 x 8 x 4, centred 2 m up.
    EXPECT_NEAR(d.rows[0][0], 4, 1e-5f);
    // The rows form a 3 x 4 matrix: the diagonal holds the size, as nothing is rotated, and the
    // fourth column the position.
    EXPECT_NEAR(d.rows[1][1], 8, 1e-5f);
    EXPECT_NEAR(d.rows[2][2], 4, 1e-5f);
    EXPECT_NEAR(d.rows[0][3], 3, 1e-5f);
    EXPECT_NEAR(d.rows[1][3], 2, 1e-5f);
    EXPECT_NEAR(d.rows[2][3], 2, 1e-5f);
    // Part colour times material colour.
    EXPECT_NEAR(d.color[0], 0.25f, 1e-6f);
    // Channel by channel: 0.5 * 0.5 = 0.25, 1 * 0.5 = 0.5 and 1 * 0.25 = 0.25.
    EXPECT_NEAR(d.color[1], 0.5f, 1e-6f);
    EXPECT_NEAR(d.color[2], 0.25f, 1e-6f);
    // A part without its own colour takes the material's.
    m->parts[0].useColor = false;
    // The part was edited in place through the public list, so the mesh is told by hand before the
    // next step.
    m->MarkChanged();
    Step();
    // Red is the channel that tells the cases apart: 0.25 with the part's colour, 0.5 without.
    // Blue is 0.25 either way.
    EXPECT_NEAR(frame().instances[0].color[0], 0.5f, 1e-6f);
    EXPECT_NEAR(frame().instances[0].color[2], 0.25f, 1e-6f);
}

TEST_F(RenderBatches, TransparentMaterialsDrawAfterOpaqueOnes) {
    Material* glass = MakeMaterial({0.6f, 0.8f, 1, 0.4f}, true);
    // The opaque renderer is created between the two glass ones, so creation order alone could
    // produce neither the grouping nor the order checked below.
    MakeRenderer({0, 0, 0}, cube, glass);
    MakeRenderer({1, 0, 0});
    MakeRenderer({2, 0, 0}, cube, glass);
    Step();
    ASSERT_EQ(frame().batches.size(), 2u);
    EXPECT_FALSE(frame().batches[0].transparent);
    EXPECT_TRUE(frame().batches[1].transparent);
    EXPECT_EQ(frame().batches[1].count, 2u);
    // A batch's first is an index into the frame's instances, and the material's alpha arrives
    // there unchanged.
    EXPECT_NEAR(frame().instances[frame().batches[1].first].color[3], 0.4f, 1e-6f);
}

TEST_F(RenderBatches, CapsulesAreACylinderAndTwoSpheres) {
    Mesh* body = MakeMesh({Part(PrimitiveShape::Capsule, {0, 1, 0}, {0.5f, 1.8f, 0.4f})});
    MakeRenderer({0, 0, 0}, body);
    Step();
    ASSERT_NE(Find(PrimitiveShape::Cylinder, false), nullptr);
    ASSERT_NE(Find(PrimitiveShape::Sphere, false), nullptr);
    EXPECT_EQ(Find(PrimitiveShape::Sphere, false)->count, 2u);
    // The capsule is split before batching, so the backend gets no batch of that shape.
    EXPECT_EQ(Find(PrimitiveShape::Capsule, false), nullptr);
}

TEST_F(RenderBatches, OnlyVisibleRenderersAreDrawn) {
    MakeRenderer({0, 0, 0});
    MakeRenderer({0, 0, -50});  // behind the camera
    Step();
    // Culled renderers still count as renderers; they only drop out of the visible count and the
    // instances.
    EXPECT_EQ(render().stats().renderers, 2u);
    EXPECT_EQ(render().stats().visibleRenderers, 1u);
    EXPECT_EQ(render().stats().instances, 1u);
}

TEST_F(RenderBatches, DynamicMeshesShareOneStreamInWorldSpace) {
    MeshData data;
    AppendPrimitive(PrimitiveShape::Box, {1, 2, 1}, data);
    for (MeshVertex& v : data.vertices) v.color[1] = 0;  // magenta vertices
    data.RecalculateBounds();
    Material* half = MakeMaterial({0.5f, 1, 1, 1});
    std::vector<MeshRenderer*> rs;
    for (int i = 0; i < 5; ++i) {
        MeshRenderer* r = MakeRenderer({float(i), 0, 0}, nullptr, half);
        // All five renderers point at the same MeshData, which stays owned by the test. It must
        // outlive their use of it.
        r->SetDynamicMesh(&data);
        rs.push_back(r);
    }
    Step();
    ASSERT_EQ(frame().batches.size(), 1u) << "five dynamic meshes, one draw call";
    const DrawBatch& b = frame().batches[0];
    EXPECT_EQ(b.source, BatchSource::Dynamic);
    // For a dynamic batch count means indices, not instances as for a primitive one.
    EXPECT_EQ(b.count, 5 * data.indices.size());
    ASSERT_EQ(frame().dynamicVertices.size(), 5 * data.vertices.size());
    // Renderer 3's copy sits 3 m along X, tinted by the material.
    const DynamicVertex& v = frame().dynamicVertices[3 * data.vertices.size()];
    EXPECT_NEAR(v.position[0], 3 + data.vertices[0].position.x, 1e-5f);
    EXPECT_EQ(v.color[0], 127);  // 255 x 128 / 256
    // The material's green is 1, but the vertex green is 0 and the product stays 0.
    EXPECT_EQ(v.color[1], 0);
    // Indices point into each renderer's own vertices.
    const uint32_t maxIndex =
        *std::max_element(frame().dynamicIndices.begin(), frame().dynamicIndices.end());
    // Each copy's indices are shifted by the vertices before it, so the largest one names the very
    // last vertex. Unshifted indices would stop at the end of the first copy.
    EXPECT_EQ(maxIndex, frame().dynamicVertices.size() - 1);

    // The owner edits the vertices in place; the next step shows it, no upload call needed.
    for (MeshVertex& vert : data.vertices) vert.position.y += 0.5f;
    data.RecalculateBounds();
    Step();
    ASSERT_EQ(frame().dynamicVertices.size(), 5 * data.vertices.size());
    // Renderer 0 stands at height 0, so its world height equals the edited local one.
    EXPECT_NEAR(frame().dynamicVertices[0].position[1], data.vertices[0].position.y, 1e-5f);

    rs[0]->SetDynamicMesh(nullptr);  // back to its box mesh
    Step();
    // The first renderer is a primitive box again and the other four still share one dynamic
    // batch.
    EXPECT_EQ(frame().batches.size(), 2u);
}

TEST_F(RenderBatches, DynamicMeshesWithBadIndicesDrawOnlyTheirOwnVertices) {
    MeshData data;
    AppendPrimitive(PrimitiveShape::Box, {1, 1, 1}, data);
    data.RecalculateBounds();
    // These three indices add one whole triangle whose first corner lies far outside the vertex
    // list.
    data.indices.push_back(9999);
    data.indices.push_back(0);
    data.indices.push_back(1);
    MakeRenderer({0, 0, 0})->SetDynamicMesh(&data);
    // A second copy matters: unchecked indices of the first could reach into the vertices of its
    // neighbour.
    MakeRenderer({1, 0, 0})->SetDynamicMesh(&data);
    Step();
    ASSERT_EQ(frame().batches.size(), 1u);
    // A box has 12 triangles, so 36 indices; two copies give 72.
    EXPECT_EQ(frame().batches[0].count, 2 * 36u) << "the bad triangle is dropped, the box kept";
    for (uint32_t i : frame().dynamicIndices) EXPECT_LT(i, frame().dynamicVertices.size());
}

TEST_F(RenderBatches, ShadowCastersGetTheirOwnList) {
    render().pipeline().shadows = true;
    GameObject* sun = scene().CreateGameObject("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    DirectionalLight* light = sun->AddComponent<DirectionalLight>();
    MakeRenderer({0, 0, 0});
    // Of the three renderers only the first casts: this one has casting switched off.
    MakeRenderer({1, 0, 0})->SetCastShadows(false);
    MakeRenderer({2, 0, 0}, cube, MakeMaterial({1, 1, 1, 0.5f}, true));  // glass casts none
    Step();
    ASSERT_TRUE(frame().light.shadows);
    ASSERT_EQ(frame().shadowBatches.size(), 1u);
    EXPECT_EQ(frame().shadowBatches[0].count, 1u);
    // The opaque and the glass batch plus one shadow batch make three draw calls.
    EXPECT_EQ(render().stats().plannedDrawCalls, frame().batches.size() + 1);

    light->shadows = LightShadows::None;
    Step();
    EXPECT_FALSE(frame().light.shadows);
    EXPECT_TRUE(frame().shadowBatches.empty());
    // The light asks for shadows again, so the missing shadows below can only come from the
    // pipeline switch.
    light->shadows = LightShadows::Soft;
    render().pipeline().shadows = false;  // the quality switch wins over the light
    Step();
    EXPECT_FALSE(frame().light.shadows);
}

TEST_F(RenderBatches, EveryProductKindIsDrawnFromItsLook) {
    std::string error;
    ASSERT_TRUE(engine.LoadAssets(&error)) << error;
    std::vector<shopvale::CollectibleSO*> products;
    engine.assets().All(products);
    // Keeps the loop from passing with few or no products loaded.
    ASSERT_GE(products.size(), 40u);
    Material* clean = engine.assets().Get<Material>("material.item.clean");
    Material* dirty = engine.assets().Get<Material>("material.item.dirty");
    ASSERT_NE(clean, nullptr);
    ASSERT_NE(dirty, nullptr);
    // One renderer is reused for every product, so each frame holds the instances of that product
    // alone.
    MeshRenderer* r = MakeRenderer({0, 0, 0});
    for (shopvale::CollectibleSO* product : products) {
        SCOPED_TRACE(product->TextName());
        ASSERT_NE(product->Mesh(), nullptr) << "a product kind without a look";
        r->SetMesh(product->Mesh());
        r->SetMaterial(clean);
        Step();
        const std::vector<PrimitiveInstance>& parts = product->Mesh()->Instances();
        ASSERT_EQ(frame().instances.size(), parts.size());
        // The look fits the product's size box (what containers stack by); the bounds of turned
        // parts are their turned boxes, a little larger than the shape itself.
        const Bounds b = product->Mesh()->LocalBounds();
        const Vector3 size = product->Size();
        // Ten percent plus a millimetre of slack: a size of 0.5 allows bounds up to 0.551.
        EXPECT_LE(b.size().x, size.x * 1.1f + 1e-3f);
        EXPECT_LE(b.size().y, size.y * 1.1f + 1e-3f);
        EXPECT_LE(b.size().z, size.z * 1.1f + 1e-3f);
        // Clean copies show the parts' own colours; dirty ones are darker.
        float cleanSum = 0, dirtySum = 0;
        for (const InstanceData& d : frame().instances)
            cleanSum += d.color[0] + d.color[1] + d.color[2];
        r->SetMaterial(dirty);
        Step();
        for (const InstanceData& d : frame().instances)
            dirtySum += d.color[0] + d.color[1] + d.color[2];
        // Both sums cover the same parts, so their ratio shows the material alone: dirty must stay
        // below 70 percent of the clean brightness.
        EXPECT_LT(dirtySum, cleanSum * 0.7f);
    }
}

TEST_F(RenderBatches, ASteadyStepAllocatesNothing) {
    render().pipeline().shadows = true;
    // A shadow-casting light brings the shadow list into the measured work too.
    scene().CreateGameObject("Sun")->AddComponent<DirectionalLight>();
    Mesh* m = MakeMesh({Part(PrimitiveShape::Box),
                        Part(PrimitiveShape::Capsule, {0, 1, 0}, {0.5f, 1, 0.5f}),
                        Part(PrimitiveShape::Cone, {0, 2, 0})});
    MeshData data;
    AppendPrimitive(PrimitiveShape::Sphere, {1, 1, 1}, data);
    data.RecalculateBounds();
    std::vector<MeshRenderer*> moving;
    for (int i = 0; i < 300; ++i) {
        MeshRenderer* r = MakeRenderer({float(i % 20) - 10, 0, float(i / 20)}, m);
        // Thirty of the 300 renderers stream a dynamic mesh and a hundred move. Every thirtieth
        // does both, so all the paths run in the measured steps.
        if (i % 10 == 0) r->SetDynamicMesh(&data);
        if (i % 3 == 0) moving.push_back(r);
    }
    Step(3);  // buffers reach their size
    // Everything that may allocate, such as filling the list of moving renderers, is done above
    // this line.
    AllocationCounter allocations;
    for (int frameIndex = 0; frameIndex < 5; ++frameIndex) {
        for (MeshRenderer* r : moving) r->transform()->Translate({0, 0.01f, 0});
        // Calls the render step directly, so only it and the moves above are measured.
        render().LateStep();
    }
    EXPECT_EQ(allocations.Count(), 0u);
    // A step that drew nothing would also allocate nothing, so this proves that work was done.
    EXPECT_GT(render().stats().instances, 0u);
}

}  // namespace
}  // namespace sv::test

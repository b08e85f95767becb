// Skinned meshes: character meshes built on the shared skeleton (skeleton.h), the renderer that
// draws one posed by its Animator, and the routine that merges several into one.
//
// SkinnedMesh is a Mesh whose parts may name the bone they follow ("bones", parallel to
// "parts"; a missing or empty entry picks the bone by where the part sits, BoneForPoint). Any
// plain Mesh can be worn too: all of its parts pick their bones by position.
//
// SkinnedMeshRenderer is a MeshRenderer drawn through the render system's dynamic path: its
// dynamic mesh is the posed triangles (PosedMesh), which it re-skins in LateUpdate while it is
// seen by the camera and only when the pose or the mesh changed (no allocation once sized).
// mesh() stays the item's mesh, or after CombineMeshes the merged parts in the bind pose (what
// a renderer without the dynamic path would draw). What it adds:
//   * bindMesh()   the triangles in the bind pose, one bone per vertex (vertexBones()), per-part
//                  colours baked into the vertices;
//   * PosedMesh()  the same triangles posed by the animator's current pose (skins on demand);
//   * meshVersion() bumped on every change of the triangles (new mesh, new merge), poseVersion()
//                  on every new pose.
// The renderer sits at its character's origin (the skeleton's space); its own transform places
// the result in the world as for any MeshRenderer.
//
// CombineMeshes is the platform's mesh-combining routine: it concatenates the vertices and
// indices of the given meshes (in order, indices offset), bakes each part's colour (the part's
// own when it has one, else the colour of the material the source renderer drew it with, else
// white) and binds the result to the animator whose skeleton all the sources share.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/reflect.h"
#include "platform/render/animator.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skeleton.h"

namespace sv {

class SkinnedMesh : public Mesh {
    SV_ASSET(SkinnedMesh)
public:
    // Bone names per part, parallel to `parts`; "" or a missing entry: by position.
    std::vector<std::string> bones;

    static void Reflect(FieldTable<SkinnedMesh>& t) {
        t.Field("parts", &SkinnedMesh::parts);
        t.Field("bones", &SkinnedMesh::bones);
    }
    // Checks the bone names: an unknown name is logged and falls back to the part's position.
    void OnLoaded() override;
};

// The bone a mesh's part follows (any Mesh; SkinnedMesh may name it).
HumanBone BoneOfPart(const Mesh& mesh, size_t partIndex);

// One mesh handed to CombineMeshes, with the material its own renderer drew it with.
struct CombineInstance {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
};

class SkinnedMeshRenderer : public MeshRenderer {
    SV_COMPONENT(SkinnedMeshRenderer)
public:
    static void Reflect(FieldTable<SkinnedMeshRenderer>& t) {
        t.Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh_);
        t.Field("material", &SkinnedMeshRenderer::configuredMaterial_);
        t.Field("animator", &SkinnedMeshRenderer::animator_);
    }

    SkinnedMeshRenderer();
    ~SkinnedMeshRenderer() override;

    // Takes the configured mesh and material, and the Animator of the nearest parent that has
    // one when none is configured.
    void Awake() override;
    // Poses the dynamic mesh for this frame's render step while the renderer is seen.
    void LateUpdate() override;
    uint8_t Ticks() const override { return kLateUpdate; }

    // The item mesh this renderer shows (nullptr: none). Setting it drops a previous merge.
    Mesh* sharedMesh() const { return sharedMesh_; }
    void SetSharedMesh(Mesh* mesh);
    void SetRendererMaterial(Material* material);  // material() and the configured one

    // The controller whose pose this renderer follows (nullptr: drawn in the bind pose).
    Animator* animator() const { return animator_; }
    void SetAnimator(Animator* animator) { animator_ = animator; }

    // Replaces the triangles with the merge of `sources` (meshes may be null: skipped), drawn
    // with `material` and posed by `animator`. Allocates once per call (sizing the buffers), so
    // it belongs to dressing, not to the frame.
    void CombineMeshes(std::span<const CombineInstance> sources, Material* material,
                       Animator* animator);
    // True after CombineMeshes until a new sharedMesh is set.
    bool merged() const { return combined_ != nullptr; }
    // How many source meshes the last merge took.
    size_t mergedSourceCount() const { return mergedSources_; }

    const MeshData& bindMesh();
    std::span<const uint8_t> vertexBones();  // bone (HumanBone value) of each bind vertex
    const MeshData& PosedMesh();
    uint32_t meshVersion() const { return meshVersion_; }
    uint32_t poseVersion() const;

private:
    void RefreshDrawnMesh();
    void EnsureBaked();

    Mesh* sharedMesh_ = nullptr;
    Material* configuredMaterial_ = nullptr;
    Animator* animator_ = nullptr;

    std::unique_ptr<Mesh> combined_;  // the merged parts in the bind pose (what mesh() draws)
    size_t mergedSources_ = 0;
    MeshData bind_;
    std::vector<uint8_t> vertexBones_;
    MeshData posed_;
    bool bakeDirty_ = true;
    uint32_t bakedMeshVersion_ = 0;  // sharedMesh_->version() of bind_
    uint32_t meshVersion_ = 1;
    uint32_t skinnedMeshVersion_ = 0;  // meshVersion_ of posed_
    uint32_t skinnedPoseVersion_ = 0;  // pose version of posed_
    const Animator* skinnedAnimator_ = nullptr;
};

}  // namespace sv

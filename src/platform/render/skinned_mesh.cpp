#include "platform/render/skinned_mesh.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/render/animator.h"
#include "platform/render/render_world.h"

namespace sv {

SV_REGISTER_ASSET(SkinnedMesh);
SV_REGISTER_COMPONENT(SkinnedMeshRenderer);

namespace {

// Bounds of the vertex positions (zero when empty).
Bounds VertexBounds(const std::vector<MeshVertex>& vertices) {
    if (vertices.empty()) return {};
    Bounds b{vertices[0].position, vertices[0].position};
    for (const MeshVertex& v : vertices) b.Encapsulate(v.position);
    return b;
}

// Appends one part and tags its new vertices with the bone it follows.
void AppendBoundPart(const MeshPart& part, HumanBone bone, MeshData& out,
                     std::vector<uint8_t>& bones) {
    AppendPart(part, out);
    bones.resize(out.vertices.size(), uint8_t(bone));
}

template <class V>
void ReserveWithRoom(V& list, size_t count) {
    if (list.capacity() < count) list.reserve(count + count / 2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SkinnedMesh
// ---------------------------------------------------------------------------------------------

void SkinnedMesh::OnLoaded() {
    Mesh::OnLoaded();
    for (size_t i = 0; i < bones.size(); ++i) {
        HumanBone b;
        if (bones[i].empty() || ParseHumanBone(bones[i], &b)) continue;
        Log::Warn(
            "SkinnedMesh {}: part {} names the unknown bone \"{}\"; it follows the bone "
            "where it sits",
            id(), i, bones[i]);
        bones[i].clear();
    }
    if (bones.size() > parts.size())
        Log::Warn("SkinnedMesh {}: {} bone names for {} parts; the extra names are ignored", id(),
                  bones.size(), parts.size());
}

HumanBone BoneOfPart(const Mesh& mesh, size_t partIndex) {
    if (auto* skinned = dynamic_cast<const SkinnedMesh*>(&mesh)) {
        HumanBone b;
        if (partIndex < skinned->bones.size() && ParseHumanBone(skinned->bones[partIndex], &b))
            return b;
    }
    return BoneForPoint(mesh.parts[partIndex].position);
}

// ---------------------------------------------------------------------------------------------
// SkinnedMeshRenderer
// ---------------------------------------------------------------------------------------------

SkinnedMeshRenderer::SkinnedMeshRenderer() = default;
SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

void SkinnedMeshRenderer::Awake() {
    MeshRenderer::Awake();
    if (configuredMaterial_) SetMaterial(configuredMaterial_);
    if (!animator_) animator_ = gameObject()->GetComponentInParent<Animator>();
    RefreshDrawnMesh();
    SetDynamicMesh(&posed_);
}

void SkinnedMeshRenderer::LateUpdate() {
    // Off-screen renderers keep their last pose; the camera test uses its bounds, which the
    // swing of a limb hardly changes.
    if (!isVisible() && !bakeDirty_ && !(sharedMesh_ && sharedMesh_->version() != bakedMeshVersion_))
        return;
    if (animator_) animator_->EvaluateFrame();
    // Nothing draws the pose without a screen; the camera test needs only the bounds, so the
    // mesh is posed again only when it changed.
    const RenderWorld* world = RenderWorld::Current();
    if (world && !world->PreparesGeometry() && !bakeDirty_ && skinnedMeshVersion_ == meshVersion_ &&
        !(sharedMesh_ && sharedMesh_->version() != bakedMeshVersion_))
        return;
    PosedMesh();
}

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh) {
    if (mesh == sharedMesh_ && !combined_) return;
    sharedMesh_ = mesh;
    combined_.reset();
    mergedSources_ = 0;
    bakeDirty_ = true;
    ++meshVersion_;
    RefreshDrawnMesh();
}

void SkinnedMeshRenderer::SetRendererMaterial(Material* material) {
    configuredMaterial_ = material;
    SetMaterial(material);
}

void SkinnedMeshRenderer::RefreshDrawnMesh() {
    SetMesh(combined_ ? combined_.get() : sharedMesh_);
}

void SkinnedMeshRenderer::CombineMeshes(std::span<const CombineInstance> sources,
                                        Material* material, Animator* animator) {
    // The merged mesh is rebuilt in place (its version tells the caches): a pooled character
    // dressed anew on every spawn keeps its buffers. Only a merge that reads the merged mesh
    // itself needs a fresh one.
    bool readsItself = false;
    for (const CombineInstance& src : sources)
        readsItself = readsItself || (combined_ && src.mesh == combined_.get());
    std::unique_ptr<Mesh> fresh;
    if (!combined_ || readsItself) fresh = std::make_unique<Mesh>();
    Mesh& combinedMesh = fresh ? *fresh : *combined_;
    combinedMesh.parts.clear();
    bind_.Clear();
    vertexBones_.clear();

    // Size everything once.
    size_t partCount = 0, vertexCount = 0, indexCount = 0;
    for (const CombineInstance& src : sources) {
        if (!src.mesh) continue;
        partCount += src.mesh->parts.size();
        for (const MeshPart& p : src.mesh->parts) {
            const PrimitiveCounts c = CountPrimitive(p.shape);
            vertexCount += c.vertices;
            indexCount += c.indices;
        }
    }
    // With room to spare: the next outfit of a pooled character is seldom the same size, and
    // growing by the exact amount would reallocate on nearly every new one.
    ReserveWithRoom(combinedMesh.parts, partCount);
    ReserveWithRoom(bind_.vertices, vertexCount);
    ReserveWithRoom(bind_.indices, indexCount);
    ReserveWithRoom(vertexBones_, vertexCount);
    ReserveWithRoom(posed_.vertices, vertexCount);
    ReserveWithRoom(posed_.indices, indexCount);

    size_t taken = 0;
    for (const CombineInstance& src : sources) {
        if (!src.mesh) continue;
        ++taken;
        // Parts without their own colour keep the look their renderer gave them: the colour of
        // its material, unless that is the material the merged mesh is drawn with anyway.
        const bool tint = src.material && src.material != material;
        for (size_t i = 0; i < src.mesh->parts.size(); ++i) {
            MeshPart part = src.mesh->parts[i];
            if (!part.useColor && tint) {
                part.color = src.material->color;
                part.useColor = true;
            }
            AppendBoundPart(part, BoneOfPart(*src.mesh, i), bind_, vertexBones_);
            combinedMesh.parts.push_back(part);
        }
    }
    bind_.bounds = VertexBounds(bind_.vertices);
    posed_ = bind_;

    combinedMesh.MarkChanged();
    if (fresh) combined_ = std::move(fresh);
    mergedSources_ = taken;
    sharedMesh_ = nullptr;
    bakeDirty_ = false;
    ++meshVersion_;
    if (material) SetMaterial(material);
    if (animator) animator_ = animator;
    RefreshDrawnMesh();
}

void SkinnedMeshRenderer::EnsureBaked() {
    // Code may edit a mesh's parts after loading (Mesh::MarkChanged): bake it again then.
    if (sharedMesh_ && !combined_ && sharedMesh_->version() != bakedMeshVersion_) bakeDirty_ = true;
    if (!bakeDirty_ || combined_) return;
    bakeDirty_ = false;
    bakedMeshVersion_ = sharedMesh_ ? sharedMesh_->version() : 0;
    ++meshVersion_;
    bind_.Clear();
    vertexBones_.clear();
    if (sharedMesh_) {
        for (size_t i = 0; i < sharedMesh_->parts.size(); ++i)
            AppendBoundPart(sharedMesh_->parts[i], BoneOfPart(*sharedMesh_, i), bind_,
                            vertexBones_);
    }
    bind_.bounds = VertexBounds(bind_.vertices);
    posed_ = bind_;
}

const MeshData& SkinnedMeshRenderer::bindMesh() {
    EnsureBaked();
    return bind_;
}

std::span<const uint8_t> SkinnedMeshRenderer::vertexBones() {
    EnsureBaked();
    return vertexBones_;
}

uint32_t SkinnedMeshRenderer::poseVersion() const {
    return animator_ ? animator_->pose().version : 0;
}

const MeshData& SkinnedMeshRenderer::PosedMesh() {
    EnsureBaked();
    if (!animator_) return posed_;  // the bind pose, as baked
    const SkeletonPose& pose = animator_->pose();
    if (skinnedMeshVersion_ == meshVersion_ && skinnedPoseVersion_ == pose.version &&
        skinnedAnimator_ == animator_)
        return posed_;
    skinnedMeshVersion_ = meshVersion_;
    skinnedPoseVersion_ = pose.version;
    skinnedAnimator_ = animator_;

    // Rigid skinning: every vertex follows its one bone. The bone matrices carry no scale, so
    // their 3x3 part turns normals as it turns positions. Parts are contiguous runs of one bone,
    // so the matrix is read once per run; the bounds grow in the same pass.
    const size_t n = bind_.vertices.size();
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    size_t i = 0;
    while (i < n) {
        const uint8_t bone = vertexBones_[i];
        size_t end = i + 1;
        while (end < n && vertexBones_[end] == bone) ++end;
        const float* m = pose.bones[bone].m;  // column-major
        for (; i < end; ++i) {
            const MeshVertex& src = bind_.vertices[i];
            MeshVertex& dst = posed_.vertices[i];
            const Vector3 p = src.position, q = src.normal;
            dst.position = {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
            dst.normal = {m[0] * q.x + m[4] * q.y + m[8] * q.z,
                          m[1] * q.x + m[5] * q.y + m[9] * q.z,
                          m[2] * q.x + m[6] * q.y + m[10] * q.z};
            lo = {std::min(lo.x, dst.position.x), std::min(lo.y, dst.position.y),
                  std::min(lo.z, dst.position.z)};
            hi = {std::max(hi.x, dst.position.x), std::max(hi.y, dst.position.y),
                  std::max(hi.z, dst.position.z)};
        }
    }
    posed_.bounds = n ? Bounds{lo, hi} : Bounds{};
    return posed_;
}

}  // namespace sv

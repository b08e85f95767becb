#include "platform/render/mesh_renderer.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/render/render_world.h"

namespace sv {

SV_REGISTER_ASSET(Material);
SV_REGISTER_ASSET(Mesh);
SV_REGISTER_COMPONENT(MeshRenderer);

void Material::OnLoaded() {
    if (emission < 0 || emission > 1) {
        Log::Warn("Material '{}': emission {} is outside 0..1; clamped", id(), emission);
        emission = mathf::Clamp01(emission);
    }
}

void Mesh::OnLoaded() {
    if (parts.empty()) Log::Warn("Mesh '{}' has no parts; it draws nothing", id());
    MarkChanged();
}

void Mesh::MarkChanged() {
    ++version_;
}

void Mesh::GetBounds(Vector3& min, Vector3& max) const {
    if (parts.empty()) {
        min = max = Vector3::zero();
        return;
    }
    // Inverted start values, so the first corner replaces both. A unit box turned 45 degrees about
    // Y ends at x = -0.707 to 0.707.
    min = {1e30f, 1e30f, 1e30f};
    max = {-1e30f, -1e30f, -1e30f};
    for (const MeshPart& p : parts) {
        // Conservative: the part's rotated box bounds.
        Quaternion r = Quaternion::Euler(p.rotation);
        Vector3 h = p.scale * 0.5f;
        for (int i = 0; i < 8; ++i) {
            Vector3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
            Vector3 w = p.position + r * corner;
            min = {std::min(min.x, w.x), std::min(min.y, w.y), std::min(min.z, w.z)};
            max = {std::max(max.x, w.x), std::max(max.y, w.y), std::max(max.z, w.z)};
        }
    }
}

void Mesh::Refresh() const {
    // version_ starts at 1 and builtVersion_ at 0, so the first call builds even for a mesh made
    // in code.
    if (builtVersion_ == version_) return;
    ExpandParts(*this, instances_);
    Vector3 mn, mx;
    GetBounds(mn, mx);
    bounds_ = {mn, mx};
    builtVersion_ = version_;
}

Bounds Mesh::LocalBounds() const {
    Refresh();
    return bounds_;
}

const std::vector<PrimitiveInstance>& Mesh::Instances() const {
    Refresh();
    return instances_;
}

MeshRenderer::MeshRenderer() {
    if (RenderWorld* w = RenderWorld::Current()) w->MakeRoomForRenderer();
}

MeshRenderer::~MeshRenderer() {
    if (world_) world_->Remove(*this);
    if (RenderWorld* w = RenderWorld::Current()) w->ForgetRenderer();
}

void MeshRenderer::FollowVisibility(bool follow) {
    followers_ += follow ? 1 : (followers_ > 0 ? -1 : 0);
    if (follow && world_) world_->Follow(*this);
}

void MeshRenderer::OnEnable() {
    // Without a current world nothing happens here; RenderWorld::AdoptScene can pick the renderer
    // up later.
    if (RenderWorld* w = RenderWorld::Current()) w->Add(*this);
}

void MeshRenderer::OnDisable() {
    if (world_) world_->Remove(*this);
}

}  // namespace sv

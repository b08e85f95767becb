#include "platform/render/mesh_renderer.h"

#include <algorithm>

namespace sv {

SV_REGISTER_ASSET(Material);
SV_REGISTER_ASSET(Mesh);
SV_REGISTER_COMPONENT(MeshRenderer);

void Mesh::GetBounds(Vector3& min, Vector3& max) const {
    if (parts.empty()) {
        min = max = Vector3::zero();
        return;
    }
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

}  // namespace sv

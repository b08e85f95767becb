#include "ui/wall_fader.h"

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/scene.h"

namespace shopvale {

SV_REGISTER_COMPONENT(WallFader);

void WallFader::Start() {
    walls_.clear();
    if (!_wallMesh || !_fadedMaterial) return;
    std::vector<sv::MeshRenderer*> renderers;
    gameObject()->scene()->FindObjectsOfType<sv::MeshRenderer>(renderers, true);
    for (sv::MeshRenderer* r : renderers)
        if (r->mesh() == _wallMesh) walls_.push_back({sv::Handle<sv::MeshRenderer>(r), r->material(), false});
}

bool WallFader::SegmentHitsBox(sv::Vector3 from, sv::Vector3 to, sv::Vector3 min, sv::Vector3 max) {
    const float a[3] = {from.x, from.y, from.z};
    const float d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float lo[3] = {min.x, min.y, min.z};
    const float hi[3] = {max.x, max.y, max.z};
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-6f) {
            if (a[i] < lo[i] || a[i] > hi[i]) return false;
            continue;
        }
        float near = (lo[i] - a[i]) / d[i], far = (hi[i] - a[i]) / d[i];
        if (near > far) std::swap(near, far);
        t0 = std::max(t0, near);
        t1 = std::min(t1, far);
        if (t0 > t1) return false;
    }
    return true;
}

void WallFader::LateUpdate() {
    const sv::Camera* camera = sv::Camera::main();
    if (!camera || !_target || walls_.empty()) return;
    const sv::Vector3 eye = camera->transform()->position();
    const sv::Vector3 body = _target->position();
    const sv::Vector3 head = body + sv::Vector3{0, _headHeight, 0};
    const sv::Vector3 feet = body - sv::Vector3{0, _headHeight, 0};
    for (Wall& w : walls_) {
        sv::MeshRenderer* r = w.renderer.Get();
        if (!r || !r->isActiveAndEnabled()) continue;
        const sv::Bounds& b = r->bounds();
        const bool hides = SegmentHitsBox(eye, body, b.min, b.max) ||
                           SegmentHitsBox(eye, head, b.min, b.max) ||
                           SegmentHitsBox(eye, feet, b.min, b.max);
        if (hides == w.faded) continue;
        w.faded = hides;
        r->SetMaterial(hides ? _fadedMaterial : w.own);
    }
}

int WallFader::FadedCount() const {
    return int(std::count_if(walls_.begin(), walls_.end(), [](const Wall& w) { return w.faded; }));
}

bool WallFader::IsFaded(const sv::MeshRenderer* wall) const {
    for (const Wall& w : walls_)
        if (w.renderer.Get() == wall) return w.faded;
    return false;
}

}  // namespace shopvale

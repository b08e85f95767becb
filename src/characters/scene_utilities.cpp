/*
 * Four independent components that share no state. Two set their own object's rotation, once in
 * Awake or every LateUpdate; one lays out walls on request; one refills a buffer of ray results
 * each Update.
 */
#include "characters/scene_utilities.h"

#include <algorithm>

#include "platform/physics/physics.h"
#include "platform/random.h"
#include "platform/render/camera.h"

namespace shopvale {

SV_REGISTER_COMPONENT(RandomRotator);
SV_REGISTER_COMPONENT(PointToCamera);
SV_REGISTER_COMPONENT(NoWayOut);
SV_REGISTER_COMPONENT(StuckDetector);

void RandomRotator::Awake() {
    // A zero axis gives no direction to turn about, so the object keeps its rotation.
    if (_rotateAlong.SqrMagnitude() == 0) return;
    const float angle = sv::Random::Range(-_range, _range);
    transform()->SetLocalRotation(transform()->localRotation() *
                                  sv::Quaternion::AngleAxis(angle, _rotateAlong));
}

void PointToCamera::Start() {
    _camera = sv::Camera::main();
}

void PointToCamera::LateUpdate() {
    // The camera is looked up only in Start; if the handle is empty, the rotation stays as it was.
    if (sv::Component* cam = _camera.Get()) transform()->SetRotation(cam->transform()->rotation());
}

void NoWayOut::OnValidate() {
    const float w = _width;
    const sv::Vector3 s = _size;
    auto place = [](sv::Transform* wall, sv::Vector3 scale, sv::Vector3 at) {
        if (!wall) return;
        wall->SetLocalScale(scale);
        wall->SetLocalPosition(at);
    };
    // With size 10 and width 1 the wall is 12 long and centred at z = 5.5, so a unit box has its
    // inner face at 5, the area's edge. The extra 2w closes the corners.
    place(_colliderNorth, {2 * w + s.x, s.y, w}, {0, 0, (s.z + w) / 2});
    place(_colliderSouth, {2 * w + s.x, s.y, w}, {0, 0, -(s.z + w) / 2});
    place(_colliderEast, {w, s.y, 2 * w + s.z}, {(s.x + w) / 2, 0, 0});
    place(_colliderWest, {w, s.y, 2 * w + s.z}, {-(s.x + w) / 2, 0, 0});
}

void StuckDetector::Awake() {
    // A negative count would become a huge size_t, so it is clamped to zero.
    _rays.assign(size_t(std::max(_raysCount, 0)), Ray{});
}

void StuckDetector::Update() {
    const sv::Vector3 from = transform()->position() + sv::Vector3::up() * _yOffset;
    const sv::Vector3 forward = transform()->forward();
    // Ten rays give steps of 36 degrees, the last at 324; the test avoids dividing by zero.
    const float step = _rays.empty() ? 0 : 360.0f / float(_rays.size());
    for (size_t i = 0; i < _rays.size(); ++i) {
        const sv::Vector3 dir =
            sv::Quaternion::AngleAxis(step * float(i), sv::Vector3::up()) * forward;
        sv::RaycastHit hit;
        Ray& r = _rays[i];
        r.from = from;
        r.hit = sv::Physics::Raycast(from, dir, _rayLength, &hit, false);
        r.to = r.hit ? hit.point : from + dir * _rayLength;
    }
}

}  // namespace shopvale

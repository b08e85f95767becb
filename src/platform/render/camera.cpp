/*
 * Registers a camera with the current render world on enable, removes it on disable, and derives
 * view and projection matrices from its transform, lens fields and that world's viewport. The
 * conversions between screen and world and the visibility test build on these matrices, which are
 * computed afresh on each call.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/render/render_world.h"

namespace sv {

SV_REGISTER_COMPONENT(Camera);

Camera::~Camera() {
    if (world_) world_->Remove(*this);
}

Camera* Camera::main() {
    RenderWorld* w = RenderWorld::Current();
    return w ? w->mainCamera() : nullptr;
}

void Camera::SetFieldOfView(float degrees) {
    fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f);
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    // Near is settled first because far depends on it: (5, 2) gives near 5 and far 5.005, so the
    // depth range is never empty.
    near_ = std::max(nearPlane, 1e-4f);
    far_ = std::max(farPlane, near_ * 1.001f);
}

int Camera::pixelWidth() const {
    // A camera that is not registered measures the current world, and without any world the
    // default size.
    const RenderWorld* w = world_ ? world_ : RenderWorld::Current();
    return w ? w->viewportWidth() : RenderWorld::kDefaultWidth;
}

int Camera::pixelHeight() const {
    const RenderWorld* w = world_ ? world_ : RenderWorld::Current();
    return w ? w->viewportHeight() : RenderWorld::kDefaultHeight;
}

float Camera::aspect() const {
    // The floor of 1 avoids dividing by a zero viewport height.
    return float(pixelWidth()) / float(std::max(1, pixelHeight()));
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return Matrix4x4::View(transform()->position(), transform()->rotation());
}

Matrix4x4 Camera::projectionMatrix() const {
    // Scene files may hold anything; keep the lens usable.
    const float fov = std::clamp(fieldOfView_, 1.0f, 179.0f);
    const float n = std::max(near_, 1e-4f);
    return Matrix4x4::Perspective(fov, aspect(), n, std::max(far_, n * 1.001f));
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Matrix4x4 view = worldToCameraMatrix();
    // Eye space looks down -Z, so the sign is flipped to make depths in front positive.
    const float depth = -view.MultiplyPoint3x4(world).z;
    const Vector3 ndc = (projectionMatrix() * view).MultiplyPoint(world);
    const float w = float(pixelWidth()), h = float(pixelHeight());
    // In a 1280 x 720 viewport ndc (0, 0) lands on (640, 360), and ndc y = 1 on row 0.
    return {(ndc.x * 0.5f + 0.5f) * w, (0.5f - ndc.y * 0.5f) * h, depth};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    const float w = float(pixelWidth()), h = float(pixelHeight());
    const float x = 2.0f * screen.x / w - 1.0f;
    const float y = 1.0f - 2.0f * screen.y / h;
    const Matrix4x4 inv = viewProjectionMatrix().Inverse();
    // Unprojects the pixel at both ends of the clip depth range; the ray therefore starts on the
    // near plane.
    const Vector3 nearPoint = inv.MultiplyPoint({x, y, -1});
    const Vector3 farPoint = inv.MultiplyPoint({x, y, 1});
    return {nearPoint, (farPoint - nearPoint).Normalized()};
}

bool Camera::IsVisible(const Bounds& worldBounds) const {
    Plane planes[6];
    ExtractFrustumPlanes(viewProjectionMatrix(), planes);
    return TestPlanesAABB(planes, worldBounds);
}

void Camera::OnEnable() {
    // With no current world the camera stays unregistered until it is enabled again.
    if (RenderWorld* w = RenderWorld::Current()) w->Add(*this);
}

void Camera::OnDisable() {
    if (world_) world_->Remove(*this);
}

}  // namespace sv

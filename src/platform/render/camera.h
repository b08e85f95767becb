// Camera: the point of view the store is drawn from, and the questions game code asks of it
// (aspect ratio, world to screen, screen to ray, is this box in view).
//
// The camera looks along its transform's forward (+Z) with its up (+Y). Its lens is a vertical
// field of view in degrees and clip distances in metres; the aspect ratio is the render world's
// viewport (the window's drawable size, or 1280 x 720 headless). A CameraBrain on the same
// object (virtual_camera.h) moves it and sets its field of view from the virtual cameras.
// The main camera is the first enabled Camera (Camera::main()); it is the one that is drawn and
// that decides renderer visibility.
#pragma once

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render/geometry.h"

namespace sv {

class RenderWorld;

class Camera : public Component {
    SV_COMPONENT(Camera)
public:
    static void Reflect(FieldTable<Camera>& t) {
        t.Field("fieldOfView", &Camera::fieldOfView_);
        t.Field("nearClipPlane", &Camera::near_);
        t.Field("farClipPlane", &Camera::far_);
        t.Field("backgroundColor", &Camera::background_);
    }
    ~Camera() override;

    // The render world's main camera, or nullptr when there is none.
    static Camera* main();

    // Vertical field of view in degrees [Limit: 1..179].
    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees);
    float nearClipPlane() const { return near_; }
    float farClipPlane() const { return far_; }
    void SetClipPlanes(float nearPlane, float farPlane);  // 0 < near < far, metres
    // Sky colour behind the store (the window clears to it).
    Color backgroundColor() const { return background_; }

    // The screen it draws to, in pixels, and its width / height.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    // Screen pixels from the top-left corner (x right, y down); z is the distance in front of
    // the camera in metres (negative behind it, where x and y mean nothing).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The ray from the eye through a screen pixel (top-left origin).
    Ray ScreenPointToRay(Vector2 screen) const;
    // Whether a world box is at least partly inside the view frustum.
    bool IsVisible(const Bounds& worldBounds) const;

    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }

private:
    friend class RenderWorld;
    float fieldOfView_ = 60;
    float near_ = 0.3f;
    float far_ = 1000;
    Color background_{0.55f, 0.72f, 0.86f, 1};
    RenderWorld* world_ = nullptr;
    int32_t slot_ = -1;
};

}  // namespace sv

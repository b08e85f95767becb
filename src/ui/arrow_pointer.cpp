#include "ui/arrow_pointer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "characters/player.h"
#include "platform/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(ArrowPointer);

namespace {

constexpr const char* kArrowMeshId = "shopvale.ArrowPointer.mesh";
constexpr const char* kArrowMaterialId = "shopvale.ArrowPointer.material";

// The built-in arrow: a shaft and a head along +Z, the tip just short of the origin, 0.2 units
// long at scale 1 (one unit at the default arrow scale of 5). Shared through the asset database.
void BuiltInArrowLook(sv::AssetDatabase& assets, sv::Mesh*& mesh, sv::Material*& material) {
    mesh = assets.Get<sv::Mesh>(kArrowMeshId);
    material = assets.Get<sv::Material>(kArrowMaterialId);
    if (!mesh) {
        auto m = std::make_unique<sv::Mesh>();
        m->SetId(kArrowMeshId);
        // Flat, like an arrow painted on the floor: from the camera's height above and behind,
        // a round head would show its base disc first and read as pointing backwards.
        sv::MeshPart head;
        head.shape = sv::PrimitiveShape::Cone;
        head.position = {0, 0, -0.05f};
        head.rotation = {90, 0, 0};  // the cone's apex (+Y) turned onto +Z, toward the target
        head.scale = {0.15f, 0.09f, 0.025f};
        sv::MeshPart shaft;
        shaft.shape = sv::PrimitiveShape::Box;
        shaft.position = {0, 0, -0.15f};
        shaft.scale = {0.055f, 0.022f, 0.12f};
        m->parts = {head, shaft};
        m->OnLoaded();
        mesh = m.get();
        assets.Add(std::move(m));
    }
    if (!material) {
        auto m = std::make_unique<sv::Material>();
        m->SetId(kArrowMaterialId);
        m->color = {1.0f, 0.78f, 0.15f, 1};
        m->emission = 0.35f;
        m->OnLoaded();
        material = m.get();
        assets.Add(std::move(m));
    }
}

}  // namespace

void ArrowPointer::Reflect(sv::FieldTable<ArrowPointer>& t) {
    t.Field("_target", &ArrowPointer::_target);
    t.Field("_player", &ArrowPointer::_player);
    t.Field("_duration", &ArrowPointer::_duration);
    t.Field("_arrow", &ArrowPointer::_arrow);
    t.Field("_distanceToCameraPlanes", &ArrowPointer::_distanceToCameraPlanes);
    t.Field("_distanceToObject", &ArrowPointer::_distanceToObject);
    t.Field("_lerpSpeed", &ArrowPointer::_lerpSpeed);
    t.Field("_arrowScale", &ArrowPointer::_arrowScale);
    t.Field("_leadDistance", &ArrowPointer::_leadDistance);
    t.Field("_hoverHeight", &ArrowPointer::_hoverHeight);
    t.Field("_groundLift", &ArrowPointer::_groundLift);
    t.Field("camTransform", &ArrowPointer::camTransform);
}

void ArrowPointer::InitializeStartup() {
    Singleton<ArrowPointer>::InitializeStartup();
    // When another instance holds the singleton, this one builds no arrow and starts no tween.
    if (I() != this) return;
    if (!_arrow) {
        if (sv::Engine* engine = sv::Engine::Current()) {
            sv::Mesh* mesh = nullptr;
            sv::Material* material = nullptr;
            BuiltInArrowLook(engine->assets(), mesh, material);
            _arrow = scene()->CreateGameObject("Arrow", transform());
            auto* renderer = _arrow->AddComponent<sv::MeshRenderer>();
            renderer->SetMesh(mesh);
            renderer->SetMaterial(material);
        }
    }
    // Off until a step points it somewhere: never drawn at its model size before the first show.
    gameObject()->SetActive(false);
    // Starts taking _scaleTweened down from its initial 180, so that a later show has a small
    // scale to grow from.
    Activate(false);
}

void ArrowPointer::Start() {
    FindPlayerAndCamera();
}

// Fills only empty references, so those set by the scene or from code win. LateUpdate calls it
// again while one is missing, which covers a player or camera that appears after Start.
void ArrowPointer::FindPlayerAndCamera() {
    if (!_player)
        if (Player* player = scene()->FindObjectOfType<Player>(true)) _player = player->transform();
    if (!camTransform)
        if (sv::Camera* cam = sv::Camera::main()) camTransform = cam->transform();
}

// The tween's callbacks capture this, so they must not outlive the component.
void ArrowPointer::OnDestroy() {
    if (sv::Engine* engine = sv::Engine::Current()) engine->tweens().Kill(tweenScale);
}

void ArrowPointer::SetFocusObject(IHoverable* hoverable) {
    if (hoverable) _target = hoverable->Center();
}

// isActivated turns true at once on a show but false only when a hide completes, so LateUpdate
// keeps placing and scaling the arrow while it shrinks.
void ArrowPointer::Activate(bool value) {
    if (value) {
        isActivated = true;
        gameObject()->SetActive(true);
    }
    sv::Engine* engine = sv::Engine::Current();
    if (!engine) return;
    sv::TweenManager& tweens = engine->tweens();
    // A hide still in progress would otherwise switch the arrow off after a new show. The new
    // tween starts from the current _scaleTweened, so a reversal does not jump.
    tweens.Kill(tweenScale);
    // For float, min() is the smallest positive normal value, about 1.2e-38, not a negative one:
    // the arrow shrinks to practically nothing.
    const float goal = value ? _arrowScale : std::numeric_limits<float>::min();
    tweenScale = tweens.To(_scaleTweened, sv::Vector3::one() * goal, _duration,
                           [this](sv::Vector3 s) { _scaleTweened = s; });
    tweens.SetEase(tweenScale, value ? sv::Ease::OutQuad : sv::Ease::InQuad);
    tweens.SetLink(tweenScale, gameObject()->Id().Key());
    // Hiding switches the arrow off only once it has shrunk.
    tweens.OnComplete(tweenScale, [this, value] {
        gameObject()->SetActive(value);
        isActivated = value;
    });
}

bool ArrowPointer::IsVisible(sv::Vector3 target) {
    // With the defaults, an unfocused arrow needs the target at least 6 units inside every plane
    // (6 - 2 = 4), while a focused one keeps it until it is more than 2 units outside one (-2 - 2
    // = -4). A target 3 units inside therefore keeps whichever state it had.
    const float margin = _lastFocused ? -_distanceToObject : _distanceToObject;
    for (const sv::Plane& plane : _planes) {
        const float s = plane.GetDistanceToPoint(target) - _distanceToCameraPlanes;
        if (s < margin) return false;
    }
    return true;
}

void ArrowPointer::SetPosition(float val) {
    const float v = std::clamp(val, 0.0f, 1.0f);
    const sv::Vector3 player = _player ? _player->position() : transform()->position();
    sv::Vector3 at = player * (1 - v) + _focusPoint * v;
    sv::Vector3 ahead{_focusPoint.x - player.x, 0, _focusPoint.z - player.z};
    const float distance = ahead.Magnitude();
    if (distance > 1e-4f) at = at + ahead * (std::min(_leadDistance, distance) * (1 - v) / distance);
    at.y += _hoverHeight * v + _groundLift * (1 - v);
    transform()->SetPosition(at);
}

void ArrowPointer::LateUpdate() {
    if (!isActivated || !_target) return;
    if (!_player || !camTransform) FindPlayerAndCamera();
    sv::Camera* camera =
        camTransform ? camTransform->gameObject()->GetComponent<sv::Camera>() : sv::Camera::main();
    if (!camera) return;
    sv::ExtractFrustumPlanes(camera->viewProjectionMatrix(), _planes);
    _focusPoint = _target->position();

    // Must run before the branches below overwrite _lastFocused, since the margin depends on the
    // previous frame's result.
    const bool visible = IsVisible(_focusPoint);
    const float goal = visible ? 1.0f : 0.0f;
    // Closes a share of the remaining gap: at 0.02 s and speed 5, a tenth of it. The clamp makes a
    // frame of 0.2 s or longer land on the goal instead of overshooting.
    _focusedOnTarget +=
        (goal - _focusedOnTarget) * std::clamp(sv::Time::deltaTime() * _lerpSpeed, 0.0f, 1.0f);

    if (visible) {
        _lastFocused = true;
        // Straight down onto the target, turned with the camera.
        const float yaw = camera->transform()->eulerAngles().y;
        transform()->SetRotation(sv::Quaternion::Euler(90, yaw, 0));
    } else {
        _lastFocused = false;
        const sv::Vector3 own = transform()->position();
        // Keeping the arrow's own height makes it turn without tilting. Right above or below the
        // target there is no direction to face, so the last rotation stays.
        const sv::Vector3 flat{_focusPoint.x, own.y, _focusPoint.z};
        if ((flat - own).Magnitude() > 1e-4f) transform()->LookAt(flat);
    }
    SetPosition(_focusedOnTarget);
    transform()->SetLocalScale(_scaleTweened);
}

}  // namespace shopvale

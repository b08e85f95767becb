// Small scene utilities used around the characters and labels:
//   RandomRotator  at creation turns its object by a random angle about an axis (varied props),
//   PointToCamera  each frame gives its object the main camera's rotation (labels face the
//                  screen),
//   NoWayOut       a layout tool that sizes and places four wall boxes around an area,
//   StuckDetector  a diagnostic ring of short rays around a character, kept for a debug view.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace shopvale {

class RandomRotator : public sv::Component {
    SV_COMPONENT(RandomRotator)
public:
    static void Reflect(sv::FieldTable<RandomRotator>& t) {
        t.Field("_rotateAlong", &RandomRotator::_rotateAlong);
        t.Field("_range", &RandomRotator::_range);
    }
    uint8_t Ticks() const override { return 0; }
    // Turns the object about _rotateAlong (its own axes) by an angle in [-_range, _range] degrees.
    void Awake() override;

    void SetRotation(sv::Vector3 axis, float rangeDegrees) {
        _rotateAlong = axis;
        _range = rangeDegrees;
    }

private:
    sv::Vector3 _rotateAlong = sv::Vector3::up();
    float _range = 0;  // degrees
};

class PointToCamera : public sv::Component {
    SV_COMPONENT(PointToCamera)
public:
    uint8_t Ticks() const override { return kLateUpdate; }
    void Start() override;       // remembers the main camera
    void LateUpdate() override;  // after the camera moved this frame

private:
    sv::Handle<sv::Component> _camera;
};

// Editing aid: four wall boxes (north, east, south, west) around a `_size` area, `_width` thick.
// Tools call OnValidate after changing a value; nothing happens while the game runs.
class NoWayOut : public sv::Component {
    SV_COMPONENT(NoWayOut)
public:
    static void Reflect(sv::FieldTable<NoWayOut>& t) {
        t.Field("_colliderNorth", &NoWayOut::_colliderNorth);
        t.Field("_colliderEast", &NoWayOut::_colliderEast);
        t.Field("_colliderSouth", &NoWayOut::_colliderSouth);
        t.Field("_colliderWest", &NoWayOut::_colliderWest);
        t.Field("_size", &NoWayOut::_size);
        t.Field("_width", &NoWayOut::_width);
    }
    uint8_t Ticks() const override { return 0; }

    // North/south: scale (2w + size.x, size.y, w) at (0, 0, +-(size.z + w) / 2);
    // east/west: scale (w, size.y, 2w + size.z) at (+-(size.x + w) / 2, 0, 0). Missing walls
    // are skipped.
    void OnValidate();

    void SetWalls(sv::Transform* north, sv::Transform* east, sv::Transform* south,
                  sv::Transform* west) {
        _colliderNorth = north;
        _colliderEast = east;
        _colliderSouth = south;
        _colliderWest = west;
    }
    void SetSize(sv::Vector3 size, float width) {
        _size = size;
        _width = width;
    }

private:
    sv::Transform* _colliderNorth = nullptr;
    sv::Transform* _colliderEast = nullptr;
    sv::Transform* _colliderSouth = nullptr;
    sv::Transform* _colliderWest = nullptr;
    sv::Vector3 _size{10, 10, 10};
    float _width = 1;
};

// Diagnostic: each frame casts _raysCount rays of _rayLength from the object's position raised
// by _yOffset, evenly around the vertical axis starting at its forward direction, ignoring
// trigger volumes, and keeps them for a debug view (red to the hit point, green when clear).
// It has no effect on play. m_Mask is kept for the scene files; every collider is tested.
class StuckDetector : public sv::Component {
    SV_COMPONENT(StuckDetector)
public:
    static void Reflect(sv::FieldTable<StuckDetector>& t) {
        t.Field("_raysCount", &StuckDetector::_raysCount);
        t.Field("_rayLength", &StuckDetector::_rayLength);
        t.Field("_yOffset", &StuckDetector::_yOffset);
        t.Field("m_Mask", &StuckDetector::m_Mask);
    }
    struct Ray {
        sv::Vector3 from{};
        sv::Vector3 to{};  // the hit point, or the ray's end when clear
        bool hit = false;
    };

    uint8_t Ticks() const override { return kUpdate; }
    void Awake() override;
    void Update() override;

    const std::vector<Ray>& Rays() const { return _rays; }
    void SetRays(int count, float length, float yOffset) {
        _raysCount = count;
        _rayLength = length;
        _yOffset = yOffset;
        Awake();
    }

private:
    int _raysCount = 10;
    float _rayLength = 0.1f;
    float _yOffset = 0.5f;
    int m_Mask = -1;         // all layers
    std::vector<Ray> _rays;  // sized once, rewritten each frame
};

}  // namespace shopvale

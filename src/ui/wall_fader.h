// WallFader: the store's walls give way to the view. Each frame, after the camera moved, every
// wall whose box lies across the line from the camera to the player (or to the player's head)
// is drawn in the faded, see-through material; when it no longer hides the player it takes its
// own material back. Walls are the renderers of the wall mesh, gathered at start.
//
// File fields: _wallMesh (the walls' Mesh), _fadedMaterial (a transparent Material), _target
// (the point to keep in view, the player's centre), _headHeight (metres above and below the
// target that must stay in view too: the head and the feet).
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render/mesh_renderer.h"

namespace shopvale {

class WallFader : public sv::Component {
    SV_COMPONENT(WallFader)
public:
    static void Reflect(sv::FieldTable<WallFader>& t) {
        t.Field("_wallMesh", &WallFader::_wallMesh);
        t.Field("_fadedMaterial", &WallFader::_fadedMaterial);
        t.Field("_target", &WallFader::_target);
        t.Field("_headHeight", &WallFader::_headHeight);
    }

    uint8_t Ticks() const override { return kLateUpdate; }
    void Start() override;
    void LateUpdate() override;

    // Whether the segment from `from` to `to` passes through the box (slab test).
    static bool SegmentHitsBox(sv::Vector3 from, sv::Vector3 to, sv::Vector3 min, sv::Vector3 max);
    // The walls faded now.
    int FadedCount() const;
    bool IsFaded(const sv::MeshRenderer* wall) const;

private:
    struct Wall {
        sv::Handle<sv::MeshRenderer> renderer;
        sv::Material* own = nullptr;
        bool faded = false;
    };

    sv::Mesh* _wallMesh = nullptr;
    sv::Material* _fadedMaterial = nullptr;
    sv::Transform* _target = nullptr;
    float _headHeight = 1.0f;
    std::vector<Wall> walls_;
};

}  // namespace shopvale

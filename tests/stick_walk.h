// Walking the player as a person does: the stick, turned against the camera's heading, along the
// navigation mesh's route to a goal, slowing down on the last stretch so the player stops on it.
#pragma once

#include <algorithm>
#include <vector>

#include "characters/player_control.h"
#include "platform/input/input_device.h"
#include "platform/math.h"
#include "platform/nav/navigation.h"

// `at()` reads the player's position, `frame()` plays one frame of `dt`. False if the player does
// not get there within `seconds`; the stick is let go either way.
template <class At, class Frame>
bool WalkWithStick(sv::ScriptedInputDevice& pad, sv::Vector3 goal, float seconds, float dt, At at,
                   Frame frame) {
    sv::NavMeshPath path;
    std::vector<sv::Vector3> corners;
    if (sv::NavMesh::CalculatePath(at(), goal, sv::NavMesh::AllAreas, &path, 0))
        corners = path.corners;
    corners.push_back(goal);
    size_t next = 0;
    for (int f = 0; f < int(seconds / dt); ++f) {
        sv::Vector3 d = corners[next] - at();
        d.y = 0;
        if (d.Magnitude() < (next + 1 < corners.size() ? 0.3f : 0.12f)) {
            if (++next == corners.size()) {
                pad.SetVector("<Gamepad>/leftStick", {0, 0});
                frame();
                frame();
                return true;
            }
            continue;
        }
        const float push =
            next + 1 == corners.size() ? std::clamp(d.Magnitude() / 0.6f, 0.3f, 1.0f) : 1.0f;
        const float yaw = shopvale::PlayerControl::I()->CameraYaw();
        const sv::Vector3 local =
            sv::Quaternion::AngleAxis(-yaw, sv::Vector3::up()) * (d.Normalized() * push);
        pad.SetVector("<Gamepad>/leftStick", {local.x, local.z});
        frame();
    }
    pad.SetVector("<Gamepad>/leftStick", {0, 0});
    return false;
}

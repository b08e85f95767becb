// OnScreenJoystick: the scene's handle on the floating on-screen stick (mouse and touch; the
// input system owns the device itself, input_device.h). It carries the stick's settings that a
// settings panel may change at run time:
//   magnetFactor  how strongly the stick's centre is pulled after a finger that drags past the
//                 rim, per second [Limit: >= 0]; small = the centre stays put, large = it follows.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class OnScreenJoystick : public Component {
    SV_COMPONENT(OnScreenJoystick)
public:
    static void Reflect(FieldTable<OnScreenJoystick>& t) {
        t.Field("magnetFactor", &OnScreenJoystick::magnetFactor_);
    }

    uint8_t Ticks() const override { return 0; }
    float magnetFactor() const { return magnetFactor_; }
    void SetMagnetFactor(float value) { magnetFactor_ = value >= 0 ? value : 0; }

private:
    float magnetFactor_ = 0.01f;
};

}  // namespace sv

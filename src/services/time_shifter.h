// TimeShifter: drives the game's time scale and plays the fast-forward burst.
//
// Each frame, when the wanted scale _timeScale differs from the one last handed to the engine,
// the engine's time scale is set to it. SpeedUpTime() tweens the scale from _targetTimeScale (40)
// down to 1 over _duration (1 s of real time: the burst must not hurry its own clock) with _ease,
// setting the engine's scale on every step. No game code calls it; a control may.
#pragma once

#include "core/singleton.h"
#include "platform/reflect.h"
#include "platform/tween.h"

namespace shopvale {

class TimeShifter : public Singleton<TimeShifter> {
    SV_COMPONENT(TimeShifter)
public:
    static void Reflect(sv::FieldTable<TimeShifter>& t);

    uint8_t Ticks() const override { return kUpdate; }
    void Update() override;
    void OnDestroy() override;

    void SpeedUpTime();

    float TimeScale() const { return _timeScale; }
    float CurrentTimeScale() const { return _currentTimeScale; }
    bool Bursting() const;

private:
    float _timeScale = 1;
    float _currentTimeScale = 0;
    float _targetTimeScale = 40;
    float _duration = 1;
    sv::Ease _ease = sv::Ease::Linear;
    sv::TweenHandle _timeTween;
};

}  // namespace shopvale

#include "services/time_shifter.h"

#include "platform/engine.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(TimeShifter);

void TimeShifter::Reflect(sv::FieldTable<TimeShifter>& t) {
    t.Field("_timeScale", &TimeShifter::_timeScale);
    t.Field("_currentTimeScale", &TimeShifter::_currentTimeScale);
    t.Field("_targetTimeScale", &TimeShifter::_targetTimeScale);
    t.Field("_duration", &TimeShifter::_duration);
    t.Enum("_ease", &TimeShifter::_ease,
           {"Linear", "InQuad", "OutQuad", "InCubic", "OutCubic", "OutElastic"});
}

void TimeShifter::Update() {
    if (_timeScale == _currentTimeScale) return;
    _currentTimeScale = _timeScale;
    sv::Time::SetTimeScale(_currentTimeScale);
}

bool TimeShifter::Bursting() const {
    auto* engine = sv::Engine::Current();
    return engine && engine->tweens().IsActive(_timeTween);
}

void TimeShifter::SpeedUpTime() {
    auto* engine = sv::Engine::Current();
    if (!engine) return;
    sv::TweenManager& tweens = engine->tweens();
    tweens.Kill(_timeTween);
    _timeScale = _targetTimeScale;
    sv::Time::SetTimeScale(_timeScale);
    _timeTween = tweens.To(_targetTimeScale, 1.0f, _duration, [this](float v) {
        _timeScale = v;
        sv::Time::SetTimeScale(v);
    });
    tweens.SetEase(_timeTween, _ease);
    tweens.SetIgnoreTimeScale(_timeTween, true);
    tweens.SetLink(_timeTween, Id().Key());
}

void TimeShifter::OnDestroy() {
    if (auto* engine = sv::Engine::Current()) engine->tweens().Kill(_timeTween);
    _timeTween = {};
}

}  // namespace shopvale

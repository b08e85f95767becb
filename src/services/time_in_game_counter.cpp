#include "services/time_in_game_counter.h"

#include <cmath>

#include "platform/format.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(TimeInGameCounter);

void TimeInGameCounter::Reflect(sv::FieldTable<TimeInGameCounter>& t) {
    t.Field("_timeCounter", &TimeInGameCounter::_timeCounter).Saved();
    t.Field("_text", &TimeInGameCounter::_text);
}

void TimeInGameCounter::Update() {
    _timeCounter += sv::Time::deltaTime();
    if (!_text) return;
    auto* label = dynamic_cast<sv::Component*>(_text);
    if (label && !label->isActiveAndEnabled()) {
        _shownSeconds = -1;  // refresh as soon as it shows again
        return;
    }
    // The text changes once a second; rebuilding it every frame would only churn memory.
    const long long whole = std::isfinite(_timeCounter) ? (long long)_timeCounter : 0;
    if (whole == _shownSeconds) return;
    _shownSeconds = whole;
    _text->SetText(ToStr(std::chrono::duration<double>(_timeCounter)));
}

std::string TimeInGameCounter::ToStr(std::chrono::duration<double> t) {
    double s = t.count();
    if (std::isnan(s)) s = 0;
    // Beyond this a day count stops being a meaningful play time; keep the arithmetic exact.
    constexpr double kLimit = 9.0e15;
    s = std::fmax(-kLimit, std::fmin(kLimit, s));
    const long long total = (long long)s;  // toward zero, as the parts of a span are
    const long long days = total / 86400;
    const long long hours = total % 86400 / 3600;
    const long long minutes = total % 3600 / 60;
    const long long seconds = total % 60;
    return sv::Format("{}d:{}h:{}m:{}s", days, hours, minutes, seconds);
}

}  // namespace shopvale

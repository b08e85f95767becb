// TimeInGameCounter: the total game time played, in seconds of scaled time, kept across runs
// (_timeCounter is saved) and optionally shown on a text label as "0d:1h:5m:3s".
#pragma once

#include <chrono>
#include <string>

#include "core/extensions.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace shopvale {

class TimeInGameCounter : public sv::Component {
    SV_COMPONENT(TimeInGameCounter)
public:
    static void Reflect(sv::FieldTable<TimeInGameCounter>& t);

    uint8_t Ticks() const override { return kUpdate; }
    // Adds the frame's scaled step; refreshes the label when the shown second changes.
    void Update() override;

    // Days, hours, minutes and seconds of the span, each without leading zeros:
    // 3903 s -> "0d:1h:5m:3s", 90061 s -> "1d:1h:1m:1s". Fractions of a second are cut off; a
    // negative span shows negative parts; not-a-number shows zeros.
    static std::string ToStr(std::chrono::duration<double> t);

    double TimeCounter() const { return _timeCounter; }
    void SetTimeCounter(double seconds) { _timeCounter = seconds; }
    void SetText(ITextElement* text) { _text = text; }

private:
    double _timeCounter = 0;
    ITextElement* _text = nullptr;
    long long _shownSeconds = -1;  // the whole second on the label, -1 = not shown yet
};

}  // namespace shopvale

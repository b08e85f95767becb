// Restored values checked for sense. The save file's types are checked by the reader; whether a
// value makes sense for the store (a balance that is a number and not below zero, a level the
// store has, no more staff than can be hired) only the component knows. A component with saved
// fields implements IRestoredValuesCheck; the automatic-save manager calls it right after it has
// written the file's values into the component, before anything of the scene wakes.
//
// The component puts each value that makes no sense back to a sane one (its default, or the
// nearest bound for a count) and reports it. A file with a reported value is treated as damaged:
// the backup is tried first and the file is kept aside (auto_save.h). Engine side, game-neutral:
// game components include this header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/format.h"

namespace sv {

class RestoredValueReport {
public:
    struct Correction {
        std::string field;  // "_targetCount", "_workerStats[2]._speedLevel"
        std::string what;   // "2147483647 is more than can be hired (20); 20 is used"
    };

    // `field`'s saved value made no sense; `what` says what it was and what is used instead.
    void Corrected(std::string_view field, std::string what) {
        corrections_.push_back({std::string(field), std::move(what)});
    }
    // Something worth a log line that is no damage (e.g. what an older build left behind).
    void Noted(std::string_view field, std::string what) {
        notes_.push_back({std::string(field), std::move(what)});
    }

    const std::vector<Correction>& corrections() const { return corrections_; }
    const std::vector<Correction>& notes() const { return notes_; }

    // Helpers for the usual checks. Each returns whether the value was corrected.
    // A count or level in [low, high]; one outside is clamped to the nearer bound.
    template <class T>
    bool Clamp(std::string_view field, T& value, T low, T high) {
        if (value >= low && value <= high) return false;
        const T used = value < low ? low : high;
        Corrected(field, Format("{} is outside {}..{}; {} is used", value, low, high, used));
        value = used;
        return true;
    }
    // A finite number in [low, high]; anything else (NaN too) becomes `fallback`.
    template <class T>
    bool Sane(std::string_view field, T& value, T low, T high, T fallback) {
        if (value >= low && value <= high) return false;
        Corrected(field, Format("{} is not a value it can have ({}..{}); {} is used", value, low,
                                high, fallback));
        value = fallback;
        return true;
    }

private:
    std::vector<Correction> corrections_;
    std::vector<Correction> notes_;
};

class IRestoredValuesCheck {
public:
    virtual ~IRestoredValuesCheck() = default;
    // Called once per restore, with this component's saved fields as the file had them.
    virtual void CheckRestoredValues(RestoredValueReport& report) = 0;
};

}  // namespace sv

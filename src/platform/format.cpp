#include "platform/format.h"

#include <cmath>

namespace sv {

std::string FormatN0(double value, char groupSeparator) {
    double r = std::round(value);  // half away from zero
    if (r == 0) r = 0;              // no "-0"
    bool negative = r < 0;
    std::string digits = fmt::format("{:.0f}", std::fabs(r));
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative) out.push_back('-');
    size_t lead = digits.size() % 3;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i % 3) == lead % 3 && groupSeparator) out.push_back(groupSeparator);
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace sv

#include "core/extensions.h"

#include <cassert>
#include <cmath>

#include "platform/format.h"

namespace shopvale {

namespace Vector3Extensions {

float Distance(sv::Vector3 vec1, sv::Vector3 vec2) {
    return (vec1 - vec2).Magnitude();
}

float DistanceXZ(sv::Vector3 vector, sv::Vector3 vector2) {
    const float dx = vector.x - vector2.x;
    const float dz = vector.z - vector2.z;
    return std::sqrt(dx * dx + dz * dz);
}

sv::Vector3 LerpTo(sv::Vector3 from, sv::Vector3 to, float time) {
    const float t = sv::mathf::Clamp01(time);
    // The ends exactly, not within rounding of (to - from) * 1.
    if (t >= 1) return to;
    return from + (to - from) * t;
}

sv::Quaternion LerpTo(sv::Quaternion from, sv::Quaternion to, float time) {
    return sv::Quaternion::Nlerp(from, to, time);
}

}  // namespace Vector3Extensions

namespace ComponentExtensions {

sv::Transform* Tr(const sv::Component* o) {
    assert(o && "ComponentExtensions::Tr needs a component");
    return o->transform();
}

sv::Vector3 TPos(const sv::Component* o) {
    return Tr(o)->position();
}

}  // namespace ComponentExtensions

namespace TextExtensions {

void SetTxt(ITextElement* text, std::string value) {
    if (text) text->SetText(std::move(value));
}

}  // namespace TextExtensions

namespace DateTimeExtensions {

std::string ToStr(std::chrono::duration<double> span) {
    // Days are dropped, so only the time of day matters; reducing in double first keeps any
    // magnitude convertible. NaN and negative spans fail the test and show as zero.
    double whole = std::trunc(span.count());
    if (!(whole > 0)) whole = 0;
    const double ofDay = std::fmod(whole, 86400.0);
    const auto total = static_cast<int64_t>(ofDay >= 0 && ofDay < 86400.0 ? ofDay : 0);
    const int64_t hours = total / 3600;
    const int64_t minutes = total / 60 % 60;
    const int64_t seconds = total % 60;
    if (hours > 0) return sv::Format("{:02}:{:02}:{:02}", hours, minutes, seconds);
    if (minutes > 0) return sv::Format("{:02}:{:02}", minutes, seconds);
    return sv::Format("{:02}s", seconds);
}

}  // namespace DateTimeExtensions

}  // namespace shopvale

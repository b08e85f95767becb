#include "platform/math.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace sv {
namespace {
glm::quat ToGlm(Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }
Quaternion FromGlm(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 ToGlm(Vector3 v) { return {v.x, v.y, v.z}; }
}  // namespace

Vector3 Vector3::Normalized() const {
    float m = Magnitude();
    return m > 1e-6f ? *this / m : zero();
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, mathf::Clamp01(t)); }

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float dist = d.Magnitude();
    if (dist <= maxDelta || dist < 1e-6f) return target;
    return current + d / dist * maxDelta;
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    glm::quat qx = glm::angleAxis(xDeg * mathf::kDeg2Rad, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(yDeg * mathf::kDeg2Rad, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(zDeg * mathf::kDeg2Rad, glm::vec3(0, 0, 1));
    return FromGlm(glm::normalize(qy * qx * qz));
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
    Vector3 n = axis.Normalized();
    if (n == Vector3::zero()) return identity();
    return FromGlm(glm::angleAxis(deg * mathf::kDeg2Rad, ToGlm(n)));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f == Vector3::zero()) return identity();
    Vector3 r = Vector3::Cross(up, f);
    if (r.SqrMagnitude() < 1e-10f) {
        // Forward parallel to up: pick any perpendicular right axis.
        r = Vector3::Cross(std::fabs(f.y) < 0.99f ? Vector3::up() : Vector3::right(), f);
    }
    r = r.Normalized();
    Vector3 u = Vector3::Cross(f, r);
    glm::mat3 m(ToGlm(r), ToGlm(u), ToGlm(f));  // columns: right, up, forward
    return FromGlm(glm::normalize(glm::quat_cast(m)));
}

Quaternion Quaternion::Nlerp(Quaternion a, Quaternion b, float t) {
    // Take the short way round.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                 a.w + (b.w - a.w) * t};
    return r.Normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return Nlerp(a, b, mathf::Clamp01(t)); }

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return FromGlm(glm::slerp(ToGlm(a), ToGlm(b), mathf::Clamp01(t)));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    float d = std::fabs(Dot(a.Normalized(), b.Normalized()));
    if (d > 1) d = 1;
    return 2.0f * std::acos(d) * mathf::kRad2Deg;
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of Euler(): q = qy * qx * qz, so the matrix is R = Ry * Rx * Rz (glm: m[col][row]).
    // Row 1 of R is (cos x sin z, cos x cos z, -sin x), which gives pitch and roll directly.
    // Yaw is read from what remains, q * (qx * qz)^-1, so it absorbs any error in roll: near
    // +-90 degrees of pitch, where roll and yaw turn about the same axis, the result is still the
    // same rotation (at exactly +-90 roll is 0 and yaw carries both).
    const glm::quat q = ToGlm(Normalized());
    const glm::mat3 m = glm::mat3_cast(q);
    const float cosX = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
    const float ex = std::atan2(-m[2][1], cosX);
    const float ez = cosX > 1e-6f ? std::atan2(m[0][1], m[1][1]) : 0.0f;
    const glm::quat qx = glm::angleAxis(ex, glm::vec3(1, 0, 0));
    const glm::quat qz = glm::angleAxis(ez, glm::vec3(0, 0, 1));
    const glm::quat qy = q * glm::conjugate(qx * qz);
    const float ey = 2.0f * std::atan2(qy.y, qy.w);
    auto wrap = [](float deg) {
        float r = std::fmod(deg, 360.0f);
        if (r < 0) r += 360.0f;
        if (r >= 360.0f - 1e-4f) r = 0;
        return r;
    };
    return {wrap(ex * mathf::kRad2Deg), wrap(ey * mathf::kRad2Deg), wrap(ez * mathf::kRad2Deg)};
}

}  // namespace sv

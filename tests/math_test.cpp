#include "platform/math.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sv {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Same rotation, judged by where the three axes go (acos of a dot near 1 is too coarse in float).
void ExpectSameRotation(Quaternion a, Quaternion b) {
    for (Vector3 axis : {Vector3::right(), Vector3::up(), Vector3::forward()}) {
        ExpectNear(a * axis, b * axis, 2e-4f);
    }
}

// ---- Euler angles ----------------------------------------------------------------------------

struct EulerCase {
    Vector3 input;      // degrees
    Vector3 canonical;  // what EulerAngles() should give back
    friend std::ostream& operator<<(std::ostream& os, const EulerCase& c) {
        return os << "Euler(" << c.input.x << ", " << c.input.y << ", " << c.input.z << ")";
    }
};

constexpr float kAnyAngles = -1;  // canonical.x = -1: only the rotation is compared

class MathEulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

// EulerAngles() must give back the same rotation, in [0, 360) per axis. Away from +-90 degrees of
// pitch the angles themselves come back; at +-90 yaw and roll share one axis and only the
// rotation is unique.
TEST_P(MathEulerRoundTrip, GivesBackTheRotation) {
    const EulerCase c = GetParam();
    const Quaternion q = Quaternion::Euler(c.input);
    const Vector3 e = q.EulerAngles();
    for (float a : {e.x, e.y, e.z}) {
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 360.0f);
    }
    SCOPED_TRACE(::testing::Message() << "got (" << e.x << ", " << e.y << ", " << e.z << ")");
    ExpectSameRotation(q, Quaternion::Euler(e));
    if (c.canonical.x != kAnyAngles) ExpectNear(e, c.canonical, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    MathCases, MathEulerRoundTrip,
    ::testing::Values(
        EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{30, 0, 0}, {30, 0, 0}},
        EulerCase{{0, 45, 0}, {0, 45, 0}}, EulerCase{{0, 0, 60}, {0, 0, 60}},
        EulerCase{{10, 20, 30}, {10, 20, 30}}, EulerCase{{-30, -90, 45}, {330, 270, 45}},
        EulerCase{{45, 200, 300}, {45, 200, 300}}, EulerCase{{0, 720, 0}, {0, 0, 0}},
        EulerCase{{0, 359.9f, 0}, {0, 359.9f, 0}}, EulerCase{{80, 170, 10}, {80, 170, 10}},
        EulerCase{{89.5f, 30, 20}, {89.5f, 30, 20}}, EulerCase{{-89.5f, 30, 20}, {270.5f, 30, 20}},
        EulerCase{{90, 30, 0}, {kAnyAngles, 0, 0}}, EulerCase{{-90, 30, 40}, {kAnyAngles, 0, 0}},
        EulerCase{{120, 0, 0}, {kAnyAngles, 0, 0}}),
    [](const auto& info) {
        const Vector3 in = info.param.input;
        return shopvale::test::CaseName("Euler", in.x, in.y, in.z);
    });

// Near +-90 degrees of pitch roll and yaw turn about almost the same axis; the conversion must
// still give back the same rotation there.
TEST(MathEulerSweep, RoundTripsNearStraightUpAndDown) {
    for (float x :
         {-90.0f, -89.99f, -89.9f, -89.0f, -45.0f, 0.0f, 45.0f, 89.0f, 89.9f, 89.99f, 90.0f}) {
        for (float y : {0.0f, 77.0f, 190.0f, 300.0f}) {
            for (float z : {0.0f, 33.0f, 200.0f}) {
                SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ", " << z << ")");
                const Quaternion q = Quaternion::Euler(x, y, z);
                ExpectSameRotation(q, Quaternion::Euler(q.EulerAngles()));
            }
        }
    }
}

struct RotateCase {
    const char* name;
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
    friend std::ostream& operator<<(std::ostream& os, const RotateCase& c) { return os << c.name; }
};

class MathRotate : public ::testing::TestWithParam<RotateCase> {};

// Yaw turns forward to the right; the combined case pins the order roll, pitch, then yaw.
TEST_P(MathRotate, QuaternionTimesVector) {
    const RotateCase c = GetParam();
    ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    MathCases, MathRotate,
    ::testing::Values(RotateCase{"YawForwardToRight", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                      RotateCase{"YawRightToBack", {0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
                      RotateCase{"PitchForwardDown", {90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                      RotateCase{"RollRightToUp", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                      RotateCase{"PitchThenYaw", {90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
                      RotateCase{"RollThenPitch", {90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
                      RotateCase{"IdentityKeeps", {0, 0, 0}, {1, 2, 3}, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MathQuaternion, InverseUndoesTheRotation) {
    const Quaternion q = Quaternion::Euler(25, -70, 140);
    ExpectNear(Quaternion::Inverse(q) * (q * Vector3{1, -2, 3}), {1, -2, 3});
    ExpectSameRotation(q * Quaternion::Inverse(q), Quaternion::identity());
}

// ---- LookRotation ----------------------------------------------------------------------------

struct LookCase {
    const char* name;
    Vector3 forward;
    Vector3 up;
    friend std::ostream& operator<<(std::ostream& os, const LookCase& c) { return os << c.name; }
};

class MathLookRotation : public ::testing::TestWithParam<LookCase> {};

TEST_P(MathLookRotation, MapsForwardOntoTheDirection) {
    const LookCase c = GetParam();
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    const Vector3 dir = c.forward.Normalized();
    ExpectNear(q * Vector3::forward(), dir);
    // The rotated up axis is perpendicular to the view and leans toward the hint (whenever the
    // hint is not parallel to the view).
    const Vector3 up = q * Vector3::up();
    EXPECT_NEAR(Vector3::Dot(up, dir), 0.0f, 1e-4f);
    const Vector3 hint = c.up.Normalized();
    const float hintAlongView = Vector3::Dot(hint, dir);
    if (std::fabs(hintAlongView) < 0.99f) {
        ExpectNear(up, (hint - dir * hintAlongView).Normalized());
    }
    // Right-handed frame: right x up = forward.
    ExpectNear(Vector3::Cross(q * Vector3::right(), up), dir);
}

INSTANTIATE_TEST_SUITE_P(MathCases, MathLookRotation,
                         ::testing::Values(LookCase{"Forward", {0, 0, 1}, {0, 1, 0}},
                                           LookCase{"Back", {0, 0, -1}, {0, 1, 0}},
                                           LookCase{"Right", {3, 0, 0}, {0, 1, 0}},
                                           LookCase{"Diagonal", {1, 1, 1}, {0, 1, 0}},
                                           LookCase{"DownSteep", {0.1f, -1, 0.2f}, {0, 1, 0}},
                                           LookCase{"StraightUp", {0, 1, 0}, {0, 1, 0}},
                                           LookCase{"StraightDown", {0, -5, 0}, {0, 1, 0}},
                                           LookCase{"TiltedHint", {0, 0, 1}, {1, 1, 0}},
                                           LookCase{"AlongSideHint", {1, 0, 0}, {1, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MathLookRotationEdge, ZeroForwardGivesIdentity) {
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
}

TEST(MathLookRotationEdge, YawMatchesEuler) {
    const Quaternion look = Quaternion::LookRotation({1, 0, 1});
    ExpectSameRotation(look, Quaternion::Euler(0, 45, 0));
}

// ---- Interpolation ---------------------------------------------------------------------------

TEST(MathInterpolation, NlerpEndpoints) {
    const Quaternion a = Quaternion::Euler(10, 20, 30);
    const Quaternion b = Quaternion::Euler(-40, 100, 5);
    ExpectSameRotation(Quaternion::Nlerp(a, b, 0), a);
    ExpectSameRotation(Quaternion::Nlerp(a, b, 1), b);
    const Quaternion mid = Quaternion::Nlerp(a, b, 0.5f);
    EXPECT_NEAR(Quaternion::Dot(mid, mid), 1.0f, 1e-5f);
    // Lerp clamps, Nlerp does not.
    ExpectSameRotation(Quaternion::Lerp(a, b, 1.5f), b);
    EXPECT_GT(Quaternion::Angle(Quaternion::Nlerp(a, b, 1.5f), b), 1.0f);
}

// Yaw 10 and yaw 350 are 20 degrees apart through 0, but their quaternions have opposite signs:
// the halfway rotation must be yaw 0, not yaw 180.
TEST(MathInterpolation, NlerpAndSlerpTakeTheShortWay) {
    const Quaternion a = Quaternion::Euler(0, 10, 0);
    const Quaternion b = Quaternion::Euler(0, 350, 0);
    ASSERT_LT(Quaternion::Dot(a, b), 0.0f);
    for (Quaternion mid : {Quaternion::Nlerp(a, b, 0.5f), Quaternion::Slerp(a, b, 0.5f)}) {
        ExpectSameRotation(mid, Quaternion::identity());
        EXPECT_NEAR(Quaternion::Angle(mid, a), 10.0f, 0.05f);
    }
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};  // the same rotation as b
    ExpectSameRotation(Quaternion::Nlerp(a, negB, 0.5f), Quaternion::identity());
}

TEST(MathInterpolation, SlerpMovesAtConstantAngularSpeed) {
    const Quaternion a = Quaternion::identity();
    const Quaternion b = Quaternion::Euler(0, 160, 0);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, t), a), 160.0f * t, 0.05f);
    }
}

// ---- Vector3 ---------------------------------------------------------------------------------

TEST(MathVector, NormalizedAndMoveTowards) {
    ExpectNear(Vector3{3, 0, 4}.Normalized(), {0.6f, 0, 0.8f});
    EXPECT_EQ(Vector3::zero().Normalized(), Vector3::zero());
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), (Vector3{1, 0, 0}));
    ExpectNear(Vector3::Lerp({0, 0, 0}, {2, 2, 2}, 2), {2, 2, 2});
}

}  // namespace
}  // namespace sv

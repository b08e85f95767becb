// Splines: lengths and positions along straight, bent, closed and curved paths (the parameter is
// normalised by length), the world placement of a container, the change notification after each
// kind of edit, and a container read from a scene file.
#include "platform/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace sv {
namespace {

// Compares spline lengths and positions with values worked out by hand, or with bounds where a
// curve has no simple exact length. Splines are first tested alone in their own coordinates, then
// through a SplineContainer whose transform moves, turns and scales them. Edits are followed
// through Spline::Changed(), one listener list shared by all splines, so a test that subscribes
// must also unsubscribe. The last test reads containers from scene JSON, including one that must
// be refused.
constexpr float kEps = 1e-4f;

// Compares each axis on its own, so the points may lie slightly further apart than eps. `what`
// names the case in a failure.
void ExpectNear(Vector3 a, Vector3 b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST(SplineTest, LengthAndPositionsAlongLinearPaths) {
    struct Probe {
        float t;
        Vector3 at;
    };
    struct Case {
        const char* name;
        Spline spline;
        float length;
        std::vector<Probe> probes;
    };
    const Spline::Interpolation kLinear = Spline::Interpolation::Linear;
    // For the uneven path, t = 0.625 of length 4 is a distance of 2.5: 1 uses up the first segment
    // and 1.5 remains on the second, giving (1, 0, 1.5). In the closed square the edge back to the
    // start counts too, so t = 0.875 is 3.5 along, halfway down that last edge. A t below 0 or NaN
    // gives the start, and one above 1 gives the end.
    const std::vector<Case> cases = {
        {"straight",
         Spline({{0, 0, 0}, {0, 0, -3}}, false, kLinear),
         3,
         {{0, {0, 0, 0}}, {1.0f / 3, {0, 0, -1}}, {0.5f, {0, 0, -1.5f}}, {1, {0, 0, -3}}}},
        // 2 along x then 2 along z: the middle of the length is the corner.
        {"bent",
         Spline({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}, false, kLinear),
         4,
         {{0.25f, {1, 0, 0}}, {0.5f, {2, 0, 0}}, {0.75f, {2, 0, 1}}}},
        // Uneven segments, 1 and 3 long.
        {"uneven",
         Spline({{0, 0, 0}, {1, 0, 0}, {1, 0, 3}}, false, kLinear),
         4,
         {{0.125f, {0.5f, 0, 0}}, {0.25f, {1, 0, 0}}, {0.625f, {1, 0, 1.5f}}}},
        {"closed square",
         Spline({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, true, kLinear),
         4,
         {{0.5f, {1, 0, 1}}, {0.875f, {0, 0, 0.5f}}, {1, {0, 0, 0}}}},
        {"clamped t",
         Spline({{0, 0, 0}, {0, 0, -3}}, false, kLinear),
         3,
         {{-1, {0, 0, 0}}, {2, {0, 0, -3}}, {std::numeric_limits<float>::quiet_NaN(), {0, 0, 0}}}},
        {"one knot", Spline({{1, 2, 3}}, false, kLinear), 0, {{0.5f, {1, 2, 3}}}},
        {"no knots", Spline({}, false, kLinear), 0, {{0.5f, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        // Paths with one knot or none have length 0, yet must still evaluate: to the knot itself,
        // or to the origin.
        EXPECT_NEAR(c.spline.Length(), c.length, kEps) << c.name;
        for (const Probe& p : c.probes)
            ExpectNear(c.spline.EvaluatePosition(p.t), p.at, kEps,
                       std::string(c.name) + " t=" + std::to_string(p.t));
    }
}

TEST(SplineTest, ACurveGoesThroughEveryKnotAtAnEvenPace) {
    // Leaves out the interpolation argument, which gives a smooth curve, unlike the linear paths
    // above.
    const Spline curve({{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {3, 0, 1}, {4, 0, 0}});
    const float length = curve.Length();
    EXPECT_GT(length, 4 * std::sqrt(2.0f) - 0.01f)
        << "a curve through the knots is no shorter than the polyline";
    // Each of the four straight pieces is sqrt(2) long, about 5.66 in all. The upper bound of 1.2
    // times that, about 6.79, catches a curve that swings far out between knots.
    EXPECT_LT(length, 4 * std::sqrt(2.0f) * 1.2f);

    constexpr int kSteps = 400;
    std::vector<Vector3> points;
    for (int i = 0; i <= kSteps; ++i) points.push_back(curve.EvaluatePosition(float(i) / kSteps));
    // Equal steps of t are equal steps of distance (to the accuracy of the length table).
    for (int i = 0; i < kSteps; ++i)
        EXPECT_NEAR(Vector3::Distance(points[i], points[i + 1]), length / kSteps,
                    0.02f * length / kSteps)
            << i;
    // Knots need not fall on a sampled point. If the curve passes through a knot, though, some
    // sample must lie within one step of it.
    for (Vector3 knot : curve.Knots()) {
        float nearest = 1e9f;
        for (Vector3 p : points) nearest = std::min(nearest, Vector3::Distance(p, knot));
        EXPECT_LT(nearest, length / kSteps) << knot.x;
    }
    // A two-knot curve is the straight line between them.
    const Spline two({{0, 0, 0}, {0, 0, 2}});
    // The tolerance is wider than kEps because the length of a curve is approximated, even where
    // the curve is straight.
    EXPECT_NEAR(two.Length(), 2, 1e-3f);
    ExpectNear(two.EvaluatePosition(0.25f), {0, 0, 0.5f}, 1e-3f, "two knots");
}

TEST(SplineTest, AContainerPlacesItsSplinesInTheWorld) {
    Engine engine;
    GameObject* go = engine.scene().CreateGameObject("Queue");
    go->transform()->SetPosition({10, 0, 5});
    go->transform()->SetEulerAngles({0, 90, 0});
    go->transform()->SetLocalScale({2, 2, 2});
    auto* container = go->AddComponent<SplineContainer>();
    // A container without splines must still answer: length 0, and its own world position for any
    // point asked for.
    EXPECT_FLOAT_EQ(container->CalculateLength(0), 0) << "no spline yet";
    ExpectNear(container->EvaluatePosition(0, 0.5f), {10, 0, 5}, kEps, "no spline: the container");
    container->AddSpline(Spline({{0, 0, 0}, {0, 0, 3}}, false, Spline::Interpolation::Linear));
    // The container's length is measured in the world: 3 local units doubled by the scale make 6.
    EXPECT_NEAR(container->CalculateLength(0), 6, kEps);
    // Local +z turned 90 degrees about y is world +x, doubled by the scale.
    ExpectNear(container->EvaluatePosition(0, 0.5f), {13, 0, 5}, kEps, "middle");
    // The local end (0, 0, 3) is scaled to 6, turned onto +x and added to x = 10, which gives 16;
    // z stays at the container's 5.
    ExpectNear(container->EvaluatePosition(0, 1), {16, 0, 5}, kEps, "end");
}

TEST(SplineTest, EveryEditAnnouncesItselfAndRefreshesTheLength) {
    struct Heard {
        Spline* spline;
        int knot;
        SplineModification kind;
    };
    std::vector<Heard> heard;
    // The listener writes to a local vector by reference, so it must be removed before this test
    // returns.
    ListenerId id =
        Spline::Changed().AddListener([&](Spline* s, int knot, SplineModification kind) {
            heard.push_back({s, knot, kind});
        });
    Spline s({{0, 0, 0}, {0, 0, 1}}, false, Spline::Interpolation::Linear);
    // Reads the length before any edit, so a stored value that an edit failed to refresh would
    // show up below.
    EXPECT_NEAR(s.Length(), 1, kEps);

    struct Edit {
        const char* name;
        std::function<void()> apply;
        // Index of the knot concerned, with -1 for edits of the whole spline. An insertion reports
        // the index of the new knot.
        int knot;
        SplineModification kind;
        float lengthAfter;
    };
    // The edits build on one another, so their order matters. From length 1, moving the end gives
    // 2, appending gives 4 and inserting in front gives 5. Closing adds the edge from (2, 0, 2) to
    // (0, 0, -1), sqrt(4 + 9). Removing the first knot leaves two sides of 2 and a closing edge of
    // sqrt(4 + 4).
    const std::vector<Edit> edits = {
        {"move",
         [&] {
             s.SetKnot(1, {0, 0, 2});
         },
         1, SplineModification::KnotModified, 2},
        {"append",
         [&] {
             s.AddKnot({2, 0, 2});
         },
         2, SplineModification::KnotInserted, 4},
        {"insert",
         [&] {
             s.InsertKnot(0, {0, 0, -1});
         },
         0, SplineModification::KnotInserted, 5},
        {"close", [&] { s.SetClosed(true); }, -1, SplineModification::ClosedModified,
         5 + std::sqrt(13.0f)},
        {"remove", [&] { s.RemoveKnot(0); }, 0, SplineModification::KnotRemoved,
         4 + std::sqrt(8.0f)},
        {"clear", [&] { s.Clear(); }, -1, SplineModification::Cleared, 0},
    };
    for (const Edit& e : edits) {
        heard.clear();
        e.apply();
        // Exactly one notification per edit; the test stops otherwise, since heard[0] is read
        // next.
        ASSERT_EQ(heard.size(), 1u) << e.name;
        EXPECT_EQ(heard[0].spline, &s) << e.name;
        EXPECT_EQ(heard[0].knot, e.knot) << e.name;
        EXPECT_EQ(heard[0].kind, e.kind) << e.name;
        EXPECT_NEAR(s.Length(), e.lengthAfter, kEps) << e.name;
    }
    heard.clear();
    // The spline is empty by now, so index 5 is out of range for both calls, and neither may
    // notify listeners.
    s.SetKnot(5, {1, 1, 1});
    s.RemoveKnot(5);
    EXPECT_TRUE(heard.empty()) << "edits of knots that do not exist change nothing";
    Spline::Changed().RemoveListener(id);
}

TEST(SplineTest, AContainerComesFromTheSceneFile) {
    Engine engine;
    std::string error;
    ASSERT_TRUE(engine.LoadSceneJson(
        R"({ "objects": [ { "id": "path", "position": [1, 0, 0], "components": [
        { "type": "SplineContainer", "fields": { "splines": [
            { "knots": [[0, 0, 0], [0, 0, -2], [1, 0, -2]], "interpolation": "Linear" },
            { "knots": [[0, 0, 0], [4, 0, 0]], "closed": true } ] } } ] } ] })",
        "spline_scene.json", &error))
        << error;
    auto* container = engine.scene().FindObjectOfType<SplineContainer>();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->Splines().size(), 2u);
    EXPECT_EQ(container->GetSpline(0)->GetInterpolation(), Spline::Interpolation::Linear);
    // The segments are 2 and 1 long. The end (1, 0, -2) is then shifted by the object's position
    // to (2, 0, -2).
    EXPECT_NEAR(container->CalculateLength(0), 3, kEps);
    ExpectNear(container->EvaluatePosition(0, 1), {2, 0, -2}, kEps, "end of the first spline");
    EXPECT_TRUE(container->GetSpline(1)->Closed());
    // The second spline names no interpolation in the file, so it gets CatmullRom.
    EXPECT_EQ(container->GetSpline(1)->GetInterpolation(), Spline::Interpolation::CatmullRom);

    // A knot with two numbers instead of three fails the whole scene load, and the error message
    // must name the field.
    EXPECT_FALSE(engine.LoadSceneJson(R"({ "objects": [ { "components": [
        { "type": "SplineContainer", "fields": { "splines": [ { "knots": [[0, 0]] } ] } } ] } ] })",
                                      "bad_spline.json", &error));
    EXPECT_NE(error.find("knots"), std::string::npos) << error;
}

}  // namespace
}  // namespace sv

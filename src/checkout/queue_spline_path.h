// QueueSplinePath: the places of a checkout queue, sampled along a drawn path. The first spline of
// `_spline` is walked from its start in steps of `stepSize` world units; each step is one place
// (index 0, the start of the path, is the place of the shopper being served). A path of length
// L gives ceil(L / stepSize) places.
//
// The places are rebuilt at the cashbox's wake-up (GetVerts) and after any spline edit while the
// path is enabled (it listens to the spline change notification then).
//
// Bad set-up gets a log line and a safe result: no spline, an empty path or a step that is not
// positive gives no places (the cashbox then queues everybody at itself); a path that would give
// more than kMaxPlaces places is cut there.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/spline.h"

namespace shopvale {

class QueueSplinePath : public sv::Component {
    SV_COMPONENT(QueueSplinePath)
public:
    static constexpr size_t kMaxPlaces = 100000;

    // File fields: _spline, stepSize.
    static void Reflect(sv::FieldTable<QueueSplinePath>& t) {
        t.Field("_spline", &QueueSplinePath::_spline);
        t.Field("stepSize", &QueueSplinePath::stepSize);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Rebuilds the places from the path.
    void GetVerts();
    // World position of the first spline at normalised t (also stored in p1).
    sv::Vector3 SplineSampleWidth(float t, sv::Vector3& p1);
    // The spline change notification: any edit rebuilds the places.
    void OnSplineChanged(sv::Spline* spline, int knot, sv::SplineModification modification);

    const std::vector<sv::Vector3>& Positions() const { return _positions; }
    sv::SplineContainer* SplineContainer() const { return _spline; }
    void SetSpline(sv::SplineContainer* spline) { _spline = spline; }

    // Distance between places along the path, world units [Limit: > 0].
    float stepSize = 0.01f;
    // Working values: the last evaluated and the last sampled point.
    sv::Vector3 position{};
    sv::Vector3 p1{};

private:
    sv::SplineContainer* _spline = nullptr;
    std::vector<sv::Vector3> _positions;
    bool _listening = false;
};

}  // namespace shopvale

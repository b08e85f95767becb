/*
 * Samples a spline into evenly spaced world points held in _positions. Enabling subscribes to the
 * shared spline change event, and each notification reruns GetVerts. GetVerts empties the list
 * before it checks the set-up, so a bad path leaves no places rather than stale ones. Enabling
 * does not itself build the list; until GetVerts runs, it stays empty.
 */
#include "checkout/queue_spline_path.h"

#include <cmath>

#include "platform/log.h"

namespace shopvale {

SV_REGISTER_COMPONENT(QueueSplinePath);

void QueueSplinePath::OnEnable() {
    if (_listening) return;
    sv::Spline::Changed().AddListener(this, &QueueSplinePath::OnSplineChanged);
    _listening = true;
}

void QueueSplinePath::OnDisable() {
    if (!_listening) return;
    sv::Spline::Changed().RemoveListener(this, &QueueSplinePath::OnSplineChanged);
    _listening = false;
}

void QueueSplinePath::OnDestroy() {
    // The _listening flag makes this a no-op when the component was already disabled.
    OnDisable();
}

void QueueSplinePath::OnSplineChanged(sv::Spline*, int, sv::SplineModification) {
    GetVerts();
}

sv::Vector3 QueueSplinePath::SplineSampleWidth(float t, sv::Vector3& out) {
    position = _spline ? _spline->EvaluatePosition(0, t) : transform()->position();
    out = position;
    return position;
}

void QueueSplinePath::GetVerts() {
    _positions.clear();
    if (!_spline || !_spline->GetSpline(0)) {
        sv::Log::Warn("QueueSplinePath '{}': no spline to lay the queue along",
                      gameObject()->name());
        return;
    }
    const float length = _spline->CalculateLength(0);
    // Written as a negated comparison so that a NaN length is rejected as well.
    if (!(length > 0)) {
        sv::Log::Warn("QueueSplinePath '{}': the queue path has no length", gameObject()->name());
        return;
    }
    if (!(stepSize > 0)) {
        sv::Log::Warn("QueueSplinePath '{}': stepSize must be positive (is {})",
                      gameObject()->name(), stepSize);
        return;
    }
    // Places at d = i x stepSize for every d < length (multiplying rather than summing keeps
    // long paths from drifting).
    size_t count = static_cast<size_t>(std::ceil(double(length) / double(stepSize)));
    if (count > kMaxPlaces) {
        sv::Log::Warn("QueueSplinePath '{}': {} places is too many; keeping {}",
                      gameObject()->name(), count, kMaxPlaces);
        count = kMaxPlaces;
    }
    _positions.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double d = double(i) * double(stepSize);
        // With length 2.5 and stepSize 1, count is 3 and d takes 0, 1 and 2, sampled at t = 0, 0.4
        // and 0.8. The test drops a last place that rounding in the division could put at the end.
        if (d >= length) break;
        _positions.push_back(SplineSampleWidth(float(d / length), p1));
    }
}

}  // namespace shopvale

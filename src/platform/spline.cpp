#include "platform/spline.h"

#include <algorithm>
#include <cmath>

namespace sv {

SV_REGISTER_COMPONENT(SplineContainer);

void Spline::Reflect(FieldTable<Spline>& t) {
    t.Field("knots", &Spline::knots_);
    t.Field("closed", &Spline::closed_);
    t.Enum("interpolation", &Spline::interpolation_, {"CatmullRom", "Linear"});
}

Event<Spline*, int, SplineModification>& Spline::Changed() {
    static Event<Spline*, int, SplineModification> changed;
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------------

void Spline::Edited(int knot, SplineModification kind) {
    tableValid_ = false;
    Changed().Invoke(this, knot, kind);
}

void Spline::SetKnot(size_t i, Vector3 position) {
    if (i >= knots_.size()) return;
    knots_[i] = position;
    Edited(int(i), SplineModification::KnotModified);
}

void Spline::AddKnot(Vector3 position) {
    InsertKnot(knots_.size(), position);
}

void Spline::InsertKnot(size_t i, Vector3 position) {
    i = std::min(i, knots_.size());
    knots_.insert(knots_.begin() + std::ptrdiff_t(i), position);
    Edited(int(i), SplineModification::KnotInserted);
}

void Spline::RemoveKnot(size_t i) {
    if (i >= knots_.size()) return;
    knots_.erase(knots_.begin() + std::ptrdiff_t(i));
    Edited(int(i), SplineModification::KnotRemoved);
}

void Spline::Clear() {
    knots_.clear();
    Edited(-1, SplineModification::Cleared);
}

void Spline::SetClosed(bool closed) {
    closed_ = closed;
    Edited(-1, SplineModification::ClosedModified);
}

void Spline::SetInterpolation(Interpolation interpolation) {
    interpolation_ = interpolation;
    Edited(-1, SplineModification::Other);
}

// ---------------------------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------------------------

int Spline::SegmentCount() const {
    const int n = int(knots_.size());
    if (n < 2) return 0;
    return closed_ ? n : n - 1;
}

Vector3 Spline::SegmentPoint(int seg, float u) const {
    const int n = int(knots_.size());
    const Vector3 p1 = knots_[size_t(seg)];
    const Vector3 p2 = knots_[size_t((seg + 1) % n)];
    if (interpolation_ == Interpolation::Linear) return Vector3::LerpUnclamped(p1, p2, u);

    // Neighbours: wrapped on a closed path; mirrored at the ends of an open one, so that a
    // two-knot spline is a straight line.
    Vector3 p0, p3;
    if (closed_) {
        p0 = knots_[size_t((seg - 1 + n) % n)];
        p3 = knots_[size_t((seg + 2) % n)];
    } else {
        p0 = seg > 0 ? knots_[size_t(seg - 1)] : p1 * 2.0f - p2;
        p3 = seg + 2 < n ? knots_[size_t(seg + 2)] : p2 * 2.0f - p1;
    }
    const float u2 = u * u, u3 = u2 * u;
    return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
           0.5f;
}

void Spline::BuildTable() const {
    const int segments = SegmentCount();
    cumulative_.clear();
    if (segments > 0) {
        cumulative_.reserve(size_t(segments * kSamplesPerSegment + 1));
        cumulative_.push_back(0);
        Vector3 previous = knots_[0];
        for (int seg = 0; seg < segments; ++seg) {
            // Straight segments are measured exactly (summed chords would drift by rounding and
            // turn a 2-unit path into 2.0000002).
            const float start = cumulative_.back();
            const float straight = Vector3::Distance(
                knots_[size_t(seg)], knots_[size_t((seg + 1) % int(knots_.size()))]);
            for (int s = 1; s <= kSamplesPerSegment; ++s) {
                const Vector3 p = SegmentPoint(seg, float(s) / kSamplesPerSegment);
                if (interpolation_ == Interpolation::Linear)
                    cumulative_.push_back(start + straight * (float(s) / kSamplesPerSegment));
                else
                    cumulative_.push_back(cumulative_.back() + Vector3::Distance(previous, p));
                previous = p;
            }
        }
    }
    tableValid_ = true;
}

float Spline::Length() const {
    if (!tableValid_) BuildTable();
    return cumulative_.empty() ? 0.0f : cumulative_.back();
}

Vector3 Spline::EvaluatePosition(float t) const {
    if (knots_.empty()) return Vector3::zero();
    const float length = Length();
    if (!(length > 0)) return knots_[0];
    if (!(t > 0)) return knots_[0];  // also NaN
    if (t >= 1) return SegmentPoint(SegmentCount() - 1, 1);

    // Find the sample interval holding distance t x length, then the curve parameter inside it.
    const float d = t * length;
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
    const size_t hi = std::min(size_t(it - cumulative_.begin()), cumulative_.size() - 1);
    const size_t lo = hi - 1;
    const float span = cumulative_[hi] - cumulative_[lo];
    const float frac = span > 0 ? (d - cumulative_[lo]) / span : 0;
    const float s = (float(lo) + frac) / kSamplesPerSegment;  // global curve parameter
    const int seg = std::min(int(s), SegmentCount() - 1);
    return SegmentPoint(seg, s - float(seg));
}

// ---------------------------------------------------------------------------------------------
// SplineContainer
// ---------------------------------------------------------------------------------------------

Spline* SplineContainer::AddSpline(Spline spline) {
    splines_.push_back(std::move(spline));
    Spline* added = &splines_.back();
    Spline::Changed().Invoke(added, -1, SplineModification::Other);
    return added;
}

float SplineContainer::CalculateLength(size_t index) const {
    const Spline* spline = GetSpline(index);
    if (!spline) return 0;
    return spline->Length() * std::fabs(transform()->lossyScale().x);
}

Vector3 SplineContainer::EvaluatePosition(size_t index, float t) const {
    const Spline* spline = GetSpline(index);
    if (!spline) return transform()->position();
    return transform()->TransformPoint(spline->EvaluatePosition(t));
}

}  // namespace sv

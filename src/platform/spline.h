// Splines: paths drawn through control points (the queue in front of a checkout, say).
//
//   Spline        the data: control points (knots) in the local space of its container, open
//                 or closed, drawn as a Catmull-Rom curve through every knot or as straight
//                 lines between them. Length() and EvaluatePosition(t) in local units.
//   SplineContainer  the component that places splines in the world: their knots are local to
//                 its transform; CalculateLength and EvaluatePosition answer in world units.
//
// The parameter t of EvaluatePosition is normalised by length: t = 0 is the first knot, t = 1
// the end of the path (the first knot again when closed), and t = 0.5 the point half the path's
// length along it, so equal steps of t are equal steps of distance. t outside 0..1 is clamped.
//
// Change notification: every edit made through a Spline's editing operations (SetKnot, AddKnot,
// InsertKnot, RemoveKnot, Clear, SetClosed, SetInterpolation) raises Spline::Changed() with the
// spline, the knot index concerned (-1 when none) and the kind of edit. Listeners may ignore the
// arguments and rebuild what they derived from any spline. Fields written by the scene loader do
// not raise it (nobody derived anything yet).
//
// Scene file shape of a container:
//   { "type": "SplineContainer", "fields": { "splines": [
//       { "knots": [[0, 0, 0], [0, 0, -2], [1, 0, -3]], "closed": false, "interpolation": "Linear"
//       } ] } }
//
// Lengths are cached and rebuilt after an edit; evaluating never allocates. A container's scale
// should be uniform: world lengths are local lengths times its scale on x. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

enum class SplineModification : uint8_t {
    KnotModified,
    KnotInserted,
    KnotRemoved,
    ClosedModified,
    Cleared,
    Other
};

class Spline {
public:
    enum class Interpolation : uint8_t { CatmullRom, Linear };

    static void Reflect(FieldTable<Spline>& t);

    Spline() = default;
    Spline(std::vector<Vector3> knots, bool closed = false,
           Interpolation interpolation = Interpolation::CatmullRom)
        : knots_(std::move(knots)), closed_(closed), interpolation_(interpolation) {}

    size_t Count() const { return knots_.size(); }
    const std::vector<Vector3>& Knots() const { return knots_; }
    Vector3 Knot(size_t i) const { return knots_[i]; }
    bool Closed() const { return closed_; }
    Interpolation GetInterpolation() const { return interpolation_; }

    // --- Editing (each raises Changed) ---------------------------------------------------------
    void SetKnot(size_t i, Vector3 position);  // an index past the end is ignored
    void AddKnot(Vector3 position);
    void InsertKnot(size_t i, Vector3 position);  // i > Count() appends
    void RemoveKnot(size_t i);                    // an index past the end is ignored
    void Clear();
    void SetClosed(bool closed);
    void SetInterpolation(Interpolation interpolation);

    // Length of the path, local units. 0 with fewer than two knots.
    float Length() const;
    // Local position at normalised parameter t (see the file comment). No knots: the origin;
    // one knot: that knot.
    Vector3 EvaluatePosition(float t) const;

    // Raised after every edit: (spline, knot index or -1, kind of edit).
    static Event<Spline*, int, SplineModification>& Changed();

private:
    // Curve samples per segment for the length table.
    static constexpr int kSamplesPerSegment = 64;

    int SegmentCount() const;
    // Point on segment `seg` at local parameter u in 0..1.
    Vector3 SegmentPoint(int seg, float u) const;
    void Edited(int knot, SplineModification kind);
    void BuildTable() const;

    std::vector<Vector3> knots_;
    bool closed_ = false;
    Interpolation interpolation_ = Interpolation::CatmullRom;
    // cumulative_[i] = length from the start to sample i (segments x samples + 1 entries).
    mutable std::vector<float> cumulative_;
    mutable bool tableValid_ = false;
};

class SplineContainer : public Component {
    SV_COMPONENT(SplineContainer)
public:
    static void Reflect(FieldTable<SplineContainer>& t) {
        t.Field("splines", &SplineContainer::splines_);
    }

    uint8_t Ticks() const override { return 0; }

    const std::vector<Spline>& Splines() const { return splines_; }
    // The spline at `index`, or nullptr. Edit it through its own operations.
    Spline* GetSpline(size_t index) { return index < splines_.size() ? &splines_[index] : nullptr; }
    const Spline* GetSpline(size_t index) const {
        return index < splines_.size() ? &splines_[index] : nullptr;
    }
    // Appends a spline (code-built paths); returns it.
    Spline* AddSpline(Spline spline);

    // World length of spline `index` (0 when there is none), world units.
    float CalculateLength(size_t index = 0) const;
    // World position of spline `index` at normalised t (the container's position when there is
    // no such spline).
    Vector3 EvaluatePosition(size_t index, float t) const;

private:
    std::vector<Spline> splines_;
};

}  // namespace sv

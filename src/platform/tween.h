// Tweens: a value animated from a start to an end over a duration with an easing curve, for
// floats, Vector3s and Quaternions (normalised lerp). Used for UI pops, products flying into
// shelves, doors and cameras.
//
//   TweenHandle h = tweens.To(0.0f, 1.0f, 0.25f, [this](float a) { panel->SetAlpha(a); });
//   tweens.SetEase(h, Ease::OutQuad);
//   tweens.OnComplete(h, [this] { panel->SetActive(false); });
//
// One TweenManager per engine, stepped by the frame loop once per frame after routines.
// Time: all durations and delays are seconds. A normal tween advances by
// scaledDelta * GlobalTimeScale() per Update. A tween with SetIgnoreTimeScale(h, true) advances
// by the unscaled frame delta only: neither the engine time scale nor GlobalTimeScale() touch it.
//
// Lifetime: slots are pooled (capacity fixed at construction) and named by generational handles.
// A tween releases its slot the moment it finishes or is killed; its handle then goes stale and
// every call taking it is ignored (IsActive answers false). Callbacks may create and kill tweens,
// including their own, while Update runs; tweens created during Update start on the next Update.
// The engine links a tween to a scene object with SetLink(h, object id key) and calls
// KillAll(key) when the object is destroyed. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "platform/math.h"

namespace sv {

enum class Ease { Linear, InQuad, OutQuad, InCubic, OutCubic, OutElastic };

// Eased progress for t in [0, 1] (t is clamped). Every curve gives exactly 0 at 0 and 1 at 1;
// OutElastic overshoots 1 on the way (period 0.3).
float Evaluate(Ease ease, float t);

struct TweenHandle {
    static constexpr uint32_t kInvalidIndex = 0xFFFFFFFFu;
    uint32_t index = kInvalidIndex;
    uint32_t generation = 0;
    constexpr bool IsValid() const { return index != kInvalidIndex; }
    constexpr bool operator==(const TweenHandle&) const = default;
};

class TweenManager {
  public:
    static constexpr uint32_t kDefaultCapacity = 4096;

    // capacity: number of tweens that can run at once [Limit: >= 0]. Allocates everything now.
    explicit TweenManager(uint32_t capacity = kDefaultCapacity);
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Starts a tween; onUpdate (may be empty) receives the eased value on every Update once the
    // delay is over, and exactly `to` on the last one. duration in seconds; <= 0 completes on
    // the next Update. With every slot in use this logs a warning and returns an invalid handle.
    TweenHandle To(float from, float to, float duration, std::function<void(float)> onUpdate);
    TweenHandle To(Vector3 from, Vector3 to, float duration, std::function<void(Vector3)> onUpdate);
    TweenHandle To(Quaternion from, Quaternion to, float duration,
                   std::function<void(Quaternion)> onUpdate);

    // Setters return the handle they were given, so calls can be nested. Stale handles: no-op.
    TweenHandle SetEase(TweenHandle h, Ease ease);
    // Seconds to wait (in the tween's own time) before the first update; negative counts as 0.
    // Meant right after To(); on a running tween it restarts the tween from its start.
    TweenHandle SetDelay(TweenHandle h, float seconds);
    // Called once after the last onUpdate, when the slot has already been released.
    TweenHandle OnComplete(TweenHandle h, std::function<void()> onComplete);
    TweenHandle SetIgnoreTimeScale(TweenHandle h, bool ignore);
    // Tags the tween with an owner key (e.g. ObjectId::Key()) for KillAll. 0 means no owner.
    TweenHandle SetLink(TweenHandle h, uint64_t ownerKey);

    // Stops the tween. complete = true first delivers the end value and fires onComplete.
    void Kill(TweenHandle h, bool complete = false);
    // Kills (without completing) every tween linked to ownerKey; returns how many. Key 0: none.
    int KillAll(uint64_t ownerKey);
    bool IsActive(TweenHandle h) const;

    // Multiplies the step of every tween that does not ignore the time scale. Default 1;
    // negative values are treated as 0. While the game is paused at a time scale of 0.01, a
    // global tween scale of 100 keeps such tweens at real speed.
    float GlobalTimeScale() const { return globalTimeScale_; }
    void SetGlobalTimeScale(float scale) { globalTimeScale_ = scale < 0 ? 0 : scale; }

    // Advances every running tween. Deltas in seconds; negative deltas count as 0. A tween ends
    // on the Update where its summed steps reach delay + duration (to a relative 1e-6).
    void Update(float scaledDelta, float unscaledDelta);

    uint32_t Capacity() const { return static_cast<uint32_t>(slots_.size()); }
    uint32_t ActiveCount() const { return liveCount_; }

  private:
    enum class Kind : uint8_t { Float, Vector3, Quaternion };
    using UpdateFn = std::variant<std::function<void(float)>, std::function<void(Vector3)>,
                                  std::function<void(Quaternion)>>;

    struct Slot {
        uint32_t generation = 1;
        bool live = false;
        bool ignoreTimeScale = false;
        Kind kind = Kind::Float;
        Ease ease = Ease::Linear;
        int callDepth = 0;  // > 0 while one of its callbacks runs; release waits for 0
        float from[4] = {};
        float to[4] = {};
        float duration = 0;
        double elapsed = 0;  // seconds since the delay ended; negative while waiting
        float delay = 0;
        uint64_t link = 0;
        UpdateFn onUpdate;
        std::function<void()> onComplete;
    };
    struct ActiveEntry {
        uint32_t index;
        uint32_t generation;
    };

    TweenHandle Create(Kind kind, const float* from, const float* to, float duration,
                       UpdateFn&& onUpdate);
    Slot* Find(TweenHandle h);
    const Slot* Find(TweenHandle h) const;
    void Advance(uint32_t index, float dt);
    // Calls onUpdate with the value at eased progress e (atEnd: exactly `to`). Returns false
    // when the callback killed the tween.
    bool Deliver(uint32_t index, float e, bool atEnd);
    void Finish(uint32_t index);  // fires onComplete after releasing
    void Stop(uint32_t index);    // marks dead now, releases once no callback of it runs
    void Release(uint32_t index);
    void CompactActive();

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeList_;   // indices of free slots, reused last-in first-out
    std::vector<ActiveEntry> active_;  // creation order; stale entries skipped, then compacted
    uint32_t liveCount_ = 0;
    float globalTimeScale_ = 1;
    bool updating_ = false;
    bool exhaustionLogged_ = false;
};

}  // namespace sv

#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/log.h"

namespace sv {
namespace {
constexpr double kSlack = 1e-6;  // relative to delay + duration
}  // namespace

float Evaluate(Ease ease, float t) {
    t = mathf::Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::OutElastic: {
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            constexpr float kPeriod = 0.3f;
            return std::exp2(-10 * t) * std::sin((t - kPeriod / 4) * (2 * mathf::kPi) / kPeriod) +
                   1;
        }
    }
    return t;
}

TweenManager::TweenManager(uint32_t capacity) : slots_(capacity) {
    freeList_.reserve(capacity);
    for (uint32_t i = capacity; i-- > 0;) freeList_.push_back(i);  // hand out slot 0 first
    active_.reserve(capacity);
}

TweenHandle TweenManager::To(float from, float to, float duration,
                             std::function<void(float)> onUpdate) {
    return Create(Kind::Float, &from, &to, duration,
                  UpdateFn(std::in_place_index<0>, std::move(onUpdate)));
}

TweenHandle TweenManager::To(Vector3 from, Vector3 to, float duration,
                             std::function<void(Vector3)> onUpdate) {
    const float a[3] = {from.x, from.y, from.z};
    const float b[3] = {to.x, to.y, to.z};
    return Create(Kind::Vector3, a, b, duration,
                  UpdateFn(std::in_place_index<1>, std::move(onUpdate)));
}

TweenHandle TweenManager::To(Quaternion from, Quaternion to, float duration,
                             std::function<void(Quaternion)> onUpdate) {
    const float a[4] = {from.x, from.y, from.z, from.w};
    const float b[4] = {to.x, to.y, to.z, to.w};
    return Create(Kind::Quaternion, a, b, duration,
                  UpdateFn(std::in_place_index<2>, std::move(onUpdate)));
}

TweenHandle TweenManager::Create(Kind kind, const float* from, const float* to, float duration,
                                 UpdateFn&& onUpdate) {
    if (freeList_.empty()) {
        if (!exhaustionLogged_) {
            Log::Warn("TweenManager: all {} tween slots are in use; tween not started",
                      slots_.size());
            exhaustionLogged_ = true;
        }
        return {};
    }
    const uint32_t index = freeList_.back();
    freeList_.pop_back();
    Slot& s = slots_[index];
    s.live = true;
    s.ignoreTimeScale = false;
    s.kind = kind;
    s.ease = Ease::Linear;
    s.callDepth = 0;
    const int n = kind == Kind::Float ? 1 : (kind == Kind::Vector3 ? 3 : 4);
    for (int i = 0; i < 4; ++i) {
        s.from[i] = i < n ? from[i] : 0;
        s.to[i] = i < n ? to[i] : 0;
    }
    s.duration = duration > 0 ? duration : 0;
    s.elapsed = 0;
    s.delay = 0;
    s.link = 0;
    s.onUpdate = std::move(onUpdate);
    s.onComplete = nullptr;
    ++liveCount_;

    // Outside Update, drop stale entries before the list would have to grow. During Update the
    // list is being walked by index, so it may grow instead (only under heavy create/kill churn).
    if (!updating_ && active_.size() == active_.capacity()) CompactActive();
    active_.push_back({index, s.generation});
    return {index, s.generation};
}

TweenManager::Slot* TweenManager::Find(TweenHandle h) {
    if (h.index >= slots_.size()) return nullptr;
    Slot& s = slots_[h.index];
    return s.live && s.generation == h.generation ? &s : nullptr;
}

const TweenManager::Slot* TweenManager::Find(TweenHandle h) const {
    return const_cast<TweenManager*>(this)->Find(h);
}

TweenHandle TweenManager::SetEase(TweenHandle h, Ease ease) {
    if (Slot* s = Find(h)) s->ease = ease;
    return h;
}

TweenHandle TweenManager::SetDelay(TweenHandle h, float seconds) {
    if (Slot* s = Find(h)) {
        s->delay = seconds > 0 ? seconds : 0;
        s->elapsed = -static_cast<double>(s->delay);
    }
    return h;
}

TweenHandle TweenManager::OnComplete(TweenHandle h, std::function<void()> onComplete) {
    if (Slot* s = Find(h)) s->onComplete = std::move(onComplete);
    return h;
}

TweenHandle TweenManager::SetIgnoreTimeScale(TweenHandle h, bool ignore) {
    if (Slot* s = Find(h)) s->ignoreTimeScale = ignore;
    return h;
}

TweenHandle TweenManager::SetLink(TweenHandle h, uint64_t ownerKey) {
    if (Slot* s = Find(h)) s->link = ownerKey;
    return h;
}

bool TweenManager::IsActive(TweenHandle h) const {
    return Find(h) != nullptr;
}

void TweenManager::Kill(TweenHandle h, bool complete) {
    if (!Find(h)) return;
    if (complete) {
        if (Deliver(h.index, 1, true)) Finish(h.index);
    } else {
        Stop(h.index);
    }
}

int TweenManager::KillAll(uint64_t ownerKey) {
    if (ownerKey == 0) return 0;
    int killed = 0;
    // Stop never changes active_'s size, so this walk is safe even during Update.
    for (const ActiveEntry& a : active_) {
        Slot& s = slots_[a.index];
        if (s.live && s.generation == a.generation && s.link == ownerKey) {
            Stop(a.index);
            ++killed;
        }
    }
    return killed;
}

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    if (updating_) {
        Log::Error("TweenManager::Update called from inside a tween callback; ignored");
        return;
    }
    const float normalStep = std::max(0.0f, scaledDelta) * globalTimeScale_;
    const float unscaledStep = std::max(0.0f, unscaledDelta);
    updating_ = true;
    // Only the tweens that existed when Update began; callbacks may append to active_ (and
    // reallocate it), so read each entry by index and by value.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        const ActiveEntry a = active_[i];
        const Slot& s = slots_[a.index];
        if (!s.live || s.generation != a.generation) continue;
        Advance(a.index, s.ignoreTimeScale ? unscaledStep : normalStep);
    }
    updating_ = false;
    CompactActive();
}

void TweenManager::Advance(uint32_t index, float dt) {
    Slot& s = slots_[index];
    // One clock for delay and run: elapsed starts at -delay, so time left over when the delay
    // ends counts toward the tween. The slack absorbs float rounding in the summed deltas
    // (fifty steps of 0.01 s must finish a 0.5 s tween on the fiftieth).
    s.elapsed += dt;
    const double slack = kSlack * (static_cast<double>(s.delay) + s.duration);
    if (s.elapsed < -slack) return;
    const bool done = s.elapsed >= s.duration - slack;
    const float e =
        done ? 1.0f : Evaluate(s.ease, static_cast<float>(std::max(0.0, s.elapsed) / s.duration));
    if (!Deliver(index, e, done)) return;
    if (done) Finish(index);
}

bool TweenManager::Deliver(uint32_t index, float e, bool atEnd) {
    Slot& s = slots_[index];
    const uint32_t generation = s.generation;
    ++s.callDepth;
    switch (s.kind) {
        case Kind::Float: {
            auto& fn = std::get<std::function<void(float)>>(s.onUpdate);
            if (fn) fn(atEnd ? s.to[0] : s.from[0] + (s.to[0] - s.from[0]) * e);
            break;
        }
        case Kind::Vector3: {
            auto& fn = std::get<std::function<void(Vector3)>>(s.onUpdate);
            const Vector3 a{s.from[0], s.from[1], s.from[2]};
            const Vector3 b{s.to[0], s.to[1], s.to[2]};
            if (fn) fn(atEnd ? b : Vector3::LerpUnclamped(a, b, e));
            break;
        }
        case Kind::Quaternion: {
            auto& fn = std::get<std::function<void(Quaternion)>>(s.onUpdate);
            const Quaternion a{s.from[0], s.from[1], s.from[2], s.from[3]};
            const Quaternion b{s.to[0], s.to[1], s.to[2], s.to[3]};
            if (fn) fn(atEnd ? b : Quaternion::Nlerp(a, b, e));
            break;
        }
    }
    --s.callDepth;
    if (s.live && s.generation == generation) return true;
    if (s.callDepth == 0) Release(index);  // killed from inside its own callback
    return false;
}

void TweenManager::Finish(uint32_t index) {
    // Take the callback out first: it runs after the slot is free and may reuse that slot.
    std::function<void()> onComplete = std::move(slots_[index].onComplete);
    slots_[index].onComplete = nullptr;
    Stop(index);
    if (onComplete) onComplete();
}

void TweenManager::Stop(uint32_t index) {
    Slot& s = slots_[index];
    s.live = false;
    if (++s.generation == 0) s.generation = 1;  // 0 stays reserved for "no tween"
    --liveCount_;
    if (s.callDepth == 0) Release(index);
}

void TweenManager::Release(uint32_t index) {
    Slot& s = slots_[index];
    s.onUpdate.emplace<0>();  // drop captured state now, not on reuse
    s.onComplete = nullptr;
    freeList_.push_back(index);
    exhaustionLogged_ = false;
}

void TweenManager::CompactActive() {
    std::erase_if(active_, [this](const ActiveEntry& a) {
        const Slot& s = slots_[a.index];
        return !s.live || s.generation != a.generation;
    });
}

}  // namespace sv

// Routines: cooperative waits written as C++20 coroutines.
//
//   Routine Blink(float t) {
//       co_await WaitSeconds(t);      // scaled game time: 100x longer while the game is paused
//       co_await WaitRealSeconds(1);  // real time
//       co_await NextFrame();
//       co_await OtherRoutine();      // runs it to completion, then continues
//   }
//   StartRoutine(this, Blink(0.5f));
//
// A started routine runs synchronously up to its first wait; it then resumes in the update phase
// of a later frame (after every Update, before the tweens). It is owned by the component that
// started it and is stopped (its frame destroyed, nothing after the wait runs) when that
// component is destroyed or its object is deactivated. An exception escaping a routine ends it
// and is logged.
#pragma once

#include "platform/coroutine.h"
#include <cstdint>
#include <functional>
#include <vector>

namespace sv {

class Component;
class RoutineScheduler;

// Names a started routine; stale once the routine ends.
struct RoutineHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
};

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using handle_type = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(handle_type h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        std::coroutine_handle<> continuation;  // parent awaiting this one, if any
        int32_t entry = -1;                    // scheduler slot driving the chain
        bool failed = false;

        Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
        // Frames come from a free list so that restarting routines does not hit the heap.
        static void* operator new(size_t size);
        static void operator delete(void* p, size_t size) noexcept;
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();

    bool valid() const { return bool(h_); }

    // Awaiting a routine runs it inside the caller's chain.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(handle_type parent) noexcept;
    void await_resume() const noexcept {}

    handle_type release() {
        auto h = h_;
        h_ = {};
        return h;
    }

private:
    explicit Routine(handle_type h) : h_(h) {}
    handle_type h_{};
};

// --- Waits ---------------------------------------------------------------------------------

struct WaitSeconds {  // scaled game time; 0 or less waits one frame
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::handle_type h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {  // unscaled real time
    explicit WaitRealSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::handle_type h) const noexcept;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::handle_type h) const noexcept;
    void await_resume() const noexcept {}
};

// Checked once per frame in the update phase; resumes on the first frame it holds.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::handle_type h) noexcept;
    void await_resume() const noexcept {}
};

// --- Scheduler -----------------------------------------------------------------------------

class RoutineScheduler {
public:
    explicit RoutineScheduler(size_t reserve = 1024);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // The scheduler waits register with; the engine sets it.
    static RoutineScheduler* Current();
    static void SetCurrent(RoutineScheduler* s);

    // Starts `r` owned by `owner` (may be nullptr for engine-owned routines). Runs it up to its
    // first wait before returning. An owner that cannot run routines (inactive or being
    // destroyed) refuses: the routine is dropped and an invalid handle comes back.
    RoutineHandle Start(Component* owner, Routine r);
    void Stop(RoutineHandle h);
    void StopAllOwnedBy(Component* owner);
    void StopAll();
    bool IsRunning(RoutineHandle h) const;

    // Resumes every routine whose wait is over (engine frame loop, update phase).
    void Resume(uint64_t frame, double scaledTime, double realTime);
    size_t activeCount() const { return active_; }

    // Wait registration (used by the awaitables).
    enum class WaitKind : uint8_t { Running, Frame, Scaled, Real, Predicate };
    void Suspend(Routine::handle_type leaf, WaitKind kind, double seconds);
    void SuspendUntil(Routine::handle_type leaf, std::function<bool()>* predicate);

private:
    struct Entry {
        std::coroutine_handle<> root;
        std::coroutine_handle<> leaf;
        Component* owner = nullptr;
        uint64_t ownerKey = 0;
        double wakeAt = 0;
        uint64_t frameSuspended = 0;
        std::function<bool()>* predicate = nullptr;
        uint32_t generation = 1;
        WaitKind kind = WaitKind::Running;
        bool used = false;
        bool stopRequested = false;
    };
    void Finish(uint32_t index);
    Entry* EntryOf(Routine::handle_type h);

    std::vector<Entry> entries_;
    std::vector<uint32_t> free_;
    size_t active_ = 0;
    uint64_t frame_ = 0;
    double scaledNow_ = 0;
    double realNow_ = 0;
};

// Shorthand used by components.
RoutineHandle StartRoutine(Component* owner, Routine r);
void StopRoutine(RoutineHandle h);

}  // namespace sv

#include "platform/routine.h"

#include <array>
#include <cassert>
#include <exception>
#include <new>

#include "platform/block_pool.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/time.h"

namespace sv {

// ---------------------------------------------------------------------------------------------
// Frame allocator: per-size pools (64-byte classes up to 4 KiB) that grow by doubling slabs,
// so that starting routines in a steady game does not hit the heap. Main thread only.
// ---------------------------------------------------------------------------------------------
namespace {
constexpr size_t kClass = 64;
constexpr size_t kClasses = 64;
std::array<BlockPool, kClasses>& FramePools() {
    // Never destroyed: a routine frame freed while the program exits still has its pool.
    static auto* const pools = new std::array<BlockPool, kClasses>{};
    return *pools;
}
RoutineScheduler* g_current = nullptr;
}  // namespace

void* Routine::promise_type::operator new(size_t size) {
    const size_t cls = (size + kClass - 1) / kClass;
    if (cls >= kClasses) return ::operator new(size);
    if (void* frame = FramePools()[cls].Take(cls * kClass)) return frame;
    throw std::bad_alloc();
}

void Routine::promise_type::operator delete(void* p, size_t size) noexcept {
    const size_t cls = (size + kClass - 1) / kClass;
    if (cls < kClasses) {
        FramePools()[cls].Give(p);
        return;
    }
    ::operator delete(p);
}

void Routine::promise_type::unhandled_exception() noexcept {
    failed = true;
    try {
        // Rethrows the exception in flight just to learn its type; both handlers swallow it, as
        // nothing may leave a noexcept function.
        throw;
    } catch (const std::exception& e) {
        Log::Error("Routine ended by an exception: {}", e.what());
    } catch (...) {
        Log::Error("Routine ended by an unknown exception");
    }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(handle_type h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.failed) {
            // Fail the whole chain: the parent does not continue.
            auto parent = handle_type::from_address(p.continuation.address());
            // The parent stays suspended and control returns to whoever resumed the chain. No new
            // wait was recorded, so the entry's kind is still Running and the scheduler finishes
            // it, destroying the root.
            parent.promise().failed = true;
            return std::noop_coroutine();
        }
        return p.continuation;
    }
    return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(handle_type parent) noexcept {
    h_.promise().continuation = parent;
    // Sharing the entry index lets a wait inside the child find the root's entry. Returning the
    // child's handle then transfers control straight into it.
    h_.promise().entry = parent.promise().entry;
    return h_;
}

// ---------------------------------------------------------------------------------------------
// Waits
// ---------------------------------------------------------------------------------------------

void WaitSeconds::await_suspend(Routine::handle_type h) const noexcept {
    RoutineScheduler::Current()->Suspend(h, RoutineScheduler::WaitKind::Scaled, seconds);
}
void WaitRealSeconds::await_suspend(Routine::handle_type h) const noexcept {
    RoutineScheduler::Current()->Suspend(h, RoutineScheduler::WaitKind::Real, seconds);
}
void NextFrame::await_suspend(Routine::handle_type h) const noexcept {
    RoutineScheduler::Current()->Suspend(h, RoutineScheduler::WaitKind::Frame, 0);
}
void WaitUntil::await_suspend(Routine::handle_type h) noexcept {
    // Passes the address of the awaiter's own member, so the predicate has to stay alive until the
    // wait ends.
    RoutineScheduler::Current()->SuspendUntil(h, &predicate);
}

// ---------------------------------------------------------------------------------------------
// Scheduler
// ---------------------------------------------------------------------------------------------

RoutineScheduler::RoutineScheduler(size_t reserve) {
    entries_.reserve(reserve);
    free_.reserve(reserve);
}

RoutineScheduler::~RoutineScheduler() {
    // Stopping comes first, while g_current may still point here, because destroying frames runs
    // the destructors of their locals.
    StopAll();
    if (g_current == this) g_current = nullptr;
}

RoutineScheduler* RoutineScheduler::Current() { return g_current; }
void RoutineScheduler::SetCurrent(RoutineScheduler* s) { g_current = s; }

RoutineScheduler::Entry* RoutineScheduler::EntryOf(Routine::handle_type h) {
    int32_t e = h.promise().entry;
    if (e < 0 || size_t(e) >= entries_.size() || !entries_[size_t(e)].used) return nullptr;
    return &entries_[size_t(e)];
}

void RoutineScheduler::Suspend(Routine::handle_type leaf, WaitKind kind, double seconds) {
    Entry* e = EntryOf(leaf);
    assert(e && "a routine must be started with StartRoutine before it waits");
    if (!e) return;
    e->leaf = leaf;
    e->kind = kind;
    // Resume compares this with its own frame number, so even a wait of 0 seconds lasts until a
    // later frame.
    e->frameSuspended = Time::frameCount();
    e->predicate = nullptr;
    // Each kind is measured on its own clock: a scaled wait of 2.5 s begun at time 12 wakes at
    // 14.5. Frame and predicate waits ignore this value.
    e->wakeAt = kind == WaitKind::Real ? Time::realtimeSinceStartup() + seconds
                                       : Time::time() + seconds;
}

void RoutineScheduler::SuspendUntil(Routine::handle_type leaf, std::function<bool()>* predicate) {
    Suspend(leaf, WaitKind::Predicate, 0);
    if (Entry* e = EntryOf(leaf)) e->predicate = predicate;
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine r) {
    if (!r.valid()) return {};
    // On refusal the routine's frame is destroyed along with the by-value parameter, without
    // having run.
    if (owner && (!owner->gameObject()->activeInHierarchy() || owner->gameObject()->destroyPending())) {
        Log::Warn("Routine not started: its object is inactive");
        return {};
    }
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(entries_.size());
        entries_.push_back({});
    }
    // From here the entry owns the frame, and Finish destroys it.
    auto h = r.release();
    h.promise().entry = int32_t(index);
    {
        Entry& e = entries_[index];
        e.used = true;
        e.root = h;
        e.leaf = h;
        e.owner = owner;
        e.ownerKey = owner ? owner->Id().Key() : 0;
        // Set before resuming: a wait overwrites it, so finding Running afterwards means the
        // routine stopped without reaching one.
        e.kind = WaitKind::Running;
        e.predicate = nullptr;
        e.stopRequested = false;
    }
    if (owner) ++owner->routineCount;
    ++active_;
    uint32_t generation = entries_[index].generation;
    h.resume();
    Entry& e = entries_[index];  // entries_ may have grown
    // The used and generation tests must come first, because h may already be destroyed if the
    // entry was finished during the run. A routine that ended at once still yields a handle, but
    // IsRunning is false for it.
    if (e.used && e.generation == generation && (h.done() || h.promise().failed || e.kind == WaitKind::Running || e.stopRequested))
        Finish(index);
    return {index, generation};
}

void RoutineScheduler::Finish(uint32_t index) {
    Entry& e = entries_[index];
    if (!e.used) return;
    std::coroutine_handle<> root = e.root;
    // The owner may already be deleted, so it is looked up by id before its counter is touched.
    if (e.owner && Object::Find(ObjectId{uint32_t(e.ownerKey), uint32_t(e.ownerKey >> 32)}) &&
        e.owner->routineCount)
        --e.owner->routineCount;
    e.used = false;
    e.root = {};
    e.leaf = {};
    e.owner = nullptr;
    e.predicate = nullptr;
    e.stopRequested = false;
    // Invalidates outstanding handles to this slot. Zero is skipped on wrap-around because
    // IsRunning reads it as "no routine".
    if (++e.generation == 0) e.generation = 1;
    free_.push_back(index);
    --active_;
    // Destroyed last, from a local copy: destructors in the frame can call back into the
    // scheduler, and the entry is already free by then.
    if (root) root.destroy();
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!IsRunning(h)) return;
    Entry& e = entries_[h.index];
    // A frame can't be destroyed while it is executing, so the request is left for the code that
    // resumed it.
    if (e.kind == WaitKind::Running)
        e.stopRequested = true;  // stopping from inside itself: it ends at its next wait
    else
        Finish(h.index);
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return h.generation && h.index < entries_.size() && entries_[h.index].used &&
           entries_[h.index].generation == h.generation;
}

void RoutineScheduler::StopAllOwnedBy(Component* owner) {
    if (!owner || !owner->routineCount) return;
    uint64_t key = owner->Id().Key();
    for (uint32_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // Matches the id key rather than the address, which a later component could reuse.
        if (!e.used || e.ownerKey != key) continue;
        if (e.kind == WaitKind::Running)
            e.stopRequested = true;
        else
            Finish(i);
    }
}

void RoutineScheduler::StopAll() {
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].used) Finish(i);
}

void RoutineScheduler::Resume(uint64_t frame, double scaledTime, double realTime) {
    // The count is fixed up front, so entries appended during this pass are not visited.
    size_t n = entries_.size();
    for (uint32_t i = 0; i < n; ++i) {
        Entry* e = &entries_[i];
        if (!e->used || e->kind == WaitKind::Running) continue;
        if (e->stopRequested) {
            Finish(i);
            continue;
        }
        // Also covers a routine started during this pass in a reused lower slot: suspended in
        // frame 10, it is first considered in frame 11.
        if (frame <= e->frameSuspended) continue;  // never in the frame it started waiting
        bool due = false;
        switch (e->kind) {
            case WaitKind::Frame: due = true; break;
            case WaitKind::Scaled: due = scaledTime >= e->wakeAt; break;
            case WaitKind::Real: due = realTime >= e->wakeAt; break;
            case WaitKind::Predicate: due = e->predicate && (*e->predicate)(); break;
            case WaitKind::Running: break;
        }
        if (!due) continue;
        e = &entries_[i];  // a predicate may have started routines
        uint32_t generation = e->generation;
        // Completion is judged on the root, since the leaf may be a nested routine that ends while
        // its parent carries on.
        auto root = Routine::handle_type::from_address(e->root.address());
        e->kind = WaitKind::Running;
        e->leaf.resume();
        e = &entries_[i];
        // The routine may have been finished and its slot reused during the resume; root would
        // then be a destroyed frame.
        if (!e->used || e->generation != generation) continue;
        if (root.done() || root.promise().failed || e->kind == WaitKind::Running || e->stopRequested)
            Finish(i);
    }
}

RoutineHandle StartRoutine(Component* owner, Routine r) {
    RoutineScheduler* s = RoutineScheduler::Current();
    assert(s && "no engine is running");
    return s ? s->Start(owner, std::move(r)) : RoutineHandle{};
}

void StopRoutine(RoutineHandle h) {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->Stop(h);
}

}  // namespace sv

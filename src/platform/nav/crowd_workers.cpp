#include "platform/nav/crowd_workers.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <sched.h>
#endif

#include "platform/threads.h"

namespace sv {

namespace {

// How long a worker keeps looking for the next loop of an open step before it sleeps until the
// next step: longer than the step's sequential parts take on a big crowd, so it only gives up
// when the caller stopped without closing the step.
constexpr auto kStepSpin = std::chrono::milliseconds(2);
constexpr int kMaxChunks = 0xffff;


}  // namespace

CrowdWorkers::CrowdWorkers(int workers)
    : workers_(kThreadsAvailable ? std::clamp(workers, 0, kMaxWorkers) : 0) {}

CrowdWorkers::~CrowdWorkers() {
    if (!started_) return;
    stop_.store(true);
    epoch_.fetch_add(1);
    {
        std::lock_guard lock(mu_);
        wake_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
}

int CrowdWorkers::MachineCores() {
    int cores = int(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) cores = CPU_COUNT(&set);
#endif
    return std::max(cores, 1);
}

int CrowdWorkers::MachineWorkers() {
    if (!kThreadsAvailable) return 0;
    return std::clamp(MachineCores() - 2, 0, kMaxWorkers);
}

CrowdWorkers& CrowdWorkers::Machine() {
    static CrowdWorkers workers(MachineWorkers());
    return workers;
}

void CrowdWorkers::Start() {
    started_ = true;
    threads_.reserve(size_t(workers_));
    for (int i = 1; i <= workers_; ++i) threads_.emplace_back([this, i] { Loop(i); });
}

void CrowdWorkers::BeginStep() {
    if (workers_ == 0) return;
    if (!started_) Start();
    steps_.fetch_add(1);
    stepOpen_.store(true);
    // As in Run: a worker counts itself a sleeper before its last look at the step.
    if (sleepers_.load() > 0) {
        std::lock_guard lock(mu_);
        wake_.notify_all();
    }
}

void CrowdWorkers::EndStep() {
    stepOpen_.store(false, std::memory_order_relaxed);
}

void CrowdWorkers::Run(int count, int chunk, Body body, void* context) {
    if (count <= 0) return;
    chunk = std::max({chunk, 1, (count + kMaxChunks - 1) / kMaxChunks});
    const int chunks = (count + chunk - 1) / chunk;
    if (workers_ == 0 || chunks == 1) {
        body(context, 0, count, 0);
        return;
    }
    if (!started_) Start();
    body_ = body;
    context_ = context;
    count_ = count;
    chunk_ = chunk;
    chunksDone_.store(0, std::memory_order_relaxed);
    const uint32_t epoch = ++lastEpoch_;
    const int threads = participants();
    for (int p = 0; p < threads; ++p) {
        const uint64_t first = uint64_t(chunks * p / threads),
                       last = uint64_t(chunks * (p + 1) / threads);
        shares_[p].range.store(uint64_t(epoch) << 32 | first << 16 | last,
                               std::memory_order_release);
    }
    epoch_.store(epoch);
    // A worker counts itself a sleeper before its last look at epoch_ (both in one order with
    // the two lines above), so either it sees this loop or this sees it asleep.
    if (sleepers_.load() > 0) {
        std::lock_guard lock(mu_);
        wake_.notify_all();
    }
    RunChunks(epoch, 0);
    for (int spins = 0; chunksDone_.load(std::memory_order_acquire) != chunks; ++spins) {
        if (spins < 4096)
            CpuRelax();
        else
            std::this_thread::yield();  // a worker holding a chunk lost its core
    }
}

int CrowdWorkers::TakeChunk(uint32_t epoch, int owner, bool front) {
    std::atomic<uint64_t>& range = shares_[owner].range;
    uint64_t r = range.load(std::memory_order_acquire);
    for (;;) {
        if (uint32_t(r >> 32) != epoch) return -1;
        const int first = int(r >> 16 & 0xffff), last = int(r & 0xffff);
        if (first >= last) return -1;
        const uint64_t taken = front ? r + (uint64_t(1) << 16) : r - 1;
        if (range.compare_exchange_weak(r, taken, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
            return front ? first : last - 1;
    }
}

void CrowdWorkers::RunChunks(uint32_t epoch, int participant) {
    const int threads = participants();
    for (int k = 0; k < threads; ++k) {
        const int owner = (participant + k) % threads;
        for (int c; (c = TakeChunk(epoch, owner, owner == participant)) >= 0;) {
            const int begin = c * chunk_;
            body_(context_, begin, std::min(count_, begin + chunk_), participant);
            chunksDone_.fetch_add(1, std::memory_order_release);
        }
    }
}

void CrowdWorkers::Loop(int participant) {
    uint32_t seen = 0;
    bool gaveUp = false;  // on the step numbered gaveUpStep: sleep until a loop or the next step
    uint32_t gaveUpStep = 0;
    const auto inStep = [&] {
        return stepOpen_.load() && !(gaveUp && steps_.load() == gaveUpStep);
    };
    for (;;) {
        uint32_t now = epoch_.load(std::memory_order_acquire);
        auto idleSince = std::chrono::steady_clock::now();
        bool lingering = true;  // a step that follows at once finds the workers awake
        for (int spins = 0; now == seen; ++spins) {
            if (lingering || inStep()) {
                CpuRelax();
                now = epoch_.load(std::memory_order_acquire);
                if ((spins & 63) == 63) {
                    const auto idle = std::chrono::steady_clock::now() - idleSince;
                    if (idle > linger()) lingering = false;
                    if (idle > kStepSpin && inStep()) {
                        gaveUp = true;
                        gaveUpStep = steps_.load();
                    }
                }
                continue;
            }
            std::unique_lock lock(mu_);
            sleepers_.fetch_add(1);
            while ((now = epoch_.load()) == seen && !inStep()) wake_.wait(lock);
            sleepers_.fetch_sub(1);
            idleSince = std::chrono::steady_clock::now();
        }
        if (stop_.load()) return;
        seen = now;
        gaveUp = false;
        RunChunks(seen, participant);
    }
}

}  // namespace sv

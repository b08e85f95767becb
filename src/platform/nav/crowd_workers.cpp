#include "platform/nav/crowd_workers.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/threads.h"

namespace sv {

namespace {

// How long an idle worker keeps looking for the next loop before it sleeps: longer than the gaps
// between the crowd's phases in one step, shorter than the rest of a frame.
constexpr auto kSpin = std::chrono::microseconds(60);
constexpr int kMaxChunks = 0xffff;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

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

int CrowdWorkers::MachineWorkers() {
    if (!kThreadsAvailable) return 0;
    int cores = int(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) cores = CPU_COUNT(&set);
#endif
    return std::clamp(cores - 1, 0, kMaxWorkers);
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
    claim_.store(uint64_t(epoch) << 32 | uint64_t(chunks) << 16, std::memory_order_release);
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

void CrowdWorkers::RunChunks(uint32_t epoch, int participant) {
    for (;;) {
        uint64_t c = claim_.load(std::memory_order_acquire);
        int taken = -1;
        while (taken < 0) {
            if (uint32_t(c >> 32) != epoch) return;
            const int chunks = int(c >> 16 & 0xffff), next = int(c & 0xffff);
            if (next >= chunks) return;
            if (claim_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
                taken = next;
        }
        const int begin = taken * chunk_;
        body_(context_, begin, std::min(count_, begin + chunk_), participant);
        chunksDone_.fetch_add(1, std::memory_order_release);
    }
}

void CrowdWorkers::Loop(int participant) {
    uint32_t seen = 0;
    for (;;) {
        uint32_t now = epoch_.load(std::memory_order_acquire);
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (int spins = 0; now == seen; ++spins) {
            CpuRelax();
            now = epoch_.load(std::memory_order_acquire);
            if ((spins & 63) == 63 && std::chrono::steady_clock::now() > until) break;
        }
        if (now == seen) {
            std::unique_lock lock(mu_);
            sleepers_.fetch_add(1);
            while ((now = epoch_.load()) == seen) wake_.wait(lock);
            sleepers_.fetch_sub(1);
        }
        if (stop_.load()) return;
        seen = now;
        RunChunks(seen, participant);
    }
}

}  // namespace sv

// A few threads that share the crowd's per-agent work with the thread that steps the crowd. One
// loop over agents at a time: each thread owns the same share of the chunks in every loop, so an
// agent's data stays in one core's cache from phase to phase, works through its own share from
// the front, then takes what is left of the others' from their back; the caller returns when
// every chunk is done. A step opens with BeginStep, which wakes the workers while the caller
// does the step's sequential parts, so they are spinning when the first loop comes; after a step
// they look a moment longer for the next (steps that follow at once), then sleep. A loop never
// waits for a sleeping worker: whoever is awake does its chunks.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace sv {

class CrowdWorkers {
public:
    // The work of one loop: items [begin, end), on the thread numbered `participant` (0 is the
    // caller, 1..workers() the workers), so each thread can use scratch objects of its own.
    using Body = void (*)(void* context, int begin, int end, int participant);

    // The threads start on the first loop that uses them. No threads where the build has none.
    explicit CrowdWorkers(int workers);
    ~CrowdWorkers();
    CrowdWorkers(const CrowdWorkers&) = delete;
    CrowdWorkers& operator=(const CrowdWorkers&) = delete;

    int workers() const { return workers_; }
    int participants() const { return workers_ + 1; }

    // Runs body over [0, count) in chunks of `chunk` items (the last may be shorter).
    void Run(int count, int chunk, Body body, void* context);

    // Around the loops of one step: the workers wake at BeginStep and look for loops until
    // EndStep (or until none came for a while), then sleep.
    void BeginStep();
    void EndStep();

    // How long a worker keeps looking after a loop when no step is open. The default is long
    // enough that steps which follow each other at once find it awake, short against the rest
    // of a game frame; a run whose frames follow each other at once can keep it awake between
    // frames.
    static constexpr std::chrono::microseconds kDefaultLinger{60};
    void SetLinger(std::chrono::microseconds linger) { lingerUs_.store(linger.count()); }
    std::chrono::microseconds linger() const {
        return std::chrono::microseconds(lingerUs_.load(std::memory_order_relaxed));
    }

    // The one set of workers sized from the machine that every crowd of the program shares (they
    // step one after another, on the main thread). Runs from one thread at a time only.
    static CrowdWorkers& Machine();

    // The cores this process may run on.
    static int MachineCores();
    // The workers this machine can spare: the cores this process may run on less the main
    // thread's and the crowd stepper's (CrowdStepper), at most kMaxWorkers (more buys little for
    // a few hundred agents).
    static int MachineWorkers();
    static constexpr int kMaxWorkers = 6;

private:
    void Start();
    void Loop(int participant);
    // Takes and runs chunks of the loop numbered `epoch`, its own share first, until none is
    // left or a newer loop began.
    void RunChunks(uint32_t epoch, int participant);
    // Takes one chunk of `owner`'s share: the front for the owner, the back for the others.
    int TakeChunk(uint32_t epoch, int owner, bool front);

    int workers_ = 0;
    bool started_ = false;
    uint32_t lastEpoch_ = 0;  // the caller's count of loops

    // The loop in hand, written by the caller before it publishes the loop in shares_: a worker
    // reads them only after it claimed a chunk of that loop, which the caller waits for.
    Body body_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    int chunk_ = 1;

    // Each thread's share of the loop's chunks: epoch (32 bits) | first chunk not taken (16) |
    // one past the last chunk not taken (16).
    struct alignas(64) Share {
        std::atomic<uint64_t> range{0};
    };
    Share shares_[kMaxWorkers + 1];
    alignas(64) std::atomic<int> chunksDone_{0};
    alignas(64) std::atomic<uint32_t> epoch_{0};  // what the workers wait on
    std::atomic<bool> stepOpen_{false};
    std::atomic<uint32_t> steps_{
        0};  // BeginStep's count, so a worker that gave up waits for the next
    std::atomic<int> sleepers_{0};
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> lingerUs_{kDefaultLinger.count()};
    std::mutex mu_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
};

}  // namespace sv

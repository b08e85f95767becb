#include "platform/nav/crowd_stepper.h"

#include "platform/nav/crowd_internal.h"
#include "platform/nav/crowd_workers.h"
#include "platform/threads.h"

namespace sv {

bool CrowdStepper::Worthwhile() {
    return kThreadsAvailable && CrowdWorkers::MachineCores() >= 2;
}

CrowdStepper::CrowdStepper() = default;

CrowdStepper::~CrowdStepper() {
    if (!thread_.joinable()) return;
    Finish();
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CrowdStepper::Start(const std::vector<Crowd*>& crowds, float dt) {
    Finish();
    handed_.assign(crowds.begin(), crowds.end());
    dt_ = dt;
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    {
        std::lock_guard lock(mu_);
        busy_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
}

void CrowdStepper::Finish() {
    // The step is most of the way through by the time anyone waits: spin, then give up the core.
    for (int spins = 0; busy_.load(std::memory_order_acquire); ++spins) {
        if (spins < 8192)
            CpuRelax();
        else
            std::this_thread::yield();
    }
}

void CrowdStepper::Loop() {
    for (;;) {
        const auto idleSince = std::chrono::steady_clock::now();
        const std::chrono::microseconds linger(lingerUs_.load(std::memory_order_relaxed));
        for (int spins = 1; !busy_.load(std::memory_order_acquire) && linger.count() > 0; ++spins) {
            CpuRelax();
            if ((spins & 63) == 0 && std::chrono::steady_clock::now() - idleSince > linger) break;
        }
        {
            std::unique_lock lock(mu_);
            wake_.wait(lock, [&] { return stop_ || busy_.load(std::memory_order_relaxed); });
            if (stop_) return;
        }
        for (Crowd* crowd : handed_) crowd->update(dt_);
        busy_.store(false, std::memory_order_release);
    }
}

}  // namespace sv

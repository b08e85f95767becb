// One thread that steps the crowds while the main thread runs the frame's physics. The crowds'
// inputs are all set when a frame begins, and nothing reads their results before the frame's
// navigation update, so their step can run beside the fixed steps; whatever touches a crowd
// in between waits for the step first (NavigationSystem::Settle). A crowd steps to the same
// result on any thread, so where the step runs never changes what the agents do.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace sv {

class Crowd;

class CrowdStepper {
public:
    // Whether a stepping thread pays here: it needs a core of its own beside the main thread's.
    static bool Worthwhile();

    CrowdStepper();
    ~CrowdStepper();
    CrowdStepper(const CrowdStepper&) = delete;
    CrowdStepper& operator=(const CrowdStepper&) = delete;

    // Room for this many crowds, so handing a step over allocates nothing.
    void Reserve(size_t crowds) { handed_.reserve(crowds); }
    // Hands the crowds a step of dt; the thread starts on the first one.
    void Start(const std::vector<Crowd*>& crowds, float dt);
    // Returns once the step handed over last is done (at once when none is in hand).
    void Finish();
    bool busy() const { return busy_.load(std::memory_order_acquire); }
    // How long the thread looks for the next step before it sleeps (as CrowdWorkers::SetLinger).
    void SetLinger(std::chrono::microseconds linger) { lingerUs_.store(linger.count()); }

private:
    void Loop();

    std::vector<Crowd*> handed_;  // written only while no step is in hand
    float dt_ = 0;
    std::atomic<bool> busy_{false};
    std::atomic<int64_t> lingerUs_{0};
    bool stop_ = false;
    std::mutex mu_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace sv

// Routines: waits in scaled and real time, nesting, ownership and cancellation.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"

namespace {

using sv::Routine;

// Serves both as the owner that routines are tied to and as the log they write, so the order of
// entries shows the order in which routine bodies ran.
struct Probe : sv::Component {
    std::vector<std::string> log;
    uint8_t Ticks() const override { return 0; }
};

// The mark is taken by value so that it lives in the coroutine's own frame. A reference to the
// caller's temporary would dangle once the routine is suspended.
Routine WaitThenMark(Probe* p, double seconds, std::string mark) {
    p->log.push_back("start");
    co_await sv::WaitSeconds(seconds);
    p->log.push_back(mark);
}

Routine RealWait(Probe* p, double seconds) {
    co_await sv::WaitRealSeconds(seconds);
    p->log.push_back("real");
}

Routine Child(Probe* p) {
    p->log.push_back("child.begin");
    co_await sv::NextFrame();
    p->log.push_back("child.end");
}

// Awaiting the child runs it up to its own first wait straight away, so both begin marks are
// logged before StartRoutine() returns.
Routine Parent(Probe* p) {
    p->log.push_back("parent.begin");
    co_await Child(p);
    p->log.push_back("parent.end");
}

Routine Throws(Probe* p) {
    co_await sv::NextFrame();
    throw std::runtime_error("boom");
}

// The exception from the awaited routine comes out of the co_await here, and nothing catches it,
// so it ends this routine as well.
Routine ParentOfThrower(Probe* p) {
    co_await Throws(p);
    p->log.push_back("after-throw");  // never reached
}

class RoutineTest : public ::testing::Test {
  protected:
    // Must stay declared above probe: members are initialised in order of declaration, and probe
    // is created in this engine's scene.
    sv::Engine engine;
    Probe* probe = engine.scene().CreateGameObject("probe")->AddComponent<Probe>();
    // Steps frames of `dt` real seconds until `seconds` of real time have passed.
    void RunReal(double seconds, float dt = 0.02f) {
        // Adding 0.5 rounds to the nearest frame count, so a quotient just under a whole number
        // does not lose a frame. 1.1 s at 0.02 s gives 55 frames.
        int n = int(seconds / dt + 0.5);
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
};

TEST_F(RoutineTest, RunsSynchronouslyToItsFirstWaitAndNeverResumesInTheSameFrame) {
    // Even a wait of 0 seconds suspends: "done" appears only after the next Step().
    sv::StartRoutine(probe, WaitThenMark(probe, 0, "done"));
    EXPECT_EQ(probe->log, (std::vector<std::string>{"start"}));
    engine.Step(0.02f);
    EXPECT_EQ(probe->log.back(), "done");
}

TEST_F(RoutineTest, ScaledWaitIsHundredTimesLongerWhilePaused) {
    // At scale 0.01 one game second takes 100 real seconds. After 1.1 + 97 s the game clock has
    // moved 0.981 s, so the scaled wait still holds; 3 s more make it 1.011 s and release it.
    sv::Time::SetTimeScale(0.01f);
    sv::StartRoutine(probe, WaitThenMark(probe, 1.0, "scaled"));
    sv::StartRoutine(probe, RealWait(probe, 1.0));
    RunReal(1.1);
    EXPECT_EQ(probe->log.back(), "real") << "the real-time wait is not slowed";
    RunReal(97.0);
    EXPECT_EQ(probe->log.back(), "real") << "98 s of real time is under 1 s of game time";
    RunReal(3.0);
    EXPECT_EQ(probe->log.back(), "scaled");
}

TEST_F(RoutineTest, NestedRoutineCompletesBeforeItsParentContinues) {
    sv::StartRoutine(probe, Parent(probe));
    EXPECT_EQ(probe->log, (std::vector<std::string>{"parent.begin", "child.begin"}));
    // One step is enough for both end marks: the parent goes on in the same frame in which its
    // child finishes, not one frame later.
    engine.Step(0.016f);
    EXPECT_EQ(probe->log,
              (std::vector<std::string>{"parent.begin", "child.begin", "child.end", "parent.end"}));
    EXPECT_EQ(engine.routines().activeCount(), 0u);
}

TEST_F(RoutineTest, StopsWhenTheOwnerIsDestroyedOrDeactivated) {
    sv::StartRoutine(probe, WaitThenMark(probe, 0.1, "destroyed-owner-ran"));
    auto* other = engine.scene().CreateGameObject("other")->AddComponent<Probe>();
    sv::StartRoutine(other, WaitThenMark(other, 0.1, "inactive-owner-ran"));
    // Destroying is deferred, so the first routine still counts as active below, while
    // deactivating stops the second at once. The first frame is 0.016 s, well short of the 0.1 s
    // waits, so neither routine can finish before its owner is gone. Afterwards only the other
    // probe's log is read, since this one no longer exists.
    engine.scene().Destroy(probe);
    other->gameObject()->SetActive(false);
    EXPECT_EQ(engine.routines().activeCount(), 1u) << "deactivation stops at once";
    engine.Step(0.016f);  // the destroyed owner goes at the end of this frame
    RunReal(0.5);
    EXPECT_EQ(engine.routines().activeCount(), 0u);
    EXPECT_EQ(other->log, (std::vector<std::string>{"start"}));
    other->gameObject()->SetActive(true);
    RunReal(0.5);
    EXPECT_EQ(other->log, (std::vector<std::string>{"start"}))
        << "a stopped routine never comes back";
}

TEST_F(RoutineTest, InactiveOwnerRefusesToStart) {
    probe->gameObject()->SetActive(false);
    // The log stays empty, without even "start": a refused routine does not run the part before
    // its first wait.
    auto h = sv::StartRoutine(probe, WaitThenMark(probe, 0, "x"));
    EXPECT_FALSE(h);
    EXPECT_TRUE(probe->log.empty());
}

TEST_F(RoutineTest, ExceptionEndsTheWholeChainAndIsLogged) {
    std::string logged;
    // The capture points at a local string, so it is reset to null before the test ends.
    sv::Log::SetCapture(&logged);
    sv::StartRoutine(probe, ParentOfThrower(probe));
    RunReal(0.1);
    sv::Log::SetCapture(nullptr);
    EXPECT_TRUE(probe->log.empty());
    EXPECT_NE(logged.find("boom"), std::string::npos);
    EXPECT_EQ(engine.routines().activeCount(), 0u);
}

TEST_F(RoutineTest, StopByHandleAndStaleHandles) {
    auto h = sv::StartRoutine(probe, WaitThenMark(probe, 1, "x"));
    EXPECT_TRUE(engine.routines().IsRunning(h));
    sv::StopRoutine(h);
    EXPECT_FALSE(engine.routines().IsRunning(h));
    // The old handle is kept on purpose. If the new routine takes over the slot, the two handles
    // must still be told apart.
    auto h2 = sv::StartRoutine(probe, WaitThenMark(probe, 1, "y"));  // may reuse the slot
    sv::StopRoutine(h);  // stale: must not stop the new one
    EXPECT_TRUE(engine.routines().IsRunning(h2));
}

TEST_F(RoutineTest, WaitUntilResumesOnTheFirstFrameItHolds) {
    bool open = false;
    // The probe and the flag are parameters rather than captures, because parameters are copied
    // into the coroutine frame while captures stay in the lambda object. The flag itself must
    // outlive the wait, which reads it through the pointer.
    auto r = [](Probe* p, bool* flag) -> Routine {
        co_await sv::WaitUntil([flag] { return *flag; });
        p->log.push_back("opened");
    };
    sv::StartRoutine(probe, r(probe, &open));
    RunReal(0.2);
    EXPECT_TRUE(probe->log.empty());
    open = true;
    engine.Step(0.02f);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"opened"}));
}

TEST(TweenTimeTest, HalfSecondTweenKeepsRealSpeedWhilePaused) {
    sv::Engine engine;
    sv::Time::SetTimeScale(0.01f);
    // The two scales cancel out: 0.02 s * 0.01 * 100 is again 0.02 s per frame for tweens.
    engine.tweens().SetGlobalTimeScale(100);
    float value = 0;
    bool done = false;
    auto h = engine.tweens().To(0.0f, 1.0f, 0.5f, [&](float v) { value = v; });
    engine.tweens().OnComplete(h, [&] { done = true; });
    for (int i = 0; i < 24; ++i) engine.Step(0.02f);  // 0.48 s
    EXPECT_FALSE(done);
    EXPECT_GT(value, 0.9f);
    // The 25th frame lands on 0.50 s, where float rounding may leave the sum just short of the
    // end; the 26th is past it either way.
    engine.Step(0.02f);
    engine.Step(0.02f);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(value, 1.0f);
}

}  // namespace

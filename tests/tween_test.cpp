/*
 * Drives a tween manager by hand with chosen frame times, so each result can be worked out in
 * advance. A call to To takes a slot from a fixed pool and returns a handle; ease, delay, link and
 * completion callback are then attached through that handle. Each Update receives the scaled and
 * the real frame time, advances the running tweens and passes eased values to their callbacks. A
 * finished or killed tween gives its slot back, and its old handle must then have no effect. The
 * later tests change the set of tweens from inside callbacks, where the order of release and reuse
 * matters most.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/log.h"

namespace sv {
namespace {

// ---- Easing curves ---------------------------------------------------------------------------

struct EaseCase {
    Ease ease;
    const char* name;
    // The curve's value at 0.5, which tells apart curves that share the same end points.
    float atHalf;
    bool monotonic;
    // Lets the test framework print the case by name when it fails.
    friend std::ostream& operator<<(std::ostream& os, const EaseCase& c) { return os << c.name; }
};

class TweenEase : public ::testing::TestWithParam<EaseCase> {};

TEST_P(TweenEase, EndpointsAndShape) {
    const EaseCase c = GetParam();
    // The ends are compared exactly: a tween must land on its target without a rounding error.
    EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
    EXPECT_EQ(Evaluate(c.ease, -0.5f), 0.0f);  // clamped
    EXPECT_EQ(Evaluate(c.ease, 1.5f), 1.0f);
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.atHalf, 1e-5f);

    // prev starts at the curve's value at zero, so the first sample is compared as well. A flat
    // stretch still counts as rising; only a drop clears the flag.
    float prev = 0, highest = 0;
    bool rising = true;
    for (int i = 1; i <= 1000; ++i) {
        const float v = Evaluate(c.ease, static_cast<float>(i) / 1000.0f);
        if (v < prev) rising = false;
        highest = std::max(highest, v);
        prev = v;
    }
    if (c.monotonic) {
        EXPECT_TRUE(rising);
        EXPECT_LE(highest, 1.0f);
    } else {
        EXPECT_GT(highest, 1.0f);  // the elastic curve overshoots, then settles
    }
}

// The middle values follow from the formulas: 0.5 squared is 0.25 and its mirror image 1 - 0.25 =
// 0.75; 0.5 cubed is 0.125, mirrored 0.875. For the elastic curve, 2^-5 is 0.03125, and half of
// that above 1 gives 1.015625.
INSTANTIATE_TEST_SUITE_P(
    TweenCases, TweenEase,
    ::testing::Values(EaseCase{Ease::Linear, "Linear", 0.5f, true},
                      EaseCase{Ease::InQuad, "InQuad", 0.25f, true},
                      EaseCase{Ease::OutQuad, "OutQuad", 0.75f, true},
                      EaseCase{Ease::InCubic, "InCubic", 0.125f, true},
                      EaseCase{Ease::OutCubic, "OutCubic", 0.875f, true},
                      // 2^-5 * sin(0.425 * 2pi / 0.3) + 1, and sin(17pi/6) = 1/2
                      EaseCase{Ease::OutElastic, "OutElastic", 1.015625f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Running tweens --------------------------------------------------------------------------

TEST(TweenRun, FloatTweenDeliversEasedValuesThenTheExactEnd) {
    TweenManager tweens(8);
    std::vector<float> values;
    int completed = 0;
    TweenHandle h = tweens.To(10.0f, 20.0f, 1.0f, [&](float v) { values.push_back(v); });
    // The quarter steps become 0.0625, 0.25, 0.5625 and 1 after easing, which puts the values at
    // 10.625, 12.5, 15.625 and 20.
    tweens.SetEase(h, Ease::InQuad);
    tweens.OnComplete(h, [&] {
        ++completed;
        EXPECT_FALSE(tweens.IsActive(h));  // the slot is already released
    });
    EXPECT_TRUE(values.empty());  // nothing before the first Update
    for (int i = 0; i < 4; ++i) tweens.Update(0.25f, 0.25f);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FLOAT_EQ(values[0], 10.0f + 10.0f * 0.0625f);
    EXPECT_FLOAT_EQ(values[1], 12.5f);
    EXPECT_FLOAT_EQ(values[2], 10.0f + 10.0f * 0.5625f);
    // Exact comparison, unlike the steps before it: the end value is to be delivered as given and
    // not as the result of interpolation.
    EXPECT_EQ(values[3], 20.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(tweens.IsActive(h));
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    // One more Update after the end must neither repeat the last value nor complete a second time.
    tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(values.size(), 4u);
    EXPECT_EQ(completed, 1);
}

TEST(TweenRun, VectorAndRotationTweens) {
    TweenManager tweens(8);
    Vector3 pos;
    Quaternion rot;
    const Quaternion from = Quaternion::identity();
    const Quaternion to = Quaternion::Euler(0, 90, 0);
    tweens.To(Vector3{0, 0, 0}, Vector3{2, 4, -6}, 1.0f, [&](Vector3 v) { pos = v; });
    tweens.To(from, to, 1.0f, [&](Quaternion q) { rot = q; });

    tweens.Update(0.5f, 0.5f);
    EXPECT_EQ(pos, (Vector3{1, 2, -3}));
    // Halfway through a 90 degree turn the rotation should be 45 degrees from both ends. The dot
    // product with itself checks that the blended quaternion still has length one.
    EXPECT_NEAR(Quaternion::Angle(from, rot), 45.0f, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(rot, to), 45.0f, 0.5f);
    EXPECT_NEAR(Quaternion::Dot(rot, rot), 1.0f, 1e-5f);

    tweens.Update(0.5f, 0.5f);
    EXPECT_EQ(pos, (Vector3{2, 4, -6}));
    EXPECT_EQ(rot, to);
}

// A tween without duration still waits for an Update, which leaves the caller time to attach
// OnComplete. It then jumps to its end value without needing any time to pass.
TEST(TweenRun, ZeroDurationCompletesOnTheNextUpdate) {
    TweenManager tweens(8);
    float value = 0;
    bool done = false;
    TweenHandle h = tweens.To(1.0f, 5.0f, 0.0f, [&](float v) { value = v; });
    tweens.OnComplete(h, [&] { done = true; });
    EXPECT_TRUE(tweens.IsActive(h));
    tweens.Update(0, 0);  // even with time stopped
    EXPECT_EQ(value, 5.0f);
    EXPECT_TRUE(done);
    EXPECT_FALSE(tweens.IsActive(h));
}

// 0.01 has no exact float form, so fifty added steps may miss 0.5 by a hair. The tween must still
// end on the 50th frame, not on the 49th or the 51st. The null callback shows that a tween may run
// without one.
TEST(TweenRun, FiftyFramesOfTenMillisecondsFinishHalfASecond) {
    TweenManager tweens(8);
    TweenHandle h = tweens.To(0.0f, 1.0f, 0.5f, nullptr);
    for (int i = 0; i < 49; ++i) tweens.Update(0.01f, 0.01f);
    EXPECT_TRUE(tweens.IsActive(h));
    tweens.Update(0.01f, 0.01f);
    EXPECT_FALSE(tweens.IsActive(h));
}

// The delay is waited out in the tween's own time, and the step that ends it carries the rest
// of its time into the tween.
TEST(TweenRun, DelayHoldsTheFirstUpdateBack) {
    TweenManager tweens(8);
    std::vector<float> values;
    TweenHandle h = tweens.To(0.0f, 1.0f, 0.4f, [&](float v) { values.push_back(v); });
    tweens.SetDelay(h, 0.3f);
    tweens.Update(0.25f, 0.25f);
    EXPECT_TRUE(values.empty());
    // 0.5 s have passed, less the 0.3 s delay, so the tween is 0.2 s into its 0.4 s and stands at
    // 0.5.
    tweens.Update(0.25f, 0.25f);  // 0.2 s into the tween
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 0.5f, 1e-5f);
    // This step takes it to 0.45 s of 0.4 s; the surplus is cut off and the value is exactly 1.
    tweens.Update(0.25f, 0.25f);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1], 1.0f);
    EXPECT_FALSE(tweens.IsActive(h));
}

TEST(TweenRun, NegativeDelayCountsAsNone) {
    TweenManager tweens(8);
    float value = -1;
    TweenHandle h = tweens.To(0.0f, 1.0f, 1.0f, [&](float v) { value = v; });
    // If -2 were taken as a head start, the 1 s tween would be over on the first Update. It has to
    // behave as if no delay were set and reach 0.5.
    tweens.SetDelay(h, -2.0f);
    tweens.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(value, 0.5f);
}

// ---- Time scales ---------------------------------------------------------------------------

struct TimeScaleCase {
    const char* name;
    float globalTimeScale;
    float engineTimeScale;  // scaledDelta = engineTimeScale * real frame delta
    bool ignoreTimeScale;
    // 0.5 s at 1/64 s per frame is 32 frames. Any speed-up or slow-down multiplies or divides that
    // number.
    int framesToFinish;  // at 1/64 s per frame; a 0.5 s tween
    friend std::ostream& operator<<(std::ostream& os, const TimeScaleCase& c) {
        return os << c.name;
    }
};

class TweenTimeScale : public ::testing::TestWithParam<TimeScaleCase> {};

// Passes the engine's scaled time and the real time separately, as a frame would, and counts the
// frames until the tween ends.
TEST_P(TweenTimeScale, FinishesOnTheExpectedFrame) {
    const TimeScaleCase c = GetParam();
    TweenManager tweens(8);
    tweens.SetGlobalTimeScale(c.globalTimeScale);
    TweenHandle h = tweens.To(0.0f, 1.0f, 0.5f, nullptr);
    tweens.SetIgnoreTimeScale(h, c.ignoreTimeScale);
    // A power of two is exact in binary, so at normal speed the frame times add up to 0.5 with no
    // rounding.
    const float real = 1.0f / 64;
    int frame = 0;
    // The frame limit turns a tween that does not end into a failed comparison instead of an
    // endless loop.
    while (tweens.IsActive(h) && frame < 100000) {
        tweens.Update(real * c.engineTimeScale, real);
        ++frame;
    }
    EXPECT_EQ(frame, c.framesToFinish);
}

// A scale of 0.01 times a global scale of 100 cancels out to 32 frames, while 0.01 alone takes 32
// * 100 = 3200. The last two cases use the real time alone: neither a stopped engine nor a global
// scale of 100 changes their 32 frames.
INSTANTIATE_TEST_SUITE_P(
    TweenCases, TweenTimeScale,
    ::testing::Values(
        TimeScaleCase{"Normal", 1, 1, false, 32},
        // Paused world (engine scale 0.01) with UI tweens compensated by the global scale.
        TimeScaleCase{"PausedCompensated", 100, 0.01f, false, 32},
        TimeScaleCase{"PausedUncompensated", 1, 0.01f, false, 3200},
        TimeScaleCase{"DoubleSpeed", 2, 1, false, 16},
        TimeScaleCase{"UnscaledIgnoresStoppedTime", 0, 0, true, 32},
        TimeScaleCase{"UnscaledIgnoresGlobalScale", 100, 0.01f, true, 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TweenTimeScaleSetting, NegativeGlobalScaleStopsTweens) {
    TweenManager tweens(8);
    EXPECT_EQ(tweens.GlobalTimeScale(), 1.0f);
    tweens.SetGlobalTimeScale(-3);
    EXPECT_EQ(tweens.GlobalTimeScale(), 0.0f);
    float value = -1;
    tweens.To(0.0f, 1.0f, 1.0f, [&](float v) { value = v; });
    tweens.Update(0.5f, 0.5f);
    // The tween is held still but not skipped: its callback still runs and replaces -1 with the
    // start value 0.
    EXPECT_EQ(value, 0.0f);
}

// ---- Kill and handles ------------------------------------------------------------------------

struct KillCase {
    // complete asks Kill to finish the tween instead of dropping it, and duringDelay kills it
    // before it has started to move.
    const char* name;
    bool complete;
    bool duringDelay;
    bool expectEndValue;
    friend std::ostream& operator<<(std::ostream& os, const KillCase& c) { return os << c.name; }
};

class TweenKill : public ::testing::TestWithParam<KillCase> {};

// A plain kill delivers nothing more. A completing kill delivers the end value once and then
// completes once, even when the delay has not run out.
TEST_P(TweenKill, StopsTheTween) {
    const KillCase c = GetParam();
    TweenManager tweens(8);
    float value = -1;
    int updates = 0, completed = 0;
    TweenHandle h = tweens.To(0.0f, 1.0f, 1.0f, [&](float v) {
        value = v;
        ++updates;
    });
    tweens.OnComplete(h, [&] { ++completed; });
    // 5 s is longer than all the Updates in this test together, 2.25 s, so the delay cannot end by
    // itself.
    if (c.duringDelay) tweens.SetDelay(h, 5.0f);
    tweens.Update(0.25f, 0.25f);
    const int updatesBefore = updates;

    tweens.Kill(h, c.complete);
    EXPECT_FALSE(tweens.IsActive(h));
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_EQ(completed, c.complete ? 1 : 0);
    if (c.expectEndValue)
        EXPECT_EQ(value, 1.0f);
    else
        EXPECT_NE(value, 1.0f);

    const int updatesAfterKill = updates;
    EXPECT_EQ(updatesAfterKill, updatesBefore + (c.complete ? 1 : 0));
    // Two more seconds would have carried the 1 s tween to its end, so unchanged counters show
    // that it is really gone.
    for (int i = 0; i < 8; ++i) tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(updates, updatesAfterKill);
    EXPECT_EQ(completed, c.complete ? 1 : 0);
    tweens.Kill(h, true);  // stale now: ignored
    EXPECT_EQ(completed, c.complete ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(TweenCases, TweenKill,
                         ::testing::Values(KillCase{"Plain", false, false, false},
                                           KillCase{"Complete", true, false, true},
                                           KillCase{"PlainDuringDelay", false, true, false},
                                           KillCase{"CompleteDuringDelay", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With one slot, the next tween reuses the finished tween's slot; the old handle must not reach it.
TEST(TweenHandles, StaleHandleIsIgnoredAfterAutomaticRelease) {
    TweenManager tweens(1);
    TweenHandle first = tweens.To(0.0f, 1.0f, 0.1f, nullptr);
    tweens.Update(0.2f, 0.2f);
    EXPECT_FALSE(tweens.IsActive(first));

    float value = -1;
    bool secondDone = false;
    TweenHandle second = tweens.To(0.0f, 1.0f, 1.0f, [&](float v) { value = v; });
    ASSERT_TRUE(second.IsValid());
    // The same index with an unequal handle: the slot number alone does not identify a tween, and
    // the rest of the handle has to tell the two users of the slot apart.
    EXPECT_EQ(second.index, first.index);
    EXPECT_NE(second, first);

    // Every setter is tried with the old handle. None may touch the second tween in that slot; the
    // checks below look for each effect in turn.
    tweens.SetEase(first, Ease::InCubic);
    tweens.SetDelay(first, 10.0f);
    tweens.SetIgnoreTimeScale(first, true);
    tweens.OnComplete(first, [&] { ADD_FAILURE() << "stale handle attached a callback"; });
    tweens.Kill(first);
    tweens.Kill(first, true);
    EXPECT_FALSE(tweens.IsActive(first));
    EXPECT_TRUE(tweens.IsActive(second));

    tweens.OnComplete(second, [&] { secondDone = true; });
    // With a global scale of 0 the tween moves only if it ignores time scales, so a value still at
    // 0 rules that flag out.
    tweens.SetGlobalTimeScale(0);  // the stale SetIgnoreTimeScale must not have applied
    tweens.Update(0.5f, 0.5f);
    EXPECT_EQ(value, 0.0f);  // no delay from the stale SetDelay
    tweens.SetGlobalTimeScale(1);
    tweens.Update(0.5f, 0.5f);
    // The stale InCubic would give 0.125 here instead of 0.5.
    EXPECT_FLOAT_EQ(value, 0.5f);  // still linear: the stale SetEase did not apply
    tweens.Update(0.5f, 0.5f);
    EXPECT_TRUE(secondDone);
}

TEST(TweenHandles, DefaultHandleIsInvalidAndIgnored) {
    TweenManager tweens(4);
    TweenHandle none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(tweens.IsActive(none));
    tweens.Kill(none, true);
    // A setter returns the handle it was given, even an invalid one, so calls can be nested
    // without checking each result.
    EXPECT_EQ(tweens.SetEase(none, Ease::InQuad), none);
}

// The number passed to SetLink names the owner, and KillAll drops that owner's tweens without
// completing them and returns how many it dropped.
TEST(TweenHandles, KillAllKillsOnlyTheOwnersTweens) {
    TweenManager tweens(8);
    int completed = 0;
    TweenHandle a = tweens.SetLink(tweens.To(0.0f, 1.0f, 1.0f, nullptr), 7);
    TweenHandle b = tweens.SetLink(tweens.To(0.0f, 1.0f, 1.0f, nullptr), 7);
    TweenHandle other = tweens.SetLink(tweens.To(0.0f, 1.0f, 1.0f, nullptr), 8);
    TweenHandle unlinked = tweens.To(0.0f, 1.0f, 1.0f, nullptr);
    for (TweenHandle h : {a, b}) tweens.OnComplete(h, [&] { ++completed; });

    // One tween here has no owner, yet asking for 0 kills nothing, so unlinked tweens are not
    // treated as a group with number 0.
    EXPECT_EQ(tweens.KillAll(0), 0);
    EXPECT_EQ(tweens.KillAll(7), 2);
    EXPECT_FALSE(tweens.IsActive(a));
    EXPECT_FALSE(tweens.IsActive(b));
    EXPECT_TRUE(tweens.IsActive(other));
    EXPECT_TRUE(tweens.IsActive(unlinked));
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tweens.KillAll(7), 0);
}

// ---- Capacity --------------------------------------------------------------------------------

TEST(TweenCapacity, ExhaustionReturnsAnInvalidHandleAndLogs) {
    std::string logged;
    // The log writes into this local string, so capture is switched off again as soon as the third
    // tween has been refused.
    Log::SetCapture(&logged);
    TweenManager tweens(2);
    TweenHandle a = tweens.To(0.0f, 1.0f, 0.5f, nullptr);
    TweenHandle b = tweens.To(0.0f, 1.0f, 1.0f, nullptr);
    // A vector tween is refused after two float tweens, so the value types draw on one shared
    // pool.
    TweenHandle c = tweens.To(Vector3{}, Vector3::one(), 1.0f, nullptr);
    Log::SetCapture(nullptr);
    EXPECT_TRUE(a.IsValid());
    EXPECT_TRUE(b.IsValid());
    EXPECT_FALSE(c.IsValid());
    EXPECT_NE(logged.find("tween"), std::string::npos) << logged;
    EXPECT_EQ(tweens.ActiveCount(), 2u);

    tweens.Update(0.5f, 0.5f);  // a finishes and frees its slot
    EXPECT_TRUE(tweens.To(0.0f, 1.0f, 1.0f, nullptr).IsValid());
    // The pool keeps its size: room comes from the tween that finished and not from growth.
    EXPECT_EQ(tweens.Capacity(), 2u);
}

TEST(TweenCapacity, ZeroCapacityNeverStartsATween) {
    TweenManager tweens(0);
    std::string logged;
    Log::SetCapture(&logged);
    TweenHandle h = tweens.To(Quaternion{}, Quaternion{}, 1.0f, nullptr);
    Log::SetCapture(nullptr);
    EXPECT_FALSE(h.IsValid());
    // Update must also cope with a manager that has no slots at all.
    tweens.Update(1, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

// ---- Callbacks that change the tween set during Update ---------------------------------------

TEST(TweenCallbacks, TweenStartedFromOnCompleteBeginsOnTheNextUpdate) {
    TweenManager tweens(2);  // the chain keeps reusing the same slots
    std::vector<std::string> events;
    int frame = 0;
    // Starts a tween whose completion starts the next one. The step number is captured by value
    // because the callbacks run long after this call has returned; the event list and the frame
    // counter are shared by reference.
    std::function<void(int)> start = [&](int step) {
        TweenHandle h = tweens.To(0.0f, 1.0f, 0.5f, [&events, &frame, step](float v) {
            events.push_back("frame " + std::to_string(frame) + ": tween " + std::to_string(step) +
                             " at " + std::to_string(int(v * 100)));
        });
        ASSERT_TRUE(h.IsValid());
        tweens.OnComplete(h, [&start, step] {
            if (step < 3) start(step + 1);
        });
    };
    start(1);
    // Three tweens of two frames each take six frames. The last two Updates show that nothing
    // follows step 3. A new tween that also ran in the Update that started it would add an extra
    // event in frames 2 and 4.
    for (frame = 1; frame <= 8; ++frame) tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(events,
              (std::vector<std::string>{"frame 1: tween 1 at 50", "frame 2: tween 1 at 100",
                                        "frame 3: tween 2 at 50", "frame 4: tween 2 at 100",
                                        "frame 5: tween 3 at 50", "frame 6: tween 3 at 100"}));
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST(TweenCallbacks, KillingOwnTweenInsideOnUpdate) {
    TweenManager tweens(4);
    TweenHandle self;
    std::string seen;
    int calls = 0;
    const std::string label = "captured state that lives on the heap, not inline";
    // self is captured by reference because it receives its handle only when To returns; the
    // callback first runs later, inside Update. The label is captured by value, so the string
    // lives inside the callback and would be lost if Kill destroyed the callback while it was
    // running.
    self = tweens.To(0.0f, 1.0f, 1.0f, [&, label](float) {
        ++calls;
        tweens.Kill(self);
        seen = label;  // the callback must still be intact after killing its own tween
    });
    tweens.OnComplete(self, [] { ADD_FAILURE() << "killed tween completed"; });
    tweens.Update(0.25f, 0.25f);
    tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, label);
    EXPECT_FALSE(tweens.IsActive(self));
    // The slot was released after the callback returned and can be used again.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(tweens.To(0.0f, 1.0f, 1.0f, nullptr).IsValid());
}

TEST(TweenCallbacks, CompletingOwnTweenInsideOnUpdate) {
    TweenManager tweens(4);
    TweenHandle self;
    std::vector<float> values;
    int completed = 0;
    self = tweens.To(0.0f, 1.0f, 1.0f, [&](float v) {
        values.push_back(v);
        // A completing kill calls this same callback again with the end value before Kill returns.
        // By then the list holds two values, so the size check stops a second kill from inside the
        // nested call.
        if (values.size() == 1) tweens.Kill(self, true);
    });
    tweens.OnComplete(self, [&] { ++completed; });
    tweens.Update(0.25f, 0.25f);
    tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(values, (std::vector<float>{0.25f, 1.0f}));
    // The outer Update goes on after the callback has returned and must not complete the tween a
    // second time.
    EXPECT_EQ(completed, 1);
}

// An earlier tween kills a later one and starts a new tween in the freed slot: the killed tween
// does not run again, and the new one waits for the next Update.
TEST(TweenCallbacks, KillAndCreateDuringUpdate) {
    TweenManager tweens(2);
    TweenHandle victim;
    std::vector<std::string> events;
    // The killer is created first and runs first, so the victim's slot is still ahead when a new
    // tween is put in it. On the next Update, IsActive(victim) is false although that slot is in
    // use again, so the killer acts just once.
    tweens.To(0.0f, 1.0f, 1.0f, [&](float) {
        events.push_back("killer");
        if (tweens.IsActive(victim)) {
            tweens.Kill(victim);
            TweenHandle fresh =
                tweens.To(0.0f, 1.0f, 1.0f, [&](float) { events.push_back("fresh"); });
            EXPECT_EQ(fresh.index, victim.index);
        }
    });
    victim = tweens.To(0.0f, 1.0f, 1.0f, [&](float) { events.push_back("victim"); });
    tweens.Update(0.1f, 0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"killer"}));
    tweens.Update(0.1f, 0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"killer", "killer", "fresh"}));
}

// A callback that starts tweens until the pool runs dry gets invalid handles, not a crash, and
// the tweens it did start all run from the next Update on.
TEST(TweenCallbacks, CreatingUntilThePoolIsFull) {
    TweenManager tweens(64);
    Log::SetMinLevel(Log::Level::Error);  // the exhaustion warning is expected here
    int started = 0, refused = 0, updates = 0;
    bool spawned = false;
    tweens.To(0.0f, 1.0f, 1.0f, [&](float) {
        // The spawning tween keeps running and is called again on the second Update; the flag
        // limits it to one burst.
        if (spawned) return;
        spawned = true;
        for (int i = 0; i < 100; ++i) {
            TweenHandle h = tweens.To(0.0f, 1.0f, 1.0f, [&](float) { ++updates; });
            (h.IsValid() ? started : refused) += 1;
        }
    });
    tweens.Update(0.1f, 0.1f);
    Log::SetMinLevel(Log::Level::Info);
    // The spawning tween holds one of the 64 slots, which leaves 63 for new ones, and 100 - 63 =
    // 37 requests are refused.
    EXPECT_EQ(started, 63);
    EXPECT_EQ(refused, 37);
    // The new tweens are active as soon as To returns, yet none of them may run in the Update that
    // created them.
    EXPECT_EQ(updates, 0);
    tweens.Update(0.1f, 0.1f);
    EXPECT_EQ(updates, 63);
    EXPECT_EQ(tweens.ActiveCount(), 64u);
}

// ---- Steady state ----------------------------------------------------------------------------

TEST(TweenSteadyState, UpdateDoesNotAllocate) {
    TweenManager tweens(512);
    float sink = 0;
    Vector3 vsink;
    Quaternion qsink;
    for (int i = 0; i < 100; ++i) {
        tweens.SetEase(tweens.To(0.0f, 1.0f, 10.0f, [&sink](float v) { sink += v; }), Ease(i % 6));
        tweens.To(Vector3{}, Vector3::one(), 10.0f, [&vsink](Vector3 v) { vsink = v; });
        tweens.SetDelay(tweens.To(Quaternion{}, Quaternion::Euler(0, 90, 0), 10.0f,
                                  [&qsink](Quaternion q) { qsink = q; }),
                        0.05f);
    }
    // One Update before counting keeps any first-time setup out of the measurement. The 0.05 s
    // delays end on the fourth Update, inside the counted frames, so the change from waiting to
    // running is measured too.
    tweens.Update(0.016f, 0.016f);
    test::AllocationCounter allocations;
    for (int frame = 0; frame < 60; ++frame) tweens.Update(0.016f, 0.016f);
    EXPECT_EQ(allocations.Count(), 0u);
    // 61 Updates of 0.016 s come to about 1 s of the 10 s durations, so all three hundred tweens
    // are still running and none dropped out of the measurement.
    EXPECT_EQ(tweens.ActiveCount(), 300u);
}

}  // namespace
}  // namespace sv

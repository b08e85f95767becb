// Time services: the Daytime reply parser, the network clock against a real local server (good,
// malformed, oversized, absurd, slow and refused answers), the fast-forward burst, the play-time
// counter, saved dates and the --time-server option.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "app/options.h"
#include "core/bootstrap_manager.h"
#include "core/date_time.h"
#include "daytime_server.h"
#include "services/daytime_reply.h"
#include "services/serializable_date_time.h"
#include "services/time_in_game_counter.h"
#include "services/time_shifter.h"
#include "services/timer_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/log.h"
#include "platform/net/network.h"
#include "platform/time.h"
#include "platform/utc_clock.h"

namespace shopvale {
namespace {

using test::DaytimeServer;
using Behaviour = DaytimeServer::Behaviour;

// The result of FromCivil is dereferenced unchecked, so the arguments have to form a real calendar
// date and time. Impossible dates such as month 13 are therefore written as reply text in the
// cases, not built with this helper.
DateTime At(int y, int mo, int d, int h, int mi, int s) {
    return *DateTimes::FromCivil(y, mo, d, h, mi, s);
}

// Signed: the result is positive when a is later than b. Fractions of a second are kept, which the
// tolerances of 1e-3 and 0.05 in the clock tests rely on.
double SecondsBetween(DateTime a, DateTime b) {
    return std::chrono::duration<double>(a - b).count();
}

// The date starts at index 7, after a line break, five digits and a space, and its 17 characters
// end at index 23. The first 24 bytes are thus enough for a parse, as the ExactlyTwentyFourBytes
// case shows.
const std::string kNistReply = "\n60324 24-01-15 13:45:02 00 0 0 877.5 UTC(NIST) * \n";

// --- The reply parser ---------------------------------------------------------------------------

struct ParseCase {
    // Becomes the suffix of the generated test's name, so it has to be unique within the suite and
    // made of characters gtest accepts there.
    const char* name;
    std::string reply;
    // Empty when the parser has to refuse the reply.
    std::optional<DateTime> time;
};

class DaytimeParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DaytimeParseTest, ReadsOnlyTheExactLayout) {
    const ParseCase& c = GetParam();
    const DaytimeParse p = ParseDaytimeReply(c.reply);
    EXPECT_EQ(p.time.has_value(), c.time.has_value()) << p.error;
    // A failed EXPECT_EQ does not end the test, so both optionals are tested again before they are
    // dereferenced. Comparing ISO text puts a readable date into the failure message.
    if (c.time && p.time) {
        EXPECT_EQ(DateTimes::ToIso(*p.time), DateTimes::ToIso(*c.time));
    }
    if (!c.time) {
        EXPECT_STRNE(p.error, "");
    }
}

// The layout is fixed by position, not by searching: "\r\n6032 " is accepted because its two
// line-end bytes and four digits still put the date at index 7, while "\n603240 " moves it to
// index 8 and is refused. Two-digit years count from 2000, so 99 gives 2099. The NulByte string
// passes its length of 30 explicitly, because a plain literal would be cut at the zero byte and
// turn into a valid reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, DaytimeParseTest,
    ::testing::Values(
        ParseCase{"Nist", kNistReply, At(2024, 1, 15, 13, 45, 2)},
        ParseCase{"ExactlyTwentyFourBytes", "\n60324 24-01-15 13:45:02",
                  At(2024, 1, 15, 13, 45, 2)},
        ParseCase{"CarriageReturns", "\r\n6032 99-12-31 23:59:59\r\n",
                  At(2099, 12, 31, 23, 59, 59)},
        ParseCase{"YearZeroZero", "\n51544 00-01-01 00:00:00 00 0 0", At(2000, 1, 1, 0, 0, 0)},
        ParseCase{"LeapDay", "\n60369 24-02-29 12:00:00 00 0 0", At(2024, 2, 29, 12, 0, 0)},
        ParseCase{"TenBytes", "0123456789", std::nullopt}, ParseCase{"Empty", "", std::nullopt},
        ParseCase{"TwentyThreeBytes", "\n60324 24-01-15 13:45:0", std::nullopt},
        ParseCase{"NotADate", "hello, this is not a daytime reply", std::nullopt},
        ParseCase{"ShiftedByOne", "\n603240 24-01-15 13:45:02 00", std::nullopt},
        ParseCase{"Month13", "\n60324 24-13-15 13:45:02 00 0 0", std::nullopt},
        ParseCase{"February30", "\n60324 24-02-30 13:45:02 00 0 0", std::nullopt},
        ParseCase{"NotLeapYear", "\n60324 23-02-29 13:45:02 00 0 0", std::nullopt},
        ParseCase{"Hour24", "\n60324 24-01-15 24:00:00 00 0 0", std::nullopt},
        ParseCase{"LeapSecond", "\n60324 24-01-15 23:59:60 00 0 0", std::nullopt},
        ParseCase{"SignInNumber", "\n60324 24-01-+5 13:45:02 00 0 0", std::nullopt},
        ParseCase{"SpaceInNumber", "\n60324 24-01- 5 13:45:02 00 0 0", std::nullopt},
        ParseCase{"OtherSeparators", "\n60324 24/01/15 13.45.02 00 0 0", std::nullopt},
        ParseCase{"NulByte", std::string("\n60324 24-01-15 13:45:02 \0 0 0", 30), std::nullopt},
        ParseCase{"HighBytes", "\n60324 24-01-15 13:45:02 \xC3\xA9 0 0", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The network clock --------------------------------------------------------------------------

class TimerManagerTest : public ::testing::Test {
protected:
    // The device clock starts at 2024-01-15 12:00:00 UTC, the reference for the plausibility cases
    // below. The engine member is already built when this body runs, but no scene is loaded yet,
    // so the managers come up with the manual clock and the log capture in place.
    TimerManagerTest()
        : deviceClock(std::chrono::sys_days{std::chrono::January / 15 / 2024} +
                      std::chrono::hours(12)) {
        sv::UtcClock::SetSource(&deviceClock);
        sv::Log::SetCapture(&log);
    }
    // The clock source, the log capture and the server override are static state that outlives a
    // test. This body runs before the members are destroyed, so the static pointers are cleared
    // while deviceClock and log still exist.
    ~TimerManagerTest() override {
        sv::Log::SetCapture(nullptr);
        sv::UtcClock::SetSource(nullptr);
        TimerManager::SetServerOverride(std::nullopt);
    }

    // What the manual clock shows at the moment of the call; the tests move it with Advance, not
    // by stepping the engine.
    DateTime Device() { return DateTimes::FromSystem(deviceClock.Now()); }

    // The store's managers as a scene file would set them up.
    TimerManager* LoadScene(const std::string& host, int port, double timeout = 5) {
        // Doubled braces come out of the formatter as single JSON braces; the three single pairs
        // take the host, the port and the time-out. The bootstrap's _initList names the timer by
        // its component id, so the two ids have to stay in step.
        const std::string json = sv::Format(R"({{"scene": "Time", "objects": [
            {{"id": "boot", "name": "Bootstrap", "components": [
                {{"type": "BootstrapManager", "id": "bootstrap", "fields": {{"_initList": ["timer"]}}}}]}},
            {{"id": "managers", "name": "TimerManager", "components": [
                {{"type": "TimerManager", "id": "timer", "fields": {{
                    "_timeServerHost": "{}", "_timeServerPort": {}, "_timeoutSeconds": {}}}}}]}}]}})",
                                            host, port, timeout);
        std::string error;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. After a failed load the returned pointer may therefore be null.
        EXPECT_TRUE(engine.LoadSceneJson(json, "Time.json", &error)) << error;
        return TimerManager::I();
    }

    // Frames of 1 ms until the exchange ends (far below the 5 s time-out unless a case waits).
    void RunExchange(TimerManager* timer, DaytimeServer* server, int maxFrames = 3000) {
        // 3000 frames of 1 ms are 3 s, less than the default time-out of 5 s. An exchange that
        // hangs thus leaves the loop with Querying still true and fails the caller's check,
        // instead of passing as a time-out. The server is polled on this same thread, ahead of
        // each frame; a null server means there is nobody to poll.
        for (int i = 0; i < maxFrames && timer->Querying(); ++i) {
            if (server) server->Poll();
            engine.Step(0.001f);
        }
    }

    // The order of these members matters: destruction goes backwards, so the engine goes first,
    // while the clock and the log text that were handed out by address are still there.
    sv::ManualUtcSource deviceClock;
    std::string log;
    sv::Engine engine;
};

struct ServerCase {
    const char* name;
    Behaviour behaviour;
    std::vector<std::string> chunks;
    // When empty, the test demands that the start time stays exactly what the device clock gave.
    std::optional<DateTime> applied;  // the start time taken from the server, if any
    const char* logged;               // part of the log line, "" for quiet failures
};

// Adds the parameter to the existing fixture through WithParamInterface; TestWithParam would bring
// in a second ::testing::Test base.
class TimerManagerServerTest : public TimerManagerTest,
                               public ::testing::WithParamInterface<ServerCase> {};

TEST_P(TimerManagerServerTest, TakesOnlySoundAnswers) {
    const ServerCase& c = GetParam();
    DaytimeServer server(c.behaviour, c.chunks);
    TimerManager* timer = LoadScene("127.0.0.1", server.port());
    ASSERT_NE(timer, nullptr);
    // Loading the scene already starts the exchange, and until an answer is accepted the start
    // time is the device's. The value is kept here to compare with after the exchange.
    const DateTime deviceAtStart = Device();
    EXPECT_EQ(timer->UtcStartTime(), deviceAtStart);
    EXPECT_TRUE(timer->Querying());

    RunExchange(timer, &server);
    EXPECT_FALSE(timer->Querying());
    // One connection for every kind of answer: a refused reply is not followed by another attempt.
    EXPECT_EQ(server.accepted(), 1);
    if (c.applied) {
        EXPECT_TRUE(timer->NetworkTimeApplied());
        EXPECT_EQ(DateTimes::ToIso(timer->UtcStartTime()), DateTimes::ToIso(*c.applied));
    } else {
        EXPECT_FALSE(timer->NetworkTimeApplied());
        EXPECT_EQ(timer->UtcStartTime(), deviceAtStart) << "the device clock stays in use";
    }
    // An empty text skips this check; it does not demand an empty log.
    if (*c.logged) {
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("Routine"), std::string::npos) << log;
}

// The tail that follows the first 24 characters. It is the same for sound and refused dates, so
// those cases differ in their first 24 characters alone.
const std::string kPad = " 00 0 0 877.5 UTC(NIST) * \n";

// All dates are judged against a device clock at 2024-01-15 12:00. HoursOff is 10 hours behind and
// is taken, DaysBehind is 4 days behind and is refused, so the permitted distance lies between the
// two. BeforeTheGame is also far from the device clock, yet its own message is expected, so the
// check for the earliest date has to come first. Oversized begins with a perfectly valid reply:
// the size alone condemns it. InPieces cuts the text inside the month and the minutes, so the
// pieces have to be joined before parsing.
INSTANTIATE_TEST_SUITE_P(
    Replies, TimerManagerServerTest,
    ::testing::Values(
        ServerCase{"Good", Behaviour::Reply, {kNistReply}, At(2024, 1, 15, 13, 45, 2), ""},
        ServerCase{"InPieces",
                   Behaviour::Chunks,
                   {"\n60324 24-0", "1-15 13:4", "5:02" + kPad},
                   At(2024, 1, 15, 13, 45, 2),
                   ""},
        ServerCase{
            "TenCharacters", Behaviour::Reply, {"0123456789"}, std::nullopt, "shorter than 24"},
        ServerCase{"Malformed",
                   Behaviour::Reply,
                   {"\n60324 24-13-45 99:99:99" + kPad},
                   std::nullopt,
                   "not a calendar date"},
        ServerCase{"Garbage",
                   Behaviour::Reply,
                   {"GET / HTTP/1.1\r\nHost: nowhere\r\n\r\n"},
                   std::nullopt,
                   "no date at index 7"},
        ServerCase{"Binary",
                   Behaviour::Reply,
                   {std::string("\n60324 24-01-15 13:45:02\0\x01\x02", 27)},
                   std::nullopt,
                   "not plain text"},
        ServerCase{"Oversized",
                   Behaviour::Reply,
                   {kNistReply + std::string(8000, 'x')},
                   std::nullopt,
                   "more than 256 bytes"},
        ServerCase{"BeforeTheGame",
                   Behaviour::Reply,
                   {"\n51544 00-01-01 00:00:00" + kPad},
                   std::nullopt,
                   "before the game existed"},
        ServerCase{"FarFuture",
                   Behaviour::Reply,
                   {"\n88069 99-12-31 23:59:59" + kPad},
                   std::nullopt,
                   "too far from the device clock"},
        ServerCase{"DaysBehind",
                   Behaviour::Reply,
                   {"\n60320 24-01-11 12:00:00" + kPad},
                   std::nullopt,
                   "too far from the device clock"},
        ServerCase{"HoursOff",
                   Behaviour::Reply,
                   {"\n60324 24-01-15 02:00:00" + kPad},
                   At(2024, 1, 15, 2, 0, 0),
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerManagerTest, RefusedConnectionQuietlyKeepsTheDeviceClock) {
    // No server object exists here, so RunExchange gets null and just steps the engine until the
    // failed connection is noticed.
    TimerManager* timer = LoadScene("127.0.0.1", DaytimeServer::Refused());
    RunExchange(timer, nullptr);
    EXPECT_FALSE(timer->Querying());
    EXPECT_FALSE(timer->NetworkTimeApplied());
    EXPECT_EQ(timer->UtcStartTime(), Device());
    // Looks for this one text, so other log lines about the failure would still pass.
    EXPECT_EQ(log.find("refused:"), std::string::npos)
        << "no alarm for an ordinary network failure";
}

TEST_F(TimerManagerTest, SlowServerTimesOutAndTheFramesNeverWait) {
    DaytimeServer server(Behaviour::Hold, {"\n60324 24-01"});
    TimerManager* timer = LoadScene("127.0.0.1", server.port(), 3);
    // 2.9 s of real engine time: the exchange is still open and the game runs on.
    for (int i = 0; i < 29; ++i) {
        server.Poll();
        engine.Step(0.1f);
    }
    EXPECT_TRUE(timer->Querying());
    // One frame per Step call, so the open exchange has not swallowed or added a frame.
    EXPECT_EQ(sv::Time::frameCount(), 29u);
    // Two more frames bring the total to 3.1 s. Stopping at 30 frames would leave the sum of 0.1f
    // steps right at the 3 s limit, where rounding decides the outcome.
    server.Poll();
    engine.Step(0.1f);
    server.Poll();
    engine.Step(0.1f);
    EXPECT_FALSE(timer->Querying());
    EXPECT_FALSE(timer->NetworkTimeApplied());
    // The rest of the reply arriving later changes nothing.
    server.Release();
    for (int i = 0; i < 10; ++i) engine.Step(0.1f);
    EXPECT_FALSE(timer->NetworkTimeApplied());
}

TEST_F(TimerManagerTest, UtcNowCountsRealTimeFromTheMomentItWasTaken) {
    DaytimeServer server(Behaviour::Hold, {});
    // The time-out of 100 s keeps the exchange open for the whole test, so no answer and no
    // failure can disturb the start time.
    TimerManager* timer = LoadScene("127.0.0.1", server.port(), 100);
    const DateTime start = Device();
    // Scaled time and pauses do not matter; only real (unscaled) time does.
    sv::Time::SetTimeScale(0.01f);
    for (int i = 0; i < 20; ++i) engine.Step(0.1f);  // 2 s real
    EXPECT_NEAR(SecondsBetween(timer->UtcNow(), start), 2.0, 1e-3);
    // The device clock jumping (the player changes it) does not move UtcNow.
    deviceClock.Advance(std::chrono::hours(48));
    EXPECT_NEAR(SecondsBetween(timer->UtcNow(), start), 2.0, 1e-3);
    // The scale is set through a static call, so the test puts it back itself.
    sv::Time::SetTimeScale(1);
    server.Release();
}

TEST_F(TimerManagerTest, LateAnswerDoesNotPushTheClockAhead) {
    DaytimeServer server(Behaviour::Hold, {kNistReply});
    TimerManager* timer = LoadScene("127.0.0.1", server.port(), 100);
    for (int i = 0; i < 40; ++i) {
        server.Poll();
        engine.Step(0.1f);  // the answer is held back for 4 s
    }
    server.Release();
    // The start time is taken over during this loop, which ends as soon as the exchange does. The
    // few 1 ms frames that may pass after the answer fit into the tolerance of 0.05 s.
    RunExchange(timer, &server);
    ASSERT_TRUE(timer->NetworkTimeApplied());
    // UtcNow is the server's time plus what passed since the answer, not since start-up.
    EXPECT_NEAR(SecondsBetween(timer->UtcNow(), At(2024, 1, 15, 13, 45, 2)), 0.0, 0.05);
    // 10 frames of 0.5 s make 5 s. A clock still counting from start-up would be about 4 s further
    // on, at 9 s.
    for (int i = 0; i < 10; ++i) engine.Step(0.5f);
    EXPECT_NEAR(SecondsBetween(timer->UtcNow(), At(2024, 1, 15, 13, 45, 2)), 5.0, 0.05);
}

TEST_F(TimerManagerTest, CommandLineServerOverridesTheSceneSetting) {
    auto server = DaytimeServer::Replying(kNistReply);
    // Has to be set before LoadScene, because loading starts the query. The scene's own host ends
    // in the reserved domain .invalid, which does not resolve, so a connection to the local server
    // proves that the override was used. The fixture's destructor clears it.
    TimerManager::SetServerOverride(TimerManager::ServerAddress{"127.0.0.1", server.port()});
    TimerManager* timer = LoadScene("time.server.invalid", 1);
    RunExchange(timer, &server);
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_TRUE(timer->NetworkTimeApplied());
}

TEST_F(TimerManagerTest, DestroyedManagerDropsItsExchange) {
    DaytimeServer server(Behaviour::Hold, {kNistReply});
    TimerManager* timer = LoadScene("127.0.0.1", server.port(), 100);
    server.Poll();
    engine.Step(0.01f);
    EXPECT_EQ(engine.network().PendingCount(), 1u);
    // The pointer must not be used after this. The next frame completes the destruction, and by
    // then the pending request has to be gone from the network as well.
    engine.scene().Destroy(timer->gameObject());
    engine.Step(0.01f);
    EXPECT_EQ(engine.network().PendingCount(), 0u);
    // The answer is released with nobody left to take it; these frames would expose a callback
    // that still reached the destroyed manager.
    server.Release();
    for (int i = 0; i < 20; ++i) {
        server.Poll();
        engine.Step(0.01f);
    }
    EXPECT_EQ(TimerManager::I(), nullptr);
}

TEST_F(TimerManagerTest, FramesAllocateNothingWhileWaitingOrAfterwards) {
    DaytimeServer server(Behaviour::Hold, {"\n60324 24-01"});
    TimerManager* timer = LoadScene("127.0.0.1", server.port(), 100);
    // Warm-up: opening the connection and receiving the first bytes may allocate, so these frames
    // run before counting begins.
    for (int i = 0; i < 5; ++i) {
        server.Poll();
        engine.Step(0.01f);
    }
    {
        // The server is not polled while the counter is alive, so its own allocations cannot be
        // mixed up with the engine's. The block ends this counter before the exchange goes on.
        sv::test::AllocationCounter allocations;
        for (int i = 0; i < 100; ++i) engine.Step(0.01f);
        EXPECT_EQ(allocations.Count(), 0u) << "an open exchange costs the frame nothing";
    }
    EXPECT_TRUE(timer->Querying());
    server.Release();
    RunExchange(timer, &server);
    ASSERT_FALSE(timer->Querying());
    // One uncounted frame after the end of the exchange, so that the second count starts from a
    // settled state.
    engine.Step(0.01f);
    sv::test::AllocationCounter allocations;
    for (int i = 0; i < 100; ++i) engine.Step(0.01f);
    EXPECT_EQ(allocations.Count(), 0u);
}

TEST_F(TimerManagerTest, DefaultServerSettingAndDiagnosticLine) {
    // Built directly, without a scene or a bootstrap: the defaults and UtcNow have to work before
    // any setup, with UtcNow at the fixture's 12:00:00.
    TimerManager m;
    EXPECT_EQ(m.TimeServerHost(), "time.nist.gov");
    EXPECT_EQ(m.TimeServerPort(), 13);
    m.ShowDateTime();
    // CheckServerTime takes the server's time first and the device's second, and returns null for
    // an accepted time. A device showing the year 2000 is itself implausible, so the 26 years
    // between the two are not held against the server.
    EXPECT_NE(log.find("UtcNow: 2024-01-15T12:00:00Z"), std::string::npos) << log;
    // A device clock that is itself broken cannot veto a plausible server.
    EXPECT_EQ(m.CheckServerTime(At(2026, 3, 1, 0, 0, 0), At(2000, 1, 1, 0, 0, 0)), nullptr);
    // The lower limit for the server's own date still holds with a broken device clock: one second
    // before 2024 is refused.
    EXPECT_NE(m.CheckServerTime(At(2023, 12, 31, 23, 59, 59), At(2000, 1, 1, 0, 0, 0)), nullptr);
}

// --- Fast-forward and play time -----------------------------------------------------------------

class TimeShifterTest : public ::testing::Test {
protected:
    // Builds in code what the other fixture loads from JSON. The components are created and the
    // bootstrap's list is filled between BeginLoad and FinishLoad, so the shifter is already
    // listed when the load finishes.
    void SetUp() override {
        sv::Scene& s = engine.scene();
        s.BeginLoad();
        shifter = s.CreateGameObject("TimeShifter")->AddComponent<TimeShifter>();
        auto* boot = s.CreateGameObject("Bootstrap")->AddComponent<BootstrapManager>();
        boot->InitList() = {shifter};
        s.FinishLoad();
    }
    void TearDown() override { sv::Time::SetTimeScale(1); }
    sv::Engine engine;
    TimeShifter* shifter = nullptr;
};

TEST_F(TimeShifterTest, HandsTheWantedScaleToTheEngineOnce) {
    // Starts from 0.5 because a scale that was already 1 could not show that the first frame wrote
    // it.
    sv::Time::SetTimeScale(0.5f);
    engine.Step(0.02f);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f) << "the first frame applies the wanted scale";
    EXPECT_FLOAT_EQ(shifter->CurrentTimeScale(), 1.0f);
    // Someone else (the pause) sets the scale; the shifter leaves it alone while nothing changes.
    sv::Time::SetTimeScale(0.01f);
    engine.Step(0.02f);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 0.01f);
}

// SpeedUpTime sets 40 at once, without waiting for a frame, and the scale then falls as 40 - 39t
// over one real second: 20.5 at t = 0.5 and 1 at the end. The burst has to run on unscaled time;
// at forty times the speed, a scaled second would be over within the first 0.1 s frame.
TEST_F(TimeShifterTest, BurstStartsAtFortyAndEndsAtOneAfterARealSecond) {
    engine.Step(0.02f);
    shifter->SpeedUpTime();
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 40.0f);
    std::vector<float> scales;
    for (int i = 0; i < 10; ++i) {
        engine.Step(0.1f);
        scales.push_back(sv::Time::timeScale());
    }
    for (size_t i = 1; i < scales.size(); ++i) EXPECT_LT(scales[i], scales[i - 1]) << i;
    EXPECT_NEAR(scales[4], 40.0f - 39.0f * 0.5f, 1e-3) << "linear: half way after half a second";
    EXPECT_FLOAT_EQ(scales.back(), 1.0f);
    EXPECT_FALSE(shifter->Bursting());
    // A second burst while one runs restarts it from 40.
    shifter->SpeedUpTime();
    engine.Step(0.1f);
    shifter->SpeedUpTime();
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 40.0f);
    // One frame after the restart the scale is 40 - 39 * 0.1 = 36.1. Had the first burst carried
    // on, two frames would have brought it to 32.2.
    engine.Step(0.1f);
    EXPECT_NEAR(sv::Time::timeScale(), 40.0f - 3.9f, 1e-3);
}

TEST_F(TimeShifterTest, DestroyedShifterStopsItsBurst) {
    shifter->SpeedUpTime();
    engine.Step(0.1f);
    engine.scene().Destroy(shifter->gameObject());
    engine.Step(0.1f);
    // Whatever value the burst had reached is allowed to stay; what counts is that the next frame
    // no longer changes it and that no tween is left active.
    const float scale = sv::Time::timeScale();
    engine.Step(0.1f);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), scale);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

// Stands in for a text widget and keeps each text it is given, so a test can count the writes as
// well as read the last one.
class Label : public sv::Component, public ITextElement {
public:
    void SetText(std::string text) override { shown.push_back(std::move(text)); }
    std::vector<std::string> shown;
};

// Fractions are cut towards zero, so 59.99 shows 59 seconds, and days have no upper limit. 3903 is
// 3600 + 5 * 60 + 3, hence 1h:5m:3s; the same value below zero carries the sign on each non-zero
// part. NaN is shown as zero instead of being converted to an integer, which would be undefined.
TEST(TimeInGameCounterText, DaysHoursMinutesSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "0d:0h:0m:0s"}, Case{3903, "0d:1h:5m:3s"}, Case{90061, "1d:1h:1m:1s"},
          Case{59.99, "0d:0h:0m:59s"}, Case{86400 * 400 + 7, "400d:0h:0m:7s"},
          Case{-3903, "0d:-1h:-5m:-3s"}, Case{std::nan(""), "0d:0h:0m:0s"}})
        EXPECT_EQ(TimeInGameCounter::ToStr(std::chrono::duration<double>(c.seconds)), c.text)
            << c.seconds;
}

TEST(TimeInGameCounterTest, CountsScaledTimeAndShowsItOncePerSecond) {
    sv::Engine engine;
    sv::Scene& s = engine.scene();
    s.BeginLoad();
    auto* counter = s.CreateGameObject("Counter")->AddComponent<TimeInGameCounter>();
    auto* label = s.CreateGameObject("Label")->AddComponent<Label>();
    counter->SetTimeCounter(3600);  // restored from the save
    counter->SetText(label);
    s.FinishLoad();

    // 1/16 s frames add up exactly.
    for (int i = 0; i < 32; ++i) engine.Step(0.0625f);  // 2 s
    EXPECT_DOUBLE_EQ(counter->TimeCounter(), 3602.0);
    // One write for the restored value and one for each new whole second; the other frames leave
    // the label alone.
    ASSERT_EQ(label->shown.size(), 3u) << "3600, 3601 and 3602 seconds";
    EXPECT_EQ(label->shown.back(), "0d:1h:0m:2s");

    // Paused: a hundred times slower.
    sv::Time::SetTimeScale(0.01f);
    for (int i = 0; i < 32; ++i) engine.Step(0.0625f);
    sv::Time::SetTimeScale(1);
    // 2 s at a scale of 0.01 add 0.02 s. The whole second stays 3602, so there is no new write.
    EXPECT_NEAR(counter->TimeCounter(), 3602.02, 1e-6);
    EXPECT_EQ(label->shown.size(), 3u);

    // A hidden label is not written; it catches up when shown again.
    label->gameObject()->SetActive(false);
    for (int i = 0; i < 32; ++i) engine.Step(0.0625f);
    // The counter runs on while the label is hidden and reaches about 3604.02. Once visible again,
    // the label gets a single write with the current second, 4s; the missed 3s is not made up for.
    const size_t shown = label->shown.size();
    label->gameObject()->SetActive(true);
    engine.Step(0.0625f);
    EXPECT_EQ(label->shown.size(), shown + 1);
    EXPECT_EQ(label->shown.back(), "0d:1h:0m:4s");
}

// --- Saved dates -----------------------------------------------------------------------------

TEST(SerializableDateTimeTest, KeepsTicksSinceTheYearOneAndRebuildsAfterLoading) {
    const DateTime when = At(2024, 1, 15, 13, 45, 2);
    SerializableDateTime saved(when);
    // 738899 whole days and 49502 seconds (13:45:02) make 63840923102 seconds, times 10,000,000
    // ticks per second.
    EXPECT_EQ(saved.TickCount(), 638409231020000000);  // 100 ns units since 0001-01-01
    EXPECT_EQ(saved.GetDateTime(), when);

    // What a load does: a fresh value whose ticks are written from the file.
    const std::vector<sv::FieldInfo>* fields = sv::StructFields<SerializableDateTime>();
    // The ticks are the one reflected field. The cached date is not among them, so writing the
    // ticks through the field table does not refresh it; GetDateTime has to notice the change by
    // itself.
    ASSERT_EQ(fields->size(), 1u);
    EXPECT_EQ((*fields)[0].name, "m_ticks");
    SerializableDateTime loaded;
    *static_cast<int64_t*>((*fields)[0].access(&loaded)) = saved.TickCount();
    EXPECT_EQ(loaded.GetDateTime(), when);
    // Ticks written over an already used value are not hidden by its cached date.
    *static_cast<int64_t*>((*fields)[0].access(&loaded)) =
        SerializableDateTime(At(2025, 6, 1, 0, 0, 0)).TickCount();
    EXPECT_EQ(loaded.GetDateTime(), At(2025, 6, 1, 0, 0, 0));

    // Any value sorts after null. The comparisons that follow rely on loaded having just been
    // moved to 2025, later than saved.
    EXPECT_EQ(saved.CompareTo(nullptr), 1);
    EXPECT_EQ(saved.CompareTo(&saved), 0);
    EXPECT_EQ(saved.CompareTo(&loaded), -1);
    EXPECT_EQ(loaded.CompareTo(&saved), 1);
    EXPECT_EQ(SerializableDateTime().GetDateTime(), DateTimes::kMinValue);
    EXPECT_EQ(DateTimes::ToIso(DateTimes::kMinValue), "0001-01-01T00:00:00Z");
    EXPECT_EQ(DateTimes::ToIso(DateTimes::kMaxValue), "9999-12-31T23:59:59Z");
}

// --- The command line --------------------------------------------------------------------------

TEST(TimeServerOption, HostAndOptionalPort) {
    struct Case {
        const char* arg;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // Port 13 is the default and 1 to 65535 are allowed; 65536 must be refused, not wrapped to 0
    // in the 16-bit field. An IPv6 address needs brackets, which are removed from the host,
    // because in a bare "::1" the port's colon cannot be told from the address's own.
    for (const Case& c :
         {Case{"time.example.org", true, "time.example.org", 13},
          Case{"127.0.0.1:1313", true, "127.0.0.1", 1313}, Case{"[::1]:99", true, "::1", 99},
          Case{"[::1]", true, "::1", 13}, Case{"host:65535", true, "host", 65535},
          Case{"host:0", false, "", 0}, Case{"host:65536", false, "", 0},
          Case{"host:", false, "", 0}, Case{":13", false, "", 0}, Case{"::1", false, "", 0},
          Case{"host:1x", false, "", 0}, Case{"a b", false, "", 0}, Case{"", false, "", 0},
          Case{"[::1", false, "", 0}}) {
        const char* argv[] = {"shopvale", "--headless", "--time-server", c.arg};
        std::string error;
        auto o = ParseOptions(4, argv, &error);
        ASSERT_EQ(o.has_value(), c.ok) << c.arg << ": " << error;
        if (o) {
            EXPECT_EQ(o->timeServerHost, c.host) << c.arg;
            EXPECT_EQ(o->timeServerPort, c.port) << c.arg;
        } else {
            EXPECT_NE(error.find("--time-server"), std::string::npos);
        }
    }
    // The option as the last argument, with no value after it.
    const char* argv[] = {"shopvale", "--time-server"};
    std::string error;
    EXPECT_FALSE(ParseOptions(2, argv, &error));
}

TEST(TimeServerOption, TheProgramAsksTheServerGivenOnTheCommandLine) {
    auto server = DaytimeServer::Replying(kNistReply);
    // The process id keeps test runs that happen at the same time out of each other's save
    // directory.
    const auto saves = std::filesystem::temp_directory_path() /
                       ("shopvale-time-cli-" + std::to_string(::getpid()));
    const std::string cmd = std::string("env -u DISPLAY ") + SHOPVALE_BINARY +
                            " --headless --fast --duration 2 --summary /dev/null --save-dir " +
                            saves.string() +
                            " --time-server 127.0.0.1:" + std::to_string(server.port()) + " 2>&1";
    std::atomic<bool> done{false};
    // Stays -1 if popen fails; WIFEXITED is false for that value, so a program that could not be
    // started fails the test.
    int status = -1;
    std::string output;
    // Reading the pipe blocks until the program closes its output, so it needs a thread of its
    // own; otherwise nobody would poll the server the program is waiting for. The output and
    // status are plain variables, read by the main thread after join, which orders the accesses.
    std::thread child([&] {
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
            status = pclose(p);
        }
        done = true;
    });
    // The server answers on this thread while the program runs.
    while (!done) server.Poll();
    child.join();
    server.Poll();
    // Removed before the assertions, so that a failed ASSERT does not leave the directory behind.
    std::filesystem::remove_all(saves);
    // WEXITSTATUS has a meaning only after a normal exit, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(server.accepted(), 1) << output;
}

}  // namespace
}  // namespace shopvale

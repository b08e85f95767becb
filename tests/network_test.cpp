// The engine's TCP requests against a real local server: completions arrive only through the
// per-frame poll on the main thread, replies are bounded, and failures are named.
#include "platform/net/network.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "daytime_server.h"
#include "platform/engine.h"
#include "platform/time.h"

namespace shopvale {
namespace {

using test::DaytimeServer;

// These tests start TCP requests on a live engine, then take turns polling a local server and
// stepping the engine until a callback reports the outcome. The callback writes into shared
// fixture fields, and the test bodies read them only after the frame loop has stopped. Because
// frames are driven by hand, a test can check what has not happened yet as well as the final
// status. Parameterised suites reuse the same fixture for reply sizes and for unusable addresses.
class NetworkTest : public ::testing::Test {
protected:
    sv::Network& net() { return engine.network(); }

    // The callback captures the fixture and records four things: a copy of the outcome, how often
    // it ran, whether a frame was in progress and whether the thread matched. Tests that need
    // another host call ReadToEnd themselves.
    sv::NetRequestId Start(uint16_t port, size_t maxBytes = 256, double timeout = 0) {
        return net().ReadToEnd({"127.0.0.1", port, maxBytes, timeout},
                               [this](const sv::TcpReadResult& r) {
                                   result = r;
                                   ++calls;
                                   // stepping is true only while Frame is inside engine.Step, so
                                   // this copy shows whether the callback came from the engine's
                                   // own poll.
                                   ranInsideFrame = stepping;
                                   ranOnMainThread = std::this_thread::get_id() == mainThread;
                               });
    }

    // The server gets its turn before the engine, so bytes it sends can be picked up in the same
    // frame. Pass null when the test has no server to drive.
    void Frame(DaytimeServer* server, float dt = 0.001f) {
        if (server) server->Poll();
        stepping = true;
        engine.Step(dt);
        stepping = false;
    }

    // Frames until the request ends; capped far below any timeout the tests use.
    void RunUntilDone(DaytimeServer* server, int maxFrames = 3000) {
        // Stops at the first callback. At the default step, 3000 frames are 3 seconds of engine
        // time; if the cap is reached, calls is still 0, so callers assert on calls before
        // touching result.
        for (int i = 0; i < maxFrames && calls == 0; ++i) Frame(server);
    }

    sv::Engine engine;
    // Empty until a callback runs, so dereference it only after an ASSERT on calls.
    std::optional<sv::TcpReadResult> result;
    int calls = 0;
    bool stepping = false;
    bool ranInsideFrame = false;
    bool ranOnMainThread = false;
    std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(NetworkTest, CompletionWaitsForTheFramePollAndRunsOnTheMainThread) {
    auto server = DaytimeServer::Replying("\n60324 24-01-15 13:45:02 00 0 0 877.5 UTC(NIST) * \n");
    const sv::NetRequestId id = Start(server.port());
    // The server accepts, answers and hangs up; without engine frames nothing is delivered.
    for (int i = 0; i < 200 && server.closed() == 0; ++i) server.Poll();
    // An ASSERT, because the checks below prove nothing unless the whole reply has already been
    // sent and the connection closed.
    ASSERT_EQ(server.closed(), 1);
    for (int i = 0; i < 50; ++i) server.Poll();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(net().IsPending(id));

    RunUntilDone(&server);
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(ranInsideFrame);
    EXPECT_TRUE(ranOnMainThread);
    EXPECT_EQ(result->status, sv::TcpStatus::Ok);
    EXPECT_EQ(result->data, "\n60324 24-01-15 13:45:02 00 0 0 877.5 UTC(NIST) * \n");
    EXPECT_FALSE(net().IsPending(id));
    EXPECT_EQ(net().PendingCount(), 0u);

    // Extra frames after completion would expose a second callback, which the loop above cannot
    // see because it stops at the first.
    for (int i = 0; i < 20; ++i) Frame(&server);
    EXPECT_EQ(calls, 1) << "a request completes exactly once";
}

// One server script together with the byte limit given to the request and the outcome expected
// from the pair.
struct ReplyCase {
    const char* name;
    DaytimeServer::Behaviour behaviour;
    std::vector<std::string> chunks;
    size_t maxBytes;
    sv::TcpStatus status;
    std::string data;  // expected bytes when Ok
};

class NetworkReplyTest : public NetworkTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(NetworkReplyTest, ReadsToTheEndWithinTheBound) {
    const ReplyCase& c = GetParam();
    DaytimeServer server(c.behaviour, c.chunks);
    Start(server.port(), c.maxBytes);
    RunUntilDone(&server);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(result->status, c.status) << sv::ToString(result->status) << ": " << result->error;
    if (c.status == sv::TcpStatus::Ok) {
        EXPECT_EQ(result->data, c.data);
    } else {
        // A failed read may keep one byte beyond the limit, enough to tell 65 bytes from a
        // permitted 64, but not the whole reply: the 8192-byte case must hold at most 257.
        EXPECT_LE(result->data.size(), c.maxBytes + 1);
    }
}

// The limit is inclusive: 64 bytes against a limit of 64 succeed, 65 fail. The lambda turns each
// case name into part of the test name, so names must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, NetworkReplyTest,
    ::testing::Values(
        ReplyCase{"Whole",
                  DaytimeServer::Behaviour::Reply,
                  {"0123456789"},
                  256,
                  sv::TcpStatus::Ok,
                  "0123456789"},
        ReplyCase{"Empty", DaytimeServer::Behaviour::Reply, {""}, 256, sv::TcpStatus::Ok, ""},
        ReplyCase{"InPieces",
                  DaytimeServer::Behaviour::Chunks,
                  {"\n603", "24 24-01-15 ", "13:45:02\n"},
                  256,
                  sv::TcpStatus::Ok,
                  "\n60324 24-01-15 13:45:02\n"},
        ReplyCase{"ExactlyTheBound",
                  DaytimeServer::Behaviour::Reply,
                  {std::string(64, 'a')},
                  64,
                  sv::TcpStatus::Ok,
                  std::string(64, 'a')},
        ReplyCase{"OneByteOver",
                  DaytimeServer::Behaviour::Reply,
                  {std::string(65, 'a')},
                  64,
                  sv::TcpStatus::TooLarge,
                  ""},
        ReplyCase{"Oversized",
                  DaytimeServer::Behaviour::Reply,
                  {std::string(8192, 'x')},
                  256,
                  sv::TcpStatus::TooLarge,
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkTest, RefusedConnectionFails) {
    Start(DaytimeServer::Refused());
    RunUntilDone(nullptr);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(result->status, sv::TcpStatus::ConnectFailed);
    EXPECT_FALSE(result->error.empty());
}

TEST_F(NetworkTest, SilentServerTimesOutOnTheEngineClockWithoutHoldingUpFrames) {
    // The server sends 12 bytes and then keeps the connection open, so the request can end only
    // through its timeout.
    DaytimeServer server(DaytimeServer::Behaviour::Hold, {"\n60324 24-01"});
    const sv::NetRequestId id = Start(server.port(), 256, 2.0);
    // 1.9 s of real engine time: still waiting, and every frame returned.
    for (int i = 0; i < 19; ++i) Frame(&server, 0.1f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_EQ(net().BytesReceived(id), 12u) << "the partial reply was read while waiting";
    // Twenty steps of 0.1f add up to about 2.0, and rounding may leave the sum just short, so a
    // second frame takes the clock clearly past the limit.
    Frame(&server, 0.1f);
    Frame(&server, 0.1f);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(result->status, sv::TcpStatus::TimedOut);
    EXPECT_TRUE(ranInsideFrame);
    server.Release();
}

TEST_F(NetworkTest, CancelledRequestNeverCallsBack) {
    DaytimeServer server(DaytimeServer::Behaviour::Hold, {});
    const sv::NetRequestId id = Start(server.port());
    // One frame lets the request get under way, so the cancel hits a request that has already been
    // polled.
    Frame(&server);
    net().Cancel(id);
    EXPECT_FALSE(net().IsPending(id));
    server.Release();
    // With the server released, these frames give a late completion every chance to show up.
    for (int i = 0; i < 50; ++i) Frame(&server);
    EXPECT_EQ(calls, 0);
    net().Cancel(id);  // stale: harmless
}

TEST_F(NetworkTest, HostNamesAreLookedUpWithoutBlockingTheFrame) {
    auto server = DaytimeServer::Replying("named");
    // Called directly because Start always uses a numeric address, which would leave the name
    // lookup untested.
    net().ReadToEnd({"localhost", server.port(), 256, 0}, [this](const sv::TcpReadResult& r) {
        result = r;
        ++calls;
        ranOnMainThread = std::this_thread::get_id() == mainThread;
    });
    EXPECT_EQ(calls, 0);
    // The lookup runs on a helper thread (local names answer at once); frames keep running.
    for (int i = 0; i < 2000000 && calls == 0; ++i) Frame(&server, 0.0f);
    // The loop above steps by 0, so waiting for the helper thread uses up real time but no engine
    // time; its cap counts iterations, not seconds.
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(ranOnMainThread);
    // "localhost" may list ::1 first; the server listens on 127.0.0.1 only, so the connection
    // falls through to the next address.
    EXPECT_EQ(result->status, sv::TcpStatus::Ok) << result->error;
    EXPECT_EQ(result->data, "named");
}

struct BadAddress {
    const char* name;
    std::string host;
    uint16_t port;
    sv::TcpStatus status;
};

class NetworkAddressTest : public NetworkTest, public ::testing::WithParamInterface<BadAddress> {};

TEST_P(NetworkAddressTest, FailsOnALaterFrame) {
    const BadAddress& c = GetParam();
    // Even an address that can be rejected at once must report through a later frame, so callers
    // never have their callback run before ReadToEnd returns.
    net().ReadToEnd({c.host, c.port, 256, 0}, [this](const sv::TcpReadResult& r) {
        result = r;
        ++calls;
    });
    EXPECT_EQ(calls, 0) << "never inside the call";
    // No server is involved, and the failure must arrive within these two frames.
    Frame(nullptr);
    Frame(nullptr);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(result->status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, NetworkAddressTest,
    ::testing::Values(BadAddress{"NoHost", "", 13, sv::TcpStatus::ResolveFailed},
                      BadAddress{"NoPort", "127.0.0.1", 0, sv::TcpStatus::ResolveFailed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shopvale

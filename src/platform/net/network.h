// Network: asynchronous TCP "connect, read until the server closes" requests, the only kind of
// network traffic the game makes (the Daytime time query).
//
//   NetRequestId id = engine.network().ReadToEnd({"time.example.org", 13, 256, 10.0},
//                                                [this](const TcpReadResult& r) { ... });
//
// Threading: everything runs on the main thread. The engine polls the sockets once per frame in
// its BeforeUpdate phase and every completion callback runs there; a frame never waits for the
// network. Host names are looked up on a short-lived helper thread (the system resolver has no
// non-blocking form); its answer is picked up by the next poll, and a lookup still running at
// shutdown is abandoned instead of holding up the exit.
//
// Limits: a reply longer than maxBytes ends the request with TooLarge (nothing is truncated and
// handed on). A request with timeoutSeconds > 0 ends with TimedOut once that many seconds of real
// time (Time::realtimeSinceStartup, the engine clock) have passed since it started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace sv {

struct TcpReadRequest {
    std::string host;           // name or numeric address (IPv4 or IPv6)
    uint16_t port = 0;          // [Limit: > 0]
    size_t maxBytes = 4096;     // longest reply accepted, bytes [Limit: 1 .. 16 MiB]
    double timeoutSeconds = 0;  // real seconds for the whole exchange; 0 = no limit of our own
};

enum class TcpStatus : uint8_t {
    Ok,             // the server closed the connection after sending `data`
    ResolveFailed,  // the host name has no address
    ConnectFailed,  // refused, unreachable, or every address failed
    ReadFailed,     // the connection broke before the server closed it
    TooLarge,       // more than maxBytes arrived
    TimedOut,
};

const char* ToString(TcpStatus status);

struct TcpReadResult {
    TcpStatus status = TcpStatus::Ok;
    std::string data;   // the bytes received (complete only when status is Ok)
    std::string error;  // the system's reason, for the log
};

struct NetRequestId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 names no request
    explicit operator bool() const { return generation != 0; }
};

class Network final : public EngineSystem {
public:
    Network();
    ~Network() override;
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Starts a request. `onDone` runs exactly once, from a later poll on the main thread, unless
    // the request is cancelled first. An empty host or port 0 fails on the next poll.
    NetRequestId ReadToEnd(const TcpReadRequest& request,
                           std::function<void(const TcpReadResult&)> onDone);
    // Drops the request: its connection is closed and `onDone` never runs. Stale ids: no-op.
    void Cancel(NetRequestId id);
    bool IsPending(NetRequestId id) const;
    size_t PendingCount() const;
    // Bytes received so far by a pending request (0 for unknown ids).
    size_t BytesReceived(NetRequestId id) const;

    // Runs the completions that are ready, then ends requests past their deadline. The engine
    // calls it every frame; tests may call it between frames too.
    void Poll();
    void BeforeUpdate() override { Poll(); }

private:
    struct Impl;
    struct Request;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sv

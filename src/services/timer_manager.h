// TimerManager: the store's UTC clock for timed unlocks, corrected once per run by a network time
// server (the Daytime protocol, RFC 867, TCP port 13).
//
// UtcNow = _utcStartTime + the real seconds elapsed since _utcStartTime was taken. It starts from
// the device clock when the manager is created; at start-up the manager asks the time server once
// and, if a sound answer comes back, the server's time replaces it. The frame never waits: the
// exchange runs on the engine's network polling and continues on the main thread.
//
// The server is outside the game and is not trusted blindly. A reply that is too long, not in the
// Daytime layout, not a real date, earlier than 2024, or further than _maxCorrectionSeconds from a
// plausible device clock is refused with a log line, and the device clock stays in use, so a bad
// server cannot make saved timers jump. Network failures (no route, refused, no answer within
// _timeoutSeconds) quietly keep the device clock. Nothing is retried.
//
// Settings (scene fields): _timeServerHost ("time.nist.gov"), _timeServerPort (13),
// _timeoutSeconds (10, real time), _maxReplyBytes (256), _maxCorrectionSeconds (86400). The
// command line's --time-server HOST[:PORT] overrides host and port (SetServerOverride).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/singleton.h"
#include "platform/net/network.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace shopvale {

class TimerManager : public Singleton<TimerManager> {
    SV_COMPONENT(TimerManager)
public:
    // Answers earlier than this are taken as broken: the game did not exist yet.
    static constexpr int kEarliestPlausibleYear = 2024;

    static void Reflect(sv::FieldTable<TimerManager>& t);

    // Captures the device clock as the start time.
    TimerManager();

    uint8_t Ticks() const override { return 0; }
    void InitializeStartup() override;
    void OnDestroy() override;

    // Network-corrected UTC now.
    DateTime UtcNow() const;
    // The moment UtcNow counts from.
    DateTime UtcStartTime() const { return _utcStartTime; }
    // True once a server answer was accepted this run.
    bool NetworkTimeApplied() const { return _networkTimeApplied; }
    // True while the exchange is running.
    bool Querying() const { return bool(_request); }

    // Asks the server, then applies a sound answer. Started by InitializeStartup, not awaited.
    sv::Routine InitializeTime();
    // The exchange itself; completes normally whether or not it succeeded.
    sv::Routine GetUtcTimeAsync();
    // Writes UtcNow to the log.
    void ShowDateTime() const;

    // Checks a server's time against the device clock; nullptr when acceptable, else the reason.
    const char* CheckServerTime(DateTime server, DateTime device) const;

    const std::string& TimeServerHost() const { return _timeServerHost; }
    int TimeServerPort() const { return _timeServerPort; }

    // Host and port used instead of the scene's (the command line). Clear with std::nullopt.
    struct ServerAddress {
        std::string host;
        uint16_t port = 13;
    };
    static void SetServerOverride(std::optional<ServerAddress> server);
    static const std::optional<ServerAddress>& ServerOverride();

private:
    void OnReply(const sv::TcpReadResult& result);

    DateTime _utcStartTime;
    double _startRealtime = 0;  // Time::realtimeSinceStartup when _utcStartTime was taken

    std::string _timeServerHost = "time.nist.gov";
    int _timeServerPort = 13;
    float _timeoutSeconds = 10;
    int _maxReplyBytes = 256;
    double _maxCorrectionSeconds = 86400;

    sv::NetRequestId _request;
    bool _replyArrived = false;
    sv::TcpReadResult _reply;
    bool _networkTimeApplied = false;
};

}  // namespace shopvale

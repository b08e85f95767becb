#include "services/timer_manager.h"

#include <algorithm>
#include <cmath>

#include "services/daytime_reply.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/utc_clock.h"

namespace shopvale {

SV_REGISTER_COMPONENT(TimerManager);

namespace {
std::optional<TimerManager::ServerAddress> g_serverOverride;
}

void TimerManager::Reflect(sv::FieldTable<TimerManager>& t) {
    t.Field("_timeServerHost", &TimerManager::_timeServerHost);
    t.Field("_timeServerPort", &TimerManager::_timeServerPort);
    t.Field("_timeoutSeconds", &TimerManager::_timeoutSeconds);
    t.Field("_maxReplyBytes", &TimerManager::_maxReplyBytes);
    t.Field("_maxCorrectionSeconds", &TimerManager::_maxCorrectionSeconds);
}

TimerManager::TimerManager()
    : _utcStartTime(DateTimes::FromSystem(sv::UtcClock::Now())),
      _startRealtime(sv::Time::realtimeSinceStartup()) {}

void TimerManager::SetServerOverride(std::optional<ServerAddress> server) {
    g_serverOverride = std::move(server);
}

const std::optional<TimerManager::ServerAddress>& TimerManager::ServerOverride() {
    return g_serverOverride;
}

void TimerManager::InitializeStartup() {
    Singleton<TimerManager>::InitializeStartup();
    if (I() != this) return;  // a second manager removed itself
    sv::StartRoutine(this, InitializeTime());
}

void TimerManager::OnDestroy() {
    // The answer must not reach a manager that is gone.
    if (_request)
        if (auto* engine = sv::Engine::Current()) engine->network().Cancel(_request);
    _request = {};
}

DateTime TimerManager::UtcNow() const {
    const double elapsed = sv::Time::realtimeSinceStartup() - _startRealtime;
    return _utcStartTime +
           std::chrono::duration_cast<TimeSpan>(std::chrono::duration<double>(elapsed));
}

sv::Routine TimerManager::InitializeTime() {
    co_await GetUtcTimeAsync();
}

sv::Routine TimerManager::GetUtcTimeAsync() {
    auto* engine = sv::Engine::Current();
    if (!engine || _request) co_return;

    sv::TcpReadRequest request;
    request.host = _timeServerHost;
    request.port = _timeServerPort > 0 && _timeServerPort <= 65535 ? uint16_t(_timeServerPort) : 0;
    if (g_serverOverride) {
        request.host = g_serverOverride->host;
        request.port = g_serverOverride->port;
    }
    request.maxBytes = size_t(std::clamp(_maxReplyBytes, int(kDaytimeMinReplyBytes), 65536));
    request.timeoutSeconds = _timeoutSeconds > 0 ? _timeoutSeconds : 0;

    _replyArrived = false;
    _request =
        engine->network().ReadToEnd(request, [this](const sv::TcpReadResult& r) { OnReply(r); });
    co_await sv::WaitUntil([this] { return _replyArrived; });

    if (_reply.status != sv::TcpStatus::Ok) {
        // Unreachable servers are ordinary (offline play): the device clock simply stays.
        if (_reply.status == sv::TcpStatus::TooLarge)
            sv::Log::Warn("Network time from {}:{} refused: {}", request.host, request.port,
                          _reply.error);
        else
            sv::Log::Debug("Network time from {}:{} unavailable: {} ({})", request.host,
                           request.port, sv::ToString(_reply.status), _reply.error);
        co_return;
    }
    const DaytimeParse parsed = ParseDaytimeReply(_reply.data);
    if (!parsed.time) {
        sv::Log::Warn("Network time from {}:{} refused: {}", request.host, request.port,
                      parsed.error);
        co_return;
    }
    const DateTime device = DateTimes::FromSystem(sv::UtcClock::Now());
    if (const char* why = CheckServerTime(*parsed.time, device)) {
        sv::Log::Warn("Network time from {}:{} refused: {} is {} (device clock {})", request.host,
                      request.port, DateTimes::ToIso(*parsed.time), why, DateTimes::ToIso(device));
        co_return;
    }
    _utcStartTime = *parsed.time;
    _startRealtime = sv::Time::realtimeSinceStartup();
    _networkTimeApplied = true;
}

void TimerManager::OnReply(const sv::TcpReadResult& result) {
    _reply = result;
    _replyArrived = true;
    _request = {};
}

const char* TimerManager::CheckServerTime(DateTime server, DateTime device) const {
    const DateTime earliest = *DateTimes::FromCivil(kEarliestPlausibleYear, 1, 1, 0, 0, 0);
    if (server < earliest) return "before the game existed";
    // A device clock that is itself absurd (a dead clock battery) cannot vouch for anything.
    if (device < earliest) return nullptr;
    const double apart = std::abs(std::chrono::duration<double>(server - device).count());
    if (_maxCorrectionSeconds >= 0 && apart > _maxCorrectionSeconds)
        return "too far from the device clock";
    return nullptr;
}

void TimerManager::ShowDateTime() const {
    sv::Log::Info("UtcNow: {}", DateTimes::ToIso(UtcNow()));
}

}  // namespace shopvale

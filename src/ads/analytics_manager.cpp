#include "ads/analytics_manager.h"

#include <stdexcept>

#include "platform/engine.h"
#include "platform/log.h"

namespace shopvale {

SV_REGISTER_COMPONENT(AnalyticsManager);

namespace {

sv::Analytics* Service() {
    auto* engine = sv::Engine::Current();
    return engine ? &engine->analytics() : nullptr;
}

// Without an engine the event is dropped silently; nothing is queued for later.
void Send(const char* name, sv::AnalyticsParam param) {
    sv::Analytics* service = Service();
    if (!service) return;
    std::vector<sv::AnalyticsParam> params;
    params.push_back(std::move(param));
    service->RecordEvent(name, std::move(params));
    service->Flush();
}

}  // namespace

void AnalyticsManager::InitializeStartup() {
    Singleton::InitializeStartup();
    if (I() != this) return;
    sv::StartRoutine(this, InitializeServices());
}

sv::Routine AnalyticsManager::InitializeServices() {
    sv::Analytics* service = Service();
    // Ending here leaves _initDone false, so InitializationDone does not report success without a
    // service.
    if (!service) co_return;
    // The service answers in a later frame; the manager outlives the wait or the routine stops
    // with it, so the flag it writes is always there.
    sv::Handle<AnalyticsManager> self(this);
    service->Initialize([self](const sv::AnalyticsInitResult& r) {
        if (AnalyticsManager* m = self.Get()) {
            m->_initResult = r;
            m->_initAnswered = true;
        }
    });
    co_await sv::WaitUntil([this] { return _initAnswered; });
    // Ok and ConsentCheckError both reach the line that sets _initDone; Failed throws before it,
    // so the flag stays false.
    switch (_initResult.status) {
        case sv::AnalyticsInitStatus::Ok:
            break;
        case sv::AnalyticsInitStatus::ConsentCheckError:
            sv::Log::Info("Analytics: {}", _initResult.message);
            break;
        case sv::AnalyticsInitStatus::Failed:
            throw std::runtime_error("analytics initialisation failed: " + _initResult.message);
    }
    _initDone = true;
}

void AnalyticsManager::GiveConsent(bool value) {
    _collecting = value;
    if (value)
        if (sv::Analytics* service = Service()) service->StartDataCollection();
}

void AnalyticsManager::UpgradeCustomEvent(const sv::GameObject* go) {
    // A null object is still reported, with an empty name.
    Send(kShelfUpgraded, {"shelfName", go ? go->name() : std::string()});
}

void AnalyticsManager::SendAdMoneyEvent(float rewardMoney) {
    Send(kGetAdMoney, {"Reward Money", double(rewardMoney)});
}

void AnalyticsManager::SendShelfUpgradeAdEvent(int secondsSaved) {
    Send(kShelfUpgradeAd, {"Seconds Saved", int64_t(secondsSaved)});
}

void AnalyticsManager::SendBannerClickEvent(const std::string& adUnitId) {
    Send(kBannerClicked, {"Ad Unit", adUnitId});
}

void AnalyticsManager::OnApplicationQuit() {
    // Without consent, collection was not started from here, so there is nothing to stop.
    if (!_collecting) return;
    if (sv::Analytics* service = Service()) service->StopDataCollection();
}

}  // namespace shopvale

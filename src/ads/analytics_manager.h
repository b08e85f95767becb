// AnalyticsManager: starts the analytics service, gates its data collection on the player's
// consent (the age gate's answer of 13 or more, through the ad service) and sends the unlock
// event. The custom events of the game:
//
//   "shelfUpgraded"     {"shelfName": name of the unlocked object}     UpgradeCustomEvent
//   "Get Ad Money"      {"Reward Money": the money granted (float)}    SendAdMoneyEvent
//   "Shelf Upgrade Ad"  {"Seconds Saved": 0-59 (int)}                  SendShelfUpgradeAdEvent
//   "Banner Clicked"    {"Ad Unit": the banner's ad-unit id}            SendBannerClickEvent
//
// Every send is followed by a flush. Events are always handed to the service; the service keeps
// nothing unless collection has been started, so nothing is stored before consent.
#pragma once

#include "core/singleton.h"
#include "economy/upgrade_analytics.h"
#include "platform/analytics.h"
#include "platform/reflect.h"
#include "platform/routine.h"

namespace shopvale {

class AnalyticsManager : public Singleton<AnalyticsManager, IUpgradeAnalytics> {
    SV_COMPONENT(AnalyticsManager)
public:
    static constexpr const char* kShelfUpgraded = "shelfUpgraded";
    static constexpr const char* kGetAdMoney = "Get Ad Money";
    static constexpr const char* kShelfUpgradeAd = "Shelf Upgrade Ad";
    static constexpr const char* kBannerClicked = "Banner Clicked";

    uint8_t Ticks() const override { return 0; }
    // Base start-up, then initialises the service (a routine that waits for it). A consent-check
    // error is logged and ignored; any other error ends the routine with that error.
    void InitializeStartup() override;
    void OnApplicationQuit() override;

    // The ad service calls it when an age of 13 or more is set; true starts data collection.
    void GiveConsent(bool value);
    // "shelfUpgraded" for the object that was unlocked.
    void UpgradeCustomEvent(const sv::GameObject* go) override;

    // The two advertising events, sent straight to the service by the panels that grant them.
    static void SendAdMoneyEvent(float rewardMoney);
    static void SendShelfUpgradeAdEvent(int secondsSaved);
    // The player tapped the banner (the network opened the advertiser's page).
    static void SendBannerClickEvent(const std::string& adUnitId);

    bool Collecting() const { return _collecting; }
    // The start-up routine finished normally (a consent-check error included).
    bool InitializationDone() const { return _initDone; }

private:
    sv::Routine InitializeServices();

    bool _collecting = false;
    bool _initDone = false;
    bool _initAnswered = false;
    sv::AnalyticsInitResult _initResult;
};

}  // namespace shopvale

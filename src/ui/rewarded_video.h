// What the shelf panel asks of the ad service (ads/yan.h, a layer above, implements it): show a
// rewarded video, say how it went, and count the seconds it saved. Reach it as
// Provider<IRewardedVideo>::I(); without an ad service the panel offers no speed-up.
#pragma once

#include "core/singleton.h"
#include "platform/event.h"

namespace shopvale {

// What the ad events carry: nothing any listener reads.
struct AdEventArgs {};

class IRewardedVideo {
public:
    virtual ~IRewardedVideo() = default;
    virtual void ShowRewardedVideo() = 0;
    // A rewarded video is loaded and can be shown.
    virtual bool RewardedAvailable() const = 0;
    // Raised when the video paid its reward, and when it was dismissed.
    virtual sv::Event<AdEventArgs>& AdRewardedEvent() = 0;
    virtual sv::Event<AdEventArgs>& AdShowFailedEvent() = 0;
    // Raised when a loaded video could not be shown: the offer may be tried again.
    virtual sv::Event<AdEventArgs>& RewardedShowFailedEvent() = 0;
    // "Shelf Upgrade Ad" with the seconds the video took off a waiting time.
    virtual void SendShelfUpgradeAdEvent(int secondsSaved) = 0;
};

}  // namespace shopvale

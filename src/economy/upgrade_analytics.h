// What an unlocker reports when it unlocks: the analytics manager (ads/analytics_manager.h, a
// layer above, implements it) sends "shelfUpgraded" for the object. Without one nothing is sent.
#pragma once

#include "core/singleton.h"
#include "platform/object.h"

namespace shopvale {

class IUpgradeAnalytics {
public:
    virtual ~IUpgradeAnalytics() = default;
    // "shelfUpgraded" for the object that was unlocked.
    virtual void UpgradeCustomEvent(const sv::GameObject* go) = 0;
};

}  // namespace shopvale

// ShelfInfoPanel: the screen panel of the shelf the player stands at. It names the shelf and its
// product and offers one action, chosen by the shelf's unlocker:
//
//   LockedByMoney  pay toward the price: a tap pays the smallest of what is due, the price and
//                  the balance; holding the button keeps paying every frame as money comes in
//   LockedByTime   speed the waiting time up with a rewarded ad: 30 % of the time left, at least
//                  60 s ("Shelf Upgrade Ad" is sent with the seconds component of what remains)
//   Unlocked       a changeable shelf switches to a product the player carries ("Replace with"
//                  and the product's name); without one the button is hidden
//
// Faces: the expanded panel (_panel) and the collapsed info face (_infoPanel); exactly one shows
// while the panel is enabled, as the unlocker's ShowInfo flag says (the close and info buttons
// flip it), so a shelf the player collapsed stays collapsed on the next visit.
//
// States: _currentState is the state the panel was last built for, _previousState the one a press
// may act on. Between a pointer-down and 0.05 s after the pointer-up they are not re-synchronised,
// so holding the button through the end of the payment never starts an ad or a replacement.
//
// The texts come from the string tables ("Furniture" for shelf names and descriptions, "Products"
// for product names, "SVL_TranslationsTable" for the button texts) and arrive a frame later.
// When the scene gives no layout (no _panel), a default one is built under the panel's object.
#pragma once

#include <string>

#include "ui/rewarded_video.h"
#include "core/singleton.h"
#include "economy/unlocker.h"
#include "economy/unlocker_so.h"
#include "platform/localization.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "ui/shelf_info.h"

namespace sv {
class GameObject;
class UiButton;
class UiText;
}  // namespace sv

namespace shopvale {

class CloseButton;
class Collector;
class CollectibleSO;
class PayButton;
class ShelfInfo;
class Unlocker;

class ShelfInfoPanel : public Singleton<ShelfInfoPanel> {
    SV_COMPONENT(ShelfInfoPanel)
public:
    // Seconds after the pointer-up before a press may act on the new state.
    static constexpr double kReleaseSettleTime = 0.05;
    // Seconds after a granted speed-up before another ad may be asked for.
    static constexpr double kAfterRewardDelay = 0.5;
    // Share of the time left that one ad removes, and the least it removes (seconds).
    static constexpr double kAdTimeShare = 0.3;
    static constexpr int kMinAdSeconds = 60;

    // File fields: _shelfNameText, _shelfDescriptionText, _shelfCollectibleNameText,
    // _shelfPriceToPayText, _payButton, _closeButton, _panel, _infoPanel, _infoButton.
    static void Reflect(sv::FieldTable<ShelfInfoPanel>& t);

    // Base start-up; the buttons' events; the panel starts disabled.
    void InitializeStartup() override;
    uint8_t Ticks() const override { return kUpdate; }
    void Update() override;
    void OnDestroy() override;

    // --- Called by ShelfInfo -------------------------------------------------------------------
    void EnablePanel(bool value);
    void SetNewShelfInfo(ShelfInfo* info);

    // --- The panel -------------------------------------------------------------------------------
    void TogglePanel();
    void SetPanelActive(bool active);
    void UpdateInfo();
    void ResetInfo();
    void UpdateButtonText(const std::string& str1, const std::string& str2, CollectibleSO* s);
    void GetState();

    // The pay button's pressed event (a tap, and every frame while held).
    void ButtonPressed();
    // The pay button's pointer-down and pointer-up.
    void PayEventStart();
    void PayEventEnd();

    // Ad service listeners while a speed-up is under way.
    void RewardedVideoOnAdRewardedEvent(AdEventArgs args);
    void RewardedVideoOnAdShowFailedEvent(AdEventArgs args);

    // The seconds one watched ad takes off a wait of `timeLeftSeconds`.
    static int SpeedUpSeconds(double timeLeftSeconds);

    // --- Properties ------------------------------------------------------------------------------
    ShelfInfo* GetShelfInfo() const { return _shelfInfo.Get(); }
    Collector* Col() const;
    shopvale::Unlocker* Unlocker() const;
    CollectibleSO* GetCollectibleSO() const;
    UnlockerStateCache CurrentState() const { return _currentState; }
    UnlockerStateCache PreviousState() const { return _previousState; }
    bool Pressing() const { return _pressing; }
    bool WatchingVideo() const { return watchingVideo; }
    // The whole panel is on (the player stands at a shelf).
    bool Enabled() const { return gameObject()->activeSelf(); }
    // The expanded face shows (false: the collapsed one).
    bool Expanded() const;

    sv::UiText* ShelfNameText() const { return _shelfNameText; }
    sv::UiText* ShelfDescriptionText() const { return _shelfDescriptionText; }
    sv::UiText* ShelfCollectibleNameText() const { return _shelfCollectibleNameText; }
    sv::UiText* ShelfPriceToPayText() const { return _shelfPriceToPayText; }
    PayButton* GetPayButton() const { return _payButton; }
    shopvale::CloseButton* GetCloseButton() const { return _closeButton; }
    sv::GameObject* Panel() const { return _panel; }
    sv::GameObject* InfoPanel() const { return _infoPanel; }
    sv::UiButton* InfoButton() const { return _infoButton; }

    // Set-up from code (the default layout, tools); the scene file normally configures these.
    void Configure(sv::UiText* name, sv::UiText* description, sv::UiText* productName,
                   sv::UiText* price, PayButton* pay, shopvale::CloseButton* close,
                   sv::GameObject* panel, sv::GameObject* infoPanel, sv::UiButton* infoButton) {
        _shelfNameText = name;
        _shelfDescriptionText = description;
        _shelfCollectibleNameText = productName;
        _shelfPriceToPayText = price;
        _payButton = pay;
        _closeButton = close;
        _panel = panel;
        _infoPanel = infoPanel;
        _infoButton = infoButton;
    }

private:
    void Lookup(const char* table, const std::string& key, sv::UiText* into);
    void RefreshPrice();
    void ShowPayButton(bool shown);
    void AttachAdListeners();
    void RemoveAdListeners();
    void ListenToUnlocker(shopvale::Unlocker* unlocker);
    void ForgetUnlocker();
    sv::Routine SettleAfterRelease();
    sv::Routine EndSpeedUp();

    sv::Handle<ShelfInfo> _shelfInfo;
    sv::UiText* _shelfNameText = nullptr;
    sv::UiText* _shelfDescriptionText = nullptr;
    sv::UiText* _shelfCollectibleNameText = nullptr;
    sv::UiText* _shelfPriceToPayText = nullptr;
    bool _pressing = false;
    PayButton* _payButton = nullptr;
    shopvale::CloseButton* _closeButton = nullptr;
    sv::GameObject* _panel = nullptr;
    sv::GameObject* _infoPanel = nullptr;
    sv::UiButton* _infoButton = nullptr;
    UnlockerStateCache _currentState = UnlockerStateCache::LockedByMoney;
    UnlockerStateCache _previousState = UnlockerStateCache::LockedByMoney;
    bool watchingVideo = false;

    // The unlocker whose OnStateChanged we listen to (it may go before the panel).
    sv::Handle<shopvale::Unlocker> _listened;
    // The replace button's two texts as they arrive.
    std::string _replaceText;
    std::string _heldName;
    char _priceBuffer[64] = {};
};

}  // namespace shopvale

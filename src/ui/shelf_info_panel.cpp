#include "ui/shelf_info_panel.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/log.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "products/collectible_so.h"
#include "products/collector.h"
#include "ui/close_button.h"
#include "ui/pay_button.h"
#include "ui/shelf_info.h"
#include "ui/shelf_info_panel_layout.h"
#include "ui/shelf_so.h"
#include "ui/text_keys.h"

namespace shopvale {

SV_REGISTER_COMPONENT(ShelfInfoPanel);

namespace {
using TextKeys::kFurniture;
using TextKeys::kProducts;
using TextKeys::kTranslations;
// Its ten characters must fit in the 16 bytes that RefreshPrice keeps free behind the number.
constexpr const char* kCoin = "<sprite=0>";

double SecondsOf(TimeSpan span) {
    return std::chrono::duration<double>(span).count();
}
}  // namespace

void ShelfInfoPanel::Reflect(sv::FieldTable<ShelfInfoPanel>& t) {
    t.Field("_shelfNameText", &ShelfInfoPanel::_shelfNameText);
    t.Field("_shelfDescriptionText", &ShelfInfoPanel::_shelfDescriptionText);
    t.Field("_shelfCollectibleNameText", &ShelfInfoPanel::_shelfCollectibleNameText);
    t.Field("_shelfPriceToPayText", &ShelfInfoPanel::_shelfPriceToPayText);
    t.Field("_payButton", &ShelfInfoPanel::_payButton);
    t.Field("_closeButton", &ShelfInfoPanel::_closeButton);
    t.Field("_panel", &ShelfInfoPanel::_panel);
    t.Field("_infoPanel", &ShelfInfoPanel::_infoPanel);
    t.Field("_infoButton", &ShelfInfoPanel::_infoButton);
}

void ShelfInfoPanel::InitializeStartup() {
    Singleton<ShelfInfoPanel>::InitializeStartup();
    // An instance that did not become the singleton hooks nothing.
    if (I() != this) return;
    // Comes before the hook-ups below, because they read the button fields.
    if (!_panel) BuildDefaultShelfInfoPanelLayout(*this);
    if (_payButton) {
        _payButton->OnButtonPressed.AddListener(this, &ShelfInfoPanel::ButtonPressed);
        // Hold-to-pay: the button's pointer trigger reports down and up, interactable or not.
        if (sv::UiEventTrigger* trigger = _payButton->EventTrigger()) {
            trigger->onPointerDown.AddListener(this, &ShelfInfoPanel::PayEventStart);
            trigger->onPointerUp.AddListener(this, &ShelfInfoPanel::PayEventEnd);
        }
    }
    if (_closeButton) _closeButton->OnButtonPressed.AddListener(this, &ShelfInfoPanel::TogglePanel);
    if (_infoButton) _infoButton->onClick.AddListener(this, &ShelfInfoPanel::TogglePanel);
    // The panel starts hidden; with no shelf set yet, the call does no more than switch the object
    // off and clear the press.
    EnablePanel(false);
    watchingVideo = false;
}

void ShelfInfoPanel::OnDestroy() {
    // The ad service and the unlocker may outlive the panel; neither may call back into it.
    RemoveAdListeners();
    ForgetUnlocker();
}

// --- Properties ------------------------------------------------------------------------------

Collector* ShelfInfoPanel::Col() const {
    // The shelf is held by handle, so one that has been destroyed reads as no shelf, here and in
    // the other accessors.
    ShelfInfo* info = _shelfInfo.Get();
    return info ? info->Shelf() : nullptr;
}

Unlocker* ShelfInfoPanel::Unlocker() const {
    ShelfInfo* info = _shelfInfo.Get();
    return info ? info->Unlocker() : nullptr;
}

CollectibleSO* ShelfInfoPanel::GetCollectibleSO() const {
    Collector* col = Col();
    return col ? col->MainCollectible() : nullptr;
}

bool ShelfInfoPanel::Expanded() const {
    return _panel && _panel->activeSelf();
}

// --- States ------------------------------------------------------------------------------------

void ShelfInfoPanel::GetState() {
    if (shopvale::Unlocker* unlocker = Unlocker()) {
        // Levelling both states is what lets ButtonPressed act again.
        _currentState = unlocker->StateCache();
        _previousState = _currentState;
    }
}

void ShelfInfoPanel::ListenToUnlocker(shopvale::Unlocker* unlocker) {
    if (!unlocker) return;
    unlocker->OnStateChanged.AddListener(this, &ShelfInfoPanel::UpdateInfo);
    // Kept apart from _shelfInfo, so the listener can be removed even when the shelf component is
    // already gone.
    _listened = unlocker;
}

void ShelfInfoPanel::ForgetUnlocker() {
    if (shopvale::Unlocker* unlocker = _listened.Get())
        unlocker->OnStateChanged.RemoveListener(this, &ShelfInfoPanel::UpdateInfo);
    _listened.Reset();
}

void ShelfInfoPanel::SetNewShelfInfo(ShelfInfo* info) {
    // Must precede ListenToUnlocker, which overwrites the handle to the unlocker hooked before.
    ForgetUnlocker();
    GetState();  // for the shelf still shown
    _shelfInfo = info;
    // The panel rebuilds whenever the unlocker changes phase (paid in full, timer done, unlocked).
    if (info) ListenToUnlocker(info->Unlocker());
    // With no shelf this returns early and leaves the old texts in place.
    UpdateInfo();
}

void ShelfInfoPanel::EnablePanel(bool value) {
    gameObject()->SetActive(value);
    shopvale::Unlocker* unlocker = Unlocker();
    Collector* col = Col();
    if (!value) {
        // A press must not carry over into the next visit, where Update would go on paying with
        // it.
        _pressing = false;
        // An unlocked shelf collapses for the next visit, unless it still waits for a product.
        if (unlocker && unlocker->Unlocked() &&
            (!col || !col->CollectibleChangable() || col->MainCollectible()))
            unlocker->SetShowInfo(false);
        return;
    }
    // A missing shelf, unlocker or container leaves the expanded state as it was.
    if (!unlocker || !col) return;
    UpdateInfo();
    bool expanded = unlocker->ShowInfo();
    // A collapsed shelf still opens expanded if it is unlocked, has a product and could take the
    // one the player holds, so that the replace offer is seen. Passing false here asks for the
    // candidate; ButtonPressed passes true to make the swap.
    if (!expanded)
        expanded = unlocker->Unlocked() && col->MainCollectible() && col->CollectibleChangable() &&
                   col->SetPlayerHeldObjectAsMainCollectible(false) != nullptr;
    SetPanelActive(expanded);
}

void ShelfInfoPanel::SetPanelActive(bool active) {
    if (_panel) _panel->SetActive(active);
    // The two parts are opposites: the small info part shows while the full panel is collapsed.
    if (_infoPanel) _infoPanel->SetActive(!active);
}

void ShelfInfoPanel::TogglePanel() {
    if (shopvale::Unlocker* unlocker = Unlocker()) {
        // The choice is kept in the unlocker, so each shelf remembers its own; without one, the
        // visible state is simply flipped.
        SetPanelActive(unlocker->ToggleShowInfo());
    } else {
        SetPanelActive(!Expanded());
    }
    // Lets the ad offer be tried again after the panel is toggled.
    watchingVideo = false;
}

// --- Texts -------------------------------------------------------------------------------------

void ShelfInfoPanel::ResetInfo() {
    if (!Unlocker()) return;
    // Emptied before the lookups, so the previous shelf's texts do not stay while new ones are
    // pending.
    if (_shelfNameText) _shelfNameText->SetText("");
    if (_shelfDescriptionText) _shelfDescriptionText->SetText("");
    if (_shelfCollectibleNameText) _shelfCollectibleNameText->SetText("");
}

void ShelfInfoPanel::Lookup(const char* table, const std::string& key, sv::UiText* into) {
    sv::Engine* engine = sv::Engine::Current();
    if (!engine || !into) return;
    // A text that arrives after the panel moved on to another shelf is still written.
    const sv::Handle<sv::UiText> label(into);
    // The callback holds a handle rather than the pointer, because the label may be destroyed
    // before the text arrives.
    engine->localization().GetLocalizedString(
        table, key,
        [label](const std::string& text) {
            if (sv::UiText* l = label.Get()) l->SetText(text);
        },
        this);
}

void ShelfInfoPanel::RefreshPrice() {
    shopvale::Unlocker* unlocker = Unlocker();
    if (!unlocker) return;
    if (_shelfPriceToPayText) {
        // Written in place: the per-frame refresh allocates nothing.
        const size_t n =
            sv::FormatN0To(_priceBuffer, sizeof(_priceBuffer) - 16, unlocker->NeedToPay());
        // The tag goes right behind the digits, and the view carries the length, so no terminator
        // is needed. A price of 250 gives n = 3 and a view of 13 characters.
        std::memcpy(_priceBuffer + n, kCoin, std::strlen(kCoin));
        _shelfPriceToPayText->SetText(std::string_view(_priceBuffer, n + std::strlen(kCoin)));
    }
    const PlayerManager* money = PlayerManager::I();
    // Without a PlayerManager or any money the button is greyed out, though a held press is still
    // handled through the pointer trigger.
    if (_payButton) _payButton->SetInteractable(money && money->CollectedMoney() > 0);
}

void ShelfInfoPanel::ShowPayButton(bool shown) {
    if (_payButton) _payButton->gameObject()->SetActive(shown);
}

void ShelfInfoPanel::UpdateInfo() {
    ResetInfo();
    shopvale::Unlocker* unlocker = Unlocker();
    Collector* col = Col();
    if (!unlocker || !col) return;
    sv::Engine* engine = sv::Engine::Current();

    if (ShelfInfo* info = _shelfInfo.Get(); info && info->GetShelfSO()) {
        const ShelfSO* so = info->GetShelfSO();
        Lookup(kFurniture, so->ShelfKey(), _shelfNameText);
        Lookup(kFurniture, so->ShelfDescriptionKey(), _shelfDescriptionText);
    }
    // Restores the expanded or collapsed choice stored for this shelf.
    SetPanelActive(unlocker->ShowInfo());

    // Captured by the callbacks below in place of the raw pointer, since they may run after the
    // button is gone.
    const sv::Handle<PayButton> button(_payButton);
    // Payment is checked first, then the timer: an unpaid shelf shows its price, a paid one with a
    // finished timer is unlocked, and the remaining case is still waiting.
    if (!unlocker->FullPaid()) {
        RefreshPrice();
        if (engine && _payButton) {
            // One panel serves every shelf: the main text must not keep what another shelf's
            // phase wrote into it ("Speed up", "Replace with ...").
            engine->localization().GetLocalizedString(
                kTranslations, TextKeys::kShelfPay,
                [button](const std::string& text) {
                    if (PayButton* b = button.Get()) b->SetMainText(text);
                },
                this);
            engine->localization().GetLocalizedString(
                kTranslations, TextKeys::kTapToPay,
                [button](const std::string& text) {
                    if (PayButton* b = button.Get()) b->SetDescriptionText(text);
                },
                this);
        }
        ShowPayButton(true);
        // _previousState is deliberately not touched in these branches. If a held payment
        // completes the price, the current state moves on while the previous one stays
        // LockedByMoney, and ButtonPressed stops.
        _currentState = UnlockerStateCache::LockedByMoney;
    } else if (unlocker->TimerComplete()) {
        _currentState = UnlockerStateCache::Unlocked;
        CollectibleSO* held = col->SetPlayerHeldObjectAsMainCollectible(false);
        // A swap needs both a shelf that accepts other products and a suitable held one; otherwise
        // the button is hidden.
        const bool canReplace = col->CollectibleChangable() && held;
        // The phrase and the product name arrive in separate callbacks, in either order. Clearing
        // both first keeps a former product's name out of the combined text.
        _replaceText.clear();
        _heldName.clear();
        if (engine) {
            engine->localization().GetLocalizedString(
                kTranslations, TextKeys::kShelfReplace,
                [this, held](const std::string& text) {
                    // Each callback stores its part and rebuilds the whole label, so whichever
                    // comes last completes it.
                    _replaceText = text;
                    UpdateButtonText(_replaceText, _heldName, held);
                },
                this);
            if (held)
                engine->localization().GetLocalizedString(
                    kProducts, held->LangKey(),
                    [this, held](const std::string& text) {
                        _heldName = text;
                        UpdateButtonText(_replaceText, _heldName, held);
                    },
                    this);
        }
        if (_payButton) {
            // The unlocked phase has no second line; this hides the one left by the pay or
            // speed-up phase.
            _payButton->SetDescriptionText(std::nullopt);
            _payButton->SetInteractable(canReplace);
        }
        ShowPayButton(canReplace);
    } else {
        if (engine && _payButton) {
            engine->localization().GetLocalizedString(
                kTranslations, TextKeys::kSpeedUp,
                [button](const std::string& text) {
                    if (PayButton* b = button.Get()) b->SetMainText(text);
                },
                this);
            engine->localization().GetLocalizedString(
                kTranslations, TextKeys::kSpeedUpFactor,
                [button](const std::string& text) {
                    if (PayButton* b = button.Get()) b->SetDescriptionText(text);
                },
                this);
        }
        ShowPayButton(true);
        // The pay phase may have disabled the button for lack of money, but watching an ad costs
        // none.
        if (_payButton) _payButton->SetInteractable(true);
        _currentState = UnlockerStateCache::LockedByTime;
    }

    // The product name is independent of the phase; a shelf without a product keeps the empty text
    // from ResetInfo.
    if (CollectibleSO* product = col->MainCollectible())
        Lookup(kProducts, product->LangKey(), _shelfCollectibleNameText);
}

void ShelfInfoPanel::UpdateButtonText(const std::string& str1, const std::string& str2,
                                      CollectibleSO* s) {
    Collector* col = Col();
    if (!col || !_payButton) return;
    const bool named = col->CollectibleChangable() && s;
    // With "Replace with" and "Milk" the label reads "Replace with Milk". Until the name arrives,
    // or if no swap is possible, the phrase stands with just the space behind it.
    _payButton->SetMainText(str1 + " " + (named ? str2 : std::string()));
}

// --- Frame -------------------------------------------------------------------------------------

void ShelfInfoPanel::Update() {
    shopvale::Unlocker* unlocker = Unlocker();
    if (!_shelfInfo.Get() || !unlocker) return;
    // With no finger down, both states follow the unlocker each frame and the next press can act.
    // During a press they are left alone, so a phase change stays visible as a difference.
    if (!_pressing) GetState();
    // Follows payments made elsewhere (and money coming in while the player stands here).
    if (!unlocker->FullPaid()) RefreshPrice();
    // Holding repeats the action once per frame, until the shelf is unlocked or the state check in
    // ButtonPressed blocks it.
    if (_pressing && !unlocker->Unlocked()) ButtonPressed();
}

// --- The button --------------------------------------------------------------------------------

void ShelfInfoPanel::ButtonPressed() {
    shopvale::Unlocker* unlocker = Unlocker();
    // A state that changed under a held finger waits for the release.
    if (!unlocker || _currentState != _previousState) return;
    switch (_currentState) {
        case UnlockerStateCache::Unlocked:
            if (Collector* col = Col()) col->SetPlayerHeldObjectAsMainCollectible(true);
            UpdateInfo();
            break;
        case UnlockerStateCache::LockedByTime: {
            if (watchingVideo) break;
            IRewardedVideo* ads = Provider<IRewardedVideo>::I();
            if (!ads) break;
            if (!ads->RewardedAvailable()) {
                // Nothing loaded (no fill, a network error): ask for one and let the next press
                // try again rather than wait for an ad that may never come.
                ads->ShowRewardedVideo();
                break;
            }
            watchingVideo = true;
            AttachAdListeners();
            ads->ShowRewardedVideo();
            sv::Log::Info("Show Ad");
            break;
        }
        case UnlockerStateCache::LockedByMoney:
            // The smallest of what is due, the price and the balance; nothing with an empty purse.
            unlocker->PayFromBalance();
            break;
    }
}

void ShelfInfoPanel::PayEventStart() {
    _pressing = true;
}

void ShelfInfoPanel::PayEventEnd() {
    _pressing = false;
    // If the routine cannot start, nothing would run its last step, so the states are levelled
    // here.
    if (!StartRoutine(this, SettleAfterRelease())) _previousState = _currentState;
}

sv::Routine ShelfInfoPanel::SettleAfterRelease() {
    // The panel may close during this wait; the routine touches nothing but its own two state
    // fields afterwards.
    co_await sv::WaitSeconds(kReleaseSettleTime);
    _previousState = _currentState;
}

// --- Speed-up ad -------------------------------------------------------------------------------

int ShelfInfoPanel::SpeedUpSeconds(double timeLeftSeconds) {
    // The share is cut to whole seconds, so 90.7 becomes 90, and is then kept between
    // kMinAdSeconds and INT_MAX.
    const double share = std::trunc(timeLeftSeconds * kAdTimeShare);
    if (!(share > kMinAdSeconds)) return kMinAdSeconds;  // NaN too
    // Tested before the cast, because converting a double outside the range of int is undefined.
    return share >= double(INT_MAX) ? INT_MAX : int(share);
}

void ShelfInfoPanel::AttachAdListeners() {
    IRewardedVideo* ads = Provider<IRewardedVideo>::I();
    if (!ads) return;
    // One registration each, however often the offer is retried (a toggle clears the flag
    // while the listeners stay attached).
    RemoveAdListeners();
    ads->AdRewardedEvent().AddListener(this, &ShelfInfoPanel::RewardedVideoOnAdRewardedEvent);
    ads->AdShowFailedEvent().AddListener(this, &ShelfInfoPanel::RewardedVideoOnAdShowFailedEvent);
    ads->RewardedShowFailedEvent().AddListener(this, &ShelfInfoPanel::RewardedVideoOnAdShowFailedEvent);
}

void ShelfInfoPanel::RemoveAdListeners() {
    IRewardedVideo* ads = Provider<IRewardedVideo>::I();
    if (!ads) return;
    ads->AdRewardedEvent().RemoveListener(this, &ShelfInfoPanel::RewardedVideoOnAdRewardedEvent);
    ads->AdShowFailedEvent().RemoveListener(this,
                                            &ShelfInfoPanel::RewardedVideoOnAdShowFailedEvent);
    ads->RewardedShowFailedEvent().RemoveListener(this,
                                                  &ShelfInfoPanel::RewardedVideoOnAdShowFailedEvent);
}

void ShelfInfoPanel::RewardedVideoOnAdRewardedEvent(AdEventArgs) {
    shopvale::Unlocker* unlocker = Unlocker();
    if (unlocker) {
        const int seconds = SpeedUpSeconds(SecondsOf(unlocker->TimeLeft()));
        unlocker->AdTimerIncrease(seconds);
    }
    RemoveAdListeners();
    if (unlocker) {
        // The seconds component of what is left; a wait that is over has none left.
        const int64_t left =
            std::chrono::duration_cast<std::chrono::seconds>(unlocker->TimeLeft()).count();
        if (IRewardedVideo* ads = Provider<IRewardedVideo>::I())
            ads->SendShelfUpgradeAdEvent(left > 0 ? int(left % 60) : 0);
    }
    UpdateInfo();
    if (!StartRoutine(this, EndSpeedUp())) watchingVideo = false;
}

sv::Routine ShelfInfoPanel::EndSpeedUp() {
    co_await sv::WaitSeconds(kAfterRewardDelay);
    watchingVideo = false;
}

void ShelfInfoPanel::RewardedVideoOnAdShowFailedEvent(AdEventArgs) {
    // A failed ad gives no bonus and needs no delay: the offer is open again immediately, and
    // UpdateInfo redraws it.
    watchingVideo = false;
    RemoveAdListeners();
    UpdateInfo();
}

}  // namespace shopvale

// Shared set-up for the shelf panel and tutorial tests: the unlock world (a real engine, a device
// clock the test sets, analytics in a temporary directory) with a store scene of the game's own
// components loaded from JSON: the managers through the bootstrap, the ad service on the
// simulated network, the shelf panel with its built-in layout (or the shipped scene's, see
// ShippedPanelObjectJson), the tutorial's arrow and circle,
// shelves with boards, their unlockers, ShelfInfo and a trigger zone in front of each, and a
// player body with the player's hands that walks in and out of the zones (real Bullet triggers).
// The panel is driven with the screen UI's scripted pointer, as a finger would drive it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/yan.h"
#include "economy/player_manager.h"
#include "platform/ads/ad_network.h"
#include "platform/physics/physics.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "products/collectible.h"
#include "products/hands_collector.h"
#include "products/player_interaction.h"
#include "products/shelf.h"
#include "ui/pay_button.h"
#include "ui/shelf_info.h"
#include "ui/shelf_info_panel.h"
#include "unlock_fixture.h"

namespace shopvale::paneltest {

using unlocktest::DefaultNow;
using unlocktest::TicksOf;

inline constexpr const char* kPanelAssets = R"({ "assets": [
  { "type": "UnlockerSO", "id": "p.500x600", "fields": { "_unlockPrice": 500, "_timerSeconds": 600 } },
  { "type": "UnlockerSO", "id": "p.500x120", "fields": { "_unlockPrice": 500, "_timerSeconds": 120 } },
  { "type": "UnlockerSO", "id": "p.500x30", "fields": { "_unlockPrice": 500, "_timerSeconds": 30 } },
  { "type": "UnlockerSO", "id": "p.500x5000", "fields": { "_unlockPrice": 500, "_timerSeconds": 5000 } },
  { "type": "CollectibleSO", "id": "p.apple", "fields": { "_name": 501, "_langKey": "product_apple",
      "_size": [0.3, 0.2, 0.25], "_weight": 1, "_price": 2 } },
  { "type": "CollectibleSO", "id": "p.melon", "fields": { "_name": 503, "_langKey": "product_melon",
      "_size": [0.4, 0.3, 0.4], "_weight": 2, "_price": 5 } },
  { "type": "ShelfSO", "id": "s.fruit", "fields": { "_shelfKey": "shelf_fruit_vegetable" } },
  { "type": "ShelfSO", "id": "s.drinks", "fields": { "_shelfKey": "shelf_drinks" } }
] })";

// One shelf with a board, its unlocker, its ShelfInfo and a 3 x 2 x 3 trigger zone in front.
struct ShelfSpec {
    std::string id = "a";
    std::string definition = "p.500x600";
    std::string shelfSO = "s.fruit";
    float paid = 0;
    int64_t unlockedAtTicks = 0;  // 0 = never paid in full
    bool showInfo = true;
    bool changeable = false;
    std::string product{};  // "" = no product yet
    float x = 0;          // the zone's centre on the x axis (shelf at z = 3, zone at z = 0)
};

inline std::string PanelShelfJson(const ShelfSpec& s) {
    const std::string product =
        s.product.empty() ? "" : ", \"_mainCollectible\": \"" + s.product + "\"";
    return sv::Format(R"(
    {{ "id": "shelf.{0}", "name": "Shelf_{0}", "position": [{1}, 0, 3], "components": [
        {{ "type": "BoxCollider", "id": "shelf.{0}.col", "fields": {{ "size": [2, 1, 1] }} }},
        {{ "type": "Shelf", "id": "shelf.{0}.shelf", "fields": {{ "_collider": "shelf.{0}.col",
           "_shelfSpaces": ["shelf.{0}.board"], "_collectibleChangable": {2}{3} }} }} ],
      "children": [ {{ "id": "shelf.{0}.boardObject", "position": [0, 0.8, 0], "components": [
           {{ "type": "ShelfSpace", "id": "shelf.{0}.board", "fields": {{ "_spaceSize": [1.2, 0.5, 0.6] }} }} ] }} ] }},
    {{ "id": "unlocker.{0}", "name": "Unlocker_{0}", "persistentId": "unlocker.{0}", "position": [{1}, 0, 3],
      "components": [
        {{ "type": "Unlocker", "id": "unlocker.{0}.u", "fields": {{
            "_unlockerSO": "{4}", "_lockedComponent": "shelf.{0}.shelf",
            "_showInfo": {5}, "_paidAmount": {6}, "unlockedAt": {{ "m_ticks": {7} }} }} }},
        {{ "type": "UnlockerStateMachine" }} ] }},
    {{ "id": "info.{0}", "name": "ShelfInfo_{0}", "position": [{1}, 1, 0], "components": [
        {{ "type": "BoxCollider", "fields": {{ "isTrigger": true, "size": [3, 2, 3] }} }},
        {{ "type": "ColliderTriggerer", "id": "info.{0}.zone" }},
        {{ "type": "ShelfInfo", "id": "info.{0}.info", "fields": {{ "_shelfSO": "{8}",
           "_shelf": "shelf.{0}.shelf", "_unlocker": "unlocker.{0}.u", "_colTrigger": "info.{0}.zone" }} }} ] }})",
                      s.id, s.x, s.changeable ? "true" : "false", product, s.definition,
                      s.showInfo ? "true" : "false", s.paid, s.unlockedAtTicks, s.shelfSO);
}

// The shelf panel object exactly as the shipped store scene authors it (faces, texts, buttons),
// with its component renamed "panel" for the bootstrap list below.
inline std::string ShippedPanelObjectJson() {
    if (!sv::Engine::Current()) return "";
    std::ifstream in(sv::Engine::Current()->AssetPath("scenes/Shopvale.json"));
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    if (scene.is_discarded()) return "";
    for (const nlohmann::json& o : scene.value("objects", nlohmann::json::array())) {
        if (o.value("id", "") != "shelfInfoPanelObject") continue;
        nlohmann::json copy = o;
        for (nlohmann::json& c : copy["components"])
            if (c.value("type", "") == "ShelfInfoPanel") c["id"] = "panel";
        return copy.dump();
    }
    return "";
}

// The managers in the game's start-up order, the panel, the pointers and the player's hands.
// `panelObject` replaces the panel object (built-in layout) when given.
inline std::string PanelManagersJson(const std::string& extraInit = "",
                                     const std::string& panelObject = "") {
    return R"(
    { "id": "boot", "name": "Bootstrap", "components": [ { "type": "BootstrapManager",
        "fields": { "_initList": ["sounds", "game", "timer", "analytics", "yan", "camera", "money", "registry", "levels",
                                  "panel", "arrow", "circle")" +
           extraInit + R"(] } } ] },
    { "id": "managers", "name": "Managers", "persistentId": "managers", "components": [
        { "type": "AudioSource", "id": "music" },
        { "type": "SoundsManager", "id": "sounds", "fields": { "_musicSource": "music" } },
        { "type": "GameManager", "id": "game" },
        { "type": "TimerManager", "id": "timer" },
        { "type": "AnalyticsManager", "id": "analytics" },
        { "type": "CameraManager", "id": "camera" },
        { "type": "PlayerManager", "id": "money", "fields": { "_playerHands": "hands.col" } },
        { "type": "LevelManager", "id": "registry" },
        { "type": "LevelObjectManager", "id": "levels" },
        { "type": "YAN", "id": "yan", "fields": { "_savedAge": 30 } } ] },
    )" + (panelObject.empty() ? R"({ "id": "panelObject", "name": "ShelfInfoPanel", "components": [ { "type": "ShelfInfoPanel", "id": "panel" } ] })" : panelObject) + R"(,
    { "id": "arrowObject", "name": "ArrowPointer", "components": [ { "type": "ArrowPointer", "id": "arrow" } ] },
    { "id": "circleObject", "name": "CirclePointer", "components": [ { "type": "CirclePointer", "id": "circle" } ] },
    { "id": "cameraObject", "name": "Main Camera", "position": [0, 10, -10], "rotation": [45, 0, 0],
      "components": [ { "type": "Camera", "id": "mainCamera" } ] },
    { "id": "hands", "name": "PlayerHands", "components": [
        { "type": "HandsCollector", "id": "hands.col", "fields": { "_acceptedAll": true, "maxObjects": 8 } } ] })";
}

// The player as the zones see it: a body with a capsule and the player's hands.
class WalkingPlayer : public sv::Component, public IPlayer {
public:
    uint8_t Ticks() const override { return 0; }
    HandsCollector* PlayerHands() const override { return hands; }
    bool CollectingMode() const override { return false; }
    bool DroppingMode() const override { return false; }
    bool IsAutoCollecting() const override { return false; }
    sv::Vector3 MoveInput() const override { return {}; }
    HandsCollector* hands = nullptr;
};

class PanelWorld {
public:
    static constexpr float kDt = 0.02f;  // one physics step per frame
    static constexpr sv::Vector3 kAway{0, 1, -20};

    PanelWorld() {
        sv::AdNetworkSettings ads;
        ads.loadLatency = 0.1f;
        ads.countdownSeconds = 1;
        ads.interactive = true;  // the tests close the ads, as a viewer would
        w.engine.ads().Configure(ads);
        std::string error;
        EXPECT_TRUE(w.engine.assets().LoadJson(kPanelAssets, "panel_assets.json", &error)) << error;
    }

    // Loads the managers and the given objects, makes the walking player and lets the ads load.
    void Load(const std::string& objects, const std::string& extraInit = "") {
        w.Load(PanelManagersJson(extraInit, panelObject) + (objects.empty() ? "" : "," + objects));
        if (::testing::Test::HasFatalFailure()) return;
        sv::GameObject* go = w.engine.scene().CreateGameObject("Player");
        go->SetActive(false);
        go->transform()->SetPosition(kAway);
        auto* body = go->AddComponent<sv::Rigidbody>();
        body->SetUseGravity(false);
        body->SetFreezeRotation(true);
        auto* capsule = go->AddComponent<sv::CapsuleCollider>();
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.6f);
        player = go->AddComponent<WalkingPlayer>();
        player->hands = Hands();
        go->SetActive(true);
        Frames(25);  // start-up, the unlockers' first phases, the first ads arrive
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) w.engine.Step(kDt);
    }
    void WalkTo(sv::Vector3 at, int frames = 3) {
        player->transform()->SetPosition(at);
        Frames(frames);
    }
    // Into the zone of the shelf whose zone is centred at x.
    void EnterZone(float x = 0) { WalkTo({x, 1, 0}); }

    ShelfInfoPanel* Panel() { return ShelfInfoPanel::I(); }
    PlayerManager* Money() { return PlayerManager::I(); }
    YAN* Ads() { return YAN::I(); }
    HandsCollector* Hands() { return w.Component<HandsCollector>("PlayerHands"); }
    Unlocker* UnlockerOf(const std::string& id) {
        if (Unlocker* u = w.UnlockerOf(id)) return u;
        return w.Component<Unlocker>("Unlocker_" + id);  // an unlocker that is not saved
    }
    ShelfInfo* InfoOf(const std::string& id) { return w.Component<ShelfInfo>("ShelfInfo_" + id); }
    Shelf* ShelfOf(const std::string& id) { return w.Component<Shelf>("Shelf_" + id); }
    CollectibleSO* Product(const char* id) { return w.engine.assets().Get<CollectibleSO>(id); }

    void SetBalance(float value) {
        PlayerManager* money = Money();
        if (money->CollectedMoney() > 0) money->RemoveMoney(money->CollectedMoney(), {}, false);
        money->AddMoney(value, {}, /*showNotification=*/false, /*earned=*/false);
    }
    void Carry(const char* product, int n) {
        for (int i = 0; i < n; ++i) {
            Collectible* item = Product(product)->Spawn({}, sv::Quaternion::identity(), nullptr);
            Hands()->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                    /*ignoreLimits=*/true);
        }
    }

    // The pay button's centre on the screen (from the last layout).
    sv::Vector2 PayButtonPoint() {
        w.engine.ui().Layout();
        return Panel()->GetPayButton()->Button()->ScreenRect().Center();
    }
    bool PayButtonShown() {
        sv::UiButton* b = Panel()->GetPayButton()->Button();
        return b->isActiveAndEnabled();
    }
    void PressPay() { w.engine.ui().PointerDown(PayButtonPoint()); }
    void ReleasePay() { w.engine.ui().PointerUp(PayButtonPoint()); }
    void TapPay() {
        PressPay();
        Frames(1);
        ReleasePay();
        Frames(1);
    }
    void Click(sv::UiButton* button) {
        w.engine.ui().Layout();
        w.engine.ui().Click(button->ScreenRect().Center());
        Frames(1);
    }
    // The pay button's texts of the built-in layout.
    sv::UiText* PayText(const char* name) {
        sv::Transform* t = Panel()->GetPayButton()->transform()->Find(name);
        return t ? t->gameObject()->GetComponent<sv::UiText>() : nullptr;
    }
    std::string MainText() { return PayText("MainText")->text(); }
    std::string DescriptionText() {
        sv::UiText* d = PayText("DescriptionText");
        return d->gameObject()->activeSelf() ? d->text() : "(hidden)";
    }

    unlocktest::UnlockWorld w;
    WalkingPlayer* player = nullptr;
    std::string panelObject;  // set before Load: ShippedPanelObjectJson() for the shipped layout
};

}  // namespace shopvale::paneltest

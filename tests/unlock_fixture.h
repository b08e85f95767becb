// Shared set-up for the unlocker and expansion tests: a real engine with the store's managers
// loaded from small JSON scenes (so the scene field names, the start-up order and the saved fields
// are the game's own), a device clock that tests set by hand, a time server that refuses (the
// device clock stays in use unless a test runs a real Daytime server), analytics written to a
// temporary directory, and world labels that write down what the unlockers ask of them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "daytime_server.h"
#include "economy/expansion.h"
#include "economy/level_object.h"
#include "economy/level_object_manager.h"
#include "economy/player_manager.h"
#include "services/timer_manager.h"
#include "economy/unlock_labels.h"
#include "economy/unlocker.h"
#include "economy/unlocker_state_machine.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/log.h"
#include "platform/render/mesh_renderer.h"
#include "platform/utc_clock.h"
#include "save_fixture.h"

namespace shopvale::unlocktest {

using Clock = std::chrono::system_clock;

// 15 January 2024, 12:00:00 UTC: the device clock at the start of every test.
inline Clock::time_point DefaultNow() {
    return Clock::time_point(std::chrono::sys_days{std::chrono::January / 15 / 2024} +
                             std::chrono::hours(12));
}

inline int64_t TicksOf(Clock::time_point t) {
    return DateTimes::ToTicks(DateTimes::FromSystem(t));
}

inline double Seconds(TimeSpan span) {
    return std::chrono::duration<double>(span).count();
}

// The labels the hover UI would make; they keep what they were told.
class PriceLabel : public sv::Component, public IUnlockPriceLabel {
public:
    void UpdateText(float display) override {
        if (keep) updates.push_back(display);
    }
    void UpdateAllText(float display) override {
        if (keep) all.push_back(display);
    }
    float Shown() const {
        return updates.empty() ? (all.empty() ? -1 : all.back()) : updates.back();
    }
    std::vector<float> updates;
    std::vector<float> all;
    bool keep = true;  // false: listen without keeping (allocation checks)
};

class TimerLabel : public sv::Component, public IUnlockTimerLabel {
public:
    void UpdateText(std::string_view value) override {
        if (keep) texts.emplace_back(value);
        lastLength = value.size();
    }
    std::string Shown() const { return texts.empty() ? std::string() : texts.back(); }
    std::vector<std::string> texts;
    size_t lastLength = 0;
    bool keep = true;
};

class RecordingLabels : public IUnlockLabelProvider {
public:
    sv::Component* AddUnlockUI(Unlocker* unlocker) override {
        ++priceMade;
        return Make<PriceLabel>("PriceLabel", unlocker);
    }
    sv::Component* AddUnlockTimerUI(Unlocker* unlocker) override {
        ++timerMade;
        return Make<TimerLabel>("TimerLabel", unlocker);
    }
    void RemoveUI(sv::Component* label) override {
        ++removed;
        label->scene()->Destroy(label->gameObject());
    }
    int priceMade = 0;
    int timerMade = 0;
    int removed = 0;
    bool keep = true;  // whether new labels keep what they are told

private:
    template <class L>
    L* Make(const char* name, Unlocker* unlocker) {
        sv::GameObject* go = sv::Engine::Current()->scene().CreateGameObject(name);
        go->transform()->SetPosition(unlocker->HoverAbove());
        L* label = go->AddComponent<L>();
        label->keep = keep;
        return label;
    }
};

inline constexpr const char* kUnlockAssets = R"({ "assets": [
  { "type": "Mesh", "id": "t.box", "fields": { "parts": [ { "shape": "Box" } ] } },
  { "type": "Material", "id": "t.wood", "fields": { "color": [0.6, 0.4, 0.2, 1] } },
  { "type": "Material", "id": "t.metal", "fields": { "color": [0.7, 0.7, 0.75, 1] } },
  { "type": "Material", "id": "t.locked", "fields": { "color": [0.3, 0.4, 0.9, 0.5], "transparent": true } },
  { "type": "UnlockerSO", "id": "u.25x5", "fields": { "_unlockPrice": 25, "_timerSeconds": 5 } },
  { "type": "UnlockerSO", "id": "u.25x0", "fields": { "_unlockPrice": 25, "_timerSeconds": 0 } },
  { "type": "UnlockerSO", "id": "u.10x0", "fields": { "_unlockPrice": 10, "_timerSeconds": 0 } },
  { "type": "UnlockerSO", "id": "u.50x1800", "fields": { "_unlockPrice": 50, "_timerSeconds": 1800 } },
  { "type": "UnlockerSO", "id": "u.50x3600", "fields": { "_unlockPrice": 50, "_timerSeconds": 3600 } },
  { "type": "ExpansionParameters", "id": "p.fast", "fields": { "_distanceDelayMultiplier": 0, "_animationDuration": 0.5, "_ease": "Linear" } }
] })";

// One locked shelf with two meshes and its unlocker, as scene-file objects.
struct UnlockerSetup {
    std::string id = "a";
    std::string definition = "u.25x5";
    float paid = 0;
    int64_t unlockedAtTicks = 0;  // 0 = the minimum date (never paid in full)
    bool showInfo = true;
    sv::Vector3 position{};
    std::string parent;  // object id of the stage it belongs to, "" = the scene root
};

inline std::string ShelfJson(const UnlockerSetup& u) {
    const std::string parent = u.parent.empty() ? "" : "\"parent\": \"" + u.parent + "\", ";
    return sv::Format(R"(
    {{ "id": "shelf.{0}", "name": "Shelf_{0}", {8}"position": [{1}, {2}, {3}], "components": [
        {{ "type": "BoxCollider", "id": "shelf.{0}.col", "fields": {{ "size": [2, 2, 1] }} }},
        {{ "type": "Shelf", "id": "shelf.{0}.shelf", "fields": {{ "_collider": "shelf.{0}.col" }} }} ],
      "children": [
        {{ "id": "shelf.{0}.top", "components": [ {{ "type": "MeshRenderer", "id": "shelf.{0}.r1",
           "fields": {{ "mesh": "t.box", "material": "t.wood" }} }} ] }},
        {{ "id": "shelf.{0}.legs", "components": [ {{ "type": "MeshRenderer", "id": "shelf.{0}.r2",
           "fields": {{ "mesh": "t.box", "material": "t.metal" }} }} ] }} ] }},
    {{ "id": "unlocker.{0}", "name": "Unlocker_{0}", "persistentId": "unlocker.{0}", {8}"position": [{1}, {2}, {3}],
      "components": [
        {{ "type": "Unlocker", "id": "unlocker.{0}.u", "fields": {{
            "_unlockerSO": "{4}", "_lockedComponent": "shelf.{0}.shelf",
            "_meshes": ["shelf.{0}.r1", "shelf.{0}.r2"], "_lockedMaterial": "t.locked",
            "_showInfo": {5}, "_paidAmount": {6}, "unlockedAt": {{ "m_ticks": {7} }} }} }},
        {{ "type": "UnlockerStateMachine" }} ] }})",
                      u.id, u.position.x, u.position.y, u.position.z, u.definition,
                      u.showInfo ? "true" : "false", u.paid, u.unlockedAtTicks, parent);
}

// The managers, in the bootstrap order of the game, plus the player's hands at `player`.
inline std::string ManagersJson(int currentLevel = 0, sv::Vector3 player = {}) {
    return sv::Format(R"(
    {{ "id": "boot", "name": "Bootstrap", "components": [ {{ "type": "BootstrapManager",
        "fields": {{ "_initList": ["timer", "money", "registry", "analytics", "levels"] }} }} ] }},
    {{ "id": "managers", "name": "Managers", "persistentId": "managers", "components": [
        {{ "type": "TimerManager", "id": "timer" }},
        {{ "type": "PlayerManager", "id": "money", "fields": {{ "_playerHands": "hands.col" }} }},
        {{ "type": "LevelManager", "id": "registry" }},
        {{ "type": "AnalyticsManager", "id": "analytics" }},
        {{ "type": "LevelObjectManager", "id": "levels", "fields": {{ "_currentLevel": {} }} }} ] }},
    {{ "id": "hands", "name": "PlayerHands", "position": [{}, {}, {}], "components": [
        {{ "type": "HandsCollector", "id": "hands.col" }} ] }})",
                      currentLevel, player.x, player.y, player.z);
}

inline std::string SceneJson(const std::string& objects) {
    return R"({ "scene": "Unlock", "objects": [)" + objects + "] }";
}

// The engine, the clocks and the recorders of one test.
class UnlockWorld {
public:
    explicit UnlockWorld(Clock::time_point deviceNow = DefaultNow()) : clock(deviceNow) {
        sv::UtcClock::SetSource(&clock);
        TimerManager::SetServerOverride(
            TimerManager::ServerAddress{"127.0.0.1", test::DaytimeServer::Refused()});
        IUnlockLabelProvider::SetCurrent(&labels);
        sv::Log::SetCapture(&log);
        sv::AnalyticsSettings analytics;
        analytics.directory = dir.path();
        engine.analytics().Configure(analytics);
        engine.analytics().StartDataCollection();
        std::string error;
        EXPECT_TRUE(engine.assets().LoadJson(kUnlockAssets, "unlock_assets.json", &error)) << error;
    }
    ~UnlockWorld() {
        IUnlockLabelProvider::Unregister(&labels);
        sv::Log::SetCapture(nullptr);
        sv::UtcClock::SetSource(nullptr);
        TimerManager::SetServerOverride(std::nullopt);
    }

    void Load(const std::string& objects) {
        std::string error;
        ASSERT_TRUE(engine.LoadSceneJson(SceneJson(objects), "unlock_test.json", &error)) << error;
    }
    // Frames of real time (and, unpaused, the same game time).
    void Step(int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i) engine.Step(dt);
    }
    void StepSeconds(double seconds, float dt = 0.02f) { Step(int(seconds / dt + 0.5), dt); }

    Unlocker* UnlockerOf(const std::string& id) {
        sv::GameObject* go = engine.scene().FindByPersistentId("unlocker." + id);
        return go ? go->GetComponent<Unlocker>() : nullptr;
    }
    template <class T>
    T* Component(const std::string& objectName) {
        sv::GameObject* go = engine.scene().Find(objectName);
        return go ? go->GetComponent<T>() : nullptr;
    }
    sv::Material* Material(const char* id) { return engine.assets().Get<sv::Material>(id); }
    int AnalyticsLines(const std::string& text) {
        const std::string all = savetest::ReadText(engine.analytics().FilePath());
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }
    int LoggedCount(const std::string& text) const {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    sv::ManualUtcSource clock;
    RecordingLabels labels;
    savetest::TempDir dir;
    std::string log;
    sv::Engine engine;
};

}  // namespace shopvale::unlocktest

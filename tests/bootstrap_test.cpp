// Start-up order and singleton registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bootstrap_manager.h"
#include "core/game_manager.h"
#include "core/singleton.h"
#include "platform/engine.h"

namespace shopvale {
namespace {

// Builds small scenes in which components write a line to one shared event list as they start,
// then reads the list and the singletons' I() to see who ran first and who got registered. Most
// scenes are built by hand between BeginLoad and FinishLoad, with the BootstrapManager's list
// filled in before FinishLoad sets the start-up going. The last test loads the same JSON scene
// twice instead.
std::vector<std::string> g_events;

class AlphaManager : public Singleton<AlphaManager> {
  public:
    std::string tag;
    void InitializeStartup() override {
        // The base call does the registering; the event is written after it, so an "init" line
        // means that registration has been through.
        Singleton<AlphaManager>::InitializeStartup();
        g_events.push_back("init " + tag);
    }
    void Awake() override {
        g_events.push_back("awake " + tag + (I() == this ? " (registered)" : ""));
    }
};

// No test puts it in a bootstrap list, which makes it the manager that must stay unregistered.
class BetaManager : public Singleton<BetaManager> {};

// A plain component that reads a manager as soon as it wakes.
class Reader : public sv::Component {
  public:
    void Awake() override {
        g_events.push_back(AlphaManager::I() ? "reader sees alpha" : "reader sees nothing");
    }
};

class BootstrapTest : public ::testing::Test {
  protected:
    // The list is global and outlives each fixture, so lines from an earlier test would shift the
    // indexes checked here.
    void SetUp() override { g_events.clear(); }
    sv::Engine engine;
    // Bound from engine, so it has to be declared after it.
    sv::Scene& scene = engine.scene();

    // The callers do this during a load, so the tag is set before InitializeStartup puts it in an
    // event.
    AlphaManager* AddAlpha(const std::string& tag, bool active = true) {
        auto* go = scene.CreateGameObject("alpha " + tag);
        go->SetActive(active);
        auto* m = go->AddComponent<AlphaManager>();
        m->tag = tag;
        return m;
    }
};

TEST_F(BootstrapTest, RunsBeforeEveryOtherComponentAndSkipsMissingEntries) {
    scene.BeginLoad();
    scene.CreateGameObject("reader")->AddComponent<Reader>();  // earlier in the scene
    AlphaManager* alpha = AddAlpha("a");
    auto* boot = scene.CreateGameObject("bootstrap")->AddComponent<BootstrapManager>();
    // The null entry comes first on purpose: a bootstrap that stopped at it would never reach
    // alpha.
    boot->InitList() = {nullptr, alpha};
    scene.FinishLoad();
    // Three lines are expected: alpha's init, the reader's and alpha's own awake.
    ASSERT_GE(g_events.size(), 3u);
    EXPECT_EQ(g_events[0], "init a");
    EXPECT_EQ(g_events[1], "reader sees alpha");
    EXPECT_EQ(AlphaManager::I(), alpha);
}

TEST_F(BootstrapTest, DuplicateDestroysItsOwnComponentOnly) {
    scene.BeginLoad();
    AlphaManager* first = AddAlpha("first");
    AlphaManager* second = AddAlpha("second");
    sv::GameObject* secondObject = second->gameObject();
    auto* boot = scene.CreateGameObject("bootstrap")->AddComponent<BootstrapManager>();
    // The order of this list decides who wins: the first entry registers and the second finds the
    // place taken.
    boot->InitList() = {first, second};
    scene.FinishLoad();
    EXPECT_EQ(AlphaManager::I(), first);
    // The component is looked up only after a frame has run, which gives its destruction time to
    // take effect.
    engine.Step(0.016f);
    EXPECT_EQ(secondObject->GetComponent<AlphaManager>(), nullptr)
        << "the duplicate component is gone";
    EXPECT_NE(scene.Find("alpha second"), nullptr) << "its object stays";
    EXPECT_EQ(AlphaManager::I(), first);
}

TEST_F(BootstrapTest, ManagerOnInactiveObjectRegisters) {
    scene.BeginLoad();
    AlphaManager* hidden = AddAlpha("hidden", false);
    auto* boot = scene.CreateGameObject("bootstrap")->AddComponent<BootstrapManager>();
    boot->InitList() = {hidden};
    scene.FinishLoad();
    EXPECT_EQ(AlphaManager::I(), hidden);
    EXPECT_FALSE(hidden->awake()) << "registration does not need the object to be active";
}

TEST_F(BootstrapTest, ManagerMissingFromTheListNeverRegisters) {
    scene.BeginLoad();
    scene.CreateGameObject("beta")->AddComponent<BetaManager>();
    // The list stays empty. Beta sits on an active object, yet I() stays null, so waking alone
    // does not register a singleton.
    scene.CreateGameObject("bootstrap")->AddComponent<BootstrapManager>();
    scene.FinishLoad();
    EXPECT_EQ(BetaManager::I(), nullptr);
}

TEST_F(BootstrapTest, NewSceneInstanceReplacesTheDestroyedOne) {
    std::string error;
    // The list names the component id "gm", not the object id "gmo", and the reference points
    // forward to an object that comes later in the text.
    const char* json = R"({"scene":"S","objects":[
        {"id":"boot","name":"Boot","components":[{"type":"BootstrapManager","fields":{"_initList":["gm"]}}]},
        {"id":"gmo","name":"GM","components":[{"type":"GameManager","id":"gm"}]}]})";
    ASSERT_TRUE(engine.LoadSceneJson(json, "S.json", &error)) << error;
    GameManager* before = GameManager::I();
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(engine.LoadSceneJson(json, "S.json", &error)) << error;
    // The old pointer is not read after the reload, nor compared with the new one, since a new
    // object may land at the same address.
    GameManager* after = GameManager::I();
    ASSERT_NE(after, nullptr) << "the reloaded scene's manager registers";
    EXPECT_EQ(after, engine.scene().Find("GM")->GetComponent<GameManager>());
}

}  // namespace
}  // namespace shopvale

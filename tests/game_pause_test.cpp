// The game pause: one-frame delay, the slowed clock, real-speed tweens and the music mute.
#include <gtest/gtest.h>

#include "core/bootstrap_manager.h"
#include "core/game_manager.h"
#include "services/sounds_manager.h"
#include "platform/engine.h"

namespace shopvale {
namespace {

class PauseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sv::Scene& scene = engine.scene();
        scene.BeginLoad();
        auto* managers = scene.CreateGameObject("managers");
        game = managers->AddComponent<GameManager>();
        sounds = managers->AddComponent<SoundsManager>();
        music = managers->AddComponent<sv::AudioSource>();
        auto* boot = scene.CreateGameObject("bootstrap")->AddComponent<BootstrapManager>();
        boot->InitList() = {game, sounds};
        scene.FinishLoad();
        engine.Step(0.016f);
    }
    size_t Resets() { return engine.audio().recorder().Count(sv::AudioEvent::Kind::Reset); }

    sv::Engine engine;
    GameManager* game = nullptr;
    SoundsManager* sounds = nullptr;
    sv::AudioSource* music = nullptr;
};

TEST_F(PauseTest, PauseTakesEffectOneFrameLater) {
    game->PauseGame(true, false);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f);
    EXPECT_FALSE(game->Paused());
    EXPECT_TRUE(sounds->Muted()) << "the music mute is immediate";
    engine.Step(0.016f);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 0.01f);
    EXPECT_FLOAT_EQ(engine.tweens().GlobalTimeScale(), 100.0f);
    EXPECT_TRUE(game->Paused());
}

// The frame on which the pause takes hold must not throw interface tweens forward: at one
// step they would advance by the frame's unpaused step times the new tween scale of 100.
TEST_F(PauseTest, ATweenKeepsRealSpeedThroughTheFrameThePauseTakesHold) {
    float value = 0;
    engine.tweens().To(0.0f, 1.0f, 1.0f, [&value](float v) { value = v; });
    engine.Step(0.016f);
    game->PauseGame(true, false);
    engine.Step(0.016f);  // the pause takes hold during this frame's Update
    EXPECT_TRUE(game->Paused());
    EXPECT_NEAR(value, 0.032f, 0.002f);
    for (int i = 0; i < 10; ++i) engine.Step(0.016f);
    EXPECT_NEAR(value, 0.192f, 0.004f) << "paused: tweens still run at real speed";
}

TEST_F(PauseTest, TwoPausesInOneFrameBothApplyTheSameValues) {
    game->PauseGame(true, false);
    game->PauseGame(true, false);
    engine.Step(0.016f);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 0.01f);
    EXPECT_FLOAT_EQ(engine.tweens().GlobalTimeScale(), 100.0f);
    EXPECT_TRUE(sounds->Muted());
    EXPECT_TRUE(game->Paused());
}

TEST_F(PauseTest, ResumeWhileRunningOnlyUnmutes) {
    sounds->EnableSound(false);
    game->PauseGame(false, true);
    engine.Step(0.016f);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f);
    EXPECT_FALSE(sounds->Muted());
    EXPECT_FALSE(game->Paused());
}

TEST_F(PauseTest, UnmutingAfterAPauseRestartsTheOutputOnce) {
    game->PauseGame(true, false);
    engine.Step(0.016f);
    EXPECT_EQ(Resets(), 0u);
    game->PauseGame(false, true);
    EXPECT_EQ(Resets(), 1u);
    game->PauseGame(false, true);
    EXPECT_EQ(Resets(), 1u) << "resuming twice restarts the output only the first time";
    // The resume waits 0.001 s of game time, which at the paused scale is a few frames.
    for (int i = 0; i < 8; ++i) engine.Step(0.016f);
    EXPECT_FALSE(game->Paused());
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine.tweens().GlobalTimeScale(), 1.0f);
}

TEST_F(PauseTest, MissingSoundManagerEndsThePauseAndKeepsTheOldState) {
    engine.scene().Destroy(sounds);
    engine.Step(0.016f);
    ASSERT_EQ(SoundsManager::I(), nullptr);
    game->PauseGame(true, false);
    engine.Step(0.016f);
    engine.Step(0.016f);
    EXPECT_FALSE(game->Paused());
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace shopvale

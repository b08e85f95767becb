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
    game->PauseGame(/*pause=*/true, /*playMusic=*/false);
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
    game->PauseGame(/*pause=*/true, /*playMusic=*/false);
    engine.Step(0.016f);  // the pause takes hold during this frame's Update
    EXPECT_TRUE(game->Paused());
    EXPECT_NEAR(value, 0.032f, 0.002f);
    for (int i = 0; i < 10; ++i) engine.Step(0.016f);
    EXPECT_NEAR(value, 0.192f, 0.004f) << "paused: tweens still run at real speed";
}

TEST_F(PauseTest, TwoPausesInOneFrameBothApplyTheSameValues) {
    game->PauseGame(/*pause=*/true, /*playMusic=*/false);
    game->PauseGame(/*pause=*/true, /*playMusic=*/false);
    engine.Step(0.016f);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 0.01f);
    EXPECT_FLOAT_EQ(engine.tweens().GlobalTimeScale(), 100.0f);
    EXPECT_TRUE(sounds->Muted());
    EXPECT_TRUE(game->Paused());
}

// An ad that fails to show asks for the pause and then, a frame later, for the resume, before
// the pause has taken hold: the game must end up running, not stuck slowed down.
TEST_F(PauseTest, AResumeAskedForWhileThePauseIsOnItsWayWins) {
    for (int framesBetween : {0, 1}) {
        game->PauseGame(/*pause=*/true, /*playMusic=*/false);
        for (int i = 0; i < framesBetween; ++i) engine.Step(0.016f);
        game->PauseGame(/*pause=*/false, /*playMusic=*/true);
        for (int i = 0; i < 30; ++i) engine.Step(0.016f);  // half a second
        EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f) << framesBetween << " frames between";
        EXPECT_FLOAT_EQ(engine.tweens().GlobalTimeScale(), 1.0f) << framesBetween;
        EXPECT_FALSE(game->Paused()) << framesBetween;
        EXPECT_FALSE(sounds->Muted()) << framesBetween;
    }
    game->PauseGame(/*pause=*/true, /*playMusic=*/false);  // and a pause on its own still pauses
    engine.Step(0.016f);
    EXPECT_TRUE(game->Paused());
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 0.01f);
}

TEST_F(PauseTest, ResumeWhileRunningOnlyUnmutes) {
    sounds->EnableSound(false);
    game->PauseGame(/*pause=*/false, /*playMusic=*/true);
    engine.Step(0.016f);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f);
    EXPECT_FALSE(sounds->Muted());
    EXPECT_FALSE(game->Paused());
}

TEST_F(PauseTest, UnmutingAfterAPauseRestartsTheOutputOnce) {
    game->PauseGame(/*pause=*/true, /*playMusic=*/false);
    engine.Step(0.016f);
    EXPECT_EQ(Resets(), 0u);
    game->PauseGame(/*pause=*/false, /*playMusic=*/true);
    EXPECT_EQ(Resets(), 1u);
    game->PauseGame(/*pause=*/false, /*playMusic=*/true);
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
    game->PauseGame(/*pause=*/true, /*playMusic=*/false);
    engine.Step(0.016f);
    engine.Step(0.016f);
    EXPECT_FALSE(game->Paused());
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace shopvale

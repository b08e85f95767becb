// Sound: the effect and music volumes of SoundsManager as the output hears them (through the
// recording backend), the sliders, the pause mute and output reset, clip synthesis, the bounded
// recorder, and the SDL output opened for real on SDL's dummy driver (mixing, looping music,
// mute, reset, voice stealing, and a clip played by the device's own thread).
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.h"
#include "services/audio_collection.h"
#include "services/sounds_manager.h"
#include "platform/audio_sdl.h"
#include "platform/audio_synth.h"
#include "platform/engine.h"
#include "platform/ui/slider.h"
#include "case_names.h"

namespace shopvale {
namespace {

using sv::AudioClip;
using sv::AudioEvent;

// Plays sounds through SoundsManager and reads volumes and positions back from the recording
// backend, renders clips straight from the synth, and mixes voices in the SDL output. Both
// fixtures load these clips into an engine: SoundsTest also builds a scene and steps it so that
// Start has run, while SdlAudioTest mostly sends events to the output by hand. SDL tests that
// compare samples pause the device first and pull the frames themselves. A collection here holds
// at most one clip, so the sound it plays is known in advance.
constexpr const char* kClips = R"({ "assets": [
  { "type": "AudioClip", "id": "beep", "fields": { "wave": "Square", "frequency": 1000, "duration": 0.05, "gain": 0.5 } },
  { "type": "AudioClip", "id": "pick", "fields": { "wave": "Sine", "frequency": 600, "frequencyEnd": 900, "duration": 0.05 } },
  { "type": "AudioClip", "id": "step", "fields": { "wave": "Noise", "frequency": 150, "duration": 0.04, "gain": 0.2 } },
  { "type": "AudioClip", "id": "tune", "fields": { "wave": "Triangle", "frequency": 220, "duration": 0.2, "notes": [0, 12] } },
  { "type": "AudioCollectionSO", "id": "collect", "fields": { "_soundsSet": ["pick"] } },
  { "type": "AudioCollectionSO", "id": "steps", "fields": { "_soundsSet": ["step"] } },
  { "type": "AudioCollectionSO", "id": "none", "fields": { "_soundsSet": [] } }
] })";

// A SoundsManager with its music source, configured from a small scene file.
class SoundsTest : public ::testing::Test {
protected:
    // Loads the clips, then a scene whose text carries the given volumes as saved field values,
    // and steps once. The sound volumes are therefore in place before Start runs, as they would be
    // after a restore. Naming another collection changes what pick-ups play.
    void Load(float music, float sfx, const char* collect = "collect", bool sliders = false) {
        std::string error;
        ASSERT_TRUE(engine.assets().LoadJson(kClips, "clips.json", &error)) << error;
        // The fragment begins with a comma because it is pasted behind the last field of the
        // SoundsManager object; without sliders it is empty and the JSON stays valid.
        const std::string sliderFields =
            sliders ? R"(, "_sfxSlider": "sfxSlider", "_musicSlider": "musicSlider")" : "";
        const std::string scene = R"({ "scene": "Sounds", "version": 1, "objects": [
          { "id": "boot", "name": "Bootstrap", "components": [
            { "type": "BootstrapManager", "fields": { "_initList": ["sounds"] } } ] },
          { "id": "ui", "name": "Settings", "components": [
            { "type": "Slider", "id": "sfxSlider", "fields": { "value": 0.3 } },
            { "type": "Slider", "id": "musicSlider", "fields": { "value": 0.3 } } ] },
          { "id": "snd", "name": "SoundsManager", "components": [
            { "type": "SoundsManager", "id": "sounds", "fields": { "_musicVolume": )" +
                                  std::to_string(music) + R"(, "_sfxVolume": )" +
                                  std::to_string(sfx) +
                                  R"(, "_musicSource": "music", "_collectSounds": ")" + collect +
                                  R"(", "_stepSounds": "steps")" + sliderFields + R"( } },
            { "type": "AudioSource", "id": "music", "fields": { "clip": "tune", "loop": true, "playOnAwake": true } } ] }
        ] })";
        ASSERT_TRUE(engine.LoadSceneJson(scene, "sounds.json", &error)) << error;
        engine.Step(0.02f);  // Start
        sounds = SoundsManager::I();
        ASSERT_NE(sounds, nullptr);
        beep = engine.assets().Get<AudioClip>("beep");
    }

    sv::RecordingAudioBackend& rec() { return engine.audio().recorder(); }
    // Volume of the last one-shot the output was asked for.
    float LastOneShot() {
        // Searches from the newest event back, since music events may have been recorded after the
        // one-shot.
        for (auto it = rec().events().rbegin(); it != rec().events().rend(); ++it)
            if (it->kind == AudioEvent::Kind::OneShot) return it->volume;
        ADD_FAILURE() << "no one-shot played";
        // No expected volume is negative, so the caller's comparison fails as well.
        return -1;
    }
    float LastMusicVolume() {
        for (auto it = rec().events().rbegin(); it != rec().events().rend(); ++it)
            if (it->kind == AudioEvent::Kind::SourceVolume) return it->volume;
        // Without a recorded volume change, the source's own volume is what counts.
        return sounds->MusicSource()->volume();
    }

    sv::Engine engine;
    SoundsManager* sounds = nullptr;
    AudioClip* beep = nullptr;
};

// One row of the volume rule: the effects volume handed to SetSfXVolume and the volumes that must
// reach the output.
struct EffectCase {
    float sfx;
    float beep;    // cashbox beep, PlayClipAtPoint(clip, position, 0.4)
    float pickup;  // pick-up sound, 0.75 x sfx x sfx
};

class EffectVolumeTest : public SoundsTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectVolumeTest, EffectsPlayAtTheRuleVolumes) {
    const EffectCase& c = GetParam();
    Load(1, 1);
    // Goes through the setter, not the loaded field, so out-of-range and NaN values test the
    // setter's own handling.
    sounds->SetSfXVolume(c.sfx);
    // Drops what loading recorded, so the count of three at the end covers just the beep, the
    // pick-up and the step.
    rec().Clear();
    sounds->PlayClipAtPoint(beep, {1, 2, 3}, 0.4f);
    EXPECT_NEAR(LastOneShot(), c.beep, 1e-6f) << "sfx " << c.sfx;
    EXPECT_EQ(rec().events().back().position.z, 3.0f);
    EXPECT_EQ(rec().events().back().asset, beep) << "the output gets the clip itself";
    sounds->PlayPickupSound({0, 0, 0});
    EXPECT_NEAR(LastOneShot(), c.pickup, 1e-6f) << "sfx " << c.sfx;
    EXPECT_EQ(rec().events().back().clip, "pick");
    sounds->PlayStepSound({0, 0, 0}, 0.1f);
    EXPECT_NEAR(LastOneShot(), c.pickup, 1e-6f) << "the modifier does not change a step";
    EXPECT_EQ(rec().Count(AudioEvent::Kind::OneShot), 3u);
}

INSTANTIATE_TEST_SUITE_P(Sounds, EffectVolumeTest,
                         ::testing::Values(EffectCase{1, 0.4f, 0.75f},
                                           EffectCase{0.5f, 0.2f, 0.1875f}, EffectCase{0, 0, 0},
                                           EffectCase{2, 0.4f, 0.75f}, EffectCase{-1, 0, 0},
                                           EffectCase{NAN, 0.4f, 0.75f}),
    [](const auto& info) { return shopvale::test::CaseName("Sfx", info.param.sfx); });

TEST_F(SoundsTest, MissingClipsAndEmptyCollectionsPlayNothing) {
    Load(1, 1, "none");
    rec().Clear();
    // Three ways to have nothing to play: an empty collection here, then a null sound and a null
    // clip. None of them may reach the output.
    sounds->PlayPickupSound({0, 0, 0});
    sounds->PlaySound({0, 0, 0}, nullptr);
    sounds->PlayClipAtPoint(nullptr, {0, 0, 0}, 1);
    EXPECT_EQ(rec().Count(AudioEvent::Kind::OneShot), 0u);
    // Only the pick-up collection was emptied; steps still find their clip.
    EXPECT_NE(sounds->GetStepAudio(), nullptr);
}

struct MusicCase {
    float saved;   // music volume restored before start
    float source;  // source volume after start
};

class MusicVolumeTest : public SoundsTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(MusicVolumeTest, StartAppliesTheSavedMusicVolumeAt22Percent) {
    Load(GetParam().saved, 1);
    // Checks the source itself first, then what was reported to the output, since a volume that is
    // set but not passed on would go unheard.
    EXPECT_NEAR(sounds->MusicSource()->volume(), GetParam().source, 1e-6f);
    EXPECT_NEAR(LastMusicVolume(), GetParam().source, 1e-6f) << "and the output hears it";
    // Holds for the saved volume 0 too: silent music keeps playing, so raising the slider later
    // brings it back.
    EXPECT_TRUE(sounds->MusicSource()->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Sounds, MusicVolumeTest,
                         ::testing::Values(MusicCase{1, 0.22f}, MusicCase{0.5f, 0.11f},
                                           MusicCase{0, 0}, MusicCase{3, 0.22f}),
    [](const auto& info) { return shopvale::test::CaseName("Saved", info.param.saved); });

TEST_F(SoundsTest, SlidersShowTheValuesQuietlyAndDriveTheVolumes) {
    Load(0.5f, 0.25f, "collect", true);
    sv::Slider* sfx = sounds->SfxSlider();
    sv::Slider* music = sounds->MusicSlider();
    ASSERT_NE(sfx, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(sfx->value(), 0.25f) << "shows the loaded effects volume";
    EXPECT_FLOAT_EQ(music->value(), 0.5f);
    // Counts the bar's notifications, to tell a value that is only shown from one that the player
    // sets.
    int heard = 0;
    sfx->onValueChanged.AddListener([&](float) { ++heard; });
    sfx->SetValueWithoutNotify(0.9f);
    EXPECT_EQ(heard, 0);
    EXPECT_FLOAT_EQ(sounds->SfxVolume(), 0.25f) << "showing a value changes nothing";
    sfx->SetValue(0.8f);
    EXPECT_EQ(heard, 1);
    EXPECT_FLOAT_EQ(sounds->SfxVolume(), 0.8f) << "the player's drag sets the volume";
    music->SetValue(1);
    // A full bar means 22 percent at the source, the same factor as at start.
    EXPECT_NEAR(sounds->MusicSource()->volume(), 0.22f, 1e-6f);
    music->SetValue(5);  // beyond the bar's range: clamped by the bar
    EXPECT_FLOAT_EQ(music->value(), 1);
}

TEST_F(SoundsTest, ResumingAfterAMutedPauseRestartsTheOutputOnce) {
    Load(1, 1);
    // Counts Reset events afresh at each call, so the checks below follow the total as it grows.
    auto resets = [&] { return rec().Count(AudioEvent::Kind::Reset); };
    sounds->EnableSound(false);
    EXPECT_TRUE(sounds->MusicSource()->mute());
    EXPECT_TRUE(sounds->Muted());
    EXPECT_EQ(resets(), 0u) << "muting does not touch the output";
    sounds->EnableSound(true);
    EXPECT_EQ(resets(), 1u);
    EXPECT_FALSE(sounds->MusicSource()->mute());
    EXPECT_TRUE(sounds->MusicSource()->isPlaying()) << "the music starts again after the reset";
    sounds->EnableSound(true);
    EXPECT_EQ(resets(), 1u) << "a second resume does not reset again";
    // The output was reset before the music was played again.
    const auto& ev = rec().events();
    // Both indices start at the log's size, which stands for not found, and the loop leaves the
    // last match in each. The play from loading lies before the reset, so the comparison holds
    // only if the music was played again afterwards.
    size_t reset = ev.size(), play = ev.size();
    for (size_t i = 0; i < ev.size(); ++i) {
        if (ev[i].kind == AudioEvent::Kind::Reset) reset = i;
        if (ev[i].kind == AudioEvent::Kind::SourcePlay) play = i;
    }
    EXPECT_LT(reset, play);
    EXPECT_TRUE(ev[play].loop);
}

struct EarCase {
    sv::Vector3 at;  // where the sound plays; the listener is at the origin facing +Z
    float gain, pan;
};

class ListenerTest : public SoundsTest, public ::testing::WithParamInterface<EarCase> {};

TEST_P(ListenerTest, OneShotsArePlacedAroundTheListener) {
    Load(1, 1);
    // The new object stays at the origin facing +Z, so the case's position is also the offset from
    // the ears.
    sv::GameObject* ears = engine.scene().CreateGameObject("Ears");
    ears->AddComponent<sv::AudioListener>();
    rec().Clear();
    sounds->PlayClipAtPoint(beep, GetParam().at, 1);
    // This refers into the recorder's log, so it is read before the next sound adds an event.
    const AudioEvent& e = rec().events().back();
    EXPECT_FLOAT_EQ(e.volume, 1) << "the requested volume is kept as asked";
    EXPECT_NEAR(e.spatialGain, GetParam().gain, 1e-5f);
    EXPECT_NEAR(e.pan, GetParam().pan, 1e-5f);
    ears->SetActive(false);
    sounds->PlayClipAtPoint(beep, GetParam().at, 1);
    EXPECT_EQ(rec().events().back().spatialGain, 1.0f) << "no listener: heard as it is";
    EXPECT_EQ(rec().events().back().pan, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Sounds, ListenerTest,
                         ::testing::Values(EarCase{{0, 0, 0}, 1, 0}, EarCase{{0, 0, 0.5f}, 1, 0},
                                           EarCase{{0, 0, 4}, 0.25f, 0},
                                           EarCase{{2, 0, 0}, 0.5f, 1},
                                           EarCase{{-10, 0, 0}, 0.1f, -1}),
    [](const auto& info) {
                             const sv::Vector3 at = info.param.at;
                             return shopvale::test::CaseName("At", at.x, at.y, at.z);
                         });

TEST_F(SoundsTest, AClipThatDoesNotLoopStopsPlayingAtItsEnd) {
    Load(1, 1);
    sv::GameObject* go = engine.scene().CreateGameObject("Feet");
    auto* feet = go->AddComponent<sv::AudioSource>();
    feet->SetClip(engine.assets().Get<AudioClip>("step"));  // 0.04 s
    feet->Play();
    EXPECT_TRUE(feet->isPlaying());
    // Half of the clip's 0.04 s has passed, so it must still play; the next step brings the total
    // to 0.05 s, past its end.
    engine.Step(0.02f);
    EXPECT_TRUE(feet->isPlaying());
    engine.Step(0.03f);
    EXPECT_FALSE(feet->isPlaying());
    EXPECT_TRUE(sounds->MusicSource()->isPlaying()) << "looping music goes on";
}

// ---------------------------------------------------------------------------------------------
// Synthesis and the recorder
// ---------------------------------------------------------------------------------------------

int ZeroCrossings(const std::vector<float>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

TEST(AudioSynthTest, RendersTheClipAtItsLengthWithinItsGainAndStartsAndEndsQuietly) {
    AudioClip clip;
    clip.wave = AudioClip::Wave::Sine;
    clip.frequency = 1000;
    clip.duration = 0.1f;
    clip.gain = 0.5f;
    std::vector<float> s;
    sv::SynthesizeClip(clip, 48000, s);
    // 0.1 s at 48000 samples per second.
    ASSERT_EQ(s.size(), 4800u);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.5f + 1e-6f);
    // The lower bound shows that the gain is really reached; a silent clip would pass the upper
    // bound alone.
    EXPECT_GT(peak, 0.45f);
    EXPECT_LT(std::fabs(s.front()), 1e-3f);
    EXPECT_LT(std::fabs(s.back()), 1e-3f);
    // 1 kHz for 0.1 s: about 200 zero crossings.
    EXPECT_NEAR(ZeroCrossings(s, 0, s.size()), 200, 4);
}

TEST(AudioSynthTest, NotesStepThePitchAndSweepsGlide) {
    AudioClip tune;
    tune.wave = AudioClip::Wave::Square;
    tune.frequency = 400;
    tune.duration = 0.2f;
    tune.notes = {0, 12};  // an octave up for the second half
    std::vector<float> s;
    sv::SynthesizeClip(tune, 48000, s);
    ASSERT_EQ(s.size(), 9600u);
    const int low = ZeroCrossings(s, 0, 4800), high = ZeroCrossings(s, 4800, 9600);
    // 400 Hz for 0.1 s is 40 cycles, so 80 crossings. Twelve semitones double the pitch, which
    // gives 160 in the second half.
    EXPECT_NEAR(low, 80, 3);
    EXPECT_NEAR(high, 160, 3);

    AudioClip sweep;
    sweep.frequency = 400;
    sweep.frequencyEnd = 800;
    sweep.duration = 0.2f;
    sv::SynthesizeClip(sweep, 48000, s);
    // The glide has no fixed pitch to count, so the test asks only that the second half crosses
    // zero more often.
    EXPECT_LT(ZeroCrossings(s, 0, 4800), ZeroCrossings(s, 4800, 9600));
}

TEST(AudioSynthTest, DecayFadesAndNoiseIsTheSameEveryTime) {
    AudioClip step;
    step.wave = AudioClip::Wave::Noise;
    step.frequency = 150;
    step.duration = 0.2f;
    step.decay = 30;
    std::vector<float> a, b;
    sv::SynthesizeClip(step, 22050, a);
    sv::SynthesizeClip(step, 22050, b);
    // Compares the samples exactly, so the noise must come from a sequence that starts over at
    // each rendering, not from shared random state.
    EXPECT_EQ(a, b);
    auto energy = [&](size_t from, size_t to) {
        double e = 0;
        for (size_t i = from; i < to; ++i) e += a[i] * a[i];
        return e;
    };
    // Both windows are 1000 samples long and lie within the clip's 4410 samples (0.2 s at 22050),
    // so their sums compare directly.
    EXPECT_GT(energy(0, 1000), 20 * energy(3000, 4000)) << "the thud fades";
}

TEST(AudioSynthTest, BrokenParametersGiveASafeClip) {
    struct Case {
        float duration, gain, frequency;
        size_t samples;
    };
    // At 8000 samples per second, 0.1 s gives 800 samples. A NaN or negative duration gives none,
    // and a huge one is cut to 60 s, so a bad value cannot ask for endless memory. Broken gains
    // and frequencies keep the length and must still yield finite samples within full scale.
    const Case cases[] = {{NAN, 0.5f, 440, 0},   {-1, 0.5f, 440, 0},  {1e9f, 0.5f, 440, 60 * 8000},
                          {0.1f, NAN, 440, 800}, {0.1f, 7, NAN, 800}, {0.1f, 0.5f, -5, 800}};
    for (const Case& c : cases) {
        AudioClip clip;
        clip.duration = c.duration;
        clip.gain = c.gain;
        clip.frequency = c.frequency;
        std::vector<float> s;
        sv::SynthesizeClip(clip, 8000, s);
        EXPECT_EQ(s.size(), c.samples) << c.duration;
        for (float v : s) {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_LE(std::fabs(v), 1.0f);
        }
    }
}

TEST(AudioRecorderTest, KeepsRecentEventsInItsRoomAndCountsThemAll) {
    sv::RecordingAudioBackend rec;
    AudioEvent e{AudioEvent::Kind::OneShot, "clip.step1"};
    // Fills the log to its capacity first, so that any allocation counted below would come from
    // growth past that point.
    for (size_t i = 0; i < sv::RecordingAudioBackend::kCapacity; ++i) rec.Handle(e);
    sv::test::AllocationCounter allocations;
    for (int i = 0; i < 10000; ++i) {
        // Numbers the events through their volume, so the last one can be recognised as 9999.
        e.volume = float(i);
        rec.Handle(e);
    }
    EXPECT_EQ(allocations.Count(), 0u) << "a long run does not grow the log";
    EXPECT_LE(rec.events().size(), sv::RecordingAudioBackend::kCapacity);
    EXPECT_EQ(rec.events().back().volume, 9999.0f) << "the newest is kept";
    // The count includes events that have already left the log, so it may exceed the number still
    // held.
    EXPECT_EQ(rec.Count(AudioEvent::Kind::OneShot), sv::RecordingAudioBackend::kCapacity + 10000);
    rec.Clear();
    EXPECT_EQ(rec.Count(AudioEvent::Kind::OneShot), 0u);
}

// ---------------------------------------------------------------------------------------------
// The SDL output on the dummy driver
// ---------------------------------------------------------------------------------------------

class SdlAudioTest : public ::testing::Test {
protected:
    // The driver variable must be set before Open, because SDL reads it when its audio starts.
    // With the dummy driver the tests need no sound hardware.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(output.Open(&error)) << error;
        std::string loadError;
        ASSERT_TRUE(engine.assets().LoadJson(kClips, "clips.json", &loadError)) << loadError;
        beep = engine.assets().Get<AudioClip>("beep");
        tune = engine.assets().Get<AudioClip>("tune");
    }

    AudioEvent OneShot(const AudioClip* clip, float volume) {
        AudioEvent e{AudioEvent::Kind::OneShot, clip->id()};
        e.asset = clip;
        e.volume = volume;
        return e;
    }
    // Builds an event for a playing source. The key is what ties later volume, mute and stop
    // events to the voice that the play event started. A null clip is allowed here and leaves the
    // name empty, unlike in OneShot.
    AudioEvent Source(AudioEvent::Kind kind, const AudioClip* clip, uint64_t key) {
        AudioEvent e{kind, clip ? clip->id() : ""};
        e.asset = clip;
        e.sourceKey = key;
        e.volume = 1;
        e.loop = true;
        return e;
    }
    // Mixes on the test's own thread into interleaved stereo, so there are two floats per frame,
    // with left at 2 * f and right at 2 * f + 1. Callers pause the device first; otherwise its
    // thread would advance the same voices and use up frames the test expects to see.
    std::vector<float> Mix(int frames) {
        std::vector<float> out(size_t(frames) * 2);
        output.MixFrames(out.data(), frames);
        return out;
    }
    static float Peak(const std::vector<float>& s) {
        float p = 0;
        for (float v : s) p = std::max(p, std::fabs(v));
        return p;
    }

    sv::Engine engine;
    // Declared after the engine and so destroyed before it, while the clips the output was given
    // still exist.
    sv::SdlAudioOutput output;
    AudioClip* beep = nullptr;
    AudioClip* tune = nullptr;
};

TEST_F(SdlAudioTest, OpensOnTheDummyDriverAndItsThreadPlaysAClipToTheEnd) {
    EXPECT_EQ(output.driverName(), "dummy");
    EXPECT_GT(output.sampleRate(), 0);
    output.Handle(OneShot(beep, 1));
    EXPECT_EQ(output.activeVoices(), 1);
    // The device's thread mixes on its own; wait (bounded) until it has played the clip out.
    const uint64_t clipFrames = sv::ClipSampleCount(*beep, output.sampleRate());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for both conditions: the voice has ended and at least a clip's worth of frames was
    // mixed. The deadline turns a stuck device into failed expectations instead of a hanging test.
    while ((output.activeVoices() > 0 || output.framesMixed() < clipFrames) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(output.activeVoices(), 0) << "the voice is free again";
    EXPECT_GE(output.framesMixed(), clipFrames);
    EXPECT_GT(output.peak(), 0.1f) << "the clip was heard";
}

TEST_F(SdlAudioTest, EventsWhileTheDeviceThreadMixesKeepTheVoicesWhole) {
    // The device's thread mixes all along; every event takes the device's lock, so the thread
    // never sees a voice half-written (the thread sanitizer build checks this test).
    const uint64_t start = output.framesMixed();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int round = 0;
    // Runs at least 200 rounds, and longer if needed until the device has mixed 4096 frames, so
    // that events and mixing really overlap.
    while ((round < 200 || output.framesMixed() < start + 4096) &&
           std::chrono::steady_clock::now() < deadline) {
        output.Handle(OneShot(beep, 0.5f));
        output.Handle(Source(AudioEvent::Kind::SourcePlay, tune, 7));
        AudioEvent v = Source(AudioEvent::Kind::SourceVolume, tune, 7);
        v.volume = float(round % 10) / 10;
        output.Handle(v);
        // Every seventh round stops the music, so the next round's play starts a voice anew where
        // the other rounds restart a running one.
        if (round % 7 == 0) output.Handle(Source(AudioEvent::Kind::SourceStop, tune, 7));
        EXPECT_LE(output.activeVoices(), sv::SdlAudioOutput::kVoices);
        ++round;
        std::this_thread::yield();
    }
    EXPECT_GE(output.framesMixed(), start + 4096) << "the device's thread mixed meanwhile";
    EXPECT_LE(output.peak(), 1.0f);
}

TEST_F(SdlAudioTest, OneShotsMixAtTheirVolumeAndEnd) {
    output.SetPaused(true);
    output.Handle(OneShot(beep, 0.5f));
    const size_t frames = sv::ClipSampleCount(*beep, output.sampleRate());
    std::vector<float> rendered;
    // Renders the clip separately at the output's rate as a reference for the mixed samples.
    sv::SynthesizeClip(*beep, output.sampleRate(), rendered);
    // Asks for 64 frames more than the clip has, to see the silence after its end.
    const std::vector<float> out = Mix(int(frames) + 64);
    for (size_t f = 0; f < frames; f += 97) {
        // The one-shot's volume of 0.5 times the output's headroom factor of 0.8.
        EXPECT_NEAR(out[2 * f], rendered[f] * 0.5f * 0.8f, 1e-5f) << f;
        EXPECT_EQ(out[2 * f], out[2 * f + 1]) << "centred";
    }
    for (size_t f = frames; f < frames + 64; ++f)
        EXPECT_EQ(out[2 * f], 0.0f) << "silent after the end";
    EXPECT_EQ(output.activeVoices(), 0);
    EXPECT_EQ(output.renderedClips(), 1);
    output.Handle(OneShot(beep, 0.5f));
    EXPECT_EQ(output.renderedClips(), 1) << "rendered once";
}

TEST_F(SdlAudioTest, OneShotsTakeTheirPlaceBetweenTheSpeakers) {
    output.SetPaused(true);
    struct Case {
        float pan, gain, left, right;
    };
    // Pan lowers only the far side: 0.5 leaves the right at 1 and halves the left. Distance gain
    // scales both, so pan -1 with gain 0.5 gives 0.4 * 1 * 0.5 = 0.2 on the left and nothing on
    // the right.
    for (const Case& c :
         {Case{0, 1, 1, 1}, Case{1, 1, 0, 1}, Case{-1, 0.5f, 1, 0}, Case{0.5f, 1, 0.5f, 1}}) {
        AudioEvent e = OneShot(beep, 1);
        e.pan = c.pan;
        e.spatialGain = c.gain;
        output.Handle(e);
        const std::vector<float> out = Mix(1200);  // past the fade-in (4 ms, 192 frames at 48 kHz)
        // Samples four frames from frame 1000 on: even indices are the left channel, odd ones the
        // right.
        const float l = Peak({out[2000], out[2002], out[2004], out[2006]});
        const float r = Peak({out[2001], out[2003], out[2005], out[2007]});
        const float full = 0.5f * 0.8f;  // the clip's square wave at its gain, times the headroom
        EXPECT_NEAR(l, full * c.left * c.gain, 1e-4f) << c.pan;
        EXPECT_NEAR(r, full * c.right * c.gain, 1e-4f) << c.pan;
        // The beep lasts 0.05 s, 2400 frames at 48 kHz. A rest left playing would add to the next
        // case's peaks.
        Mix(4000);  // let it finish
    }
}

TEST_F(SdlAudioTest, MusicLoopsAndFollowsVolumeMuteAndStop) {
    output.SetPaused(true);
    output.Handle(Source(AudioEvent::Kind::SourcePlay, tune, 7));
    const int length = int(sv::ClipSampleCount(*tune, output.sampleRate()));
    EXPECT_GT(Peak(Mix(length)), 0.05f);
    // The first mix used up the whole clip, so sound here can only come from looping.
    EXPECT_GT(Peak(Mix(length / 2)), 0.05f) << "it goes round again";
    EXPECT_EQ(output.activeVoices(), 1);

    AudioEvent mute = Source(AudioEvent::Kind::SourceMute, tune, 7);
    mute.muted = true;
    output.Handle(mute);
    EXPECT_EQ(Peak(Mix(1000)), 0.0f);
    // Unmuted before the volume goes to 0, so that the next silence is due to the volume alone.
    mute.muted = false;
    output.Handle(mute);
    AudioEvent quiet = Source(AudioEvent::Kind::SourceVolume, tune, 7);
    quiet.volume = 0.0f;
    output.Handle(quiet);
    EXPECT_EQ(Peak(Mix(1000)), 0.0f);
    quiet.volume = 1;
    output.Handle(quiet);
    // Neither the mute nor the zero volume ended the voice, so it sounds again without a new play
    // event.
    EXPECT_GT(Peak(Mix(length)), 0.05f);

    output.Handle(Source(AudioEvent::Kind::SourcePlay, tune, 7));
    // The same key finds the voice already in use; a second voice would double the music.
    EXPECT_EQ(output.activeVoices(), 1) << "playing again restarts its own voice";
    output.Handle(Source(AudioEvent::Kind::SourceStop, tune, 7));
    EXPECT_EQ(output.activeVoices(), 0);
    EXPECT_EQ(Peak(Mix(1000)), 0.0f);
}

TEST_F(SdlAudioTest, ResetReopensTheDeviceWithItsFormatAndStopsEverything) {
    const int rate = output.sampleRate();
    output.Handle(Source(AudioEvent::Kind::SourcePlay, tune, 7));
    output.Handle(OneShot(beep, 1));
    output.Handle({AudioEvent::Kind::Reset, ""});
    EXPECT_TRUE(output.isOpen());
    EXPECT_EQ(output.reopenCount(), 1u);
    // Clip lengths and renderings depend on the rate, so the reopened device must keep it.
    EXPECT_EQ(output.sampleRate(), rate);
    EXPECT_EQ(output.activeVoices(), 0);
    output.Handle(Source(AudioEvent::Kind::SourcePlay, tune, 7));
    EXPECT_EQ(output.activeVoices(), 1) << "the music can start again";
}

TEST_F(SdlAudioTest, BusyVoicesGiveWayToNewOneShotsButMusicKeepsItsVoice) {
    output.SetPaused(true);
    output.Handle(Source(AudioEvent::Kind::SourcePlay, tune, 7));
    // With the music holding one voice, kVoices - 1 are left for kVoices + 10 one-shots, so the
    // last 11 have to take over voices of earlier one-shots.
    for (int i = 0; i < sv::SdlAudioOutput::kVoices + 10; ++i) output.Handle(OneShot(beep, 1));
    EXPECT_EQ(output.activeVoices(), sv::SdlAudioOutput::kVoices);
    const std::vector<float> out = Mix(256);
    EXPECT_LE(Peak(out), 1.0f) << "the sum is clipped, never beyond full scale";
    output.Handle(Source(AudioEvent::Kind::SourceStop, tune, 7));
    // Stopping by key frees a voice only if the music still had one, so the drop by one shows that
    // it was not taken.
    EXPECT_EQ(output.activeVoices(), sv::SdlAudioOutput::kVoices - 1)
        << "the music was still there";
}

TEST_F(SdlAudioTest, MixingAllocatesNothing) {
    output.SetPaused(true);
    output.Handle(Source(AudioEvent::Kind::SourcePlay, tune, 7));
    output.Handle(OneShot(beep, 1));
    std::vector<float> out(2048);
    // Starts after the clips were handed over and the buffer was made, so only mixing is measured.
    // The counter sees just its own thread, which is why MixFrames is called here and not left to
    // the device.
    sv::test::AllocationCounter allocations;
    // 51200 frames are more than a second at 48 kHz, enough for the beep to end and the tune to
    // loop several times.
    for (int i = 0; i < 50; ++i) output.MixFrames(out.data(), 1024);
    EXPECT_EQ(allocations.Count(), 0u);
}

TEST_F(SdlAudioTest, InstalledOnTheEngineItPicksUpTheMusicAlreadyPlaying) {
    output.SetPaused(true);
    sv::GameObject* go = engine.scene().CreateGameObject("Music");
    auto* music = go->AddComponent<sv::AudioSource>();
    music->SetClip(tune);
    music->Play();
    // The engine still sends its events to the recorder at this point, so the SDL output knows
    // nothing of the music.
    EXPECT_EQ(output.activeVoices(), 0);
    engine.audio().SetBackend(&output);
    EXPECT_EQ(output.activeVoices(), 1) << "the music started before the output is heard";
    engine.audio().PlayClipAtPoint(beep, {0, 0, 0}, 1);
    EXPECT_EQ(output.activeVoices(), 2);
    engine.audio().ResetOutput();
    // A reset stops the engine's sources too, so whoever asks for one has to play the music again.
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(output.reopenCount(), 1u);
    // The engine outlives the output in this fixture, so the output is taken out before it is
    // destroyed.
    engine.audio().SetBackend(nullptr);
}

}  // namespace
}  // namespace shopvale

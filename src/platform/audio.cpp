/*
 * Turns calls on sources and on the audio service into AudioEvent records and hands each to the
 * current backend, which is the built-in recorder until another is set. Two pieces of shared state
 * tie this together: g_audio, the instance Audio::Get() prefers, and the list of live sources,
 * which Audio walks when the backend changes or the output is reset. Sources judge whether they
 * still play by the clock, not by asking the backend.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene.h"
#include "platform/time.h"

namespace sv {

SV_REGISTER_ASSET(AudioClip);
SV_REGISTER_COMPONENT(AudioSource);
SV_REGISTER_COMPONENT(AudioListener);

namespace {
Audio* g_audio = nullptr;
std::vector<AudioSource*>& Sources() {
    static std::vector<AudioSource*> s;
    return s;
}
}  // namespace

static_assert(size_t(AudioEvent::Kind::Reset) + 1 == 6, "one counter per kind of event");

RecordingAudioBackend::RecordingAudioBackend() { events_.reserve(kCapacity); }

void RecordingAudioBackend::Handle(const AudioEvent& e) {
    ++counts_[size_t(e.kind)];
    // A full log loses its oldest 2048 entries at once, so the 4097th event leaves 2049 in it; the
    // counters keep their totals.
    if (events_.size() == kCapacity) events_.erase(events_.begin(), events_.begin() + kCapacity / 2);
    events_.push_back(e);
}

void RecordingAudioBackend::Clear() {
    events_.clear();
    std::fill(std::begin(counts_), std::end(counts_), size_t(0));
}

Audio::Audio() : backend_(&recorder_) { g_audio = this; }

Audio::~Audio() {
    if (g_audio == this) g_audio = nullptr;
}

Audio& Audio::Get() {
    if (g_audio) return *g_audio;
    // No engine: a silent recorder that does not claim to be the engine's audio.
    static Audio* fallback = [] {
        Audio* a = new Audio();
        // The constructor has just put this object into g_audio; taking it out again keeps
        // SetBackend() on the fallback from replaying the sources.
        g_audio = nullptr;
        return a;
    }();
    return *fallback;
}

void Audio::SetBackend(AudioBackend* backend) {
    backend_ = backend ? backend : &recorder_;
    if (g_audio != this) return;  // sources speak to the engine's audio only
    // Play() starts a clip from the top and resets its clock. Clips that do not loop and are past
    // their end fail isPlaying() and are not replayed.
    for (AudioSource* s : Sources())
        if (s->isPlaying()) s->Play();
}

void Audio::PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume) {
    if (!clip) return;
    AudioEvent e{AudioEvent::Kind::OneShot, clip->id()};
    e.volume = std::clamp(volume, 0.0f, 1.0f);
    e.position = position;
    e.asset = clip;
    if (AudioListener* ears = listener_.Get(); ears && ears->isActiveAndEnabled()) {
        const Transform* t = ears->transform();
        const Vector3 toSound = position - t->position();
        const float distance = toSound.Magnitude();
        // Within a metre at full level, then falling off as 1 / distance.
        e.spatialGain = distance > 1 ? 1 / distance : 1;
        // The pan is the sideways share of the direction: an offset of (3, 0, 4) with right (1, 0,
        // 0) gives distance 5, gain 0.2 and pan 0.6. Almost on top of the listener there is no
        // usable direction, so the pan stays 0.
        if (distance > 1e-4f) {
            const Vector3 right = t->right();
            const float side = (toSound.x * right.x + toSound.y * right.y + toSound.z * right.z) / distance;
            e.pan = std::clamp(side, -1.0f, 1.0f);
        }
    }
    Send(e);
}

void Audio::ResetOutput() {
    ++resetCount_;
    Send({AudioEvent::Kind::Reset, ""});
    // Sources only drop their playing flag here and send no SourceStop; each needs a new Play() to
    // be heard.
    for (AudioSource* s : Sources()) s->OnOutputReset();
}

void AudioListener::OnEnable() { Audio::Get().SetListener(this); }

void AudioListener::OnDisable() {
    Audio& audio = Audio::Get();
    if (audio.listener() == this) audio.SetListener(nullptr);
}

AudioSource::AudioSource() { Sources().push_back(this); }

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    if (loop_ || !clip_) return true;
    // playing_ stays true after the clip runs out: 0.25 s into a 0.2 s clip this is false, yet
    // OnDisable() still sends a stop.
    return Time::realtimeSinceStartup() - startedAt_ < double(clip_->duration);
}

AudioSource::~AudioSource() {
    auto& s = Sources();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

void AudioSource::Awake() {
    if (playOnAwake_) Play();
}

void AudioSource::OnDisable() {
    if (playing_) Stop();
}

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    AudioEvent e{AudioEvent::Kind::SourceVolume, clip_ ? clip_->id() : ""};
    e.volume = volume_;
    e.sourceKey = Id().Key();
    Audio::Get().Send(e);
}

void AudioSource::SetMute(bool m) {
    mute_ = m;
    AudioEvent e{AudioEvent::Kind::SourceMute, clip_ ? clip_->id() : ""};
    e.muted = m;
    e.volume = volume_;
    e.sourceKey = Id().Key();
    Audio::Get().Send(e);
}

void AudioSource::Play() {
    playing_ = true;
    startedAt_ = Time::realtimeSinceStartup();
    AudioEvent e{AudioEvent::Kind::SourcePlay, clip_ ? clip_->id() : ""};
    e.volume = volume_;
    e.muted = mute_;
    e.asset = clip_;
    e.loop = loop_;
    e.position = transform()->position();
    e.sourceKey = Id().Key();
    Audio::Get().Send(e);
}

void AudioSource::Stop() {
    playing_ = false;
    AudioEvent e{AudioEvent::Kind::SourceStop, clip_ ? clip_->id() : ""};
    e.sourceKey = Id().Key();
    Audio::Get().Send(e);
}

}  // namespace sv

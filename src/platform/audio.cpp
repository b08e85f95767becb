#include "platform/audio.h"

#include <algorithm>
#include <vector>

#include "platform/scene.h"

namespace sv {

SV_REGISTER_ASSET(AudioClip);
SV_REGISTER_COMPONENT(AudioSource);

namespace {
Audio* g_audio = nullptr;
std::vector<AudioSource*>& Sources() {
    static std::vector<AudioSource*> s;
    return s;
}
}  // namespace

void RecordingAudioBackend::Handle(const AudioEvent& e) { events_.push_back(e); }

size_t RecordingAudioBackend::Count(AudioEvent::Kind k) const {
    return size_t(std::count_if(events_.begin(), events_.end(), [k](auto& e) { return e.kind == k; }));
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
        g_audio = nullptr;
        return a;
    }();
    return *fallback;
}

void Audio::SetBackend(AudioBackend* backend) { backend_ = backend ? backend : &recorder_; }

void Audio::PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume) {
    if (!clip) return;
    AudioEvent e{AudioEvent::Kind::OneShot, clip->id()};
    e.volume = std::clamp(volume, 0.0f, 1.0f);
    e.position = position;
    Send(e);
}

void Audio::ResetOutput() {
    ++resetCount_;
    Send({AudioEvent::Kind::Reset, ""});
    for (AudioSource* s : Sources()) s->OnOutputReset();
}

AudioSource::AudioSource() { Sources().push_back(this); }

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
    AudioEvent e{AudioEvent::Kind::SourcePlay, clip_ ? clip_->id() : ""};
    e.volume = volume_;
    e.muted = mute_;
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

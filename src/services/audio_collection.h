// AudioCollectionSO: interchangeable clips (pick-up sounds, footsteps); one is drawn at random.
#pragma once

#include <vector>

#include "platform/asset.h"
#include "platform/audio.h"
#include "platform/reflect.h"

namespace shopvale {

class AudioCollectionSO : public sv::Asset {
    SV_ASSET(AudioCollectionSO)
public:
    static void Reflect(sv::FieldTable<AudioCollectionSO>& t) { t.Field("_soundsSet", &AudioCollectionSO::_soundsSet); }

    // A clip drawn uniformly from the set, or nullptr when it is empty.
    sv::AudioClip* GetRandomClip() const;
    const std::vector<sv::AudioClip*>& Clips() const { return _soundsSet; }

private:
    std::vector<sv::AudioClip*> _soundsSet;
};

}  // namespace shopvale

// ExpansionParameters: how the objects of a store stage grow into place and shrink away — a start
// delay per unit of distance from the player (so a stage unfolds outward from where he stands),
// the length of each object's motion and its easing. A data asset shared by the stages.
#pragma once

#include "platform/asset.h"
#include "platform/reflect.h"
#include "platform/tween.h"

namespace shopvale {

class ExpansionParameters : public sv::Asset {
    SV_ASSET(ExpansionParameters)
public:
    static void Reflect(sv::FieldTable<ExpansionParameters>& t) {
        t.Field("_distanceDelayMultiplier", &ExpansionParameters::_distanceDelayMultiplier);
        t.Field("_animationDuration", &ExpansionParameters::_animationDuration);
        t.Enum("_ease", &ExpansionParameters::_ease,
               {"Linear", "InQuad", "OutQuad", "InCubic", "OutCubic", "OutElastic"});
    }
    // Negative or non-finite timings are content mistakes: logged and read as 0 (at once).
    void OnLoaded() override;

    // Seconds of start delay per world unit between the player and the object [>= 0].
    float DistanceDelayMultiplier() const { return _distanceDelayMultiplier; }
    // Seconds of each object's grow or shrink [>= 0].
    float AnimationDuration() const { return _animationDuration; }
    sv::Ease Ease() const { return _ease; }

    void Configure(float distanceDelayMultiplier, float animationDuration, sv::Ease ease) {
        _distanceDelayMultiplier = distanceDelayMultiplier;
        _animationDuration = animationDuration;
        _ease = ease;
        OnLoaded();
    }

private:
    float _distanceDelayMultiplier = 1;
    float _animationDuration = 0.3f;
    sv::Ease _ease = sv::Ease::OutElastic;
};

}  // namespace shopvale

/*
 * Scales a particle system's emission by speed through a cached module handle; without a particle
 * system it does nothing.
 */
#include "characters/walk_particles.h"

#include <cmath>

namespace shopvale {

SV_REGISTER_COMPONENT(WalkParticles);

void WalkParticles::OnEnable() {
    if (!_particles) _particles = GetComponent<sv::ParticleSystem>();
    _emission = _particles ? _particles->emission() : sv::EmissionModule();
}

void WalkParticles::UpdateEmission(float speed) {
    // Picks up a particle system assigned after OnEnable.
    if (!_emission.valid() && _particles) _emission = _particles->emission();
    if (!_emission.valid()) return;
    _emission.SetRateOverTimeMultiplier(_coefficient * speed);
}

}  // namespace shopvale

// WalkParticles: the dust a character kicks up while walking. It sits on a child of the
// character and sets its particle system's emission rate from the character's speed share
// (Person::UpdateAnimations calls UpdateEmission once per frame while the character is seen).
//
// Scene fields: _particles (the ParticleSystem; the one on this object when unset),
// _coefficient (particles per second at full speed, default 30).
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render/particle_system.h"

namespace shopvale {

class WalkParticles : public sv::Component {
    SV_COMPONENT(WalkParticles)
public:
    static void Reflect(sv::FieldTable<WalkParticles>& t) {
        t.Field("_particles", &WalkParticles::_particles);
        t.Field("_coefficient", &WalkParticles::_coefficient);
    }

    uint8_t Ticks() const override { return 0; }
    // Fetches the emission module (each time the component is enabled).
    void OnEnable() override;

    // Emission rate multiplier <- _coefficient x speed.
    void UpdateEmission(float speed);

    float Coefficient() const { return _coefficient; }
    sv::ParticleSystem* Particles() const { return _particles; }
    void SetParticles(sv::ParticleSystem* particles) { _particles = particles; }

private:
    sv::ParticleSystem* _particles = nullptr;
    sv::EmissionModule _emission;
    float _coefficient = 30;
};

}  // namespace shopvale

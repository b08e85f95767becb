// ParticleSystem: a small world-space emitter of short-lived specks (the dust behind a walking
// character). Particles are drawn through the ordinary MeshRenderer path: the system owns a
// fixed set of child objects, one per particle slot, each with a MeshRenderer of one tiny mesh
// and material, enabled only while its particle lives. So the whole system is instanced with
// every other speck of the same mesh, and the headless backend simply draws nothing.
//
//   emission().SetRateOverTimeMultiplier(30 * speedShare);   // particles per second
//
// Each Update: emits rate x dt particles (the fraction carries over), at the system's position
// plus a random offset within `radius`, moving up and outwards at `startSpeed`, pulled by
// `gravity`, shrinking to nothing over `lifetime` seconds. When every slot is in use new
// particles are dropped. Scaled game time drives it. Allocates only in Awake (the slots).
//
// When the render world builds no geometry (the headless game), the specks' objects are not
// moved: the particles, their count, the slots' renderers switching on and off and the random
// draws of each emission are what they would be on screen, and the first step with geometry
// again puts every live speck in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render/mesh_renderer.h"

namespace sv {

class ParticleSystem;

// Proxy of the emission settings of a ParticleSystem (a handle, cheap to copy).
class EmissionModule {
public:
    EmissionModule() = default;
    explicit EmissionModule(ParticleSystem* system) : system_(system) {}
    bool valid() const { return system_ != nullptr; }
    // Particles per second [Limit: >= 0; negative counts as 0].
    void SetRateOverTimeMultiplier(float rate);
    float rateOverTimeMultiplier() const;

private:
    ParticleSystem* system_ = nullptr;
};

class ParticleSystem : public Component {
    SV_COMPONENT(ParticleSystem)
public:
    static void Reflect(FieldTable<ParticleSystem>& t) {
        t.Field("maxParticles", &ParticleSystem::maxParticles_);
        t.Field("rateOverTime", &ParticleSystem::rate_);
        t.Field("lifetime", &ParticleSystem::lifetime_);
        t.Field("startSpeed", &ParticleSystem::startSpeed_);
        t.Field("startSize", &ParticleSystem::startSize_);
        t.Field("radius", &ParticleSystem::radius_);
        t.Field("gravity", &ParticleSystem::gravity_);
        t.Field("mesh", &ParticleSystem::mesh_);
        t.Field("material", &ParticleSystem::material_);
    }

    void Awake() override;
    void Update() override;
    void OnDisable() override;  // clears the live particles
    uint8_t Ticks() const override { return kUpdate; }

    EmissionModule emission() { return EmissionModule(this); }
    float rate() const { return rate_; }
    void SetRate(float particlesPerSecond) {
        rate_ = particlesPerSecond > 0 ? particlesPerSecond : 0;
    }

    // The speck's mesh (nullptr: a unit cube) and material; takes effect at Awake.
    void SetLook(Mesh* mesh, Material* material) {
        mesh_ = mesh;
        material_ = material;
    }
    void SetMaxParticles(int n) { maxParticles_ = n; }  // before Awake

    // Advances by dt seconds (Update calls it with the scaled frame delta).
    void Simulate(float dt);
    void Clear();

    int maxParticles() const { return maxParticles_; }
    int aliveCount() const { return alive_; }
    // Particles emitted since Awake (dropped ones not counted).
    uint64_t emittedCount() const { return emitted_; }
    // The renderer of slot i (for tests and debug drawing); nullptr before Awake.
    MeshRenderer* slotRenderer(int i) const;
    Vector3 particlePosition(int i) const { return particles_[size_t(i)].position; }
    bool particleAlive(int i) const { return particles_[size_t(i)].age >= 0; }

private:
    struct Particle {
        Vector3 position{};
        Vector3 velocity{};
        float age = -1;  // < 0: slot free
    };
    // Whether anything draws the specks this step (a render world that builds geometry).
    bool SpecksShown() const;
    // Moves slot i's object to its particle's place and size.
    void PlaceSpeck(size_t i);
    void Emit(bool shown);

    int maxParticles_ = 24;    // slots [Limit: 0..512]
    float rate_ = 0;           // particles per second
    float lifetime_ = 0.6f;    // seconds [Limit: > 0]
    float startSpeed_ = 0.5f;  // metres per second
    float startSize_ = 0.07f;  // metres (edge of the speck at birth)
    float radius_ = 0.15f;     // metres around the emitter
    float gravity_ = -1.5f;    // metres per second squared along Y
    Mesh* mesh_ = nullptr;     // nullptr: a built-in unit cube
    Material* material_ = nullptr;

    std::vector<Particle> particles_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Transform*> transforms_;
    std::unique_ptr<Mesh> ownMesh_;
    float carry_ = 0;            // fractional particles owed to the next frame
    bool specksBehind_ = false;  // live specks' objects were left unmoved (nothing drew them)
    int alive_ = 0;
    uint64_t emitted_ = 0;
};

}  // namespace sv

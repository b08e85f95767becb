#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/random.h"
#include "platform/render/render_world.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace sv {

SV_REGISTER_COMPONENT(ParticleSystem);

namespace {
constexpr int kMaxSlots = 512;
}  // namespace

void EmissionModule::SetRateOverTimeMultiplier(float rate) {
    // An infinite or NaN rate stops emission; SetRate alone would let infinity through.
    if (system_) system_->SetRate(std::isfinite(rate) ? rate : 0.0f);
}

float EmissionModule::rateOverTimeMultiplier() const {
    return system_ ? system_->rate() : 0.0f;
}

void ParticleSystem::Awake() {
    maxParticles_ = std::clamp(maxParticles_, 0, kMaxSlots);
    // The negated test also catches NaN; Simulate divides by lifetime_.
    if (!(lifetime_ > 0)) lifetime_ = 0.6f;
    Mesh* mesh = mesh_;
    if (!mesh) {
        ownMesh_ = std::make_unique<Mesh>();
        ownMesh_->parts.push_back(MeshPart{});  // a unit box
        mesh = ownMesh_.get();
    }
    particles_.assign(size_t(maxParticles_), Particle{});
    renderers_.reserve(size_t(maxParticles_));
    transforms_.reserve(size_t(maxParticles_));
    for (int i = 0; i < maxParticles_; ++i) {
        GameObject* go = scene()->CreateGameObject("Particle " + std::to_string(i), transform());
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetMesh(mesh);
        r->SetMaterial(material_);
        r->SetEnabled(false);
        renderers_.push_back(r);
        transforms_.push_back(go->transform());
    }
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

void ParticleSystem::OnDisable() {
    Clear();
}

MeshRenderer* ParticleSystem::slotRenderer(int i) const {
    return i >= 0 && size_t(i) < renderers_.size() ? renderers_[size_t(i)] : nullptr;
}

void ParticleSystem::Clear() {
    for (size_t i = 0; i < particles_.size(); ++i) {
        if (particles_[i].age < 0) continue;
        particles_[i].age = -1;
        if (i < renderers_.size()) renderers_[i]->SetEnabled(false);
    }
    alive_ = 0;
    carry_ = 0;
}

bool ParticleSystem::SpecksShown() const {
    const RenderWorld* world = RenderWorld::Current();
    return !world || world->PreparesGeometry();
}

void ParticleSystem::PlaceSpeck(size_t i) {
    const Particle& p = particles_[i];
    transforms_[i]->SetPosition(p.position);
    transforms_[i]->SetLocalScale(Vector3::one() * (startSize_ * (1 - p.age / lifetime_)));
}

void ParticleSystem::Simulate(float dt) {
    // Without geometry to build nobody sees a speck, so their objects stay where they are; the
    // particles themselves, the slots' renderers switching on and off and the random draws go
    // on exactly as when drawn. The first step that draws again puts every live speck in place.
    const bool shown = SpecksShown();
    if (shown && specksBehind_) {
        specksBehind_ = false;
        for (size_t i = 0; i < particles_.size(); ++i)
            if (particles_[i].age >= 0) PlaceSpeck(i);
    }
    if (!(dt > 0)) return;
    if (!shown && alive_ > 0) specksBehind_ = true;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        if (p.age < 0) continue;
        p.age += dt;
        if (p.age >= lifetime_) {
            p.age = -1;
            --alive_;
            renderers_[i]->SetEnabled(false);
            continue;
        }
        p.velocity.y += gravity_ * dt;
        p.position += p.velocity * dt;
        if (shown) PlaceSpeck(i);
    }

    // Whole particles owed by the rate; a long frame cannot owe more than every slot.
    carry_ = std::min(carry_ + rate_ * dt, float(maxParticles_) + 1);
    while (carry_ >= 1) {
        carry_ -= 1;
        Emit(shown);
    }
}

void ParticleSystem::Emit(bool shown) {
    size_t slot = particles_.size();
    for (size_t i = 0; i < particles_.size(); ++i)
        if (particles_[i].age < 0) {
            slot = i;
            break;
        }
    if (slot == particles_.size()) return;  // every slot busy: drop it

    Vector3 d = Random::InsideUnitSphere();
    d.y = 0;
    Particle& p = particles_[slot];
    p.age = 0;
    p.position = transform()->position() + d * radius_;
    p.velocity = Vector3{d.x * 0.6f, 1.0f, d.z * 0.6f} * startSpeed_;
    ++alive_;
    ++emitted_;
    renderers_[slot]->SetEnabled(true);
    if (shown)
        PlaceSpeck(slot);
    else
        specksBehind_ = true;
}

}  // namespace sv

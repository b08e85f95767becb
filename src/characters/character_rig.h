// The standard body of a character, built in code: what a character prefab holds under its root
// so that a Person (player or bot) can be wired to it.
//
//   root                 Animator, AudioSource (footsteps)
//   ├─ Skin              CharacterSkin
//   │  ├─ Body           SkinnedMeshRenderer: the base body (its material is the merged one's)
//   │  ├─ Head, Face, Chest, OverChest, Legs, Backpack, Shoes   slot renderers (empty, hidden)
//   │  └─ Merged         SkinnedMeshRenderer: what draws once dressed
//   ├─ Center            at chest height: the hover anchor and camera target
//   └─ Dust              ParticleSystem + WalkParticles, at the feet
//
// All renderers are siblings, so hiding the body or a slot never hides the merged mesh.
// Scene files describe the same tree; this builder serves prefabs made in code and tests.
#pragma once

#include "characters/character_skin.h"
#include "characters/walk_particles.h"
#include "platform/asset.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render/animator.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"

namespace shopvale {

class Person;

struct CharacterRigSettings {
    sv::Mesh* bodyMesh = nullptr;
    sv::Material* material = nullptr;  // the body's (and so the merged mesh's) material
    sv::Mesh* dustMesh = nullptr;      // nullptr: the particle system's own cube
    sv::Material* dustMaterial = nullptr;
    bool walkParticles = true;
    bool audioSource = true;
    float centerHeight = 1.2f;  // metres above the feet
};

// The rig settings of the shipped catalogue (assets/data/skins.json): "mesh.character.body",
// "material.character", "mesh.particle.dust", "material.dust". Missing ids stay nullptr.
CharacterRigSettings DefaultCharacterRigSettings(const sv::AssetDatabase& assets);

struct CharacterRig {
    sv::Animator* animator = nullptr;
    CharacterSkin* skin = nullptr;
    sv::Transform* center = nullptr;
    WalkParticles* walkParticles = nullptr;
    sv::ParticleSystem* particles = nullptr;
    sv::AudioSource* audioSource = nullptr;
};

// Adds the tree above to `root` (its scene must be the one it lives in).
CharacterRig BuildCharacterRig(sv::GameObject* root, const CharacterRigSettings& settings);
// Points a person's skin, animator, centre, dust and audio fields at the rig.
void WirePerson(Person& person, const CharacterRig& rig);

}  // namespace shopvale

/*
 * Builds a character's object tree in code and points a Person at the result. Settings come from
 * the asset database or from the caller, BuildCharacterRig turns them into objects and components
 * under the root, and the returned CharacterRig carries the pointers that WirePerson hands to the
 * person. Parts switched off in the settings stay null all the way through.
 */
#include "characters/character_rig.h"

#include "characters/person.h"
#include "platform/render/skinned_mesh.h"
#include "platform/scene.h"

namespace shopvale {

CharacterRigSettings DefaultCharacterRigSettings(const sv::AssetDatabase& assets) {
    CharacterRigSettings s;
    s.bodyMesh = assets.Get<sv::Mesh>("mesh.character.body");
    s.material = assets.Get<sv::Material>("material.character");
    s.dustMesh = assets.Get<sv::Mesh>("mesh.particle.dust");
    s.dustMaterial = assets.Get<sv::Material>("material.dust");
    return s;
}

CharacterRig BuildCharacterRig(sv::GameObject* root, const CharacterRigSettings& settings) {
    sv::Scene& scene = *root->scene();
    CharacterRig rig;
    // The animator first: the renderers find it in their parents when they wake.
    rig.animator = root->AddComponent<sv::Animator>();
    if (settings.audioSource) rig.audioSource = root->AddComponent<sv::AudioSource>();

    sv::GameObject* skinObject = scene.CreateGameObject("Skin", root->transform());
    rig.skin = skinObject->AddComponent<CharacterSkin>();
    // The object's active flag is set before the renderer is added, so a slot's renderer joins an
    // object that is already inactive. All nine renderers share one animator and one material.
    auto makeRenderer = [&](const char* name, bool active) {
        sv::GameObject* go = scene.CreateGameObject(name, skinObject->transform());
        go->SetActive(active);
        auto* r = go->AddComponent<sv::SkinnedMeshRenderer>();
        r->SetAnimator(rig.animator);
        r->SetRendererMaterial(settings.material);
        return r;
    };
    sv::SkinnedMeshRenderer* body = makeRenderer("Body", true);
    body->SetSharedMesh(settings.bodyMesh);
    // Field order of CharacterSkin: head, face, chest, over-chest, legs, backpack, shoes.
    const std::array<sv::SkinnedMeshRenderer*, 7> slots = {
        makeRenderer("Head", false),  makeRenderer("Face", false),
        makeRenderer("Chest", false), makeRenderer("OverChest", false),
        makeRenderer("Legs", false),  makeRenderer("Backpack", false),
        makeRenderer("Shoes", false)};
    sv::SkinnedMeshRenderer* merged = makeRenderer("Merged", false);
    // Merged goes first and body second; both have the same pointer type, so the compiler would
    // accept them swapped. Slots are matched by index alone, for example index 3 is OverChest and
    // index 4 is Legs.
    rig.skin->SetRenderers(merged, body, slots);

    sv::GameObject* center = scene.CreateGameObject("Center", root->transform());
    center->transform()->SetLocalPosition({0, settings.centerHeight, 0});
    rig.center = center->transform();

    if (settings.walkParticles) {
        sv::GameObject* dust = scene.CreateGameObject("Dust", root->transform());
        dust->SetActive(false);  // configure before the particle system wakes
        rig.particles = dust->AddComponent<sv::ParticleSystem>();
        rig.particles->SetLook(settings.dustMesh, settings.dustMaterial);
        rig.walkParticles = dust->AddComponent<WalkParticles>();
        rig.walkParticles->SetParticles(rig.particles);
        dust->SetActive(true);
    }
    return rig;
}

// Null rig parts are passed on too: a rig built with walkParticles off calls SetWalkParticles with
// null.
void WirePerson(Person& person, const CharacterRig& rig) {
    person.SetSkin(rig.skin);
    person.SetAnimator(rig.animator);
    person.SetCenter(rig.center);
    person.SetWalkParticles(rig.walkParticles);
    person.SetAudioSource(rig.audioSource);
}

}  // namespace shopvale

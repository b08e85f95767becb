// Shared set-up for the clothing, skinning and person tests: a real engine with a small clothing
// catalogue (one box per item, so vertex counts are easy: 24 per box), the SkinRandomizer
// registered through the bootstrap as in the game, and characters built with the standard rig.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "characters/character_rig.h"
#include "characters/character_skin.h"
#include "characters/skin_randomizer.h"
#include "characters/skin_so.h"
#include "core/bootstrap_manager.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/skinned_mesh.h"

namespace shopvale::test {

// Boxes at the height of the slot they dress; the white material is the body's.
inline constexpr const char* kTestSkins = R"({ "assets": [
  { "type": "Material", "id": "c.white", "fields": { "color": [1, 1, 1, 1] } },
  { "type": "Material", "id": "c.blue", "fields": { "color": [0, 0, 1, 1] } },
  { "type": "SkinnedMesh", "id": "c.body", "fields": { "parts": [
      { "shape": "Box", "position": [0, 1.68, 0], "scale": [0.26, 0.28, 0.26], "color": [1, 0.8, 0.6, 1], "useColor": true },
      { "shape": "Box", "position": [0, 1.27, 0], "scale": [0.38, 0.5, 0.22], "color": [1, 0.8, 0.6, 1], "useColor": true },
      { "shape": "Box", "position": [-0.28, 1.16, 0], "scale": [0.11, 0.58, 0.11], "color": [1, 0.8, 0.6, 1], "useColor": true },
      { "shape": "Box", "position": [0.28, 1.16, 0], "scale": [0.11, 0.58, 0.11], "color": [1, 0.8, 0.6, 1], "useColor": true },
      { "shape": "Box", "position": [-0.1, 0.47, 0], "scale": [0.15, 0.9, 0.15], "color": [1, 0.8, 0.6, 1], "useColor": true },
      { "shape": "Box", "position": [0.1, 0.47, 0], "scale": [0.15, 0.9, 0.15], "color": [1, 0.8, 0.6, 1], "useColor": true } ] } },
  { "type": "Mesh", "id": "c.m.hat1", "fields": { "parts": [ { "shape": "Box", "position": [0, 1.8, 0], "scale": [0.3, 0.1, 0.3] } ] } },
  { "type": "Mesh", "id": "c.m.hat2", "fields": { "parts": [ { "shape": "Box", "position": [0, 1.82, 0], "scale": [0.3, 0.1, 0.3] } ] } },
  { "type": "Mesh", "id": "c.m.hat3", "fields": { "parts": [ { "shape": "Box", "position": [0, 1.84, 0], "scale": [0.3, 0.1, 0.3] } ] } },
  { "type": "Mesh", "id": "c.m.mask", "fields": { "parts": [ { "shape": "Box", "position": [0, 1.7, 0.12], "scale": [0.28, 0.06, 0.1], "color": [0, 0, 0, 1], "useColor": true } ] } },
  { "type": "Mesh", "id": "c.m.chest", "fields": { "parts": [ { "shape": "Box", "position": [0, 1.28, 0], "scale": [0.41, 0.49, 0.25], "color": [1, 0, 0, 1], "useColor": true } ] } },
  { "type": "Mesh", "id": "c.m.legs", "fields": { "parts": [ { "shape": "Box", "position": [-0.1, 0.5, 0], "scale": [0.17, 0.84, 0.17] } ] } },
  { "type": "Mesh", "id": "c.m.dress", "fields": { "parts": [ { "shape": "Box", "position": [0, 1.0, 0], "scale": [0.45, 1.0, 0.3] } ] } },
  { "type": "Mesh", "id": "c.m.pack", "fields": { "parts": [ { "shape": "Box", "position": [0, 1.25, -0.18], "scale": [0.3, 0.36, 0.14] } ] } },
  { "type": "Mesh", "id": "c.m.shoes", "fields": { "parts": [ { "shape": "Box", "position": [0.1, 0.05, 0.04], "scale": [0.17, 0.1, 0.27] } ] } },
  { "type": "SkinSO", "id": "c.hat1", "fields": { "_name": "Hat 1", "_mesh": "c.m.hat1", "_skinTypes": ["SkinHatHair"] } },
  { "type": "SkinSO", "id": "c.hat2", "fields": { "_name": "Hat 2", "_mesh": "c.m.hat2", "_skinTypes": ["SkinHatHair"] } },
  { "type": "SkinSO", "id": "c.hat3", "fields": { "_name": "Hat 3", "_mesh": "c.m.hat3", "_skinTypes": [0] } },
  { "type": "SkinSO", "id": "c.mask", "fields": { "_name": "Mask", "_mesh": "c.m.mask", "_skinTypes": ["SkinFaceMask"], "_restricted": true, "_skinCostume": "Thief" } },
  { "type": "SkinSO", "id": "c.chest", "fields": { "_name": "Shirt", "_mesh": "c.m.chest", "_skinTypes": ["SkinChest"] } },
  { "type": "SkinSO", "id": "c.legs", "fields": { "_name": "Jeans", "_mesh": "c.m.legs", "_skinTypes": ["SkinLegs"], "_gender": "Male" } },
  { "type": "SkinSO", "id": "c.dress", "fields": { "_name": "Dress", "_mesh": "c.m.dress", "_skinTypes": ["SkinChest", "SkinLegs"], "_gender": "Female" } },
  { "type": "SkinSO", "id": "c.pack", "fields": { "_name": "Pack", "_mesh": "c.m.pack", "_skinTypes": ["SkinBackpack"], "_restricted": true } },
  { "type": "SkinSO", "id": "c.shoes", "fields": { "_name": "Shoes", "_mesh": "c.m.shoes", "_skinTypes": ["SkinShoes"] } },
  { "type": "SkinSO", "id": "c.overlegs", "fields": { "_name": "Over legs", "_mesh": "c.m.legs", "_skinTypes": ["OverLegs"] } },
  { "type": "SkinSO", "id": "c.notypes", "fields": { "_name": "Nothing", "_mesh": "c.m.legs" } },
  { "type": "SkinCostumeSO", "id": "c.casual", "fields": { "_name": "Casual", "_skinCostume": "CasualMan01",
      "_hatHairSkin": "c.hat1", "_chestSkin": "c.chest", "_legsSkin": "c.legs", "_shoesSkin": "c.shoes" } },
  { "type": "SkinCostumeSO", "id": "c.thief", "fields": { "_name": "Thief", "_restricted": true, "_skinCostume": 71,
      "_hatHairSkin": "c.hat2", "_faceMaskSkin": "c.mask", "_chestSkin": "c.chest", "_backpackSkin": "c.pack" } }
] })";

inline constexpr uint32_t kBoxVertices = 24;
// The 6 is the number of boxes listed in c.body, which makes 144 vertices. Adding or removing a
// part there means changing this factor too, or the constant no longer matches the mesh.
inline constexpr uint32_t kBodyVertices = 6 * kBoxVertices;

// The constructor does the whole set-up, so a test body starts with the catalogue loaded and the
// randomizer in place. The source of random numbers is global and points at a member of the
// fixture while it lives.
class CharacterTest : public ::testing::Test {
protected:
    CharacterTest() : seeded(12345) {
        // Set before the assets and the scene are built, so a draw made during set-up already
        // comes from the fixed seed and repeats from run to run.
        sv::Random::SetSource(&seeded);
        std::string error;
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // load is recorded and the set-up carries on.
        const bool loaded = engine.assets().LoadJson(kTestSkins, "test_skins.json", &error);
        EXPECT_TRUE(loaded) << error;

        sv::Scene& s = engine.scene();
        // The objects up to FinishLoad are made as one load. The bootstrap's list is filled inside
        // it, so the bootstrap has its entry before the load is completed.
        s.BeginLoad();
        randomizer = s.CreateGameObject("Skins")->AddComponent<SkinRandomizer>();
        auto* boot = s.CreateGameObject("Bootstrap")->AddComponent<BootstrapManager>();
        boot->InitList() = {randomizer};
        s.FinishLoad();
    }
    // Runs before the members are destroyed, so the global source does not point at a dead
    // `seeded`, not even while the engine is being torn down.
    ~CharacterTest() override { sv::Random::SetSource(nullptr); }

    template <class T>
    T* Asset(const char* id) {
        // An ASSERT would need a function returning void, so a null result is recorded as a
        // failure together with the id and then still goes back to the caller.
        T* a = engine.assets().Get<T>(id);
        EXPECT_NE(a, nullptr) << id;
        return a;
    }
    SkinSO* Skin(const char* id) { return Asset<SkinSO>(id); }
    // Takes the id of the clothing item, not of its mesh: "c.hat1" leads to "c.m.hat1". The items
    // c.legs, c.overlegs and c.notypes name the same mesh, so the mesh alone does not tell these
    // three apart. The id has to exist, as the result is dereferenced at once.
    sv::Mesh* MeshOf(const char* id) { return Skin(id)->Mesh(); }

    CharacterRigSettings RigSettings() {
        CharacterRigSettings s;
        // c.body is declared as a SkinnedMesh but asked for as sv::Mesh, so the lookup has to
        // accept it under that type. Settings not assigned here keep their defaults.
        s.bodyMesh = Asset<sv::Mesh>("c.body");
        s.material = Asset<sv::Material>("c.white");
        return s;
    }

    // A character root with the standard rig under it.
    CharacterRig MakeCharacter(const std::string& name = "Character") {
        // Repeated calls with the default name give separate roots that share it; pass names when
        // a test has to tell them apart.
        sv::GameObject* root = engine.scene().CreateGameObject(name);
        return BuildCharacterRig(root, RigSettings());
    }

    sv::SeededRandomSource seeded;
    sv::Engine engine;
    // Borrowed from the scene, where it sits on the object "Skins"; it must not be deleted here.
    SkinRandomizer* randomizer = nullptr;
};

}  // namespace shopvale::test

// Dressing rules: items into slots, costumes, merging, random dressing, and the shipped
// clothing catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "character_fixture.h"
#include "platform/log.h"

namespace shopvale::test {
namespace {

// Dresses a test character with clothing items and costumes, then checks two things that can be
// read back: the mesh held by each slot renderer and the content of the single merged renderer.
// Single items go into slots and leave the merged mesh alone, while costumes and the randomizer
// dress and merge in one call. Worn() reads the slots in either state, so a test has to tell it
// whether a merge has happened. MergedVertices() serves as a count of what was merged, because
// each test item adds the same number of vertices to the body. The later tests check costume
// assets without a character, then load the real catalogue and put each of its costumes on a
// standard rig.
constexpr SkinType kSlots[] = {
    SkinType::SkinHatHair,  SkinType::SkinFaceMask,  SkinType::SkinChest, SkinType::SkinLegs,
    SkinType::SkinBackpack, SkinType::SkinOverChest, SkinType::SkinShoes};

class SkinDressingTest : public CharacterTest {
protected:
    // Mesh held per slot (nullptr: empty), checking that the slot object is active exactly
    // when it holds a mesh, or after a merge that every slot is hidden and disabled.
    // (Before a merge only: the merge hides every slot, which keep their meshes.)
    std::map<SkinType, sv::Mesh*> Worn(const CharacterSkin& skin, bool merged = false) {
        // Needs a rig with a renderer for each slot in kSlots, since the renderer is read right
        // after the null check, which does not stop the helper. The test of a bare CharacterSkin
        // therefore does not call it.
        std::map<SkinType, sv::Mesh*> worn;
        for (SkinType t : kSlots) {
            sv::SkinnedMeshRenderer* r = skin.SlotRenderer(t);
            EXPECT_NE(r, nullptr);
            worn[t] = r->sharedMesh();
            if (merged) {
                // The slot passes only if its object is inactive and its renderer is disabled as
                // well; one of the two is not enough after a merge.
                EXPECT_FALSE(r->gameObject()->activeSelf() || r->enabled()) << "slot " << int(t);
            } else {
                EXPECT_EQ(r->gameObject()->activeSelf(), r->sharedMesh() != nullptr)
                    << "slot " << int(t);
            }
        }
        return worn;
    }
    // Only usable on a rig that has a merged renderer. With known vertex counts, the result tells
    // how many items went in: body and two items give kBodyVertices + 2 * kBoxVertices.
    size_t MergedVertices(const CharacterSkin& skin) {
        return skin.Merged()->bindMesh().vertices.size();
    }
};

// One dressing step from a known start. The items in `before` are put on in the order listed, so a
// later one may empty slots filled by an earlier one.
struct ApplyCase {
    const char* name;
    std::vector<const char*> before;           // items worn first
    const char* apply;                         // nullptr: a missing item
    std::map<SkinType, const char*> expected;  // slot -> mesh id; unlisted slots are empty
};

// An item's first slot type receives the mesh and its further types are emptied. The dress lists
// chest and legs, so over shirt and jeans it replaces the shirt and clears the jeans. In the other
// order the jeans touch only the legs slot, and both stay on.
TEST_F(SkinDressingTest, ApplySkinFillsItsFirstSlotAndEmptiesTheOthers) {
    const ApplyCase cases[] = {
        {"chest and legs item over shirt and jeans",
         {"c.chest", "c.legs"},
         "c.dress",
         {{SkinType::SkinChest, "c.m.dress"}}},
        {"jeans after the dress keep the dress",
         {"c.dress"},
         "c.legs",
         {{SkinType::SkinChest, "c.m.dress"}, {SkinType::SkinLegs, "c.m.legs"}}},
        {"a hat replaces a hat",
         {"c.hat1", "c.shoes"},
         "c.hat2",
         {{SkinType::SkinHatHair, "c.m.hat2"}, {SkinType::SkinShoes, "c.m.shoes"}}},
        {"an over-legs item changes nothing",
         {"c.legs"},
         "c.overlegs",
         {{SkinType::SkinLegs, "c.m.legs"}}},
        {"an item without slots changes nothing",
         {"c.chest"},
         "c.notypes",
         {{SkinType::SkinChest, "c.m.chest"}}},
        {"a missing item changes nothing",
         {"c.mask"},
         nullptr,
         {{SkinType::SkinFaceMask, "c.m.mask"}}},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that clothes from the case before cannot satisfy or spoil
        // the expectations.
        CharacterRig rig = MakeCharacter(c.name);
        for (const char* id : c.before) rig.skin->ApplySkin(Skin(id));
        rig.skin->ApplySkin(c.apply ? Skin(c.apply) : nullptr);
        const auto worn = Worn(*rig.skin);
        // Walks all the slots instead of only the expected ones, so a mesh left behind in an
        // unlisted slot fails the case.
        for (SkinType t : kSlots) {
            auto it = c.expected.find(t);
            sv::Mesh* want = it == c.expected.end() ? nullptr : Asset<sv::Mesh>(it->second);
            EXPECT_EQ(worn.at(t), want) << "slot " << int(t);
        }
        // ApplySkin only changes slots. The merged object stays inactive until a costume, the
        // randomizer or MergeMesh asks for a merge.
        EXPECT_FALSE(rig.skin->Merged()->gameObject()->activeSelf()) << "no merge without asking";
    }
}

// Starts from a merged costume and then changes one slot, so the reset has to undo both kinds of
// dressing. Worn() is called in its unmerged mode: an empty slot must then have an inactive
// object.
TEST_F(SkinDressingTest, ResetSkinEmptiesAndHidesAllSevenSlots) {
    CharacterRig rig = MakeCharacter();
    rig.skin->ApplyCostume(Asset<SkinCostumeSO>("c.thief"));
    rig.skin->ApplySkin(Skin("c.shoes"));
    rig.skin->ResetSkin();
    // (Worn() checks that each emptied slot's object is hidden.)
    for (const auto& [slot, mesh] : Worn(*rig.skin)) EXPECT_EQ(mesh, nullptr) << int(slot);
    // OverLegs is a skin type without a renderer, which is why kSlots leaves it out and why an
    // over-legs item changes nothing.
    EXPECT_EQ(rig.skin->SlotRenderer(SkinType::OverLegs), nullptr);
}

// No MergeMesh call is needed here: ApplyCostume fills the slots and merges them itself.
TEST_F(SkinDressingTest, ApplyCostumeWearsEverySlotAndDrawsOnlyTheMergedMesh) {
    CharacterRig rig = MakeCharacter();
    rig.skin->ApplyCostume(Asset<SkinCostumeSO>("c.casual"));

    const auto worn = Worn(*rig.skin, true);  // slots keep their meshes for the next dressing
    EXPECT_EQ(worn.at(SkinType::SkinHatHair), MeshOf("c.hat1"));
    EXPECT_EQ(worn.at(SkinType::SkinChest), MeshOf("c.chest"));
    EXPECT_EQ(worn.at(SkinType::SkinLegs), MeshOf("c.legs"));
    EXPECT_EQ(worn.at(SkinType::SkinShoes), MeshOf("c.shoes"));
    EXPECT_EQ(worn.at(SkinType::SkinFaceMask), nullptr);

    sv::SkinnedMeshRenderer* merged = rig.skin->Merged();
    EXPECT_TRUE(merged->isActiveAndEnabled());
    EXPECT_EQ(merged->mergedSourceCount(), 5u);  // body + four items
    EXPECT_EQ(MergedVertices(*rig.skin), kBodyVertices + 4 * kBoxVertices);
    // The whole merged mesh is drawn with one material, so the differing colours of the items are
    // looked for in the vertices, as the next test does.
    EXPECT_EQ(merged->material(), Asset<sv::Material>("c.white"));
    EXPECT_EQ(merged->animator(), rig.animator);
    for (sv::SkinnedMeshRenderer* r : {rig.skin->Body(), rig.skin->Head(), rig.skin->Chest(),
                                       rig.skin->Legs(), rig.skin->Shoes()}) {
        // An inactive object alone would satisfy this check, so the enabled flag is checked
        // separately. That flag keeps a slot undrawn when later dressing activates its object
        // again.
        EXPECT_FALSE(r->isActiveAndEnabled()) << r->gameObject()->name();
        EXPECT_FALSE(r->enabled()) << r->gameObject()->name();
    }
}

// The merged mesh is a snapshot of the slots. Changing a slot afterwards leaves it stale until
// MergeMesh runs again, so code that adds or removes a single piece must follow up with a merge.
TEST_F(SkinDressingTest, AFaceMaskPutOnAfterTheMergeShowsOnlyOnceMergedAgain) {
    CharacterRig rig = MakeCharacter();
    rig.skin->ApplyCostume(Asset<SkinCostumeSO>("c.casual"));
    const size_t before = MergedVertices(*rig.skin);
    // Black vertices stand for the mask: none are found in the casual outfit, and they appear once
    // the mask has been merged. This shows which item was added, where the vertex count shows only
    // how many.
    auto hasBlack = [&] {
        for (const sv::MeshVertex& v : rig.skin->Merged()->bindMesh().vertices)
            if (v.color[0] == 0 && v.color[1] == 0 && v.color[2] == 0) return true;
        return false;
    };

    rig.skin->SetSkinForType(SkinType::SkinFaceMask, MeshOf("c.mask"));
    sv::SkinnedMeshRenderer* face = rig.skin->Face();
    EXPECT_TRUE(face->gameObject()->activeSelf());
    EXPECT_FALSE(face->isActiveAndEnabled()) << "the merge disabled it: not drawn on its own";
    EXPECT_EQ(MergedVertices(*rig.skin), before);
    EXPECT_FALSE(hasBlack());

    // The merge gathers the slots again from the start. The mask adds one box to `before`, and the
    // later merge without it returns to exactly `before`, so nothing accumulates between merges.
    rig.skin->MergeMesh();
    EXPECT_EQ(MergedVertices(*rig.skin), before + kBoxVertices);
    EXPECT_TRUE(hasBlack());
    EXPECT_FALSE(face->gameObject()->activeSelf());

    // Taking the mask off again (the thief gives up) and merging drops it.
    rig.skin->SetSkinForType(SkinType::SkinFaceMask, nullptr);
    rig.skin->MergeMesh();
    EXPECT_EQ(MergedVertices(*rig.skin), before);
}

// A CharacterSkin on a bare object has neither slot nor merged renderers. Each dressing call must
// return without touching one; reaching the last line is most of the test.
TEST_F(SkinDressingTest, MissingRenderersAreSkipped) {
    sv::GameObject* go = engine.scene().CreateGameObject("Bare");
    auto* skin = go->AddComponent<CharacterSkin>();
    skin->ApplyCostume(Asset<SkinCostumeSO>("c.casual"));  // no renderers at all
    skin->ResetSkin();
    skin->SetSkinForType(SkinType::SkinChest, MeshOf("c.chest"));
    EXPECT_EQ(skin->Merged(), nullptr);
}

// Three items compete for one slot, and the same rig is dressed 30 times. A hat kept from an
// earlier round would raise the vertex count above body plus one box.
TEST_F(SkinDressingTest, RandomizeSkinWithThreeHatsWearsExactlyOneHat) {
    randomizer->MutableSkins() = {Skin("c.hat1"), Skin("c.hat2"), Skin("c.hat3")};
    const std::set<sv::Mesh*> hats = {MeshOf("c.hat1"), MeshOf("c.hat2"), MeshOf("c.hat3")};
    CharacterRig rig = MakeCharacter();
    for (int i = 0; i < 30; ++i) {
        randomizer->RandomizeSkin(rig.skin, false);
        const auto worn = Worn(*rig.skin, true);
        EXPECT_TRUE(hats.count(worn.at(SkinType::SkinHatHair)));
        for (SkinType t : kSlots)
            if (t != SkinType::SkinHatHair) {
                EXPECT_EQ(worn.at(t), nullptr);
            }
        EXPECT_EQ(MergedVertices(*rig.skin), kBodyVertices + kBoxVertices);
    }
}

// The pool mixes items that overlap (dress with shirt and jeans), items that are restricted (mask
// and pack) and items that fill no slot (c.overlegs and c.notypes). Many draws are made because
// one result proves little about a random choice.
TEST_F(SkinDressingTest, RandomizeSkinWearsOneItemPerSlotAndRestrictedOnlyWhenAllowed) {
    randomizer->MutableSkins() = {Skin("c.hat1"),  Skin("c.mask"),     Skin("c.chest"),
                                  Skin("c.legs"),  Skin("c.dress"),    Skin("c.pack"),
                                  Skin("c.shoes"), Skin("c.overlegs"), Skin("c.notypes")};
    CharacterRig rig = MakeCharacter();
    for (bool allowRestricted : {false, true}) {
        SCOPED_TRACE(allowRestricted ? "restricted allowed" : "restricted refused");
        // Counted afresh for each pass, since the check at the end concerns only the pass that
        // allows restricted items.
        int restrictedSeen = 0;
        for (int i = 0; i < 200; ++i) {
            randomizer->RandomizeSkin(rig.skin, allowRestricted);
            const auto worn = Worn(*rig.skin, true);
            // In this pool the face and backpack slots can be filled only by the mask and the
            // pack, so a mesh in either slot means that a restricted item was drawn.
            const bool restricted =
                worn.at(SkinType::SkinFaceMask) || worn.at(SkinType::SkinBackpack);
            restrictedSeen += restricted ? 1 : 0;
            if (!allowRestricted) {
                EXPECT_FALSE(restricted);
            }
            // The dress takes the legs slot too: nothing else may be worn there with it.
            if (worn.at(SkinType::SkinChest) == MeshOf("c.dress")) {
                EXPECT_EQ(worn.at(SkinType::SkinLegs), nullptr);
            }
            // Whatever was drawn, the merged mesh is body plus one box per worn slot.
            size_t wornCount = 0;
            // The dress counts once although it covers two slots. A hat with the dress gives
            // wornCount 2, hence body plus two boxes; the items without a usable slot must add
            // nothing.
            for (const auto& [slot, mesh] : worn) wornCount += mesh ? 1 : 0;
            EXPECT_EQ(MergedVertices(*rig.skin), kBodyVertices + wornCount * kBoxVertices);
        }
        // Without this check the second pass would also succeed if restricted items were never
        // drawn.
        if (allowRestricted) {
            EXPECT_GT(restrictedSeen, 0);
        }
    }
}

TEST_F(SkinDressingTest, RandomCostumeDrawsOnlyUnrestrictedOutfitsUnlessAllowed) {
    randomizer->MutableCostumes() = {Asset<SkinCostumeSO>("c.casual"),
                                     Asset<SkinCostumeSO>("c.thief")};
    CharacterRig rig = MakeCharacter();
    for (bool allowRestricted : {false, true}) {
        // The hat slot tells the two costumes apart. An empty slot is stored as nullptr and counts
        // as a value of its own, so two entries mean that both costumes came up in the 100 draws.
        std::set<sv::Mesh*> hats;
        for (int i = 0; i < 100; ++i) {
            randomizer->RandomCostume(rig.skin, allowRestricted);
            const auto worn = Worn(*rig.skin, true);
            hats.insert(worn.at(SkinType::SkinHatHair));
            if (!allowRestricted) {
                EXPECT_EQ(worn.at(SkinType::SkinHatHair), MeshOf("c.hat1"));
                EXPECT_EQ(worn.at(SkinType::SkinFaceMask), nullptr);
            }
            EXPECT_TRUE(rig.skin->Merged()->isActiveAndEnabled());
        }
        EXPECT_EQ(hats.size(), allowRestricted ? 2u : 1u);
    }
}

// When no costume may be worn, RandomCostume falls back to dressing with single items. The item
// list holds only the shirt, so the outcome is fixed despite the random draw.
TEST_F(SkinDressingTest, RandomCostumeWithOnlyRestrictedOutfitsDressesWithRandomItems) {
    randomizer->MutableCostumes() = {Asset<SkinCostumeSO>("c.thief")};
    randomizer->MutableSkins() = {Skin("c.chest")};
    CharacterRig rig = MakeCharacter();
    randomizer->RandomCostume(rig.skin, false);
    const auto worn = Worn(*rig.skin, true);
    EXPECT_EQ(worn.at(SkinType::SkinChest), MeshOf("c.chest"));
    EXPECT_EQ(worn.at(SkinType::SkinFaceMask), nullptr);
    EXPECT_EQ(MergedVertices(*rig.skin), kBodyVertices + kBoxVertices);
}

TEST_F(SkinDressingTest, EmptyCataloguesLeaveTheCharacterAsItWas) {
    CharacterRig rig = MakeCharacter();
    rig.skin->ApplyCostume(Asset<SkinCostumeSO>("c.casual"));
    const auto before = Worn(*rig.skin, true);
    // The version is compared as well as the meshes, because merging the same clothes again would
    // leave the slots looking identical.
    const uint32_t version = rig.skin->Merged()->meshVersion();
    randomizer->RandomizeSkin(rig.skin, true);
    randomizer->RandomCostume(rig.skin, true);
    EXPECT_EQ(Worn(*rig.skin, true), before);
    EXPECT_EQ(rig.skin->Merged()->meshVersion(), version);
}

TEST_F(SkinDressingTest, DataNamesEnumsByNameOrNumber) {
    EXPECT_EQ(Skin("c.hat3")->SkinTypes(), std::vector<SkinType>{SkinType::SkinHatHair});
    EXPECT_EQ(Skin("c.legs")->Gender(), ClothGender::Male);
    EXPECT_EQ(Skin("c.mask")->SkinCostume(), Costume::Thief);
    EXPECT_EQ(Asset<SkinCostumeSO>("c.thief")->SkinCostume(), Costume::Thief);
    EXPECT_TRUE(Asset<SkinCostumeSO>("c.thief")->Restricted());
    EXPECT_EQ(Skin("c.chest")->Gender(), ClothGender::Universal);
}

// ---------------------------------------------------------------------------------------------
// Costume assets
// ---------------------------------------------------------------------------------------------

TEST(SkinCostumeAsset, LoadingDropsItemsThatDoNotFitTheirSlot) {
    sv::AssetDatabase db;
    std::string log, error;
    // An item in the wrong slot does not fail the load: LoadJson still returns true and the
    // dropped item is reported only in the log, so the log is captured to check it.
    sv::Log::SetCapture(&log);
    const bool ok = db.LoadJson(R"({ "assets": [
      { "type": "Mesh", "id": "m", "fields": { "parts": [ { "shape": "Box" } ] } },
      { "type": "SkinSO", "id": "jeans", "fields": { "_mesh": "m", "_skinTypes": ["SkinLegs"] } },
      { "type": "SkinSO", "id": "dress", "fields": { "_mesh": "m", "_skinTypes": ["SkinChest", "SkinLegs"] } },
      { "type": "SkinCostumeSO", "id": "odd", "fields": { "_name": "Odd",
          "_chestSkin": "jeans", "_legsSkin": "dress", "_shoesSkin": "jeans" } }
    ] })",
                                "costume.json", &error);
    // Capture ends before the first ASSERT, which may leave the test early and would otherwise
    // keep the log pointed at a local string.
    sv::Log::SetCapture(nullptr);
    ASSERT_TRUE(ok) << error;
    auto* costume = db.Get<SkinCostumeSO>("odd");
    ASSERT_NE(costume, nullptr);
    // The jeans list only the legs, so they are dropped from the chest and shoes slots. A costume
    // slot may match any of an item's types, not just the first.
    EXPECT_EQ(costume->ChestSkin(), nullptr);
    EXPECT_EQ(costume->LegsSkin(), db.Get<SkinSO>("dress")) << "the dress fits the legs slot too";
    EXPECT_EQ(costume->ShoesSkin(), nullptr);
    EXPECT_NE(log.find("odd"), std::string::npos) << log;
    EXPECT_NE(log.find("SkinShoes"), std::string::npos) << log;
}

TEST(SkinCostumeAsset, SlotEditsKeepTheInvariantAndResetEmptiesEverything) {
    SkinSO jeans, dress;
    jeans.Set("Jeans", nullptr, {SkinType::SkinLegs});
    dress.Set("Dress", nullptr, {SkinType::SkinChest, SkinType::SkinLegs});
    SkinCostumeSO c;
    c.SetName("Outfit");
    c.SetRestricted(true);
    // SetSlotSkin returns whether the item was accepted, and a refusal leaves the slot empty here.
    // The items are declared before the costume, which points to them, so they outlive it.
    EXPECT_FALSE(c.SetSlotSkin(SkinType::SkinChest, &jeans));
    EXPECT_EQ(c.ChestSkin(), nullptr);
    EXPECT_TRUE(c.SetSlotSkin(SkinType::SkinChest, &dress));
    // Slots are checked one at a time: the dress in the chest slot also lists the legs, yet the
    // jeans are still accepted there.
    EXPECT_TRUE(c.SetSlotSkin(SkinType::SkinLegs, &jeans));
    EXPECT_FALSE(c.SetSlotSkin(SkinType::OverLegs, &jeans));
    EXPECT_EQ(c.SlotSkin(SkinType::SkinChest), &dress);
    c.Reset();
    EXPECT_EQ(c.Name(), "");
    EXPECT_FALSE(c.Restricted());
    for (SkinType t : kSlots) EXPECT_EQ(c.SlotSkin(t), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The shipped catalogue (assets/data/skins.json)
// ---------------------------------------------------------------------------------------------

TEST(ShippedSkins, CatalogueLoadsCleanAndDressesEveryKindOfCharacter) {
    sv::Engine engine;
    std::string error, log;
    sv::Log::SetCapture(&log);
    const bool loaded = engine.LoadAssets(&error);
    sv::Log::SetCapture(nullptr);
    ASSERT_TRUE(loaded) << error;
    // A load can succeed and still log complaints, as with the dropped costume items above, so the
    // log is searched for the names of the types concerned.
    EXPECT_EQ(log.find("SkinnedMesh"), std::string::npos) << log;
    EXPECT_EQ(log.find("SkinCostumeSO"), std::string::npos) << log;

    std::vector<SkinSO*> skins;
    std::vector<SkinCostumeSO*> costumes;
    engine.assets().All(skins);
    engine.assets().All(costumes);
    for (SkinSO* s : skins) {
        EXPECT_NE(s->Mesh(), nullptr) << s->id();
        EXPECT_FALSE(s->SkinTypes().empty()) << s->id();
    }
    int casual = 0;
    std::set<Costume> restrictedKinds;
    for (SkinCostumeSO* c : costumes) {
        if (!c->Restricted())
            ++casual;
        else
            restrictedKinds.insert(c->SkinCostume());
        // A costume is whole: nothing a shopper could mistake for a guard or a thief.
        if (!c->Restricted())
            for (SkinType t : kSlots) {
                if (SkinSO* item = c->SlotSkin(t)) {
                    EXPECT_FALSE(item->Restricted()) << c->id();
                }
            }
    }
    EXPECT_GE(casual, 4) << "enough variety for the shoppers";
    // Only restricted costumes were collected, so each of these four kinds needs at least one
    // costume marked restricted.
    for (Costume k : {Costume::Worker, Costume::Cashier, Costume::Security, Costume::Thief})
        EXPECT_TRUE(restrictedKinds.count(k)) << int(k);
    SkinSO* mask = engine.assets().Get<SkinSO>("skin.face.mask");
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->Restricted());
    EXPECT_EQ(mask->SkinTypes().front(), SkinType::SkinFaceMask);

    // Every outfit dresses the standard rig into one mesh of human size.
    engine.scene().BeginLoad();
    engine.scene().FinishLoad();
    sv::GameObject* root = engine.scene().CreateGameObject("Model");
    CharacterRig rig = BuildCharacterRig(root, DefaultCharacterRigSettings(engine.assets()));
    // The body mesh is the baseline for the size comparison below, so the test stops here without
    // it.
    ASSERT_NE(rig.skin->Body()->sharedMesh(), nullptr);
    for (SkinCostumeSO* c : costumes) {
        SCOPED_TRACE(c->id());
        // Clears the outfit before, so that each costume is measured on its own.
        rig.skin->ResetSkin();
        rig.skin->ApplyCostume(c);
        const sv::MeshData& mesh = rig.skin->Merged()->bindMesh();
        // Strictly more vertices than the body alone, so a costume that adds no geometry fails.
        EXPECT_GT(mesh.vertices.size(), rig.skin->Body()->bindMesh().vertices.size());
        EXPECT_GE(mesh.bounds.min.y, -0.01f);
        EXPECT_LE(mesh.bounds.max.y, 2.1f);
        // Takes the wider of the two sides: with x from -0.4 to 0.3 the value is 0.4, which is
        // within the limit.
        EXPECT_LE(std::max(-mesh.bounds.min.x, mesh.bounds.max.x), 0.5f);
    }
}

}  // namespace
}  // namespace shopvale::test

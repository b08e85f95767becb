// CharacterSkin dresses a character: it puts clothing meshes into its slot renderers and merges
// the base body and every worn item into one skinned mesh (`_merged`), which is then the only
// renderer of the character that draws. The slot renderers keep their meshes, so the character
// can be re-dressed and merged again (a shopper turning thief puts on the face mask and merges).
//
//   slot renderer   shows items of          slot renderer   shows items of
//   _head           SkinHatHair             _legs           SkinLegs
//   _face           SkinFaceMask            _backpack       SkinBackpack
//   _chest          SkinChest               _shoes          SkinShoes
//   _overChest      SkinOverChest           (none)          OverLegs: never shown
//
// Missing renderers are skipped: a character without a slot does not show items of it.
// Scene fields, in order: _merged, _head, _face, _chest, _overChest, _legs, _backpack, _shoes,
// _body (the base body, whose skeleton and material every item shares).
#pragma once

#include <array>
#include <cstddef>

#include "characters/skin_so.h"
#include "characters/skin_types.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render/skinned_mesh.h"

namespace shopvale {

class CharacterSkin : public sv::Component {
    SV_COMPONENT(CharacterSkin)
public:
    // What MergeMesh collects: body plus seven slots.
    static constexpr size_t kMaxMergedMeshes = 8;
    struct MeshList {
        std::array<sv::CombineInstance, kMaxMergedMeshes> items{};
        size_t count = 0;
    };

    static void Reflect(sv::FieldTable<CharacterSkin>& t) {
        t.Field("_merged", &CharacterSkin::_merged);
        t.Field("_head", &CharacterSkin::_head);
        t.Field("_face", &CharacterSkin::_face);
        t.Field("_chest", &CharacterSkin::_chest);
        t.Field("_overChest", &CharacterSkin::_overChest);
        t.Field("_legs", &CharacterSkin::_legs);
        t.Field("_backpack", &CharacterSkin::_backpack);
        t.Field("_shoes", &CharacterSkin::_shoes);
        t.Field("_body", &CharacterSkin::_body);
    }

    uint8_t Ticks() const override { return 0; }

    // When the renderer exists: gives it `mesh` and makes its object active exactly when
    // `mesh` is present. (A renderer that a merge disabled stays disabled.)
    void SetSkinnedMeshRenderer(sv::SkinnedMeshRenderer* renderer, sv::Mesh* mesh);
    // SetSkinnedMeshRenderer on the slot renderer of `type`; OverLegs does nothing.
    void SetSkinForType(SkinType type, sv::Mesh* mesh);
    // Wears one item: empties every slot it occupies (in its list order), then shows its mesh in
    // the slot of its first type. Missing items and items without types change nothing.
    void ApplySkin(const SkinSO* skin);
    // Wears an outfit: ApplySkin for hat-and-hair, face mask, chest, legs, backpack, over-chest
    // and shoes in this order (empty slots skipped), then MergeMesh.
    void ApplyCostume(const SkinCostumeSO* costumeSO);
    // Empties all seven slots.
    void ResetSkin();
    // Combines body and worn items into _merged: collects the meshes of body, head, face, chest,
    // over-chest, legs, backpack, shoes (in this order), hides and disables those renderers,
    // merges onto _merged with the body's material and skeleton, and shows _merged.
    void MergeMesh();
    // Collects one renderer's mesh for merging, and hides and disables the renderer (also one
    // whose object was already inactive, so that showing an item in it later draws nothing
    // until the next merge).
    void AddNewElement(MeshList& list, sv::SkinnedMeshRenderer* smr);

    // The slot renderer of a type (nullptr for OverLegs and for missing slots).
    sv::SkinnedMeshRenderer* SlotRenderer(SkinType type) const;

    sv::SkinnedMeshRenderer* Merged() const { return _merged; }
    sv::SkinnedMeshRenderer* Head() const { return _head; }
    sv::SkinnedMeshRenderer* Face() const { return _face; }
    sv::SkinnedMeshRenderer* Chest() const { return _chest; }
    sv::SkinnedMeshRenderer* OverChest() const { return _overChest; }
    sv::SkinnedMeshRenderer* Legs() const { return _legs; }
    sv::SkinnedMeshRenderer* Backpack() const { return _backpack; }
    sv::SkinnedMeshRenderer* Shoes() const { return _shoes; }
    sv::SkinnedMeshRenderer* Body() const { return _body; }

    // Wiring for code that builds characters; the scene sets these.
    void SetRenderers(sv::SkinnedMeshRenderer* merged, sv::SkinnedMeshRenderer* body,
                      const std::array<sv::SkinnedMeshRenderer*, 7>& slotsInFieldOrder);

private:
    sv::SkinnedMeshRenderer* _merged = nullptr;
    sv::SkinnedMeshRenderer* _head = nullptr;
    sv::SkinnedMeshRenderer* _face = nullptr;
    sv::SkinnedMeshRenderer* _chest = nullptr;
    sv::SkinnedMeshRenderer* _overChest = nullptr;
    sv::SkinnedMeshRenderer* _legs = nullptr;
    sv::SkinnedMeshRenderer* _backpack = nullptr;
    sv::SkinnedMeshRenderer* _shoes = nullptr;
    sv::SkinnedMeshRenderer* _body = nullptr;
};

}  // namespace shopvale

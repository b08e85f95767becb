/*
 * Keeps one mesh per clothing slot and bakes the worn ones, with the body, into a single renderer.
 * A SkinType is mapped to its renderer by SlotRenderer, the mesh is stored there, and MergeMesh
 * later gathers whatever the slots hold. Of the dressing calls only ApplyCostume merges by itself;
 * after ApplySkin, SetSkinForType or ResetSkin the merged mesh stays as it was until MergeMesh
 * runs.
 */
#include "characters/character_skin.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CharacterSkin);

sv::SkinnedMeshRenderer* CharacterSkin::SlotRenderer(SkinType type) const {
    switch (type) {
        case SkinType::SkinHatHair:
            return _head;
        case SkinType::SkinFaceMask:
            return _face;
        case SkinType::SkinChest:
            return _chest;
        case SkinType::SkinLegs:
            return _legs;
        case SkinType::SkinBackpack:
            return _backpack;
        case SkinType::SkinOverChest:
            return _overChest;
        case SkinType::SkinShoes:
            return _shoes;
        default:
            return nullptr;  // OverLegs is never shown
    }
}

void CharacterSkin::SetRenderers(sv::SkinnedMeshRenderer* merged, sv::SkinnedMeshRenderer* body,
                                 const std::array<sv::SkinnedMeshRenderer*, 7>& slots) {
    _merged = merged;
    _body = body;
    _head = slots[0];
    _face = slots[1];
    _chest = slots[2];
    _overChest = slots[3];
    _legs = slots[4];
    _backpack = slots[5];
    _shoes = slots[6];
}

void CharacterSkin::SetSkinnedMeshRenderer(sv::SkinnedMeshRenderer* renderer, sv::Mesh* mesh) {
    if (!renderer) return;
    renderer->SetSharedMesh(mesh);
    renderer->gameObject()->SetActive(mesh != nullptr);
}

void CharacterSkin::SetSkinForType(SkinType type, sv::Mesh* mesh) {
    SetSkinnedMeshRenderer(SlotRenderer(type), mesh);
}

void CharacterSkin::ApplySkin(const SkinSO* skin) {
    if (!skin || skin->SkinTypes().empty()) return;
    // Clearing must come before showing, because the first type is in this list as well. An item
    // with types chest and over-chest empties both slots, then puts its mesh in _chest alone.
    for (SkinType type : skin->SkinTypes()) SetSkinForType(type, nullptr);
    SetSkinForType(skin->SkinTypes().front(), skin->Mesh());
}

void CharacterSkin::ApplyCostume(const SkinCostumeSO* costume) {
    if (!costume) return;
    // Order matters: a later item that also occupies an earlier slot clears it, so an over-chest
    // item that lists SkinChest removes the chest item just applied. Slots that no item of the
    // costume occupies keep what they wore before.
    ApplySkin(costume->HatHairSkin());
    ApplySkin(costume->FaceMaskSkin());
    ApplySkin(costume->ChestSkin());
    ApplySkin(costume->LegsSkin());
    ApplySkin(costume->BackpackSkin());
    ApplySkin(costume->OverChestSkin());
    ApplySkin(costume->ShoesSkin());
    MergeMesh();
}

void CharacterSkin::ResetSkin() {
    SetSkinForType(SkinType::SkinHatHair, nullptr);
    SetSkinForType(SkinType::SkinFaceMask, nullptr);
    SetSkinForType(SkinType::SkinChest, nullptr);
    SetSkinForType(SkinType::SkinOverChest, nullptr);
    SetSkinForType(SkinType::SkinLegs, nullptr);
    SetSkinForType(SkinType::SkinBackpack, nullptr);
    SetSkinForType(SkinType::SkinShoes, nullptr);
}

void CharacterSkin::AddNewElement(MeshList& list, sv::SkinnedMeshRenderer* smr) {
    if (!smr) return;
    // The entry is taken only when a mesh is present, but an empty renderer is still hidden and
    // disabled below.
    if (smr->sharedMesh() && list.count < list.items.size())
        list.items[list.count++] = {smr->sharedMesh(), smr->material()};
    // Hidden and disabled, active or not: an item put into an empty slot after the merge must
    // not draw on its own until the next merge takes it in.
    if (smr->gameObject()->activeSelf()) smr->gameObject()->SetActive(false);
    smr->SetEnabled(false);
}

// Can be repeated, since hiding a renderer leaves its mesh in place for the next collection.
void CharacterSkin::MergeMesh() {
    MeshList list;
    AddNewElement(list, _body);
    AddNewElement(list, _head);
    AddNewElement(list, _face);
    AddNewElement(list, _chest);
    AddNewElement(list, _overChest);
    AddNewElement(list, _legs);
    AddNewElement(list, _backpack);
    AddNewElement(list, _shoes);
    if (!_merged) return;
    // Only the first count entries are passed: a body with a hat and shoes gives 3 of the 8.
    _merged->CombineMeshes(std::span<const sv::CombineInstance>(list.items.data(), list.count),
                           _body ? _body->material() : nullptr,
                           _body ? _body->animator() : nullptr);
    _merged->SetEnabled(true);
    _merged->gameObject()->SetActive(true);
}

}  // namespace shopvale

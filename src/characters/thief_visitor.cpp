/*
 * Switches a thief between shopper and revealed thief, keeping its flags, skin, hands and drop
 * zone in step. The manager hooks go to ThiefManager and do nothing when there is none.
 */
#include "characters/thief_visitor.h"

#include "characters/character_skin.h"
#include "characters/skin_so.h"
#include "characters/thief_manager.h"
#include "products/dropping_zone.h"
#include "products/hands_collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(ThiefVisitor);

void ThiefVisitor::TurnToThief(bool revealed) {
    if (!revealed) Guard = nullptr;
    // An empty-handed thief is never revealed.
    if (revealed && HandsEmpty()) return;
    _revealed = revealed;
    _botActivated = !revealed;
    ToggleBotActive(!revealed);
    if (CharacterSkin* skin = Skin()) {
        // A null mesh, passed when disguised or without a _thiefSkin, leaves the mask slot empty;
        // the merge has to follow to pick up the change.
        skin->SetSkinForType(SkinType::SkinFaceMask,
                             revealed && _thiefSkin ? _thiefSkin->Mesh() : nullptr);
        skin->MergeMesh();
    }
    if (HandsCollector* hands = Col()) {
        // Giving and taking are set to opposite values, so the hands do only one at a time.
        hands->SetCanGive(revealed);
        hands->SetCanTake(!revealed);
    }
    if (_dropZone) _dropZone->SetEnabled(revealed);
}

void ThiefVisitor::ToggleBotActive(bool active) {
    if (ThiefManager* manager = ThiefManager::I()) manager->ToggleBotActive(active, this);
}

void ThiefVisitor::DequeueBot() {
    if (ThiefManager* manager = ThiefManager::I()) manager->DequeueBot(this);
}

}  // namespace shopvale

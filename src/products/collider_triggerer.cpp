#include "products/collider_triggerer.h"

#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(ColliderTriggerer);

IPlayer* ColliderTriggerer::PlayerOf(const sv::Collider& other) {
    return other.gameObject()->GetComponent<IPlayer>();
}

void ColliderTriggerer::OnTriggerEnter(sv::Collider& other) {
    IPlayer* player = PlayerOf(other);
    if (!player) return;
    _player = player;
    // The interface pointer cannot show that its object is gone, so this handle is stored beside
    // it.
    _playerHandle = player->PlayerComponent();
    _onTriggerEnter.Invoke(player);
}

void ColliderTriggerer::OnTriggerStay(sv::Collider& other) {
    if (_player && !_playerHandle) _player = nullptr;  // destroyed without leaving
    if (!_player || other.isTrigger()) return;
    if (_player->MoveInput().Magnitude() < _magnitudeThreshold || CountOnMoving) {
        _interactionTimer += sv::Time::deltaTime();
    } else {
        _interactionTimer = 0;
    }
    _onTriggerStay.Invoke(_player, _interactionTimer);
}

void ColliderTriggerer::OnTriggerExit(sv::Collider& other) {
    IPlayer* player = PlayerOf(other);
    if (!player) return;
    // State is cleared before the event, so leave listeners already see CurrentPlayer() as
    // nullptr.
    _player = nullptr;
    _playerHandle.Reset();
    _onTriggerLeave.Invoke(player);
}

}  // namespace shopvale

/*
 * Pulls a player who stands in the trigger towards the container's interaction point and turns
 * them to this object's rotation, a little on each stay report inside a time window.
 */
#include "products/player_magnet.h"

#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(PlayerMagnet);

void PlayerMagnet::OnEnable() {
    if (_colTrigger)
        _colTrigger->TriggerStayEvent().AddListener(this, &PlayerMagnet::OnColTriggerStay);
}

void PlayerMagnet::OnDisable() {
    if (_colTrigger)
        _colTrigger->TriggerStayEvent().RemoveListener(this, &PlayerMagnet::OnColTriggerStay);
}

void PlayerMagnet::OnColTriggerStay(IPlayer* player, float duration) {
    if (duration < _interactionTimerThreshold || duration > kMaxDuration) return;
    if (!_collector || !player) return;
    sv::Transform* body = player->PlayerTransform();
    if (!body) return;
    const float dt = sv::Time::deltaTime();
    const sv::Vector3 point = _collector->IntPoint();
    const sv::Vector3 position = body->position();
    // The player's own height is kept: from (1, 2, 0) towards a point at (4, 0, 0), the target is
    // (4, 2, 0).
    const sv::Vector3 target{point.x, position.y, point.z};
    if (sv::Vector3::Distance(position, target) > kArriveDistance)
        body->SetPosition(sv::Vector3::MoveTowards(position, target, _magnetLerpForce * dt));
    // Turning continues after arrival.
    body->SetRotation(
        sv::Quaternion::Lerp(body->rotation(), transform()->rotation(), _magnetLerpForce * dt * 2));
}

}  // namespace shopvale

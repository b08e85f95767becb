/*
 * Steers a character through its navigation agent and runs its state machine, animation and steps
 * from Tick. Contact with the player makes the body non-kinematic so that it can be pushed, and
 * Tick makes it kinematic again after kShoveDuration, so the shove ends only while Tick keeps
 * being called.
 */
#include "characters/ai_person.h"

#include "characters/player.h"
#include "platform/physics/physics.h"
#include "platform/random.h"
#include "platform/time.h"

namespace shopvale {

SV_REGISTER_COMPONENT(AIPerson);

void AIPerson::Awake() {
    if (!_agent) _agent = GetComponent<sv::NavMeshAgent>();
    if (!_stateMachine) _stateMachine = GetComponent<StateMachine>();
}

void AIPerson::Start() {
    BaseAnimationSetup();
}

void AIPerson::OnSpawn() {
    BaseAnimationSetup();
}

// The Player may sit on the attached body rather than on the collider's own object, so both are
// searched. Each new contact restarts the shove time.
void AIPerson::OnCollisionEnter(const sv::Collision& collision) {
    if (!collision.collider) return;
    sv::GameObject* other = collision.collider->gameObject();
    sv::Rigidbody* otherBody = collision.collider->attachedRigidbody();
    const bool player =
        other->GetComponent<Player>() || (otherBody && otherBody->GetComponent<Player>());
    if (!player) return;
    _collidedWithPlayer = true;
    _timeCollidedWithPlayer = float(sv::Time::time());
    if (_rb) _rb->SetKinematic(false);
}

void AIPerson::Tick() {
    if (_stateMachine) _stateMachine->Tick();
    UpdateAnimations();
    StepsSystem();
    if (_collidedWithPlayer &&
        float(sv::Time::time()) >= _timeCollidedWithPlayer + kShoveDuration) {
        if (_rb) _rb->SetKinematic(true);
        _collidedWithPlayer = false;
    }
}

void AIPerson::SetDestination(sv::Vector3 position) {
    if (!_agent) return;
    // A priority is drawn only when the agent is being switched on; one already enabled keeps its
    // own.
    if (!_agent->enabled()) {
        _agent->SetEnabled(true);
        _agent->SetAvoidancePriority(sv::Random::Range(1, _minAvoidanceBorder));
    }
    _destination = position;
    _agent->SetDestination(position);
}

void AIPerson::ReachedDestination() {
    if (_agent) _agent->SetAvoidancePriority(kReachedPriority);
}

void AIPerson::Reset() {
    _botActivated = true;
    if (_stateMachine) _stateMachine->Reset();
}

}  // namespace shopvale

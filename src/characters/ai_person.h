// AIPerson: the body of every computer-driven character (shopper, thief, worker, guard). A
// Person moved by a navigation agent and driven by its own state machine; its bot manager ticks
// it once per frame (state machine, then animation and footsteps, then the shove check).
//
//   Destinations: SetDestination enables a disabled agent with a random avoidance priority in
//   [1, _minAvoidanceBorder) (lower = more important) and sends it toward the point;
//   ReachedDestination drops the priority to 100 so that standing bots give way to walking ones.
//   The random priority is drawn only when the agent was disabled, so after its first arrival a
//   bot keeps priority 100 while it moves on.
//   Shoves: a collision with the player makes the body dynamic so the player can push it; 0.15 s
//   of game time later the next Tick makes it kinematic again.
//
// Scene fields: those of Person, then index, _agent, _stateMachine, _minAvoidanceBorder,
// _speedAdditive. input, output and cashbox are set by the states while playing.
#pragma once

#include "characters/person.h"
#include "core/state_machine.h"
#include "platform/math.h"
#include "platform/nav/navigation.h"
#include "platform/reflect.h"

namespace shopvale {

class Cashbox;
class Collector;

class AIPerson : public Person {
    SV_COMPONENT(AIPerson)
public:
    static constexpr float kShoveDuration = 0.15f;  // seconds a shoved body stays dynamic
    static constexpr int kReachedPriority = 100;    // avoidance priority of a bot that arrived

    template <class T>
    static void ReflectAIPerson(sv::FieldTable<T>& t) {
        ReflectPerson(t);
        t.Field("index", &AIPerson::index);
        t.Field("_agent", &AIPerson::_agent);
        t.Field("_stateMachine", &AIPerson::_stateMachine);
        t.Field("_minAvoidanceBorder", &AIPerson::_minAvoidanceBorder);
        t.Field("_speedAdditive", &AIPerson::_speedAdditive);
    }
    static void Reflect(sv::FieldTable<AIPerson>& t) { ReflectAIPerson(t); }

    // Fills _agent and _stateMachine from the object when the scene left them unset.
    void Awake() override;
    void Start() override;  // BaseAnimationSetup
    void OnTakenFromPool() override { OnSpawn(); }
    void OnReturnedToPool() override { OnDespawn(); }
    void OnCollisionEnter(const sv::Collision& collision) override;

    // --- Virtual operations, in slot order ---------------------------------------------------
    virtual void OnSpawn();  // the pool handed the bot out: animation set-up again
    virtual void OnDespawn() {}

    // Once per frame, from the manager.
    void Tick();
    void SetDestination(sv::Vector3 position);
    void ReachedDestination();
    // Live again: _botActivated and the state machine back to its default state.
    void Reset();

    int index = 0;  // position in the manager's bot list (staff: keys the stats record)

    sv::NavMeshAgent* Agent() const { return _agent; }
    bool BotActivated() const { return _botActivated; }
    sv::Vector3 Dest() const { return _destination; }
    Collector* Input() const { return input; }
    Collector* Output() const { return output; }
    Cashbox* GetCashbox() const { return cashbox; }
    float SpeedAdditive() const { return _speedAdditive; }
    StateMachine* GetStateMachine() const { return _stateMachine; }
    int MinAvoidanceBorder() const { return _minAvoidanceBorder; }
    bool CollidedWithPlayer() const { return _collidedWithPlayer; }

    void SetInput(Collector* c) { input = c; }
    void SetOutput(Collector* c) { output = c; }
    void SetCashbox(Cashbox* c) { cashbox = c; }
    void SetBotActive(bool value) { _botActivated = value; }
    // Wiring for code that builds bots (prefab builders, tests); the scene sets these.
    void SetAgent(sv::NavMeshAgent* agent) { _agent = agent; }
    void SetStateMachine(StateMachine* machine) { _stateMachine = machine; }
    void SetSpeedAdditive(float value) { _speedAdditive = value; }

protected:
    sv::NavMeshAgent* _agent = nullptr;
    bool _collidedWithPlayer = false;
    float _timeCollidedWithPlayer = 0;  // game time of the shove, seconds
    bool _botActivated = false;
    sv::Vector3 _destination{};
    StateMachine* _stateMachine = nullptr;
    Collector* input = nullptr;    // where the bot takes from
    Collector* output = nullptr;   // where the bot gives to
    Cashbox* cashbox = nullptr;    // the checkout it heads to or serves
    int _minAvoidanceBorder = 80;  // random priorities are drawn below this
    float _speedAdditive = 0;      // added to the level speed of staff
};

// Base of character states that need only the bot.
class AIPersonState : public IState {
public:
    explicit AIPersonState(AIPerson* bot) : _bot(bot) {}
    AIPerson* Bot() const { return _bot; }

protected:
    AIPerson* _bot;
};

// Standing still: entering it marks the arrival for the crowd.
class IdleState : public AIPersonState {
public:
    using AIPersonState::AIPersonState;
    void OnEnter() override { _bot->ReachedDestination(); }
};

}  // namespace shopvale

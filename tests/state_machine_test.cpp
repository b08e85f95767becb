// The state machine's ordering rules: which conditions are evaluated, which transition wins, and
// the exact sequence of OnExit / OnEnter / Tick calls.
#include "core/state_machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/scene.h"

namespace shopvale {
namespace {

// RecordingState holds only a Ctx pointer while Ctx names the concrete state classes, so this
// forward declaration breaks the circle. The bodies that touch ctx_->log have to wait until Ctx is
// complete further down.
struct Ctx;

// Writes "enter a1", "exit a1", "tick a1" into the shared log.
class RecordingState : public IState {
  public:
    RecordingState(Ctx* ctx, std::string label) : ctx_(ctx), label_(std::move(label)) {}
    void Tick() override;
    void OnEnter() override;
    void OnExit() override;
    const std::string& label() const { return label_; }

  private:
    Ctx* ctx_;
    std::string label_;
};

// Three state classes; a1 and a2 are two objects of the same class.
class StateA : public RecordingState {
    using RecordingState::RecordingState;
};
class StateB : public RecordingState {
    using RecordingState::RecordingState;
};
class StateC : public RecordingState {
    using RecordingState::RecordingState;
};

class TestMachine;

// One log is shared by the states and the conditions, which puts evaluations, exits, entries and
// ticks into a single order that a test can compare as text. The state pointers stay null until
// SetupStateMachine has run, so a test may use them only after that.
struct Ctx {
    std::vector<std::string> log;
    std::map<std::string, bool> flags;
    TestMachine* m = nullptr;
    StateA* a1 = nullptr;
    StateA* a2 = nullptr;
    StateB* b = nullptr;
    StateC* c = nullptr;
    std::function<void(Ctx&)> build;  // runs inside SetupStateMachine

    // A condition that records "?name" when evaluated and answers flags[name].
    std::function<bool()> If(std::string name) {
        // The name is copied but the flag is read at each evaluation, so a flag changed after the
        // transition was added still counts. A name that was never set reads as false, because
        // flags[name] inserts a default entry. The captured this means the Ctx must stay at its
        // address while the condition is in use.
        return [this, name] {
            log.push_back("?" + name);
            return flags[name];
        };
    }
    std::string Log() const {
        std::string s;
        for (const auto& e : log) s += (s.empty() ? "" : ", ") + e;
        return s;
    }
};

void RecordingState::Tick() {
    ctx_->log.push_back("tick " + label_);
}
void RecordingState::OnEnter() {
    ctx_->log.push_back("enter " + label_);
}
void RecordingState::OnExit() {
    ctx_->log.push_back("exit " + label_);
}

class TestMachine : public StateMachine {
  public:
    // m is set here because build, called from SetupStateMachine, already reaches the machine
    // through x.m.
    explicit TestMachine(Ctx* ctx) : ctx_(ctx) { ctx_->m = this; }

  protected:
    void SetupStateMachine() override {
        // The states come before build because its callbacks hand these pointers to At, AAt and
        // SetState.
        ctx_->a1 = CreateState<StateA>(ctx_, "a1");
        ctx_->a2 = CreateState<StateA>(ctx_, "a2");
        ctx_->b = CreateState<StateB>(ctx_, "b");
        ctx_->c = CreateState<StateC>(ctx_, "c");
        // Calling an empty std::function throws, and some tests leave build unset to start with no
        // current state.
        if (ctx_->build) ctx_->build(*ctx_);
    }

  private:
    Ctx* ctx_;
};

// The cast is unchecked, so pass only states made by TestMachine, all of which derive from
// RecordingState. Null becomes "none", the value expected when no state was ever set.
std::string Label(IState* s) {
    return s ? static_cast<RecordingState*>(s)->label() : "none";
}

// The expected log also covers set-up, so a case that sets a state in build starts with that
// state's "enter" entry.
struct OrderingCase {
    const char* name;
    std::function<void(Ctx&)> build;  // transitions and the initial state, at set-up
    std::function<void(Ctx&)> run;    // what happens after set-up
    const char* expectedLog;          // everything since creation
    const char* expectedCurrent;
};

// GoogleTest finds this overload by its namespace and prints the case name for a parameter instead
// of its raw bytes.
void PrintTo(const OrderingCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<OrderingCase>& OrderingCases() {
    static const std::vector<OrderingCase> cases = {
        {"InitialStateIsEnteredAtSetUpWithoutExitOrTick", [](Ctx& x) { x.m->SetState(x.a1); },
         [](Ctx&) {}, "enter a1", "a1"},
        {"NoTrueConditionEvaluatesEverythingInOrderThenTicks",
         [](Ctx& x) {
             // Own and any transitions are added alternately on purpose. The expected log still
             // groups them, any1 and any2 before own1 and own2, so order of addition matters only
             // within each group.
             x.m->At(x.a1, x.b, x.If("own1"));
             x.m->AAt(x.c, x.If("any1"));
             x.m->At(x.a1, x.c, x.If("own2"));
             x.m->AAt(x.b, x.If("any2"));
             x.m->SetState(x.a1);
         },
         [](Ctx& x) { x.m->Tick(); }, "enter a1, ?any1, ?any2, ?own1, ?own2, tick a1", "a1"},
        {"FirstOfTwoTrueAnyTransitionsWinsAndSecondIsNotEvaluated",
         [](Ctx& x) {
             x.m->AAt(x.b, x.If("any1"));
             x.m->AAt(x.c, x.If("any2"));
             x.m->SetState(x.a1);
             x.flags = {{"any1", true}, {"any2", true}};
         },
         [](Ctx& x) { x.m->Tick(); }, "enter a1, ?any1, exit a1, enter b, tick b", "b"},
        {"AnyTransitionBeatsOwnTransitionAddedBeforeIt",
         [](Ctx& x) {
             x.m->At(x.a1, x.b, x.If("own"));
             x.m->AAt(x.c, x.If("any"));
             x.m->SetState(x.a1);
             x.flags = {{"own", true}, {"any", true}};
         },
         [](Ctx& x) { x.m->Tick(); }, "enter a1, ?any, exit a1, enter c, tick c", "c"},
        {"FirstTrueOwnTransitionWins",
         [](Ctx& x) {
             x.m->At(x.a1, x.b, x.If("first"));
             x.m->At(x.a1, x.c, x.If("second"));
             x.m->SetState(x.a1);
             x.flags = {{"first", true}, {"second", true}};
         },
         [](Ctx& x) { x.m->Tick(); }, "enter a1, ?first, exit a1, enter b, tick b", "b"},
        {"TrueAnyTransitionToCurrentStateChangesNothingAndHidesOwnTransitions",
         [](Ctx& x) {
             // The any transition leads to the state the machine is already in. It still ends the
             // search, so "?own" never appears in the log although its flag is true, and a1 is
             // ticked without an exit or a second entry.
             x.m->AAt(x.a1, x.If("stay"));
             x.m->At(x.a1, x.b, x.If("own"));
             x.m->SetState(x.a1);
             x.flags = {{"stay", true}, {"own", true}};
         },
         [](Ctx& x) {
             x.m->Tick();
             x.m->Tick();
         },
         "enter a1, ?stay, tick a1, ?stay, tick a1", "a1"},
        {"AtMostOneTransitionPerTick",
         [](Ctx& x) {
             x.m->At(x.a1, x.b, x.If("ab"));
             x.m->At(x.b, x.c, x.If("bc"));
             x.m->SetState(x.a1);
             // Both flags are true from the start, yet "?bc" is logged only in the second tick:
             // the first goes from a1 to b, ticks b and stops there.
             x.flags = {{"ab", true}, {"bc", true}};
         },
         [](Ctx& x) {
             x.m->Tick();
             x.m->Tick();
         },
         "enter a1, ?ab, exit a1, enter b, tick b, ?bc, exit b, enter c, tick c", "c"},
        {"StatesOfOneClassShareTheirOutgoingTransitions",
         [](Ctx& x) {
             // Edges belong to the class of the source state, not to the object. Both calls
             // therefore extend one StateA list, checked in the order of addition whichever of a1
             // and a2 is current.
             x.m->At(x.a1, x.b, x.If("fromA1"));
             x.m->At(x.a2, x.c, x.If("fromA2"));
             x.m->SetState(x.a2);
             x.flags = {{"fromA2", true}};
         },
         [](Ctx& x) {
             x.m->Tick();  // a2 sees a1's edge first, then its own
             x.m->SetState(x.a1);
             x.flags = {{"fromA1", false}, {"fromA2", true}};
             x.m->Tick();  // and a1 takes the edge added from a2
         },
         "enter a2, ?fromA1, ?fromA2, exit a2, enter c, tick c, "
         "exit c, enter a1, ?fromA1, ?fromA2, exit a1, enter c, tick c",
         "c"},
        {"ClassWithoutOwnTransitionsLeavesOnlyThroughAnyTransitions",
         [](Ctx& x) {
             x.m->At(x.a1, x.b, x.If("ab"));
             x.m->AAt(x.a1, x.If("toA"));
             x.m->SetState(x.c);
             // "toA" is not set yet and so reads as false in the first tick. "?ab" is missing from
             // the log because the current state is c at the start of both ticks.
             x.flags = {{"ab", true}};
         },
         [](Ctx& x) {
             x.m->Tick();
             x.flags["toA"] = true;
             x.m->Tick();
         },
         "enter c, ?toA, tick c, ?toA, exit c, enter a1, tick a1", "a1"},
        {"EdgeAddedLaterForClassWithListIsSeenAtOnce",
         [](Ctx& x) {
             // This edge gives StateA a list before a1 is entered, which is why the edge added in
             // run is picked up without entering the state again.
             x.m->At(x.a1, x.c, x.If("early"));
             x.m->SetState(x.a1);
         },
         [](Ctx& x) {
             x.m->At(x.a2, x.b, x.If("late"));  // same class as the current a1
             x.flags = {{"late", true}};
             x.m->Tick();
         },
         "enter a1, ?early, ?late, exit a1, enter b, tick b", "b"},
        {"EdgeAddedLaterForClassWithoutListIsSeenAfterReEntering",
         [](Ctx& x) { x.m->SetState(x.b); },
         [](Ctx& x) {
             x.m->At(x.b, x.c, x.If("late"));
             x.flags = {{"late", true}};
             x.m->Tick();  // b still uses the shared empty list
             // The detour through a1 is needed: setting b while b is current does nothing, so its
             // transitions would not be looked up again.
             x.m->SetState(x.a1);
             x.m->SetState(x.b);
             x.m->Tick();
         },
         "enter b, tick b, exit b, enter a1, exit a1, enter b, ?late, exit b, enter c, tick c",
         "c"},
        {"SettingTheCurrentStateDoesNothingButAnotherObjectOfItsClassIsEntered",
         [](Ctx& x) { x.m->SetState(x.a1); },
         [](Ctx& x) {
             x.m->SetState(x.a1);
             x.m->SetState(x.a2);
         },
         "enter a1, exit a1, enter a2", "a2"},
        {"ResetBeforeAnyStateDoesNothing", [](Ctx&) {},
         [](Ctx& x) {
             // With no state set, neither Reset nor the Tick after it may call into a state, so
             // the log stays empty.
             x.m->Reset();
             x.m->Tick();
         },
         "", "none"},
        {"ResetReturnsToTheFirstStateEverSet",
         [](Ctx& x) {
             x.m->SetState(x.a1);
             x.m->SetState(x.b);
         },
         [](Ctx& x) {
             // The first SetState, to a1, fixed the default; the later moves to b and c do not
             // replace it.
             x.m->SetState(x.c);
             x.m->Reset();
         },
         "enter a1, exit a1, enter b, exit b, enter c, exit c, enter a1", "a1"},
        {"ResetInTheDefaultStateDoesNotReEnterIt", [](Ctx& x) { x.m->SetState(x.a1); },
         [](Ctx& x) { x.m->Reset(); }, "enter a1", "a1"},
    };
    return cases;
}

class StateMachineOrdering : public ::testing::TestWithParam<OrderingCase> {};

TEST_P(StateMachineOrdering, FollowsTheRules) {
    const OrderingCase& tc = GetParam();
    sv::Scene scene("t");
    Ctx ctx;
    // build must be in place before AddComponent, which runs the set-up at once in a scene that is
    // not loading.
    ctx.build = tc.build;
    scene.CreateGameObject("machine")->AddComponent<TestMachine>(&ctx);
    tc.run(ctx);
    EXPECT_EQ(ctx.Log(), tc.expectedLog);
    EXPECT_EQ(Label(ctx.m->CurrentState()), tc.expectedCurrent);
}

// GoogleTest needs unique test names without spaces or punctuation, so case names have to be
// single words like these.
INSTANTIATE_TEST_SUITE_P(StateMachine, StateMachineOrdering, ::testing::ValuesIn(OrderingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Lists, names and the component lifecycle --------------------------------------------

TEST(StateMachineLists, ClassWithoutOwnTransitionsUsesTheSharedEmptyList) {
    sv::Scene scene("t");
    Ctx a, b;
    // The only edge starts from StateA while the machine starts in c, so StateC has no list of its
    // own.
    a.build = [](Ctx& x) {
        x.m->At(x.a1, x.b, [] { return false; });
        x.m->SetState(x.c);
    };
    b.build = [](Ctx& x) { x.m->SetState(x.b); };
    scene.CreateGameObject("a")->AddComponent<TestMachine>(&a);
    scene.CreateGameObject("b")->AddComponent<TestMachine>(&b);
    // Addresses are compared, not contents: both machines must refer to the one shared object.
    EXPECT_EQ(&a.m->CurrentTransitions(), &StateMachine::EmptyTransitions);
    EXPECT_EQ(&b.m->CurrentTransitions(), &StateMachine::EmptyTransitions);
    a.m->SetState(a.a2);
    // a2 sees the edge that was added from a1, one entry in all.
    EXPECT_EQ(a.m->CurrentTransitions().size(), 1u);
    EXPECT_TRUE(StateMachine::EmptyTransitions.empty());
}

TEST(StateMachineLists, StringStateNamesTheCurrentStateClass) {
    sv::Scene scene("t");
    Ctx ctx;
    scene.CreateGameObject("m")->AddComponent<TestMachine>(&ctx);
    EXPECT_EQ(ctx.m->stringState(), "");
    ctx.m->SetState(ctx.a2);
    EXPECT_EQ(ctx.m->stringState(), "StateA");
    ctx.m->SetState(ctx.c);
    EXPECT_EQ(ctx.m->stringState(), "StateC");
}

}  // namespace
}  // namespace shopvale

class GlobalScopeState : public shopvale::IState {};
template <int N>
class TemplateState : public shopvale::IState {};

namespace shopvale {
namespace {

TEST(StateMachineLists, ReadableClassNameDropsNamespacesAndKeepsOddNamesWhole) {
    EXPECT_EQ(ReadableClassName(typeid(StateMachine)), "StateMachine");
    EXPECT_EQ(ReadableClassName(typeid(GlobalScopeState)), "GlobalScopeState");
    // The raw name depends on the compiler, so the expectation is taken from typeid rather than
    // written out.
    EXPECT_EQ(ReadableClassName(typeid(TemplateState<3>)), typeid(TemplateState<3>).name());
}

TEST(StateMachineLifecycle, SetUpRunsAtAwakeAndTheSceneNeverTicksTheMachine) {
    sv::Scene scene("t");
    Ctx ctx;
    ctx.build = [](Ctx& x) { x.m->SetState(x.a1); };
    // Without BeginLoad the set-up would already run inside AddComponent, as it does in the other
    // tests.
    scene.BeginLoad();
    scene.CreateGameObject("m")->AddComponent<TestMachine>(&ctx);
    EXPECT_EQ(ctx.Log(), "") << "a loading scene wakes components when the load finishes";
    scene.FinishLoad();
    EXPECT_EQ(ctx.Log(), "enter a1");
    // Each phase of a frame is run once and none adds a "tick a1", so whoever owns a machine has
    // to call Tick itself.
    scene.RunStarts();
    scene.RunFixedUpdate();
    scene.RunUpdate();
    scene.RunLateUpdate();
    EXPECT_EQ(ctx.Log(), "enter a1");
    EXPECT_EQ(scene.tickingCount(), 0u);
}

// The steady state of a store: machines change state every few frames without allocating.
TEST(StateMachineLifecycle, TickingAndChangingStateDoesNotAllocate) {
    sv::Scene scene("t");
    bool toB = false;
    bool toA = false;
    // These states do not log, because a growing log would allocate and spoil the count. Two
    // classes give each direction its own transition list.
    class Quiet : public IState {};
    class QuietB : public IState {};
    Quiet a;
    QuietB b;
    class Machine : public StateMachine {
      public:
        Machine(IState* a, IState* b, bool* toB, bool* toA) {
            At(a, b, [toB] { return *toB; });
            At(b, a, [toA] { return *toA; });
            SetState(a);
        }
    };
    auto* m = scene.CreateGameObject("m")->AddComponent<Machine>(&a, &b, &toB, &toA);
    // Counting starts only after the scene, the machine and its edges exist, so their allocations
    // are left out.
    sv::test::AllocationCounter allocations;
    // The flags alternate so that every tick changes state: i = 0 goes from a to b, i = 1 goes
    // back, and i = 99 ends in a.
    for (int i = 0; i < 100; ++i) {
        toB = i % 2 == 0;
        toA = !toB;
        m->Tick();
    }
    m->Reset();
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_EQ(m->CurrentState(), &a);
}

}  // namespace
}  // namespace shopvale

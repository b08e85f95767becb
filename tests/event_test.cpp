/*
 * Exercises Event, a list of callbacks that Invoke calls in the order they were added, passing its
 * arguments on. A listener is either an object with a method, removed by naming the same pair, or
 * a function object, removed by the ListenerId that AddListener returned. Most tests have their
 * listeners append to one shared log and compare it with the expected sequence, so a skipped,
 * repeated or misplaced call shows up as a different list. The later tests change the list from
 * inside a running Invoke: removals take effect at once, while additions wait for the next Invoke.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_counter.h"

namespace sv {
namespace {

// A listener that writes its name into a shared log each time it runs.
struct Recorder {
    std::string name;
    // Not owned: the log has to outlive the recorder and every Invoke that reaches it.
    std::vector<std::string>* log;
    void Hit() { log->push_back(name); }
    void Other() { log->push_back(name + ".Other"); }
    // Appends the argument to the name, so b called with 7 logs "b7" and one entry shows both who
    // ran and what arrived.
    void Add(int v) { log->push_back(name + std::to_string(v)); }
};

struct Base {
    virtual ~Base() = default;
    virtual void Hit() { log->push_back("base"); }
    std::vector<std::string>* log = nullptr;
};
struct Derived : Base {
    void Hit() override { log->push_back("derived"); }
};

// The listener's method lives in the second base, at a non-zero offset inside the object.
struct Hearing {
    std::vector<std::string>* log = nullptr;
    void Heard() { log->push_back("heard"); }
};
// The virtual destructor and the array give this base real size, which pushes Hearing away from
// the start of a Shopper.
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {};
};
struct Shopper : Padding, Hearing {};

using Calls = std::vector<std::string>;

// ---- Registration rules ------------------------------------------------------------------

TEST(EventRegistration, SameListenerAddedTwiceRunsTwice) {
    Calls log;
    Recorder a{"a", &log};
    Event<> ev;
    ev.AddListener(&a, &Recorder::Hit);
    ev.AddListener(&a, &Recorder::Hit);
    auto fn = [&] { log.push_back("fn"); };
    ev.AddListener(fn);
    ev.AddListener(fn);
    // Duplicates are not merged: two method registrations and two copies of fn make four entries.
    EXPECT_EQ(ev.Count(), 4u);
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"a", "a", "fn", "fn"}));
}

TEST(EventRegistration, InvokeRunsListenersInTheOrderAdded) {
    Calls log;
    Recorder a{"a", &log}, b{"b", &log};
    Event<int> ev;
    ev.AddListener(&b, &Recorder::Add);
    ev.AddListener([&](int v) { log.push_back("fn" + std::to_string(v)); });
    ev.AddListener(&a, &Recorder::Add);
    ev.Invoke(7);
    EXPECT_EQ(log, (Calls{"b7", "fn7", "a7"}));
}

TEST(EventRegistration, PassesEveryArgument) {
    float gotF = 0;
    int gotI = 0;
    Event<int, float> ev;
    ev.AddListener([&](int i, float f) {
        gotI = i;
        gotF = f;
    });
    ev.Invoke(3, 2.5f);
    EXPECT_EQ(gotI, 3);
    // Exact comparison is fine here because 2.5 has an exact binary representation and is only
    // passed through.
    EXPECT_EQ(gotF, 2.5f);
}

TEST(EventRegistration, VirtualMethodsDispatchOnTheObject) {
    Calls log;
    Derived d;
    d.log = &log;
    Event<> ev;
    ev.AddListener(&d, &Base::Hit);  // named through the base class
    ev.Invoke();
    // Removal names the method through Base as well, so it must match the registration above. The
    // single "derived" in the log shows that the second Invoke found nothing to call.
    ev.RemoveListener(&d, &Base::Hit);
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"derived"}));
}

TEST(EventRegistration, MethodOfASecondBaseSeesItsOwnSubobject) {
    Calls log;
    Shopper s;
    s.log = &log;
    Event<> ev;
    // The Shopper pointer has to be converted to its Hearing part before the call; without that,
    // Heard would read log from Padding's bytes. RemoveListener must arrive at the same converted
    // pointer to find the entry.
    ev.AddListener(&s, &Hearing::Heard);
    ev.Invoke();
    ev.RemoveListener(&s, &Hearing::Heard);
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"heard"}));
    EXPECT_EQ(ev.Count(), 0u);
}

// ---- Removal -------------------------------------------------------------------------------

TEST(EventRemoval, RemovesOneRegistrationPerCall) {
    Calls log;
    Recorder a{"a", &log};
    Event<> ev;
    ev.AddListener(&a, &Recorder::Hit);
    ev.AddListener(&a, &Recorder::Hit);
    ev.RemoveListener(&a, &Recorder::Hit);
    EXPECT_EQ(ev.Count(), 1u);
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"a"}));
    ev.RemoveListener(&a, &Recorder::Hit);
    ev.RemoveListener(&a, &Recorder::Hit);  // nothing left: no-op
    EXPECT_EQ(ev.Count(), 0u);
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"a"}));
}

TEST(EventRemoval, RemovesTheMostRecentMatchingRegistration) {
    Calls log;
    Recorder a{"a", &log}, b{"b", &log};
    Event<> ev;
    ev.AddListener(&a, &Recorder::Hit);
    ev.AddListener(&b, &Recorder::Hit);
    ev.AddListener(&a, &Recorder::Hit);
    // The list is a, b, a. Dropping the last a leaves a, b; dropping the first would leave b, a,
    // so the order in the log tells the two apart.
    ev.RemoveListener(&a, &Recorder::Hit);
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"a", "b"}));
}

TEST(EventRemoval, MatchesBothObjectAndMethod) {
    Calls log;
    Recorder a{"a", &log}, b{"b", &log};
    Event<> ev;
    ev.AddListener(&a, &Recorder::Hit);
    ev.AddListener(&a, &Recorder::Other);
    ev.AddListener(&b, &Recorder::Hit);
    // Both b and Other occur in the list, but not together, so a match on only one of them would
    // wrongly lower the count.
    ev.RemoveListener(&b, &Recorder::Other);  // never added: no-op
    EXPECT_EQ(ev.Count(), 3u);
    ev.RemoveListener(&a, &Recorder::Other);
    ev.RemoveListener(&b, &Recorder::Hit);
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"a"}));
}

TEST(EventRemoval, ByIdRemovesExactlyThatFunction) {
    Calls log;
    Event<> ev;
    auto same = [&] { log.push_back("x"); };
    ListenerId first = ev.AddListener(same);
    ListenerId second = ev.AddListener(same);
    ev.AddListener([&] { log.push_back("y"); });
    // Two copies of the same lambda still get distinct ids, which is what lets one be removed
    // without the other.
    EXPECT_NE(first, second);
    ev.RemoveListener(first);
    ev.RemoveListener(first);         // already gone: no-op
    ev.RemoveListener(ListenerId{});  // invalid: no-op
    EXPECT_EQ(ev.Count(), 2u);
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"x", "y"}));
    // An empty function is refused: the returned id is invalid and the count stays at 2.
    EXPECT_FALSE(ev.AddListener(Event<>::Function{}).IsValid());
    EXPECT_EQ(ev.Count(), 2u);
}

TEST(EventRemoval, ClearRemovesEverything) {
    Calls log;
    Recorder a{"a", &log};
    Event<> ev;
    ev.AddListener(&a, &Recorder::Hit);
    ev.AddListener([&] { log.push_back("fn"); });
    ev.Clear();
    EXPECT_EQ(ev.Count(), 0u);
    ev.Invoke();
    EXPECT_TRUE(log.empty());
}

// ---- Changes while Invoke runs ---------------------------------------------------------------

TEST(EventDuringInvoke, RemovedListenerIsNotCalledLater) {
    Calls log;
    Recorder c{"c", &log};
    Event<> ev;
    ev.AddListener([&] {
        log.push_back("a");
        // c is still ahead in the running Invoke, so its removal has to be seen before the walk
        // reaches it.
        ev.RemoveListener(&c, &Recorder::Hit);
    });
    ev.AddListener([&] { log.push_back("b"); });
    ev.AddListener(&c, &Recorder::Hit);
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"a", "b"}));
    EXPECT_EQ(ev.Count(), 2u);
}

// Removing a listener that already ran must not make the walk skip the next one.
TEST(EventDuringInvoke, RemovingEarlierListenersDoesNotSkipLaterOnes) {
    Calls log;
    Event<> ev;
    ListenerId first = ev.AddListener([&] { log.push_back("a"); });
    // Declared before the assignment because the lambda captures it by reference; it holds the
    // real id by the time Invoke runs.
    ListenerId self;
    self = ev.AddListener([&] {
        log.push_back("b");
        ev.RemoveListener(first);
        ev.RemoveListener(self);
    });
    ev.AddListener([&] { log.push_back("c"); });
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"a", "b", "c"}));
    log.clear();
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"c"}));
}

TEST(EventDuringInvoke, AddedListenerWaitsForTheNextInvoke) {
    Calls log;
    Event<> ev;
    ev.AddListener([&] {
        log.push_back("adder");
        ev.AddListener([&] { log.push_back("new"); });
    });
    ev.AddListener([&] { log.push_back("last"); });
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"adder", "last"}));
    // The first Invoke leaves adder, last and one new. The second adds another new at the end but
    // runs only the first one, giving three log entries and a count of 4.
    EXPECT_EQ(ev.Count(), 3u);
    log.clear();
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"adder", "last", "new"}));
    EXPECT_EQ(ev.Count(), 4u);
}

// A listener added during Invoke and removed again before it ends never runs.
TEST(EventDuringInvoke, AddThenRemoveInTheSameInvoke) {
    Calls log;
    Recorder late{"late", &log};
    Event<> ev;
    ev.AddListener([&] {
        ev.AddListener(&late, &Recorder::Hit);
        ev.RemoveListener(&late, &Recorder::Hit);
    });
    ev.Invoke();
    EXPECT_EQ(ev.Count(), 1u);
    ev.Invoke();
    EXPECT_TRUE(log.empty());
}

TEST(EventDuringInvoke, ClearStopsTheRestOfTheInvoke) {
    Calls log;
    Event<> ev;
    ev.AddListener([&] {
        log.push_back("a");
        ev.Clear();
    });
    ev.AddListener([&] { log.push_back("b"); });
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"a"}));
    EXPECT_EQ(ev.Count(), 0u);
    // Clearing in the middle of an Invoke must leave the event usable, so a listener added
    // afterwards runs normally.
    ev.AddListener([&] { log.push_back("c"); });
    ev.Invoke();
    EXPECT_EQ(log, (Calls{"a", "c"}));
}

// A listener may raise the same event again; a removal in the inner Invoke holds for the outer.
TEST(EventDuringInvoke, NestedInvoke) {
    Calls log;
    Event<int> ev;
    ListenerId b;
    ev.AddListener([&](int depth) {
        log.push_back("a" + std::to_string(depth));
        if (depth == 0) ev.Invoke(1);
    });
    b = ev.AddListener([&](int depth) {
        log.push_back("b" + std::to_string(depth));
        ev.RemoveListener(b);
    });
    ev.AddListener([&](int depth) { log.push_back("c" + std::to_string(depth)); });
    ev.Invoke(0);
    // The outer call logs a0 and raises the event again, which logs a1, b1 and c1. b removed
    // itself in that inner pass, so the outer pass goes from a straight to c and logs c0.
    EXPECT_EQ(log, (Calls{"a0", "a1", "b1", "c1", "c0"}));
    EXPECT_EQ(ev.Count(), 2u);
}

// The running listener's captured state must survive the list growing under it.
TEST(EventDuringInvoke, RunningListenerSurvivesManyAdds) {
    Event<> ev;
    std::string seen;
    const std::string label = "a label long enough to live on the heap";
    ev.AddListener([&ev, &seen, label] {
        for (int i = 0; i < 100; ++i) ev.AddListener([] {});
        // Read after the hundred adds on purpose: if growing the list moved or freed the running
        // function, its captured label would be gone. The heap-sized text makes such damage easier
        // to notice.
        seen = label;
    });
    ev.Invoke();
    EXPECT_EQ(seen, label);
    EXPECT_EQ(ev.Count(), 101u);
}

TEST(EventDuringInvoke, InvokeDoesNotAllocate) {
    Calls log;
    // Reserved up front so that the log's own growth is not counted; the two Invokes add eight
    // entries in total.
    log.reserve(64);
    Recorder a{"a", &log};
    int hits = 0;
    Event<int> ev;
    for (int i = 0; i < 4; ++i) {
        ev.AddListener(&a, &Recorder::Add);
        ev.AddListener([&hits](int) { ++hits; });
    }
    // Removes itself during the first counted Invoke, so the zero also covers a removal made while
    // the list is being walked.
    ListenerId dropped = ev.AddListener([&](int) { ev.RemoveListener(dropped); });
    a.name.clear();
    test::AllocationCounter allocations;
    ev.Invoke(1);  // "1" fits std::string's inline buffer
    ev.Invoke(2);
    EXPECT_EQ(allocations.Count(), 0u);
    // Four counting lambdas times two Invokes.
    EXPECT_EQ(hits, 8);
}

}  // namespace
}  // namespace sv

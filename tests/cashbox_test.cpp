// Checkout counters in a real engine: the scanning pace (self-service, with workers of several
// speeds), the bill as the sum of the scanned prices paid into the balance with one till sound,
// queue places sampled along the drawn path, attendance through the service zone with real Bullet
// triggers, who may serve (self-service against cashier-needed counters), the two counter
// containers' layouts, locking, and a counter read from a scene file.
#include "checkout/cashbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "checkout/cashbox_collectors.h"
#include "checkout/cashbox_state_machine.h"
#include "checkout/queue_spline_path.h"
#include "services/sounds_manager.h"
#include "platform/physics/physics.h"
#include "platform/spline.h"
#include "products/basic_collector.h"
#include "products/collider_triggerer.h"
#include "products/player_interaction.h"
#include "store_fixture.h"
#include "store_world.h"
#include "test_player.h"

namespace shopvale::test {
namespace {

using sv::Vector3;

// Scan times are checked to within a tick or two, so the step is small beside the shortest scan:
// 0.25 s is 25 ticks.
constexpr float kDt = 0.01f;

// Beeps() and Kachings() match these clip ids exactly, and the volume test picks out its clips by
// the "t." prefix. The zero price of t.sample is what produces an empty bill.
constexpr const char* kCheckoutAssets = R"({ "assets": [
  { "type": "AudioClip", "id": "t.beep1", "fields": { "frequency": 1200, "duration": 0.05 } },
  { "type": "AudioClip", "id": "t.beep2", "fields": { "frequency": 1300, "duration": 0.05 } },
  { "type": "AudioClip", "id": "t.kaching", "fields": { "frequency": 900, "duration": 0.2 } },
  { "type": "CollectibleSO", "id": "t.sample", "fields": { "_name": 101, "_size": [1, 1, 1], "_price": 0 } }
] })";

// The counter only compares shoppers by identity; these addresses stand in for them.
struct Shoppers {
    int seats[8] = {};
    // The pointer is a token, not a Visitor: counter code reached from these tests may compare or
    // store it, but reading through it would read an int. Seat 7 is never queued, so it can play
    // the outsider.
    Visitor* operator[](int i) { return reinterpret_cast<Visitor*>(&seats[i]); }
};

// A worker as the counter sees it: where it stands, how fast it walks, and whether it was let go.
class TestWorker : public sv::Component, public ICashboxWorker {
public:
    uint8_t Ticks() const override { return 0; }
    // Read from the transform on each call, so a test makes the worker walk off or return just by
    // moving its object.
    Vector3 WorkerPosition() const override { return transform()->position(); }
    float NavigationSpeed() const override { return speed; }
    // Counted rather than flagged, so a worker released twice would not pass for one released
    // once.
    void ClearCashbox() override { ++released; }
    // At 2.5 a worker scans at the base pace of 0.5 s, so the default neither speeds up nor slows
    // down a counter.
    float speed = 2.5f;
    int released = 0;
};

class CheckoutTest : public StoreTest {
protected:
    // The assets have to be loaded before the lookups by id, and the clips must be in hand before
    // MakeCounter passes them to a counter.
    CheckoutTest() {
        std::string error;
        EXPECT_TRUE(engine.assets().LoadJson(kCheckoutAssets, "checkout_assets.json", &error))
            << error;
        beep1 = engine.assets().Get<sv::AudioClip>("t.beep1");
        beep2 = engine.assets().Get<sv::AudioClip>("t.beep2");
        kaching = engine.assets().Get<sv::AudioClip>("t.kaching");
        sample = engine.assets().Get<CollectibleSO>("t.sample");
        sounds = scene().Find("Managers")->AddComponent<SoundsManager>();
        sounds->InitializeStartup();
        // Keeps just the amount, one entry per notification, so a test can tell two small bills
        // from one large one.
        money->MoneyNotificationRequested.AddListener(
            [this](float v, Vector3) { notifications.push_back(v); });
    }

    // Plain handles to components that live in the scene; destroying the counter's object leaves
    // them dangling, so a test must not use them after that.
    struct Counter {
        Cashbox* box = nullptr;
        CashboxStateMachine* machine = nullptr;
        CashboxInputCollector* input = nullptr;
        BasicCollector* checker = nullptr;
        BasicCollector* output = nullptr;
        QueueSplinePath* path = nullptr;
        ColliderTriggerer* zone = nullptr;
        sv::BoxCollider* body = nullptr;
        // Filled by the listener that MakeCounter adds to the output; the gaps between entries
        // give the scanning pace.
        std::vector<double> arrivals;  // game times at which products reached the output
    };

    // A counter at `at`: input, checker (worker point 1 unit in front) and output as children, a
    // straight 3-unit queue path behind it with places 1 apart, a 2 x 2 x 2 service zone in front.
    Counter& MakeCounter(bool requiresWorker, Vector3 at = {}, bool active = true) {
        // Held through unique_ptr so that the returned reference, and the pointer kept by the
        // output listener, stay valid when the vector grows.
        counters.push_back(std::make_unique<Counter>());
        Counter& c = *counters.back();
        sv::GameObject* root =
            scene().CreateGameObject("Cashbox" + std::to_string(counters.size()));
        // The root stays inactive while it is assembled, so its components wake with their
        // references, collider and path already set.
        root->SetActive(false);
        root->transform()->SetPosition(at);
        auto child = [&](const char* name, Vector3 local) {
            sv::GameObject* go = scene().CreateGameObject(name, root->transform());
            go->transform()->SetLocalPosition(local);
            return go;
        };
        c.input = child("Input", {-1, 1, 0})->AddComponent<CashboxInputCollector>();
        testing::SetField(c.input, "_acceptedAll", true);
        c.checker = child("Checker", {0, 1, 0})->AddComponent<BasicCollector>();
        testing::SetField(c.checker, "_acceptedAll", true);
        // The worker point is an offset from the checker: (0, 1, 0) plus (0, -1, 1) puts it at (0,
        // 0, 1) from the counter, on the floor one unit in front.
        testing::SetField(c.checker, "_separateWorkerPoint", true);
        testing::SetField(c.checker, "_localWorkerInteractionPoint", Vector3{0, -1, 1});
        // One product under the scanner at a time, so the rest of the basket waits on the input
        // and is scanned in turn.
        c.checker->maxObjects = 1;
        c.output = child("Output", {1, 1, 0})->AddComponent<BasicCollector>();
        testing::SetField(c.output, "_acceptedAll", true);
        sv::GameObject* queue = child("Queue", {0, 0, -1});
        auto* spline = queue->AddComponent<sv::SplineContainer>();
        // Knots are local to the queue object, which sits at z -1, so for a counter at the origin
        // the path runs from z -1 to z -4.
        spline->AddSpline(
            sv::Spline({{0, 0, 0}, {0, 0, -3}}, false, sv::Spline::Interpolation::Linear));
        c.path = queue->AddComponent<QueueSplinePath>();
        c.path->SetSpline(spline);
        c.path->stepSize = 1;
        // With its centre at z 2 and a depth of 2, the zone spans z 1 to 3. The solid body ends at
        // z 0.5, so a player in the middle of the zone does not touch it.
        sv::GameObject* zone = child("Zone", {0, 1, 2});
        auto* box = zone->AddComponent<sv::BoxCollider>();
        box->SetTrigger(true);
        box->SetSize({2, 2, 2});
        c.zone = zone->AddComponent<ColliderTriggerer>();
        c.body = root->AddComponent<sv::BoxCollider>();
        c.body->SetSize({3, 1, 1});
        c.box = root->AddComponent<Cashbox>();
        c.machine = root->AddComponent<CashboxStateMachine>();
        c.box->Configure(c.input, c.checker, c.output, c.path, requiresWorker);
        c.box->SetSounds({beep1, beep2}, kaching);
        c.box->SetTriggerer(c.zone);
        testing::SetField(c.box, "_collider", static_cast<sv::Collider*>(c.body));
        // The lambda needs a pointer that outlives this call; capturing the local reference c by
        // reference would be less plain about what it holds on to.
        Counter* self = &c;
        c.output->ObjectAdded.AddListener([self](int d) {
            if (d > 0) self->arrivals.push_back(sv::Time::time());
        });
        // Passing active as false leaves the counter asleep, so the caller can still change how it
        // starts, as the lock test does.
        if (active) root->SetActive(true);
        return c;
    }

    // The offset is measured from the checker's worker point, so the counter must already be in
    // place. Assignment does not depend on distance: a far worker is still assigned but cannot
    // serve yet.
    TestWorker* MakeWorker(Counter& c, float speed, Vector3 offsetFromPoint = {}) {
        auto* w = scene().CreateGameObject("Worker")->AddComponent<TestWorker>();
        w->speed = speed;
        w->transform()->SetPosition(c.checker->WorkerIntPoint() + offsetFromPoint);
        c.box->AssignWorker(w);
        return w;
    }

    TestPlayer* MakePlayer(Vector3 at) {
        sv::GameObject* go = scene().CreateGameObject("Player");
        // Body and capsule are added before activation, so the player enters the physics world
        // complete and at its starting position.
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* body = go->AddComponent<sv::Rigidbody>();
        // There is no floor under the player, so with gravity on it would fall out of the zone
        // during the longer cases.
        body->SetUseGravity(false);
        body->SetFreezeRotation(true);
        auto* capsule = go->AddComponent<sv::CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.8f);
        auto* p = go->AddComponent<TestPlayer>();
        go->SetActive(true);
        return p;
    }

    // A shopper at the head of the queue with these products on the input.
    void Serve(Counter& c, const std::vector<CollectibleSO*>& basket) {
        c.box->AddVisitorToQueue(shoppers[0]);
        for (CollectibleSO* so : basket)
            ASSERT_NE(c.input->AddCollectible(Spawn(so), /*force=*/true, /*playSound=*/false,
                                              /*ignoreLimits=*/true),
                      nullptr);
    }

    // Counts one-shots across the whole engine since the recorder was last cleared, not for a
    // single counter.
    size_t Sounds(const std::function<bool(const std::string&)>& clip) {
        size_t n = 0;
        for (const sv::AudioEvent& e : engine.audio().recorder().events())
            if (e.kind == sv::AudioEvent::Kind::OneShot && clip(e.clip)) ++n;
        return n;
    }
    // A scan may play either of the two clips, so both count as one kind of sound.
    size_t Beeps() {
        return Sounds([](const std::string& id) { return id == "t.beep1" || id == "t.beep2"; });
    }
    size_t Kachings() {
        return Sounds([](const std::string& id) { return id == "t.kaching"; });
    }

    // States are compared by address, so the state passed in must come from the same counter's
    // machine.
    bool In(const Counter& c, IState* state) const { return c.machine->CurrentState() == state; }

    std::vector<std::unique_ptr<Counter>> counters;
    Shoppers shoppers;
    SoundsManager* sounds = nullptr;
    sv::AudioClip* beep1 = nullptr;
    sv::AudioClip* beep2 = nullptr;
    sv::AudioClip* kaching = nullptr;
    CollectibleSO* sample = nullptr;
    // In the order the money was paid; tests with several cases clear it between them.
    std::vector<float> notifications;
};

// ---------------------------------------------------------------------------------------------
// Scanning
// ---------------------------------------------------------------------------------------------

TEST_F(CheckoutTest, ScanningPaceFollowsTheBaseTimeAndTheWorkersSpeed) {
    struct Case {
        const char* name;
        bool requiresWorker;
        bool worker;  // one stands at the scanner
        float workerSpeed;
        bool playerAttends;
        double scan;  // seconds per product
    };
    // The scan time is the base 0.5 s times 2.5 / speed: 5 u/s gives 0.25 s and 1.25 u/s gives 1.0
    // s. With no worker, or one of speed zero, the factor is 1.
    const Case cases[] = {
        {"self-service", false, false, 0, false, 0.5},
        {"worker at 5 u/s", true, true, 5, false, 0.25},
        {"worker at 2.5 u/s", true, true, 2.5f, false, 0.5},
        {"worker at 1.25 u/s", true, true, 1.25f, false, 1.0},
        {"the player", true, false, 0, true, 0.5},
        {"worker who cannot move", true, true, 0, false, 0.5},  // scans at the base pace
    };
    // Earlier counters stay in the scene, so each case gets its own spot 10 units along x, clear
    // of the 3-unit-wide bodies and the zones of the others.
    float x = 0;
    for (const Case& c : cases) {
        Counter& k = MakeCounter(c.requiresWorker, {x += 10, 0, 0});
        if (c.worker) MakeWorker(k, c.workerSpeed);
        // Attendance is reported directly, without a physics body; a stay of exactly kAttendTime
        // is already enough.
        if (c.playerAttends) k.box->OnServiceZoneStay(nullptr, Cashbox::kAttendTime);
        Serve(k, {apple, apple, apple});
        // Three products need about 3 * (scan + 0.02) s, for example 1.56 s at the base pace
        // against the 4.5 s given here. The surplus lets the machine charge and return to idle.
        Run(8 * c.scan + 0.5, kDt);
        // Must stop the test on failure, since the gaps below are meaningless without all three
        // arrivals. Only gaps are compared, so the delay before the first scan does not matter; at
        // 0.5 s a gap must be 0.52 s within 0.015 s.
        ASSERT_EQ(k.arrivals.size(), 3u) << c.name;
        // One product per scan, plus a tick to move on and a tick to start the next.
        for (size_t i = 1; i < k.arrivals.size(); ++i)
            EXPECT_NEAR(k.arrivals[i] - k.arrivals[i - 1], c.scan + 2 * kDt, 1.5 * kDt)
                << c.name << " product " << i;
        EXPECT_EQ(k.output->Count(), 3) << c.name;
        EXPECT_TRUE(In(k, k.machine->Idle())) << c.name;
    }
}

TEST_F(CheckoutTest, TheBillIsTheSumOfThePricesPaidIntoTheBalance) {
    struct Case {
        const char* name;
        std::vector<CollectibleSO*> basket;
        float bill;
    };
    // The three kinds make 2 + 3 + 4 = 9, and eight melons make 8 * 8 = 64 while also filling the
    // input to its limit.
    const std::vector<Case> cases = {
        {"one apple", {apple}, 2},
        {"three kinds", {apple, cola, milk}, 9},
        {"a full input", {melon, melon, melon, melon, melon, melon, melon, melon}, 64},
        {"free samples", {sample, sample}, 0},
    };
    float x = 0;
    for (const Case& c : cases) {
        // The two amounts differ so that a payment credited to the wrong total, or to one of them
        // twice, shows up.
        money->RestoreMoney(80, 100);
        notifications.clear();
        // The recorder is shared, so without this the previous case's beeps and till sound would
        // be counted again.
        engine.audio().recorder().Clear();
        Counter& k = MakeCounter(false, {x += 10, 0, 0});
        int queueMoves = 0;
        // Attached before the shopper joins, so the single change expected below covers both the
        // joining and the payment.
        k.box->OnQueueChanged.AddListener([&] { ++queueMoves; });
        Serve(k, c.basket);
        // Allows 0.8 s per product against the roughly 0.52 s one takes, so even the basket of
        // eight finishes: 6.9 s for about 4.2 s of scanning.
        Run(0.8 * double(c.basket.size()) + 0.5, kDt);
        EXPECT_FLOAT_EQ(money->CollectedMoney(), 80 + c.bill) << c.name;
        EXPECT_FLOAT_EQ(money->EarnedMoney(), 100 + c.bill) << c.name;
        // The running bill goes back to zero once it is paid, otherwise the next basket would be
        // charged for this one too.
        EXPECT_FLOAT_EQ(k.box->generatedProfit, 0) << c.name;
        EXPECT_EQ(Beeps(), c.basket.size()) << c.name;
        EXPECT_EQ(Kachings(), 1u) << c.name << ": the till rings once, whatever the bill";
        // A bill of zero still rings the till but sends no money notification.
        if (c.bill > 0) {
            EXPECT_EQ(notifications, std::vector<float>{c.bill}) << c.name;
        } else {
            EXPECT_TRUE(notifications.empty()) << c.name;
        }
        EXPECT_EQ(queueMoves, 1) << c.name;
        EXPECT_EQ(k.output->Count(), int(c.basket.size())) << c.name;
    }
}

TEST_F(CheckoutTest, TheTillSoundsPlayAtTheScannerQuietly) {
    // Placed away from the origin so that a sound played at a default position would not match the
    // scanner at (5, 1, 0).
    Counter& k = MakeCounter(false, {5, 0, 0});
    // Set before anything is scanned; half the effects volume turns the counter's 0.4 into a
    // recorded 0.2.
    sounds->SetSfXVolume(0.5f);
    Serve(k, {apple});
    Run(1.0, kDt);
    const Vector3 scanner = k.checker->transform()->position();
    size_t checked = 0;
    for (const sv::AudioEvent& e : engine.audio().recorder().events()) {
        // rfind with position 0 is a prefix test; it leaves out sounds that do not come from this
        // file's clips.
        if (e.kind != sv::AudioEvent::Kind::OneShot || e.clip.rfind("t.", 0) != 0) continue;
        EXPECT_EQ(e.position, scanner) << e.clip;
        EXPECT_FLOAT_EQ(e.volume, 0.4f * 0.5f) << e.clip;
        // Counting the matches keeps the test from passing with nothing recorded at all.
        ++checked;
    }
    EXPECT_EQ(checked, 2u) << "one beep and the till";
}

TEST_F(CheckoutTest, WithoutAShopperInTheQueueProductsWait) {
    Counter& k = MakeCounter(false);
    ASSERT_NE(k.input->AddCollectible(Spawn(apple), /*force=*/true, /*playSound=*/false,
                                      /*ignoreLimits=*/true),
              nullptr);
    Run(2, kDt);
    EXPECT_TRUE(In(k, k.machine->Idle()));
    EXPECT_EQ(k.input->Count(), 1);
    EXPECT_TRUE(Beeps() == 0);
}

TEST_F(CheckoutTest, AWorkerWalkingAwayMidScanLeavesTheProductScannedThenTheCounterWaits) {
    Counter& k = MakeCounter(true);
    TestWorker* w = MakeWorker(k, 2.5f);
    Serve(k, {apple, cola});
    // One fifth of the 0.5 s scan, so the first product is still under the scanner when the worker
    // leaves.
    Run(0.1, kDt);
    ASSERT_TRUE(k.box->Processing());
    w->transform()->Translate({3, 0, 0});  // walks off mid-scan
    // Long enough for both products at about 0.52 s each, so a second one left on the input shows
    // that the counter is waiting, not merely slow.
    Run(1.5, kDt);
    EXPECT_EQ(k.output->Count(), 1) << "the started scan completes";
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(k.input->Count(), 1) << "nothing more without somebody at the scanner";
    // With a product still on the input the machine holds here instead of going idle, which keeps
    // the bill open.
    EXPECT_TRUE(In(k, k.machine->FinishStep()));
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 80) << "not charged yet";

    // Coming back is enough to resume, with no new assignment. The apple and cola then go on one
    // bill: 80 + 2 + 3 = 85.
    w->transform()->SetPosition(k.checker->WorkerIntPoint());
    Run(1.5, kDt);
    EXPECT_EQ(k.output->Count(), 2);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 85);
}

TEST_F(CheckoutTest, AnInputEmptiedEarlyIsChargedAndTheRestIsASecondBill) {
    Counter& k = MakeCounter(false);
    Serve(k, {apple});
    Run(1.0, kDt);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 82);
    ASSERT_NE(k.input->AddCollectible(Spawn(melon), /*force=*/true, /*playSound=*/false,
                                      /*ignoreLimits=*/true),
              nullptr);
    Run(1.0, kDt);
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 90);
    EXPECT_EQ(notifications, (std::vector<float>{2, 8}));
    EXPECT_EQ(Kachings(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Queue
// ---------------------------------------------------------------------------------------------

TEST_F(CheckoutTest, QueuePlacesFollowThePathAndTheLastOneIsShared) {
    Counter& k = MakeCounter(false, {2, 0, 0});
    // The path runs from (2, 0, -1) to (2, 0, -4): places at 1-unit steps, 3 in all.
    ASSERT_EQ(k.path->Positions().size(), 3u);
    // Five shoppers on three places, so the index has to be held at the last place from the third
    // shopper on.
    for (int i = 0; i < 5; ++i) k.box->AddVisitorToQueue(shoppers[i]);
    struct Case {
        int shopper;  // -1: one not in the queue
        float z;
    };
    // A place lies at z = -1 - index, with the index capped at 2: shopper 1 stands at -2, and
    // shoppers 2 to 4 all at -3. The outsider would be sixth and gets the shared last place as
    // well.
    const Case cases[] = {{0, -1}, {1, -2}, {2, -3}, {3, -3}, {4, -3}, {-1, -3}};
    for (const Case& c : cases) {
        const Vector3 place =
            k.box->GetQueuePosFor(c.shopper >= 0 ? shoppers[c.shopper] : shoppers[7]);
        EXPECT_NEAR(place.x, 2, 1e-4f) << c.shopper;
        EXPECT_NEAR(place.z, c.z, 1e-4f) << c.shopper;
    }
    // A shopper not queued yet goes to the next free place.
    k.box->RemoveVisitorFromQueue(shoppers[4]);
    k.box->RemoveVisitorFromQueue(shoppers[3]);
    k.box->RemoveVisitorFromQueue(shoppers[2]);
    // Two shoppers remain, so a newcomer takes index 2 at z -3; once another leaves, it takes
    // index 1 at z -2.
    EXPECT_NEAR(k.box->GetQueuePosFor(shoppers[7]).z, -3, 1e-4f);
    k.box->RemoveVisitorFromQueue(shoppers[1]);
    EXPECT_NEAR(k.box->GetQueuePosFor(shoppers[7]).z, -2, 1e-4f);
    // A negative index is treated as the head of the queue.
    EXPECT_EQ(k.box->GetPositionForQueueIndex(-3), k.box->GetPositionForQueueIndex(0));
}

TEST_F(CheckoutTest, ThePathIsSampledEveryStepAndRebuiltWhenEdited) {
    struct Case {
        const char* name;
        std::vector<Vector3> knots;
        float step;
        size_t places;
    };
    // The number of places is length / step rounded up, since the far end of the path gets no
    // place of its own: 3 / 1 gives 3, while 3.2 / 1 gives 4 at distances 0, 1, 2 and 3. A path of
    // no length or a step of zero gives none.
    const std::vector<Case> cases = {
        {"exact steps", {{0, 0, 0}, {0, 0, -3}}, 1, 3},
        {"a part step", {{0, 0, 0}, {0, 0, -3.2f}}, 1, 4},
        {"bent", {{0, 0, 0}, {0, 0, -1.5f}, {1.5f, 0, -1.5f}}, 0.5f, 6},
        {"quarter steps", {{0, 0, 0}, {0, 0, -1}}, 0.25f, 4},
        {"no length", {{0, 0, 0}}, 1, 0},
        {"no step", {{0, 0, 0}, {0, 0, -3}}, 0, 0},
    };
    for (const Case& c : cases) {
        sv::GameObject* go = scene().CreateGameObject(c.name);
        // Shifts the object so that world positions differ from the local knots; the places must
        // come out in world space.
        go->transform()->SetPosition({0, 0, 10});
        auto* spline = go->AddComponent<sv::SplineContainer>();
        sv::Spline* s =
            spline->AddSpline(sv::Spline(c.knots, false, sv::Spline::Interpolation::Linear));
        auto* path = go->AddComponent<QueueSplinePath>();
        path->SetSpline(spline);
        path->stepSize = c.step;
        // This object was active from the start, so the places have to be built by hand once the
        // spline and the step are set.
        path->GetVerts();
        const std::vector<Vector3>& places = path->Positions();
        ASSERT_EQ(places.size(), c.places) << c.name;
        // The empty cases end here: they have no first place to compare, and a zero step would not
        // lengthen the path below.
        if (places.empty()) continue;
        EXPECT_EQ(places[0], (Vector3{0, 0, 10})) << c.name << ": the first place is the start";
        float along = 0;
        for (size_t i = 1; i < places.size(); ++i)
            along += Vector3::Distance(places[i - 1], places[i]);
        // Straight stretches are exactly one step apart; a corner cuts a little.
        EXPECT_NEAR(along, c.step * float(places.size() - 1), c.step * 0.3f) << c.name;

        s->AddKnot(c.knots.back() + Vector3{0, 0, -c.step * 2});  // the path grows by two steps
        EXPECT_EQ(path->Positions().size(), c.places + 2) << c.name << ": rebuilt after the edit";
        // Deactivating the path must end its listening to spline edits, so the next knot leaves
        // the places as they were.
        go->SetActive(false);
        s->AddKnot(s->Knots().back() + Vector3{0, 0, -c.step * 2});
        EXPECT_EQ(path->Positions().size(), c.places + 2)
            << c.name << ": a disabled path does not listen";
    }
}

TEST_F(CheckoutTest, WithoutQueuePlacesShoppersQueueAtTheCounter) {
    Counter& k = MakeCounter(false, {4, 0, 4});
    // Activation already built three places; they go away only when GetVerts runs again with the
    // unusable step.
    k.path->stepSize = -1;
    k.path->GetVerts();
    // With no places to choose from, any index falls back to the counter's own position.
    EXPECT_EQ(k.box->GetPositionForQueueIndex(2), (Vector3{4, 0, 4}));
}

// ---------------------------------------------------------------------------------------------
// Attendance
// ---------------------------------------------------------------------------------------------

TEST_F(CheckoutTest, ThePlayerAttendsByStandingStillInTheServiceZone) {
    // Far from every zone and at the zone's height, so moving the player there is a clean exit.
    const Vector3 outside{20, 1, 20};
    struct Case {
        const char* name;
        Vector3 input;    // the player's move input while inside
        double seconds;   // time spent inside
        bool leaveAfter;  // walks out at the end
        bool serves;
    };
    // The rows rely on kAttendTime being above 0.1 s and at most 0.3 s. The last row tells apart
    // what ends on leaving, the player serving, from what does not, the worker's release.
    const Case cases[] = {
        {"moving through", {1, 0, 0}, 1.0, false, false},
        {"a short stop", {}, 0.1, false, false},
        {"standing still", {}, 0.3, false, true},
        {"stood, then left", {}, 0.3, true, false},
    };
    for (const Case& c : cases) {
        Counter& k = MakeCounter(true);
        TestWorker* w = MakeWorker(k, 2.5f);
        TestPlayer* player = MakePlayer(outside);
        // Some steps outside first, so that the physics sees the player enter the zone rather than
        // begin inside it.
        Run(0.1, kDt);
        player->input = c.input;
        player->transform()->SetPosition(k.zone->transform()->position());
        Run(c.seconds, kDt);
        if (c.leaveAfter) {
            // The exit is noticed by the physics, so it takes a few steps before the player stops
            // serving.
            player->transform()->SetPosition(outside);
            Run(0.1, kDt);
        }
        EXPECT_EQ(k.box->PlayerServes(), c.serves) << c.name;
        // Leaving afterwards does not undo the takeover, so leaveAfter plays no part here: the
        // worker stays released and the counter has none.
        const bool stoodLongEnough = c.input == Vector3{} && c.seconds >= Cashbox::kAttendTime;
        EXPECT_EQ(w->released, stoodLongEnough ? 1 : 0)
            << c.name << ": the player takes over from the worker";
        EXPECT_EQ(k.box->Worker() == nullptr, stoodLongEnough) << c.name;
        scene().Destroy(player->gameObject());
        // Every case uses the origin, so the old counter must go before the next is built or their
        // zones would overlap. The short run afterwards lets the removal take effect.
        scene().Destroy(k.box->gameObject());
        Run(0.05, kDt);
    }
}

TEST_F(CheckoutTest, WhoMayServe) {
    struct Case {
        const char* name;
        bool requiresWorker;
        bool worker;
        float workerDistance;  // from the scanner's worker point, along x
        bool player;
        bool needServant;
        bool canServe;
    };
    // The worker's reach is strictly under 0.5: 0.49 serves and 0.5 does not. A worker still on
    // the way already clears the need for a servant, and self-service ignores where the worker is.
    const Case cases[] = {
        {"self-service, nobody", false, false, 0, false, false, true},
        {"cashier needed, nobody", true, false, 0, false, true, false},
        {"worker at the scanner", true, true, 0.49f, false, false, true},
        {"worker just too far", true, true, 0.5f, false, false, false},
        {"worker walking up", true, true, 3, false, false, false},
        {"player attends", true, false, 0, true, false, true},
        {"self-service with a worker away", false, true, 3, false, false, true},
    };
    float x = 0;
    for (const Case& c : cases) {
        Counter& k = MakeCounter(c.requiresWorker, {x += 10, 0, 0});
        if (c.worker) MakeWorker(k, 2.5f, {c.workerDistance, 0, 0});
        if (c.player) k.box->OnServiceZoneStay(nullptr, 1);
        EXPECT_EQ(k.box->NeedServant(), c.needServant) << c.name;
        EXPECT_EQ(k.box->CanServe(), c.canServe) << c.name;

        Serve(k, {apple, cola});
        // Two products take a little over 1 s, so a counter left with a full input was truly not
        // serving.
        Run(2.5, kDt);
        EXPECT_FLOAT_EQ(k.box->generatedProfit, 0) << c.name;
        EXPECT_EQ(k.output->Count(), c.canServe ? 2 : 0) << c.name;
        EXPECT_EQ(k.input->Count(), c.canServe ? 0 : 2) << c.name;
    }
    // The balance is not reset between cases: rows one, three, six and seven each add 2 + 3, which
    // makes 100.
    EXPECT_FLOAT_EQ(money->CollectedMoney(), 80 + 5 * 4)
        << "four counters that could serve charged 5 each";
}

TEST_F(CheckoutTest, SpeedUpComesFromTheAssignedWorker) {
    struct Case {
        float speed;  // < 0: no worker
        float speedUp;
    };
    // The value multiplies the scan time, so below 1 means faster: 2.5 / 5 = 0.5 and 2.5 / 1.25 =
    // 2. No worker and a worker of speed zero both give 1.
    const Case cases[] = {{-1, 1}, {5, 0.5f}, {2.5f, 1}, {1.25f, 2}, {0, 1}};
    Counter& k = MakeCounter(true);
    for (const Case& c : cases) {
        // One counter serves all rows, so the previous worker is taken off first, in case the row
        // has none of its own.
        k.box->AssignWorker(nullptr);
        if (c.speed >= 0)
            MakeWorker(k, c.speed, {5, 0, 0});  // away from the scanner: it still counts
        EXPECT_FLOAT_EQ(k.box->SpeedUp(), c.speedUp) << c.speed;
    }
}

// ---------------------------------------------------------------------------------------------
// The counter's containers, lock and scene set-up
// ---------------------------------------------------------------------------------------------

TEST_F(CheckoutTest, ProductsLieInARowOnTheInputAndMoneyPilesUp) {
    Counter& k = MakeCounter(false);
    std::vector<Collectible*> row;
    for (int i = 0; i < 5; ++i) {
        row.push_back(Spawn(feather));  // width 1
        ASSERT_NE(k.input->AddCollectible(row.back(), /*force=*/true, /*playSound=*/false,
                                          /*ignoreLimits=*/false),
                  nullptr);
    }
    k.input->UpdateCollectiblesPosition(true);
    // Newest first at the origin, then one width further each.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(row[size_t(4 - i)]->transform()->localPosition().x, float(i), 1e-4f) << i;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(k.input->AddCollectible(Spawn(feather), /*force=*/true, /*playSound=*/false,
                                          /*ignoreLimits=*/false),
                  nullptr);
    EXPECT_EQ(k.input->AddCollectible(Spawn(feather), /*force=*/true, /*playSound=*/false,
                                      /*ignoreLimits=*/false),
              nullptr)
        << "a ninth is refused";
    EXPECT_EQ(k.input->Limit(), 8);

    auto* pile = scene().CreateGameObject("Pile")->AddComponent<CashboxMoneyCollector>();
    testing::SetField(pile, "_acceptedAll", true);
    pile->DefineAcceptedCollectibles();
    std::vector<Collectible*> coins;
    for (CollectibleSO* so : {feather, apple, cola}) {  // heights 0.5, 1, 3; prices 1, 2, 3
        coins.push_back(Spawn(so));
        ASSERT_NE(pile->AddCollectible(coins.back(), /*force=*/true, /*playSound=*/false,
                                       /*ignoreLimits=*/true),
                  nullptr);
    }
    pile->UpdateCollectiblesPosition(true);
    EXPECT_NEAR(coins[2]->transform()->localPosition().y, 0, 1e-4f);
    EXPECT_NEAR(coins[1]->transform()->localPosition().y, 2 * 3, 1e-4f);
    EXPECT_NEAR(coins[0]->transform()->localPosition().y, 2 * 3 + 2 * 1, 1e-4f);
    EXPECT_EQ(pile->DisplayValue(), 6);
    EXPECT_EQ(pile->Limit(), std::numeric_limits<int32_t>::max());
}

TEST_F(CheckoutTest, ALockedCounterRegistersWhenUnlockedAndStandsStillWhenLockedAgain) {
    Counter& k = MakeCounter(/*requiresWorker=*/false, {}, /*active=*/false);
    k.box->SetEnabled(false);
    k.box->gameObject()->SetActive(true);
    Run(0.1, kDt);
    EXPECT_TRUE(registry->Cashboxes().empty()) << "a locked counter is not found by shoppers";
    k.box->Unlock(true);
    Run(0.05, kDt);
    ASSERT_EQ(registry->Cashboxes().size(), 1u);
    EXPECT_TRUE(k.body->enabled());

    k.box->Unlock(false);
    EXPECT_FALSE(k.body->enabled());
    Serve(k, {apple});
    Run(1.0, kDt);
    EXPECT_EQ(k.input->Count(), 1) << "a locked counter does not scan";
    EXPECT_EQ(registry->Cashboxes().size(), 1u) << "the list never shrinks";
}

TEST_F(CheckoutTest, AShopperGivingUpLeavesEverythingOnTheFloor) {
    Counter& k = MakeCounter(false);
    Serve(k, {apple, cola, milk});
    // Within the first 0.5 s scan, so one product is on the checker and two are still on the
    // input.
    Run(0.3, kDt);
    ASSERT_EQ(k.checker->Count(), 1);
    // Gathered before the drop, because the collectors no longer hold the products afterwards.
    std::vector<Collectible*> all;
    for (Collector* c : {static_cast<Collector*>(k.input), static_cast<Collector*>(k.checker)})
        for (Collectible* item : c->Objects()) all.push_back(item);
    k.box->DropAllItems();
    EXPECT_EQ(k.input->Count() + k.checker->Count() + k.output->Count(), 0);
    for (Collectible* item : all) EXPECT_TRUE(item->Fallen());
    EXPECT_EQ(catalogue->DirtyCollectibles().size(), 3u);
}

// Uses a bare engine instead of the fixture, so everything the counter needs, including the
// registry, has to come from the JSON. The assets are loaded first because the scene refers to the
// clips by id.
TEST(CashboxScene, ACounterComesFromTheSceneFile) {
    sv::Engine engine;
    std::string error;
    ASSERT_TRUE(engine.assets().LoadJson(kCheckoutAssets, "checkout_assets.json", &error)) << error;
    ASSERT_TRUE(engine.LoadSceneJson(R"({ "objects": [
        { "id": "boot", "components": [ { "type": "BootstrapManager", "fields": { "_initList": ["registry"] } } ] },
        { "id": "managers", "components": [ { "type": "LevelManager", "id": "registry" } ] },
        { "id": "till", "position": [5, 0, 0], "components": [
            { "type": "Cashbox", "id": "box", "fields": {
                "input": "in", "checker": "scan", "output": "out", "_queuePath": "queue", "_triggerer": "zone",
                "requiresWorker": true, "_transformTimer": 0.8, "scanSounds": ["t.beep1", "t.beep2"],
                "_kachingSound": "t.kaching", "_collider": "body", "_UIOffset": [0, 2, 0] } },
            { "type": "CashboxStateMachine", "fields": { "cBox": "box" } },
            { "type": "BoxCollider", "id": "body", "fields": { "size": [2, 1, 1] } } ],
          "children": [
            { "id": "in", "components": [ { "type": "CashboxInputCollector", "fields": { "maxObjects": 5, "_acceptedAll": true } } ] },
            { "id": "scan", "components": [ { "type": "BasicCollector", "fields": { "maxObjects": 1 } } ] },
            { "id": "out", "components": [ { "type": "CashboxMoneyCollector" } ] },
            { "id": "zoneObject", "position": [0, 1, 2], "components": [
                { "type": "BoxCollider", "fields": { "isTrigger": true } }, { "type": "ColliderTriggerer", "id": "zone" } ] },
            { "id": "queueObject", "components": [
                { "type": "SplineContainer", "id": "line", "fields": { "splines": [
                    { "knots": [[0, 0, 0], [0, 0, -2]], "interpolation": "Linear" } ] } },
                { "type": "QueueSplinePath", "id": "queue", "fields": { "_spline": "line", "stepSize": 0.5 } } ] } ] } ] })",
                                     "checkout_scene.json", &error))
        << error;
    auto* box = engine.scene().FindObjectOfType<Cashbox>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->RequiresWorker());
    EXPECT_FLOAT_EQ(box->TransformTimer(), 0.8f);
    EXPECT_NE(box->Machine(), nullptr);
    // The file's maxObjects replaces the limit of eight that the input has in the other tests; the
    // output sets none and stays unbounded.
    EXPECT_EQ(box->Input()->Limit(), 5);
    EXPECT_EQ(box->Output()->Limit(), std::numeric_limits<int32_t>::max());
    EXPECT_NE(box->Triggerer(), nullptr);
    EXPECT_NE(box->Collider(), nullptr);
    // The offset is added to the counter's position: (5, 0, 0) + (0, 2, 0).
    EXPECT_EQ(box->HoverAbove(), (Vector3{5, 2, 0}));
    // A path of length 2 at a step of 0.5 gives four places, without any call to GetVerts or any
    // engine step.
    ASSERT_EQ(box->QueuePath()->Positions().size(), 4u) << "built at wake-up";
    EXPECT_NEAR(box->GetPositionForQueueIndex(1).z, -0.5f, 1e-5f);
    // The counter requires a worker, and the scene assigns none.
    EXPECT_TRUE(box->NeedServant());
    // One step lets the counter register itself before the list is read.
    engine.Step(0.02f);
    ASSERT_EQ(LevelManager::I()->Cashboxes().size(), 1u);
}

}  // namespace
}  // namespace shopvale::test

// The headless game builds no frame geometry (pipeline().headlessGeometry off): nothing draws it.
// The game logic must still get the same camera answers: the same visibility callbacks in the
// same order, for plain and for skinned (dynamic) renderers, including ones that move.
#include <functional>
#include <iterator>
#include <ostream>

#include "platform/random.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh.h"
#include "render_fixture.h"

namespace sv::test {
namespace {

class HeadlessGeometry : public RenderTest, public ::testing::WithParamInterface<bool> {
protected:
    HeadlessGeometry() {
        MakeCamera({0, 5, -10}, {20, 0, 0});
        render().pipeline().headlessGeometry = GetParam();
    }

    struct Seen {
        std::vector<bool> plain, farAway, skinned;
    };

    // A plain cube in view, one behind the camera, a skinned cube in view that walks out of the
    // view and back.
    Seen Run() {
        MeshRenderer* plain = MakeRenderer({0, 0, 0});
        MeshRenderer* farAway = MakeRenderer({0, 0, -60});
        GameObject* walker = scene().CreateGameObject("Walker");
        walker->transform()->SetPosition({1, 0, 0});
        auto* skinned = walker->AddComponent<SkinnedMeshRenderer>();
        skinned->SetSharedMesh(cube);
        auto* a = plain->gameObject()->AddComponent<VisibilityRecorder>();
        auto* b = farAway->gameObject()->AddComponent<VisibilityRecorder>();
        auto* c = walker->AddComponent<VisibilityRecorder>();
        Step(3);
        EXPECT_TRUE(skinned->isVisible());
        walker->transform()->SetPosition({0, 0, -80});  // behind the camera
        Step(2);
        EXPECT_FALSE(skinned->isVisible());
        walker->transform()->SetPosition({-1, 0, 1});
        Step(2);
        EXPECT_TRUE(skinned->isVisible());
        return {a->events, b->events, c->events};
    }
};

TEST_P(HeadlessGeometry, VisibilityIsTheSameWithOrWithoutTheFrameGeometry) {
    const Seen seen = Run();
    EXPECT_EQ(seen.plain, (std::vector<bool>{true}));
    EXPECT_TRUE(seen.farAway.empty());
    EXPECT_EQ(seen.skinned, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(render().stats().visibleRenderers, 2u);
    EXPECT_FALSE(render().backend().DrawsPixels());
    EXPECT_EQ(render().PreparesGeometry(), GetParam());
    if (GetParam()) {
        EXPECT_GT(render().stats().instances, 0u);
        EXPECT_GT(render().stats().dynamicVertices, 0u);
        EXPECT_GT(render().stats().plannedDrawCalls, 0u);
    } else {
        EXPECT_EQ(render().stats().instances, 0u);
        EXPECT_EQ(render().stats().dynamicVertices, 0u);
        EXPECT_EQ(render().stats().plannedDrawCalls, 0u);
        EXPECT_TRUE(render().frame().batches.empty());
        EXPECT_TRUE(render().frame().dynamicVertices.empty());
    }
}

// Without the frame geometry only the renderers someone reads are tested: one with a listener
// on its object (from the moment the listener is added), one a reader follows (until it stops
// following); a renderer nobody reads answers false and costs no camera test. With the
// geometry built every renderer is tested, for drawing.
TEST_P(HeadlessGeometry, OnlyRenderersSomeoneReadsAreTestedWithoutTheGeometry) {
    MeshRenderer* unread = MakeRenderer({0, 0, 0});
    MeshRenderer* heard = MakeRenderer({1, 0, 0});
    MeshRenderer* followed = MakeRenderer({-1, 0, 0});
    followed->FollowVisibility(true);
    Step(2);
    const bool built = GetParam();
    EXPECT_EQ(unread->isVisible(), built) << "nobody reads it";
    EXPECT_EQ(heard->isVisible(), built) << "its listener comes next";
    EXPECT_TRUE(followed->isVisible());

    auto* recorder = heard->gameObject()->AddComponent<VisibilityRecorder>();
    Step(1);
    EXPECT_TRUE(heard->isVisible());
    EXPECT_EQ(recorder->events, built ? std::vector<bool>{} : std::vector<bool>{true})
        << "heard from the frame its listener came";
    EXPECT_EQ(render().stats().visibleRenderers, built ? 3u : 2u);

    followed->FollowVisibility(false);
    Step(1);
    EXPECT_EQ(followed->isVisible(), built) << "no longer followed";
    scene().Destroy(recorder);
    Step(2);
    EXPECT_EQ(heard->isVisible(), built) << "its listener went";
}

// Without the geometry only the renderers someone reads are gone through, from a list of their
// own; the callbacks must still come in the renderers' order, as when every renderer is tested,
// whatever removals, follows and new listeners reshuffle in between.
struct Heard {
    int id;
    bool visible;
    bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Heard& h) {
    return out << h.id << (h.visible ? "+" : "-");
}

class OrderLog : public Component {
public:
    std::vector<Heard>* log = nullptr;
    int id = 0;
    void OnBecameVisible() override { log->push_back({id, true}); }
    void OnBecameInvisible() override { log->push_back({id, false}); }
    uint8_t Ticks() const override { return 0; }
};

// A camera at the origin looking down +Z and a row of unit cubes, each in view or behind it.
class OrderStage {
public:
    OrderStage() {
        cube_.parts.push_back(Part(PrimitiveShape::Box));
        cube_.MarkChanged();
        engine_.scene().CreateGameObject("Camera")->AddComponent<Camera>();
    }

    // Cubes with a listener each, or followed by a reader elsewhere.
    void Add(int n, bool listened) {
        for (int i = 0; i < n; ++i) {
            const int id = int(cubes_.size());
            GameObject* go = engine_.scene().CreateGameObject("Cube");
            go->transform()->SetPosition(Place(id, true));
            cubes_.push_back(go->AddComponent<MeshRenderer>());
            cubes_.back()->SetMesh(&cube_);
            followed_.push_back(false);
            if (listened)
                Listen(id);
            else
                Follow(id, true);
        }
    }
    void Listen(int id) {
        auto* l = cubes_[size_t(id)]->gameObject()->AddComponent<OrderLog>();
        l->log = &log;
        l->id = id;
    }
    void Follow(int id, bool on) {
        cubes_[size_t(id)]->FollowVisibility(on);
        followed_[size_t(id)] = on;
    }
    void Show(int id, bool inView) {
        cubes_[size_t(id)]->transform()->SetPosition(Place(id, inView));
    }
    void ShowAll(bool inView) {
        for (size_t i = 0; i < cubes_.size(); ++i) Show(int(i), inView);
    }
    void Enable(int id, bool on) { cubes_[size_t(id)]->SetEnabled(on); }
    // One render step; the answers of the followed renderers are written down after it.
    void Step(bool geometry) {
        engine_.render().pipeline().headlessGeometry = geometry;
        engine_.Step(1.0f / 60.0f);
        for (size_t i = 0; i < cubes_.size(); ++i)
            if (followed_[i] && cubes_[i]->enabled())
                log.push_back({100 + int(i), cubes_[i]->isVisible()});
    }

    std::vector<Heard> log;

private:
    static Vector3 Place(int id, bool inView) {
        return {float(id) - 3, 0, inView ? 10.0f : -10.0f};
    }

    Mesh cube_;  // outlives the engine
    Engine engine_;
    std::vector<MeshRenderer*> cubes_;
    std::vector<bool> followed_;
};

TEST(HeadlessGeometryOrder, CallbacksComeInTheRenderersOrderWithOrWithoutTheGeometry) {
    using Step = std::function<void()>;
    struct Case {
        const char* name;
        void (*script)(OrderStage& s, const Step& step);
    };
    const Case cases[] = {
        {"RemovalsMoveTheLastRendererIntoTheGap",
         [](OrderStage& s, const Step& step) {
             s.Add(4, true);
             s.Add(1, false);  // last: the first removal moves it to slot 1
             step();
             s.Enable(1, false);
             s.Enable(0, false);  // cube 3 moves to slot 0: from now on 3 comes before 2
             s.ShowAll(false);
             step();
             s.ShowAll(true);
             step();
             s.Enable(0, true);
             s.Enable(1, true);
             s.ShowAll(false);
             step();
         }},
        {"FollowersAndAListenerComeAndGo",
         [](OrderStage& s, const Step& step) {
             s.Add(3, true);
             s.Add(2, false);
             s.ShowAll(false);
             step();
             s.Follow(4, false);
             s.Listen(4);  // heard instead of followed, from out of view
             step();
             s.Follow(3, false);
             s.ShowAll(true);
             step();
             s.Follow(3, true);
             s.Enable(2, false);  // cube 4, last, moves to slot 2
             s.ShowAll(false);
             step();
             s.Show(4, true);
             s.Show(1, true);
             s.Show(3, true);
             step();
         }},
    };
    // The geometry of each frame: always built (every renderer tested: the reference), never,
    // or every other frame.
    const std::function<bool(int)> schedules[] = {
        [](int) { return true; }, [](int) { return false; }, [](int f) { return f % 2 == 1; }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Heard> reference;
        for (size_t k = 0; k < std::size(schedules); ++k) {
            SCOPED_TRACE(k);
            OrderStage stage;
            int frame = 0;
            c.script(stage, [&] { stage.Step(schedules[k](frame++)); });
            if (k == 0) reference = stage.log;
            EXPECT_EQ(stage.log, reference);
        }
        EXPECT_GE(reference.size(), 12u);
    }
}

// Without the geometry the specks' objects are left where they are, but the particles, the
// slots' renderers switching on and off and the random draws of every emission are those of a
// drawn run; the first step with geometry again puts every live speck where the drawn run has it.
TEST(HeadlessGeometryParticles, ParticlesAndRandomDrawsAreTheSameWithOrWithoutTheGeometry) {
    struct Case {
        const char* name;
        float rate;  // particles per second
        int slots;
    };
    const Case cases[] = {{"Sparse", 12, 24}, {"SlotsFull", 200, 6}, {"Idle", 0, 6}};
    struct Outcome {
        int alive = 0;
        uint64_t emitted = 0;
        std::vector<Vector3> particles, specks;
        std::vector<bool> live, enabled;
        uint32_t nextDraw = 0;
        bool operator==(const Outcome&) const = default;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = [&c](bool geometry) {
            Engine engine;
            SeededRandomSource seeded(11);
            Random::SetSource(&seeded);
            engine.render().pipeline().headlessGeometry = geometry;
            GameObject* go = engine.scene().CreateGameObject("Dust");
            go->SetActive(false);
            auto* ps = go->AddComponent<ParticleSystem>();
            ps->SetMaxParticles(c.slots);
            go->SetActive(true);
            ps->SetRate(c.rate);
            for (int i = 0; i < 90; ++i) {
                go->transform()->SetPosition({0.05f * float(i), 0, 2});  // a walking emitter
                engine.Step(1.0f / 60.0f);
            }
            Outcome o;
            o.alive = ps->aliveCount();
            o.emitted = ps->emittedCount();
            for (int i = 0; i < ps->maxParticles(); ++i) {
                o.particles.push_back(ps->particlePosition(i));
                o.live.push_back(ps->particleAlive(i));
                o.enabled.push_back(ps->slotRenderer(i)->enabled());
            }
            o.nextDraw = seeded.NextU32();
            engine.render().pipeline().headlessGeometry = true;
            engine.Step(1.0f / 60.0f);
            for (int i = 0; i < ps->maxParticles(); ++i)
                if (ps->particleAlive(i))
                    o.specks.push_back(ps->slotRenderer(i)->transform()->position());
            Random::SetSource(nullptr);
            return o;
        };
        const Outcome drawn = run(true);
        EXPECT_EQ(run(false), drawn);
        if (c.rate > 0) {
            EXPECT_GT(drawn.emitted, 0u);
            EXPECT_GT(drawn.specks.size(), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Render, HeadlessGeometry, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Built") : std::string("Skipped");
                         });

}  // namespace
}  // namespace sv::test

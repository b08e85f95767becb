// The body every character shares: speed measurement, the "Speed" and "Holding" animation inputs,
// footsteps, the walk dust, the hover anchor; and that an animated character's frame allocates
// nothing. A real engine with its (headless) render world and a camera decide what is seen.
#include "characters/person.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "alloc_counter.h"
#include "character_fixture.h"
#include "services/sounds_manager.h"
#include "platform/audio.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "store_fixture.h"

namespace shopvale::test {
namespace {

// Fifty frames make one second. Every expected count, distance and speed here is derived from this
// step, so changing it shifts them all.
constexpr float kDt = 0.02f;

// Stands in for the owner (the player's Update, a bot manager's tick): moves the character on a
// circle round the origin at `speed` and runs the person's per-frame work.
class Walker : public sv::Component {
public:
    Person* person = nullptr;
    float speed = 0;  // world units per second
    // Make places the character at (5, 0, 0), the point where angle is 0 on this radius, so the
    // first driven frame starts without a jump.
    float radius = 5;
    float angle = 0;
    bool drive = true;
    // The move comes before UpdateAnimations because the speed is measured from how far the
    // transform really travelled. The angle grows by speed / radius x dt: at 4 units per second on
    // radius 5 that is 0.016 rad, or an arc of 0.08 units per frame.
    void Update() override {
        if (!drive || !person) return;
        angle += speed / radius * sv::Time::deltaTime();
        transform()->SetPosition({radius * std::cos(angle), 0, radius * std::sin(angle)});
        person->UpdateAnimations();
        person->StepsSystem();
    }
};

inline constexpr const char* kStepSounds = R"({ "assets": [
  { "type": "AudioClip", "id": "p.step", "fields": { "wave": "Noise", "duration": 0.05 } },
  { "type": "AudioCollectionSO", "id": "p.steps", "fields": { "_soundsSet": ["p.step"] } }
] })";

class PersonTest : public StoreTest {
protected:
    PersonTest() {
        std::string error;
        EXPECT_TRUE(engine.assets().LoadJson(kTestSkins, "test_skins.json", &error)) << error;
        EXPECT_TRUE(engine.assets().LoadJson(kStepSounds, "steps.json", &error)) << error;

        sv::GameObject* soundsObject = scene().CreateGameObject("Sounds");
        // The object stays inactive until the step collection is in place and InitializeStartup
        // has run, so the manager becomes active fully configured.
        soundsObject->SetActive(false);
        sounds = soundsObject->AddComponent<SoundsManager>();
        // The field is reached through the engine's class registry, by name. The accessor takes
        // the Component base pointer and returns the field's address, hence the cast to a pointer
        // to the collection pointer. The names must match the registered ones.
        const sv::ClassInfo* info = sv::ClassRegistry::Get().Find("SoundsManager");
        *static_cast<AudioCollectionSO**>(
            info->FindField("_stepSounds")->access(static_cast<sv::Component*>(sounds))) =
            engine.assets().Get<AudioCollectionSO>("p.steps");
        sounds->InitializeStartup();
        // The footstep volume test multiplies by this same 0.8.
        sounds->SetSfXVolume(0.8f);
        soundsObject->SetActive(true);

        // Looking straight down on the 5 m circle the walkers go round.
        sv::GameObject* cam = scene().CreateGameObject("Main Camera");
        // Visibility matters to these tests: the animator's Speed and the dust rate are only
        // written for a character whose merged mesh is seen. Turning this camera away is how a
        // test takes a character off screen.
        camera = cam->AddComponent<sv::Camera>();
        cam->transform()->SetPositionAndRotation({0, 25, 0}, sv::Quaternion::Euler(90, 0, 0));
    }

    struct Character {
        Person* person = nullptr;
        CharacterRig rig;
        TestHands* hands = nullptr;
        Walker* walker = nullptr;
    };

    // Builds a complete character in the order its parts depend on: rig, hands, Person wired to
    // both, optional default costume, then the Walker that drives it. The flags leave out the
    // costume, the dust or the audio source. The caller gets it already set up and standing still,
    // since the walker's speed is 0.
    Character Make(bool dressed = true, bool dust = true, bool audio = true) {
        Character c;
        sv::GameObject* root = scene().CreateGameObject("Walker");
        root->transform()->SetPosition({5, 0, 0});
        CharacterRigSettings settings;
        settings.bodyMesh = engine.assets().Get<sv::Mesh>("c.body");
        settings.material = engine.assets().Get<sv::Material>("c.white");
        settings.walkParticles = dust;
        settings.audioSource = audio;
        c.rig = BuildCharacterRig(root, settings);
        c.hands = MakeHands("Hands");
        // Parented to the root, the hands are destroyed along with the character unless a test
        // detaches them first.
        c.hands->transform()->SetParent(root->transform(), false);
        c.person = root->AddComponent<Person>();
        WirePerson(*c.person, c.rig);
        c.person->SetCollector(c.hands);
        if (dressed) c.person->SetDefaultSkin(engine.assets().Get<SkinCostumeSO>("c.casual"));
        c.walker = root->AddComponent<Walker>();
        c.walker->person = c.person;
        // Keeps Walker::Update from calling into the Person during the one step that comes before
        // BaseAnimationSetup.
        c.walker->drive = false;
        engine.Step(kDt);  // a frame with a real length before the set-up, as at Start
        c.person->BaseAnimationSetup();
        c.walker->drive = true;
        return c;
    }

    void Run(double seconds) {
        // Rounds to the nearest whole frame, so 0.16 s gives 8 frames and 1.1 s gives 55 in spite
        // of the inexact float step.
        const int frames = int(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) engine.Step(kDt);
    }
    // Counts plays from whichever source made them and keeps growing through the test, so callers
    // compare a before and an after value.
    size_t Steps() { return engine.audio().recorder().Count(sv::AudioEvent::Kind::SourcePlay); }
    float Speed(const Character& c) const { return c.rig.animator->GetFloat("Speed"); }
    float Holding(const Character& c) const {
        return c.rig.animator->GetLayerWeight(c.rig.animator->GetLayerIndex("Holding"));
    }

    sv::Camera* camera = nullptr;
    SoundsManager* sounds = nullptr;
};

// --- Speed measurement and the "Speed" parameter ---------------------------------------------

TEST_F(PersonTest, StandingStillReadsAlmostZeroAndStaysSilent) {
    Character c = Make();
    Run(2);
    EXPECT_FLOAT_EQ(c.person->CurrentSpeed(), Person::kMinSpeed);
    EXPECT_LT(Speed(c), 1e-4f);
    EXPECT_EQ(Steps(), 0u);
    // Shows that the near-zero Speed was written for a visible character and is not just a value
    // left alone because it was off screen.
    EXPECT_TRUE(c.rig.skin->Merged()->isVisible());
}

TEST_F(PersonTest, SpeedFollowsTheRealMovementAndFootstepsItsSquareRoot) {
    struct Case {
        float speed;
    };
    // Walking speeds 1, 4 and 8 measure as 0.75, 3 and 6. Divided by the maximum of 8 they give
    // shares of about 0.094, 0.375 and 0.75.
    for (Case k : {Case{1}, Case{4}, Case{8}}) {
        SCOPED_TRACE(k.speed);
        Character c = Make();
        c.walker->speed = k.speed;
        Run(1);                                  // settle
        const float expected = 0.75f * k.speed;  // the measured speed is scaled by _lerpScale
        EXPECT_NEAR(c.person->CurrentSpeed(), expected, 0.02f * expected);
        EXPECT_NEAR(c.person->SpeedShare(), expected / 8, 0.02f * expected / 8);
        EXPECT_NEAR(c.person->LerpSpeedShare(), expected / 8, 0.02f * expected / 8);
        EXPECT_NEAR(Speed(c), c.person->LerpSpeedShare(), 1e-3f);

        // A step when the accumulator (+= sqrt(speed) x dt per frame) reaches 0.75.
        const size_t before = Steps();
        Run(6);
        // The accumulator is looked at once a frame, so the wait is a whole number of frames. At
        // speed 4 it gains sqrt(3) x 0.02 = 0.0346 a frame, and 0.75 / 0.0346 = 21.65 rounds up to
        // 22 frames, or about 13.6 steps in 6 s. The 1e-3 keeps an almost exact quotient from
        // rounding up one too far, and the tolerance of one step covers where in the rhythm the
        // window begins.
        const double framesPerStep = std::ceil(0.75 / (std::sqrt(expected) * kDt) - 1e-3);
        EXPECT_NEAR(double(Steps() - before), 6 / (framesPerStep * kDt), 1.01);
        // The old walker has to be gone before the next case, or its footsteps would be counted
        // too. The extra step lets the destruction take place.
        scene().Destroy(c.person->gameObject());
        engine.Step(kDt);
    }
}

TEST_F(PersonTest, StoppingWithAPartlyFilledAccumulatorSoundsExactlyOneLastStep) {
    Character c = Make();
    c.walker->speed = 3;
    // Speed 3 measures as 2.25, which adds 1.5 x 0.02 = 0.03 a frame and fills the accumulator in
    // about 25 frames. Stopping after 55 frames therefore falls between two steps.
    Run(1.1);
    c.walker->speed = 0;
    // Until the measured speed has died away, steps keep to their rhythm; the frame it drops to
    // a standstill sounds the last one, if the accumulator held anything.
    size_t before = Steps();
    float trigger = c.person->StepTrigger();
    // Both values are sampled again before each frame, so when the loop ends they describe the
    // moment just before the frame that crossed the threshold.
    while (c.person->CurrentSpeed() > Person::kStepSpeedThreshold) {
        before = Steps();
        trigger = c.person->StepTrigger();
        engine.Step(kDt);
    }
    // With an empty accumulator no last step would be due, and the check below would prove
    // nothing.
    ASSERT_GT(trigger, 0);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(c.person->StepTrigger(), 0);
    const size_t final = Steps();
    Run(2);
    EXPECT_EQ(Steps(), final);
}

TEST_F(PersonTest, FootstepsPlayAStepClipAtTheSpeedsShareOfTheEffectsVolume) {
    Character c = Make();
    c.walker->speed = 4;
    Run(2);
    const auto& events = engine.audio().recorder().events();
    const sv::AudioEvent* volume = nullptr;
    const sv::AudioEvent* play = nullptr;
    // Later events overwrite earlier ones, leaving the last volume and the last play of this
    // character's own source. The pointers refer into the recorder's list, so no engine step may
    // run before they are read.
    for (const sv::AudioEvent& e : events) {
        if (e.sourceKey != c.rig.audioSource->Id().Key()) continue;
        if (e.kind == sv::AudioEvent::Kind::SourceVolume) volume = &e;
        if (e.kind == sv::AudioEvent::Kind::SourcePlay) play = &e;
    }
    ASSERT_NE(play, nullptr);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(play->clip, "p.step");
    // At speed 4 the share is 3 / 8 = 0.375, so the volume comes to about 0.375 x 0.8 = 0.3.
    EXPECT_NEAR(volume->volume, c.person->LerpSpeedShare() * 0.8f, 0.01f);
}

TEST_F(PersonTest, AZeroLengthFrameIsRepairedByTheNextVisibleUpdate) {
    Character c = Make();
    c.walker->speed = 4;
    Run(1);
    const float speedBefore = Speed(c);
    // Smoothing builds on its previous value, so one NaN would stay in it for good. The checks
    // below expect the smoothed state back at fixed starting values, and the second run shows that
    // measuring then recovers to 0.75 x 4 = 3.
    engine.Step(0);  // no time passes: 0 / 0
    EXPECT_FLOAT_EQ(c.person->LerpedCurrentSpeed(), 0.1f);
    EXPECT_EQ(c.person->LastSmoothVector(), sv::Vector3::one());
    EXPECT_EQ(Speed(c), speedBefore) << "Speed is not written in the repairing frame";
    Run(1);
    EXPECT_NEAR(c.person->CurrentSpeed(), 3, 0.1f);
}

TEST_F(PersonTest, OffScreenCharactersMeasureButLeaveAnimatorAndDustAlone) {
    Character c = Make();
    c.walker->speed = 4;
    Run(1);
    camera->transform()->SetRotation(sv::Quaternion::Euler(-90, 0, 0));  // look at the sky
    // Visibility is only worked out again when a frame is rendered. The reference values are
    // therefore read after this step, so that a last write during it does not count as a change.
    engine.Step(kDt);
    ASSERT_FALSE(c.rig.skin->Merged()->isVisible());
    const float speed = Speed(c);
    const float rate = c.rig.particles->rate();
    EXPECT_GT(speed, 0.3f);
    EXPECT_GT(rate, 0);
    c.walker->speed = 1;
    Run(1);
    // The measurement goes on unseen: 0.75 x 1. The animator and the dust still hold the values
    // from speed 4.
    EXPECT_NEAR(c.person->CurrentSpeed(), 0.75f, 0.02f);
    EXPECT_EQ(Speed(c), speed);
    EXPECT_EQ(c.rig.particles->rate(), rate);
}

// --- Carrying ---------------------------------------------------------------------------------

TEST_F(PersonTest, TheHoldingLayerFadesOnlyBetweenEmptyAndNonEmptyHands) {
    Character c = Make();
    EXPECT_EQ(Holding(c), 0);
    Fill(c.hands, apple, 1);
    EXPECT_TRUE(c.person->IsHolding());
    // Eight frames land near the middle of the fade, and sixteen are enough to finish it. A fade
    // restarted by the second item would still be short of 1 at the later check.
    Run(0.16);
    EXPECT_GT(Holding(c), 0.3f);
    EXPECT_LT(Holding(c), 0.7f);
    Fill(c.hands, apple, 1);  // a second item does not restart the fade
    Run(0.16);
    EXPECT_FLOAT_EQ(Holding(c), 1);
    EXPECT_FLOAT_EQ(c.person->HoldingWeight(), 1);

    while (c.hands->Count() > 0) c.hands->DeleteCollectible(c.hands->Objects().back());
    EXPECT_FALSE(c.person->IsHolding());
    Run(0.14);
    EXPECT_GT(Holding(c), 0.3f);
    Run(0.18);
    EXPECT_FLOAT_EQ(Holding(c), 0);
}

TEST_F(PersonTest, RepeatedSetUpListensToTheStackOnce) {
    Character c = Make();
    // Make has already run the set-up once, so this count includes the character's own listener
    // and must not grow. The hands may have other listeners, which is why the checks compare
    // counts instead of expecting fixed numbers.
    const size_t listeners = c.hands->OnObjectsChange.Count();
    for (int i = 0; i < 3; ++i) c.person->BaseAnimationSetup();  // a pooled bot respawning
    EXPECT_EQ(c.hands->OnObjectsChange.Count(), listeners);
    // Switching stacks leaves the old one.
    TestHands* other = MakeHands("Other");
    const size_t otherBefore = other->OnObjectsChange.Count();
    c.person->SetCollector(other);
    c.person->BaseAnimationSetup();
    EXPECT_EQ(c.hands->OnObjectsChange.Count(), listeners - 1);
    EXPECT_EQ(other->OnObjectsChange.Count(), otherBefore + 1);
}

TEST_F(PersonTest, DestroyingACharacterMidFadeStopsTheFade) {
    Character c = Make();
    Fill(c.hands, apple, 1);
    engine.Step(kDt);
    // Taken one frame into the fade. Destroying the character should lower the count by exactly
    // one, leaving other running tweens untouched.
    const uint32_t live = engine.tweens().ActiveCount();
    ASSERT_GT(live, 0u);
    c.hands->transform()->SetParent(nullptr);  // the stack outlives the character
    sv::GameObject* go = c.person->gameObject();
    scene().Destroy(go);
    engine.Step(kDt);
    EXPECT_EQ(engine.tweens().ActiveCount(), live - 1);
    // The hands still raise their change event. A listener left behind would call into the
    // destroyed Person here, so getting through the run is itself the check.
    Fill(c.hands, apple, 1);  // nobody listens any more
    Run(0.5);
}

// --- Set-up, skin and anchor ------------------------------------------------------------------

TEST_F(PersonTest, SetUpDressesInTheDefaultCostume) {
    Character dressed = Make(true);
    EXPECT_TRUE(dressed.rig.skin->Merged()->isActiveAndEnabled());
    EXPECT_EQ(dressed.rig.skin->Chest()->sharedMesh(),
              engine.assets().Get<SkinSO>("c.chest")->Mesh());
    EXPECT_EQ(dressed.person->HoldingLayerHash(), 1);

    Character bare = Make(false);
    // Without a costume no merge is made: the merged object stays inactive and the plain body mesh
    // is what shows. As visibility is read from the merged mesh, the walk below leaves Speed at 0.
    EXPECT_FALSE(bare.rig.skin->Merged()->gameObject()->activeSelf());
    EXPECT_TRUE(bare.rig.skin->Body()->isActiveAndEnabled());
    bare.walker->speed = 4;
    Run(0.5);
    EXPECT_EQ(Speed(bare), 0) << "no merged mesh: the animator is left alone";
}

TEST_F(PersonTest, WithoutAudioOrDustTheCharacterStillWalks) {
    Character c = Make(/*dressed=*/true, /*dust=*/false, /*audio=*/false);
    EXPECT_EQ(c.person->Particles(), nullptr);
    EXPECT_EQ(c.person->Audio(), nullptr);
    c.walker->speed = 4;
    Run(2);
    EXPECT_NEAR(c.person->CurrentSpeed(), 3, 0.06f);
    EXPECT_GT(Speed(c), 0.3f);
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(PersonTest, HoverAnchorRidesAboveTheCharacter) {
    Character c = Make();
    c.walker->drive = false;
    sv::Transform* t = c.person->transform();
    t->SetPositionAndRotation({1, 0, 2}, sv::Quaternion::Euler(0, 90, 0));
    t->SetLocalScale({2, 2, 2});
    // The offset (0, 3, 0) is scaled by 2 to a height of 6 and added to the position, giving (1,
    // 6, 2). A turn about y leaves a vertical offset as it is. UIOffset itself still returns the
    // unscaled value.
    const sv::Vector3 above = c.person->HoverAbove();
    EXPECT_NEAR(above.x, 1, 1e-4f);
    EXPECT_NEAR(above.y, 6, 1e-4f);
    EXPECT_NEAR(above.z, 2, 1e-4f);
    EXPECT_EQ(c.person->UIOffset(), (sv::Vector3{0, 3, 0}));
    EXPECT_EQ(c.person->Center(), c.rig.center);
    EXPECT_EQ(c.person->GetTransform(), t);
    // With no centre set, Center falls back to the character's own transform.
    c.person->SetCenter(nullptr);
    EXPECT_EQ(c.person->Center(), t);
}

TEST_F(PersonTest, EditorLookUpsFindTheChildComponents) {
    Character c = Make();
    // The references wired by Make are cleared first, so the ones found afterwards can only come
    // from OnValidateBase searching the rig.
    c.person->SetSkin(nullptr);
    c.person->SetWalkParticles(nullptr);
    c.person->SetAudioSource(nullptr);
    c.person->OnValidateBase();
    EXPECT_EQ(c.person->Skin(), c.rig.skin);
    EXPECT_EQ(c.person->Particles(), c.rig.walkParticles);
    EXPECT_EQ(c.person->Audio(), c.rig.audioSource);
}

// --- Walk dust --------------------------------------------------------------------------------

TEST_F(PersonTest, DustRateFollowsTheSpeedShare) {
    Character c = Make();
    // At 30 specks a second for a full share, these speeds give rates of about 0, 5.6, 11.25 and
    // 22.5.
    for (float speed : {0.0f, 2.0f, 4.0f, 8.0f}) {
        SCOPED_TRACE(speed);
        c.walker->speed = speed;
        Run(1);
        const float expected = 30 * c.person->LerpSpeedShare();
        EXPECT_NEAR(c.rig.particles->rate(), expected, 1e-3f + 1e-3f * expected);
        // The emitter really emits at that rate (a little under: slots may be full).
        const uint64_t before = c.rig.particles->emittedCount();
        Run(2);
        const double emitted = double(c.rig.particles->emittedCount() - before);
        EXPECT_LE(emitted, 2 * expected + 1);
        // The lower bound only holds while there are free slots. A speck lives 0.6 s, so rate x
        // 0.6 are alive at once: 11.25 a second needs about 7. When that exceeds the slot count,
        // emission is held back and only the upper bound applies.
        if (expected * c.rig.particles->maxParticles() > 0 &&
            expected * 0.6f < c.rig.particles->maxParticles()) {
            EXPECT_GE(emitted, 2 * expected - 1);
        }
        if (speed == 0) {
            EXPECT_EQ(emitted, 0);
        }
    }
}

TEST(WalkParticlesUnit, EmissionIsCoefficientTimesSpeedAndSpecksLiveTheirLifetime) {
    sv::Engine engine;
    sv::SeededRandomSource seeded(7);
    // The random source is global and this one lives on the stack, so it has to be taken out again
    // before the test returns.
    sv::Random::SetSource(&seeded);
    sv::GameObject* go = engine.scene().CreateGameObject("Dust");
    go->SetActive(false);
    auto* ps = go->AddComponent<sv::ParticleSystem>();
    ps->SetMaxParticles(8);
    auto* dust = go->AddComponent<WalkParticles>();
    go->SetActive(true);
    struct Case {
        float speed, rate;
    };
    // The rate is 30 x speed, and a negative speed gives 0 instead of a negative rate.
    for (Case k : {Case{0, 0}, Case{0.5f, 15}, Case{1, 30}, Case{-1, 0}}) {
        dust->UpdateEmission(k.speed);
        EXPECT_FLOAT_EQ(ps->rate(), k.rate) << k.speed;
    }
    dust->UpdateEmission(0.5f);  // 15 per second, 0.6 s each: about 9 alive, 8 slots
    for (int i = 0; i < 100; ++i) ps->Simulate(0.02f);
    EXPECT_EQ(ps->aliveCount(), 8);
    int enabled = 0;
    for (int i = 0; i < ps->maxParticles(); ++i) enabled += ps->slotRenderer(i)->enabled() ? 1 : 0;
    EXPECT_EQ(enabled, 8);
    dust->UpdateEmission(0);
    // With emission off, 31 frames are 0.62 s, just past the 0.6 s lifetime, so the youngest speck
    // has expired too. Each slot's renderer must then be switched off.
    for (int i = 0; i < 31; ++i) ps->Simulate(0.02f);
    EXPECT_EQ(ps->aliveCount(), 0);
    for (int i = 0; i < ps->maxParticles(); ++i) EXPECT_FALSE(ps->slotRenderer(i)->enabled());
    sv::Random::SetSource(nullptr);
}

// --- Frame cost -------------------------------------------------------------------------------

TEST_F(PersonTest, AWalkingCarryingCharacterFrameAllocatesNothing) {
    Character a = Make();
    Character b = Make();
    a.walker->speed = 4;
    b.walker->speed = 2;
    // Puts the second walker nearly opposite the first on the circle. The jump this causes in its
    // measured speed dies away during the warm-up.
    b.walker->angle = 3;
    Fill(a.hands, apple, 2);
    Run(3);  // warm up: buffers sized, fades done, dust slots cycling
    ASSERT_TRUE(a.rig.skin->Merged()->isVisible());
    const uint32_t poses = a.rig.animator->pose().version;
    const size_t steps = Steps();
    sv::test::AllocationCounter allocations;
    Run(5);
    EXPECT_EQ(allocations.Count(), 0u);
    // Five seconds are 250 frames. This and the two checks below show that animation, footsteps
    // and dust were really at work while nothing was allocated.
    EXPECT_GT(a.rig.animator->pose().version, poses + 200) << "the pose moved every frame";
    EXPECT_GT(Steps(), steps);
    EXPECT_GT(a.rig.particles->aliveCount(), 0);

    // What the render world drew is the posed merge, re-skinned in the frame itself.
    sv::SkinnedMeshRenderer* merged = a.rig.skin->Merged();
    const sv::MeshData* drawn = merged->dynamicMesh();
    ASSERT_NE(drawn, nullptr);
    // Both characters are in view, so at least two merged meshes' worth of vertices must have been
    // re-skinned.
    EXPECT_GE(engine.render().stats().dynamicVertices, 2 * drawn->vertices.size());
    const size_t foot = kBodyVertices - 1;  // last vertex of the right leg
    // Copied by value because the mesh behind the pointer is rewritten by the next step. The foot
    // must then differ from the previous frame and also from the bind pose, which rules out a mesh
    // that is drawn without being posed.
    const sv::Vector3 before = drawn->vertices[foot].position;
    engine.Step(kDt);
    EXPECT_GT(sv::Vector3::Distance(drawn->vertices[foot].position, before), 1e-4f);
    EXPECT_GT(sv::Vector3::Distance(drawn->vertices[foot].position,
                                    merged->bindMesh().vertices[foot].position),
              1e-3f);
}

}  // namespace
}  // namespace shopvale::test

namespace shopvale::test {
namespace {

// --- A character described by a scene file ----------------------------------------------------

TEST(PersonScene, ACharacterFromASceneFileDressesWalksAndKicksUpDust) {
    sv::Engine engine;
    std::string error;
    ASSERT_TRUE(engine.LoadAssets(&error)) << error;
    std::ifstream in(std::string(SHOPVALE_TEST_DIR) + "/fixtures/character_scene.json");
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixture that cannot be opened reads as an empty string, so this reports it before the
    // loader gets to see it.
    ASSERT_FALSE(json.empty());
    ASSERT_TRUE(engine.LoadSceneJson(json, "character_scene.json", &error)) << error;

    sv::Scene& scene = engine.scene();
    Person* person = scene.FindObjectOfType<Person>();
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->MaxSpeed(), 6);
    EXPECT_EQ(person->UIOffset(), (sv::Vector3{0, 2.5f, 0}));
    // Gives the set-up a frame of real length to start from, as Make does for the other tests.
    engine.Step(kDt);
    person->BaseAnimationSetup();

    CharacterSkin* skin = person->Skin();
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->Merged()->isActiveAndEnabled());
    EXPECT_EQ(skin->Backpack()->sharedMesh(),
              engine.assets().Get<SkinSO>("skin.backpack.red")->Mesh());
    EXPECT_EQ(skin->Merged()->mergedSourceCount(), 6u);  // body + five items

    sv::Transform* t = person->transform();
    // There is no Walker in this scene, so the loop takes its place: move 0.06 units, step the
    // engine, then run the person's work by hand. That is 3 units per second for two seconds.
    for (int i = 0; i < 100; ++i) {
        t->Translate({3 * kDt, 0, 0});
        engine.Step(kDt);
        person->UpdateAnimations();
        person->StepsSystem();
    }
    EXPECT_TRUE(skin->Merged()->isVisible());
    // The scene sets a maximum speed of 6, so the share is 0.75 x 3 / 6 = 0.375. The dust here
    // emits 20 a second at full share, which gives a rate of about 7.5.
    EXPECT_NEAR(person->LerpSpeedShare(), 0.75f * 3 / 6, 0.01f);
    EXPECT_NEAR(person->GetAnimator()->GetFloat("Speed"), person->LerpSpeedShare(), 0.01f);
    EXPECT_NEAR(person->Particles()->Particles()->rate(), 20 * person->LerpSpeedShare(), 0.2f);
    EXPECT_GT(person->Particles()->Particles()->aliveCount(), 0);
}

}  // namespace
}  // namespace shopvale::test

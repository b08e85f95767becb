// Skinned meshes: the merge of worn parts into one mesh, the bones the parts follow, and the
// procedural pose that "Speed" and the "Holding" layer weight drive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "character_fixture.h"
#include "platform/log.h"
#include "platform/render/animator.h"
#include "platform/render/skeleton.h"

namespace shopvale::test {
namespace {

using sv::HumanBone;

// ---------------------------------------------------------------------------------------------
// Bones of parts
// ---------------------------------------------------------------------------------------------

TEST(SkeletonBones, PartsFollowTheBoneWhereTheySit) {
    struct Case {
        sv::Vector3 at;
        HumanBone bone;
    };
    const Case cases[] = {
        {{0, 1.75f, 0}, HumanBone::Head},     {{0, 1.55f, 0.1f}, HumanBone::Head},
        {{0, 1.3f, 0}, HumanBone::Spine},     {{0, 1.25f, -0.2f}, HumanBone::Spine},    // backpack
        {{-0.28f, 1.2f, 0}, HumanBone::ArmL}, {{0.28f, 0.84f, 0}, HumanBone::ArmR},     // hand
        {{-0.1f, 0.5f, 0}, HumanBone::LegL},  {{0.1f, 0.05f, 0.04f}, HumanBone::LegR},  // shoe
        {{0, 0.78f, 0}, HumanBone::Hips},     {{0, 0.95f, 0}, HumanBone::Hips},  // skirt, belt
    };
    for (const Case& c : cases)
        EXPECT_EQ(sv::BoneForPoint(c.at), c.bone) << c.at.x << " " << c.at.y << " " << c.at.z;
}

TEST(SkeletonBones, NamedBonesWinAndUnknownNamesFallBackWithALogLine) {
    sv::AssetDatabase db;
    std::string log, error;
    sv::Log::SetCapture(&log);
    const bool ok = db.LoadJson(R"({ "assets": [
      { "type": "SkinnedMesh", "id": "hood", "fields": {
          "parts": [ { "position": [0, 1.5, -0.1] }, { "position": [0, 1.3, 0] }, { "position": [-0.1, 0.5, 0] } ],
          "bones": ["Head", "Elbow"] } }
    ] })",
                                "hood.json", &error);
    sv::Log::SetCapture(nullptr);
    ASSERT_TRUE(ok) << error;
    const sv::Mesh* hood = db.Get<sv::Mesh>("hood");
    ASSERT_NE(hood, nullptr);
    EXPECT_EQ(sv::BoneOfPart(*hood, 0), HumanBone::Head);   // named (by position: spine)
    EXPECT_EQ(sv::BoneOfPart(*hood, 1), HumanBone::Spine);  // unknown name: by position
    EXPECT_EQ(sv::BoneOfPart(*hood, 2), HumanBone::LegL);   // no name: by position
    EXPECT_NE(log.find("Elbow"), std::string::npos) << log;
}

// ---------------------------------------------------------------------------------------------
// Merging
// ---------------------------------------------------------------------------------------------

class MergeTest : public CharacterTest {};

TEST_F(MergeTest, CombineConcatenatesVerticesAndIndicesWithEachPartsColour) {
    sv::Material* white = Asset<sv::Material>("c.white");
    sv::Material* blue = Asset<sv::Material>("c.blue");
    sv::Mesh* body = Asset<sv::Mesh>("c.body");
    sv::Mesh* legs = MeshOf("c.legs");    // no colour of its own
    sv::Mesh* hat = MeshOf("c.hat1");     // no colour of its own
    sv::Mesh* chest = MeshOf("c.chest");  // red

    auto* r = engine.scene().CreateGameObject("Merged")->AddComponent<sv::SkinnedMeshRenderer>();
    const sv::CombineInstance sources[] = {
        {body, white}, {nullptr, white}, {legs, blue}, {hat, white}, {chest, blue}};
    r->CombineMeshes(sources, white, nullptr);

    const sv::MeshData& m = r->bindMesh();
    ASSERT_EQ(m.vertices.size(), kBodyVertices + 3 * kBoxVertices);
    ASSERT_EQ(r->vertexBones().size(), m.vertices.size());
    EXPECT_EQ(r->mergedSourceCount(), 4u);
    EXPECT_EQ(m.indices.size(), (6 + 3) * 36u);
    EXPECT_EQ(r->mesh()->parts.size(), 9u);  // the merged parts, for renderers without skinning
    EXPECT_EQ(r->material(), white);

    // Each source's indices point into its own vertices, offset by everything before it.
    const uint32_t legsFirst = kBodyVertices, hatFirst = legsFirst + kBoxVertices;
    for (size_t i = 0; i < m.indices.size(); ++i) {
        const uint32_t idx = m.indices[i];
        ASSERT_LT(idx, m.vertices.size());
        const size_t part = i / 36;
        const uint32_t first = part < 6 ? 0 : kBodyVertices + uint32_t(part - 6) * kBoxVertices;
        const uint32_t last = part < 6 ? kBodyVertices : first + kBoxVertices;
        EXPECT_GE(idx, first) << i;
        EXPECT_LT(idx, last) << i;
    }

    auto colourAt = [&](uint32_t v) {
        const uint8_t* c = m.vertices[v].color;
        return std::array<int, 3>{c[0], c[1], c[2]};
    };
    EXPECT_EQ(colourAt(0), (std::array<int, 3>{255, 204, 153}));         // body: its own colour
    EXPECT_EQ(colourAt(legsFirst), (std::array<int, 3>{0, 0, 255}));     // blue renderer's colour
    EXPECT_EQ(colourAt(hatFirst), (std::array<int, 3>{255, 255, 255}));  // same material: white
    EXPECT_EQ(colourAt(hatFirst + kBoxVertices), (std::array<int, 3>{255, 0, 0}));  // red part

    // The bounds hold every source: the hat on top, the legs at the bottom.
    EXPECT_NEAR(m.bounds.max.y, 1.85f, 1e-4f);
    EXPECT_NEAR(m.bounds.min.y, 0.02f, 1e-4f);
    EXPECT_NEAR(m.bounds.min.x, -0.335f, 1e-4f);  // the left arm's outer side

    // Bones: head box on the head, legs box on the left leg.
    EXPECT_EQ(r->vertexBones()[0], uint8_t(HumanBone::Head));
    EXPECT_EQ(r->vertexBones()[legsFirst], uint8_t(HumanBone::LegL));
    EXPECT_EQ(r->vertexBones()[hatFirst], uint8_t(HumanBone::Head));
}

TEST_F(MergeTest, ANewMeshReplacesTheMergeAndAnEmptyMergeDrawsNothing) {
    auto* r = engine.scene().CreateGameObject("R")->AddComponent<sv::SkinnedMeshRenderer>();
    const sv::CombineInstance one[] = {{MeshOf("c.chest"), nullptr}};
    r->CombineMeshes(one, nullptr, nullptr);
    const uint32_t v = r->meshVersion();
    EXPECT_TRUE(r->merged());
    r->SetSharedMesh(MeshOf("c.legs"));
    EXPECT_FALSE(r->merged());
    EXPECT_GT(r->meshVersion(), v);
    EXPECT_EQ(r->mesh(), MeshOf("c.legs"));
    EXPECT_EQ(r->bindMesh().vertices.size(), kBoxVertices);
    // A mesh edited in code after it was worn is baked again.
    sv::Mesh made;
    made.parts.resize(1);
    r->SetSharedMesh(&made);
    EXPECT_EQ(r->bindMesh().vertices.size(), kBoxVertices);
    made.parts.resize(2);
    made.MarkChanged();
    EXPECT_EQ(r->bindMesh().vertices.size(), 2 * kBoxVertices);
    r->CombineMeshes({}, nullptr, nullptr);
    EXPECT_TRUE(r->bindMesh().empty());
    EXPECT_EQ(r->dynamicMesh(), &r->PosedMesh()) << "drawn through the dynamic path";
}

// ---------------------------------------------------------------------------------------------
// Pose
// ---------------------------------------------------------------------------------------------

class PoseTest : public CharacterTest {
protected:
    PoseTest() {
        rig = MakeCharacter();
        rig.skin->ApplyCostume(Asset<SkinCostumeSO>("c.casual"));
        merged = rig.skin->Merged();
        holding = rig.animator->GetLayerIndex("Holding");
    }
    // Centre of the posed vertices of one bone.
    sv::Vector3 BoneCentre(HumanBone bone) {
        const sv::MeshData& posed = merged->PosedMesh();
        const auto bones = merged->vertexBones();
        sv::Vector3 sum;
        int n = 0;
        for (size_t i = 0; i < posed.vertices.size(); ++i)
            if (bones[i] == uint8_t(bone)) {
                sum += posed.vertices[i].position;
                ++n;
            }
        return n ? sum / float(n) : sum;
    }
    // Largest forward/back reach of a bone's centre over `seconds` of walking.
    float SwingRange(HumanBone bone, float speed, float seconds = 4) {
        rig.animator->SetFloat("Speed", speed);
        float lo = 1e9f, hi = -1e9f;
        for (float t = 0; t < seconds; t += 0.02f) {
            rig.animator->Evaluate(0.02f);
            const float z = BoneCentre(bone).z;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
        return hi - lo;
    }

    CharacterRig rig;
    sv::SkinnedMeshRenderer* merged = nullptr;
    int holding = -1;
};

TEST_F(PoseTest, StandingStillIsTheBindPoseAndCostsNoReskin) {
    rig.animator->Evaluate(0.02f);
    const sv::MeshData& bind = merged->bindMesh();
    const sv::MeshData& posed = merged->PosedMesh();
    ASSERT_EQ(posed.vertices.size(), bind.vertices.size());
    for (size_t i = 0; i < bind.vertices.size(); ++i) {
        EXPECT_NEAR(posed.vertices[i].position.x, bind.vertices[i].position.x, 1e-5f);
        EXPECT_NEAR(posed.vertices[i].position.y, bind.vertices[i].position.y, 1e-5f);
        EXPECT_NEAR(posed.vertices[i].position.z, bind.vertices[i].position.z, 1e-5f);
    }
    const uint32_t version = merged->poseVersion();
    for (int i = 0; i < 10; ++i) rig.animator->Evaluate(0.02f);
    EXPECT_EQ(merged->poseVersion(), version) << "nothing moved, nothing to re-skin";
}

TEST_F(PoseTest, WalkSwingGrowsWithSpeedAndLegsMoveInOpposition) {
    struct Case {
        float speed;
        float minRange, maxRange;  // metres of forward/back travel of a leg's centre
    };
    // The leg's centre hangs 0.45 m below the hip joint and swings 32 degrees each way at full
    // speed: 2 x 0.45 x sin(32 x speed) of travel.
    const Case cases[] = {
        {0, 0, 1e-4f}, {0.25f, 0.1f, 0.15f}, {0.5f, 0.22f, 0.27f}, {1, 0.44f, 0.5f}};
    float previous = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        const float range = SwingRange(HumanBone::LegL, c.speed);
        EXPECT_GE(range, c.minRange);
        EXPECT_LE(range, c.maxRange);
        EXPECT_GT(range, previous);
        previous = range;
    }
    // Mid-stride the legs are on opposite sides, and each arm swings against its own leg.
    rig.animator->SetFloat("Speed", 1);
    while (std::fabs(std::sin(rig.animator->gaitPhase())) < 0.9f) rig.animator->Evaluate(0.01f);
    const float rest = 0;  // bind-pose z of the limbs
    const float legL = BoneCentre(HumanBone::LegL).z - rest;
    const float legR = BoneCentre(HumanBone::LegR).z - rest;
    const float armL = BoneCentre(HumanBone::ArmL).z - rest;
    EXPECT_LT(legL * legR, 0);
    EXPECT_LT(legL * armL, 0);
}

TEST_F(PoseTest, HoldingWeightLiftsTheArmsForward) {
    ASSERT_GT(holding, 0);
    const sv::Vector3 rest = BoneCentre(HumanBone::ArmR);
    float previousZ = rest.z;
    for (float w : {0.25f, 0.5f, 1.0f}) {
        rig.animator->SetLayerWeight(holding, w);
        rig.animator->Evaluate(0.02f);
        const sv::Vector3 arm = BoneCentre(HumanBone::ArmR);
        EXPECT_GT(arm.z, previousZ + 0.02f) << w;
        EXPECT_GT(arm.y, rest.y) << w;
        previousZ = arm.z;
    }
    // Fully carrying, the hands stay in front whatever the legs do.
    rig.animator->SetFloat("Speed", 1);
    for (int i = 0; i < 50; ++i) {
        rig.animator->Evaluate(0.02f);
        EXPECT_GT(BoneCentre(HumanBone::ArmL).z, 0.15f);
        EXPECT_GT(BoneCentre(HumanBone::ArmR).z, 0.15f);
    }
    rig.animator->SetLayerWeight(holding, 0);
    rig.animator->SetFloat("Speed", 0);
    rig.animator->Evaluate(0.02f);
    EXPECT_NEAR(BoneCentre(HumanBone::ArmR).z, rest.z, 1e-4f);
}

TEST_F(PoseTest, ParametersAndLayersByName) {
    sv::Animator* a = rig.animator;
    EXPECT_EQ(a->GetLayerIndex("Base Layer"), 0);
    EXPECT_EQ(a->GetLayerIndex("Running"), -1);
    EXPECT_EQ(a->GetLayerWeight(0), 1);
    a->SetLayerWeight(0, 0);
    EXPECT_EQ(a->GetLayerWeight(0), 1) << "the base layer always counts fully";
    a->SetLayerWeight(holding, 3);
    EXPECT_EQ(a->GetLayerWeight(holding), 1);
    a->SetFloat("Speed", 0.4f);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.4f);
    std::string log;
    sv::Log::SetCapture(&log);
    a->SetFloat("Jump", 1);
    a->SetFloat("Jump", 1);
    a->SetLayerWeight(7, 1);
    sv::Log::SetCapture(nullptr);
    EXPECT_EQ(a->GetFloat("Jump"), 0);
    EXPECT_NE(log.find("Jump"), std::string::npos);
    EXPECT_EQ(log.find("Jump"), log.rfind("Jump")) << "logged once: " << log;
}

// The bones are composed when the pose is read: a pose read after many frames nobody read is,
// bone for bone, the one a reader of every frame sees, and a read with nothing new since keeps
// the version (so nothing is re-skinned).
TEST(AnimatorPose, APoseReadLateIsThePoseReadEveryFrame) {
    struct Case {
        const char* name;
        float speed, carry;  // before and after half of the frames
        float laterSpeed, laterCarry;
    };
    const Case cases[] = {{"Walking", 1, 0, 1, 0},
                          {"PickingUpWhileWalking", 0.6f, 0, 0.6f, 1},
                          {"StoppingWithAStack", 1.2f, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sv::Engine engine;
        auto* everyFrame = engine.scene().CreateGameObject("A")->AddComponent<sv::Animator>();
        auto* late = engine.scene().CreateGameObject("B")->AddComponent<sv::Animator>();
        const int holding = late->GetLayerIndex("Holding");
        uint32_t seen = everyFrame->pose().version;
        int changes = 0;
        for (int frame = 0; frame < 80; ++frame) {
            const bool later = frame >= 40;
            for (sv::Animator* a : {everyFrame, late}) {
                a->SetFloat("Speed", later ? c.laterSpeed : c.speed);
                a->SetLayerWeight(holding, later ? c.laterCarry : c.carry);
                a->Evaluate(0.02f);
            }
            changes += everyFrame->pose().version != seen ? 1 : 0;
            seen = everyFrame->pose().version;
        }
        EXPECT_GT(changes, 30);
        const sv::SkeletonPose& a = everyFrame->pose();
        const sv::SkeletonPose& b = late->pose();
        EXPECT_EQ(b.hipsHeight, a.hipsHeight);
        for (int bone = 0; bone < sv::kHumanBoneCount; ++bone) {
            SCOPED_TRACE(bone);
            EXPECT_EQ(b.local[size_t(bone)], a.local[size_t(bone)]);
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(b.bones[size_t(bone)].m[k], a.bones[size_t(bone)].m[k]);
        }
        const uint32_t version = late->pose().version;
        late->Evaluate(0);  // no time, no new angles
        EXPECT_EQ(late->pose().version, version);
    }
}

TEST_F(PoseTest, TheRendererPosesItselfInTheFrameWhileSeen) {
    // Without a camera nothing is seen, so the frame leaves the skin alone...
    rig.animator->SetFloat("Speed", 1);
    const uint32_t before = rig.animator->pose().version;
    for (int i = 0; i < 5; ++i) engine.Step(0.02f);
    EXPECT_GT(rig.animator->pose().version, before) << "the gait went on unseen";
    EXPECT_GT(rig.animator->gaitPhase(), 0);
    const sv::Vector3 bindFoot = merged->bindMesh().vertices[kBodyVertices - 1].position;
    // ...and PosedMesh (what a renderer reads) catches up on demand.
    const sv::Vector3 posedFoot = merged->PosedMesh().vertices[kBodyVertices - 1].position;
    EXPECT_GT(sv::Vector3::Distance(bindFoot, posedFoot), 0.01f);
    EXPECT_EQ(merged->dynamicMesh(), &merged->PosedMesh());
}

}  // namespace
}  // namespace shopvale::test

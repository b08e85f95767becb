#include "lean_reference.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/nav/nav_build.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_internal.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"
#include "platform/pool.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "products/collectible.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kMaxAgents = 1024;
constexpr float kCapsuleHeight = 1.8f;
const float kNearExtents[3] = {2.0f, 4.0f, 2.0f};

// Detour's random point search takes a plain function; one generator per reference is enough
// (the reference runs on one thread).
std::mt19937* g_random = nullptr;
float Random01() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*g_random); }

// DetourCrowd's usual four sampling patterns, coarse to fine.
void SetAvoidanceQualities(dtCrowd& crowd, float horizon) {
    const unsigned char divs[4] = {5, 5, 7, 7}, rings[4] = {2, 2, 2, 3}, depth[4] = {1, 2, 3, 3};
    for (int q = 0; q < 4; ++q) {
        dtObstacleAvoidanceParams p{};
        p.velBias = 0.4f;
        p.weightDesVel = 2.0f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = horizon;
        p.gridSize = 33;
        p.adaptiveDivs = divs[q];
        p.adaptiveRings = rings[q];
        p.adaptiveDepth = depth[q];
        crowd.setObstacleAvoidanceParams(q, &p);
    }
}

}  // namespace

struct LeanReference::Impl {
    std::mt19937 random;

    // --- crowd -------------------------------------------------------------------------------
    struct Mesh {
        int agentType = 0;
        sv::NavBuiltPtr built;  // the mesh (its own crowd and query stay unused)
        dtNavMeshQuery* query = nullptr;
        dtCrowd* crowd = nullptr;
        dtQueryFilter filter;
    };
    std::vector<Mesh> meshes;
    struct Agent {
        Mesh* mesh = nullptr;
        int index = -1;
        btRigidBody* capsule = nullptr;
    };
    std::vector<Agent> agents;

    // --- physics -----------------------------------------------------------------------------
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    int statics = 0, triggers = 0, items = 0;
    float accumulator = 0;
    int steps = 0;
    int touching = 0;

    ~Impl() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
        for (Mesh& m : meshes) {
            dtFreeCrowd(m.crowd);
            dtFreeNavMeshQuery(m.query);
        }
    }

    bool RandomPoint(Mesh& m, float* out, dtPolyRef* ref) {
        g_random = &random;
        return dtStatusSucceed(m.query->findRandomPoint(&m.filter, Random01, ref, out)) && *ref;
    }

    void NextTarget(Agent& a) {
        float pt[3];
        dtPolyRef ref = 0;
        if (RandomPoint(*a.mesh, pt, &ref)) a.mesh->crowd->requestMoveTarget(a.index, ref, pt);
    }

    btCollisionShape* Shape(const sv::ColliderShape& s, sv::Vector3 scale) {
        const sv::phys::ScaledShape d = sv::phys::ScaleShape(s, scale);
        btCollisionShape* shape = nullptr;
        switch (s.kind) {
            case sv::ColliderShape::Kind::Box: shape = new btBoxShape(sv::phys::ToBt(d.half)); break;
            case sv::ColliderShape::Kind::Sphere: shape = new btSphereShape(d.radius); break;
            case sv::ColliderShape::Kind::Capsule:
                shape = new btCapsuleShape(d.radius, 2 * d.halfSegment);
                break;
        }
        shapes.emplace_back(shape);
        return shape;
    }

    void AddStatic(const sv::Collider& c) {
        const sv::Transform* t = c.transform();
        btCollisionShape* shape = Shape(c.shape(), t->lossyScale());
        const btTransform pose(sv::phys::ToBt(t->rotation()),
                               sv::phys::ToBt(t->TransformPoint(c.center())));
        if (c.isTrigger()) {
            // A zone that notices the characters walking through it.
            auto* ghost = new btGhostObject();
            ghost->setCollisionShape(shape);
            ghost->setWorldTransform(pose);
            ghost->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
            world.addCollisionObject(ghost, btBroadphaseProxy::SensorTrigger,
                                     btBroadphaseProxy::KinematicFilter | btBroadphaseProxy::DefaultFilter);
            objects.emplace_back(ghost);
            ++triggers;
        } else {
            auto* solid = new btCollisionObject();
            solid->setCollisionShape(shape);
            solid->setWorldTransform(pose);
            solid->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            world.addCollisionObject(solid, btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            objects.emplace_back(solid);
            ++statics;
        }
    }

    btRigidBody* AddKinematic(btCollisionShape* shape, const btTransform& pose, bool alwaysAwake,
                              int mask) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        info.m_startWorldTransform = pose;
        auto* body = new btRigidBody(info);
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (alwaysAwake) body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body, btBroadphaseProxy::KinematicFilter, mask);
        objects.emplace_back(body);
        return body;
    }
};

LeanReference::LeanReference(sv::Engine& engine, uint32_t seed) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.random.seed(seed);
    m.world.setGravity(btVector3(0, -9.81f, 0));
    sv::Scene& scene = engine.scene();

    // The meshes, built from the store's surfaces as they stand.
    std::vector<sv::NavMeshSurface*> surfaces;
    scene.FindObjectsOfType(surfaces);
    m.meshes.reserve(surfaces.size());
    for (sv::NavMeshSurface* s : surfaces) {
        if (!s->isActiveAndEnabled()) continue;
        sv::NavGeometry geometry;
        sv::CollectNavGeometry(*s, geometry);
        sv::NavBuildSettings settings = s->buildSettings();
        std::string error;
        sv::NavBuiltPtr built = sv::BuildNavMesh(geometry, settings, &error);
        if (!built) continue;
        Impl::Mesh mesh;
        mesh.agentType = s->agentTypeID();
        mesh.query = dtAllocNavMeshQuery();
        mesh.query->init(built->mesh, 2048);
        mesh.crowd = dtAllocCrowd();
        mesh.crowd->init(kMaxAgents, settings.maxAgentRadius, built->mesh);
        SetAvoidanceQualities(*mesh.crowd, sv::NavMesh::avoidancePredictionTime());
        mesh.built = std::move(built);
        m.meshes.push_back(std::move(mesh));
    }

    // Static colliders and zones.
    std::vector<sv::Collider*> colliders;
    scene.FindObjectsOfType(colliders);
    for (const sv::Collider* c : colliders)
        if (c->isActiveAndEnabled() && !c->attachedRigidbody()) m.AddStatic(*c);

    // One crowd agent and one capsule per character on a mesh.
    std::vector<sv::NavMeshAgent*> characters;
    scene.FindObjectsOfType(characters);
    m.agents.reserve(characters.size());
    const int capsuleMask = btBroadphaseProxy::SensorTrigger | btBroadphaseProxy::DefaultFilter;
    for (const sv::NavMeshAgent* c : characters) {
        if (!c->isActiveAndEnabled() || !c->isOnNavMesh()) continue;
        Impl::Mesh* mesh = nullptr;
        for (Impl::Mesh& candidate : m.meshes)
            if (candidate.agentType == c->agentTypeID()) mesh = &candidate;
        if (!mesh) continue;
        const sv::Vector3 at = c->transform()->position();
        dtPolyRef ref = 0;
        float start[3];
        mesh->query->findNearestPoly(sv::ToDt(at), kNearExtents, &mesh->filter, &ref, start);
        if (!ref) continue;
        dtCrowdAgentParams p{};
        p.radius = c->radius();
        p.height = c->height();
        p.maxAcceleration = c->acceleration();
        p.maxSpeed = c->speed();
        p.collisionQueryRange = std::max(p.radius * 12.0f, 1.0f);
        p.pathOptimizationRange = std::max(p.radius * 30.0f, 5.0f);
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        const int quality = int(c->obstacleAvoidanceType());
        if (quality > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        p.obstacleAvoidanceType = static_cast<unsigned char>(quality > 0 ? quality - 1 : 0);
        const int index = mesh->crowd->addAgent(start, &p);
        if (index < 0) continue;
        Impl::Agent agent{mesh, index, nullptr};
        btCollisionShape* shape = m.Shape({sv::ColliderShape::Kind::Capsule, {}, p.radius, kCapsuleHeight}, sv::Vector3::one());
        agent.capsule = m.AddKinematic(
            shape, btTransform(btQuaternion::getIdentity(), btVector3(start[0], start[1] + 0.5f * kCapsuleHeight, start[2])),
            true, capsuleMask);
        m.NextTarget(agent);
        m.agents.push_back(agent);
    }

    // The products out of the pool, where they are now; they meet only falling bodies.
    std::vector<shopvale::Collectible*> products;
    scene.FindObjectsOfType(products);
    for (const shopvale::Collectible* item : products) {
        const sv::Transform* t = item->transform();
        sv::Vector3 size = item->Size();
        if (!(size.x > 0 && size.y > 0 && size.z > 0)) size = {0.3f, 0.3f, 0.3f};
        btCollisionShape* shape = m.Shape({sv::ColliderShape::Kind::Box, size, 0, 0}, t->lossyScale());
        m.AddKinematic(shape, btTransform(sv::phys::ToBt(t->rotation()), sv::phys::ToBt(t->position())),
                       false, btBroadphaseProxy::DefaultFilter);
        ++m.items;
    }
}

LeanReference::~LeanReference() = default;

LeanReference::Times LeanReference::Frame(float dt) {
    Impl& m = *impl_;
    Times times;
    const auto t0 = Clock::now();
    for (Impl::Mesh& mesh : m.meshes) mesh.crowd->update(dt, nullptr);
    for (Impl::Agent& a : m.agents) {
        const dtCrowdAgent* ag = a.mesh->crowd->getAgent(a.index);
        const bool lost = ag->targetState == DT_CROWDAGENT_TARGET_FAILED ||
                          ag->targetState == DT_CROWDAGENT_TARGET_NONE;
        const float dx = ag->npos[0] - ag->targetPos[0], dz = ag->npos[2] - ag->targetPos[2];
        const bool there = ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                           dx * dx + dz * dz < ag->params.radius * ag->params.radius;
        if (lost || there) m.NextTarget(a);
    }
    const auto t1 = Clock::now();
    for (Impl::Agent& a : m.agents) {
        const float* p = a.mesh->crowd->getAgent(a.index)->npos;
        a.capsule->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(p[0], p[1] + 0.5f * kCapsuleHeight, p[2])));
    }
    const float fixed = sv::Time::fixedDeltaTime() > 0 ? sv::Time::fixedDeltaTime() : 0.02f;
    m.accumulator += dt;
    while (m.accumulator >= fixed) {
        m.world.stepSimulation(fixed, 0);
        // What a game reads back: the zones' contacts.
        int touching = 0;
        for (int i = 0; i < m.dispatcher.getNumManifolds(); ++i)
            touching += m.dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
        m.touching = touching;
        m.accumulator -= fixed;
        ++m.steps;
    }
    const auto t2 = Clock::now();
    times.crowdMs = Ms(t1 - t0);
    times.physicsMs = Ms(t2 - t1);
    return times;
}

bool LeanReference::RandomPoint(int agentType, float out[3]) {
    for (Impl::Mesh& mesh : impl_->meshes) {
        if (mesh.agentType != agentType) continue;
        dtPolyRef ref = 0;
        return impl_->RandomPoint(mesh, out, &ref);
    }
    return false;
}

int LeanReference::agents() const { return int(impl_->agents.size()); }
int LeanReference::items() const { return impl_->items; }
int LeanReference::statics() const { return impl_->statics; }
int LeanReference::triggers() const { return impl_->triggers; }
int LeanReference::physicsStepsRun() const { return impl_->steps; }

}  // namespace bench

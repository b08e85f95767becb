// Navigation: walkable surfaces built from the scene, agents that walk them, and queries.
//
//   NavMeshSurface   builds one navigation mesh for one agent type from the scene's static solid
//                    colliders (floors become walkable, walls and furniture block), at start and
//                    again whenever the layout changes (UpdateNavMesh builds on a worker thread
//                    and swaps the result in on the main thread; agents stay where they are).
//   NavMeshModifier  on an object (or a parent): leave its colliders out of the build, or give
//                    them an area (1 = not walkable: solid whose top is never walked on).
//   NavMeshAgent     moves its object along the mesh of its agent type toward a destination,
//                    avoiding other agents of that mesh; lower avoidance priority = more
//                    important (an agent gives way only to agents of equal or lower number).
//   NavMesh          the global queries and settings: nearest mesh point within a radius,
//                    a path between two points, the avoidance prediction time and the number of
//                    path-search iterations spent per frame.
//
// Areas: 0 walkable, 1 not walkable, 2..15 walkable areas of the game's choosing; an area mask
// has bit n set for area n (-1 = all). Units: metres, seconds, degrees.
// Everything here runs on the main thread; the NavigationSystem (nav_system.h) steps the agents
// once per frame before Update, so positions read in Update are this frame's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/nav/nav_build.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class NavigationSystem;
class NavMeshAgent;

class NavMeshSurface : public Component {
    SV_COMPONENT(NavMeshSurface)
public:
    enum class CollectObjects : uint8_t { All, Children };

    static void Reflect(FieldTable<NavMeshSurface>& t) {
        t.Field("agentTypeID", &NavMeshSurface::agentTypeID_);
        t.Enum("collectObjects", &NavMeshSurface::collectObjects_, {"All", "Children"});
        t.Field("agentRadius", &NavMeshSurface::agentRadius_);
        t.Field("agentHeight", &NavMeshSurface::agentHeight_);
        t.Field("agentClimb", &NavMeshSurface::agentClimb_);
        t.Field("agentSlope", &NavMeshSurface::agentSlope_);
        t.Field("voxelSize", &NavMeshSurface::voxelSize_);
        t.Field("minRegionArea", &NavMeshSurface::minRegionArea_);
        t.Field("maxAgents", &NavMeshSurface::maxAgents_);
        t.Field("buildOnStart", &NavMeshSurface::buildOnStart_);
    }
    NavMeshSurface();
    ~NavMeshSurface() override;

    int agentTypeID() const { return agentTypeID_; }
    void SetAgentTypeID(int id) { agentTypeID_ = id; }
    CollectObjects collectObjects() const { return collectObjects_; }
    void SetCollectObjects(CollectObjects c) { collectObjects_ = c; }
    void SetAgentRadius(float r) { agentRadius_ = r; }
    void SetAgentHeight(float h) { agentHeight_ = h; }
    void SetMaxAgents(int n) { maxAgents_ = n; }
    void SetBuildOnStart(bool b) { buildOnStart_ = b; }
    NavBuildSettings buildSettings() const;

    // Builds now, on this thread, and swaps the result in before returning (start-up, tests).
    // Returns false (with a log line) when nothing walkable came out; the old mesh then stays.
    bool BuildNavMesh();
    // Takes the layout as it is now and builds on the navigation worker; the result is swapped
    // in at the start of the frame a fixed number of frames later (NavigationSystem::
    // rebuildSwapDelayFrames, 15 by default). A request while a build runs is not lost: one more
    // build follows, with the layout as it is when the first one is swapped in.
    void UpdateNavMesh();

    bool hasNavMesh() const;
    bool building() const { return building_; }
    bool rebuildPending() const { return rebuildPending_; }
    uint32_t buildCount() const { return buildCount_; }  // meshes swapped in so far
    int polygonCount() const;

    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }

private:
    friend class NavigationSystem;
    int agentTypeID_ = 0;
    CollectObjects collectObjects_ = CollectObjects::All;
    float agentRadius_ = 0.5f;
    float agentHeight_ = 2.0f;
    float agentClimb_ = 0.4f;
    float agentSlope_ = 45.0f;
    float voxelSize_ = 0;  // 0 = agentRadius / 3
    float minRegionArea_ = 2;
    int maxAgents_ = 256;
    bool buildOnStart_ = true;

    // Runtime, owned through the navigation system.
    NavigationSystem* system_ = nullptr;
    NavBuiltPtr built_;
    std::vector<NavMeshAgent*> crowdAgents_;  // by crowd slot
    bool building_ = false;
    bool rebuildPending_ = false;
    bool startBuildDue_ = false;
    uint32_t buildCount_ = 0;
    uint32_t buildTicket_ = 0;  // the build in flight whose result counts
    uint64_t swapFrame_ = 0;    // the frame that build is swapped in at
};

class NavMeshModifier : public Component {
    SV_COMPONENT(NavMeshModifier)
public:
    static void Reflect(FieldTable<NavMeshModifier>& t) {
        t.Field("ignoreFromBuild", &NavMeshModifier::ignoreFromBuild);
        t.Field("overrideArea", &NavMeshModifier::overrideArea);
        t.Field("area", &NavMeshModifier::area);
        t.Field("affectedAgents", &NavMeshModifier::affectedAgents);
    }
    bool ignoreFromBuild = false;
    bool overrideArea = false;
    int area = kNavAreaWalkable;      // [Limit: 0..15]
    std::vector<int> affectedAgents;  // agent type ids; empty = every surface

    bool Affects(int agentTypeID) const;
    uint8_t Ticks() const override { return 0; }
};

class NavMeshAgent : public Component {
    SV_COMPONENT(NavMeshAgent)
public:
    enum class ObstacleAvoidance : uint8_t {
        None,
        LowQuality,
        MedQuality,
        GoodQuality,
        HighQuality
    };

    static void Reflect(FieldTable<NavMeshAgent>& t) {
        t.Field("agentTypeID", &NavMeshAgent::agentTypeID_);
        t.Field("speed", &NavMeshAgent::speed_);
        t.Field("angularSpeed", &NavMeshAgent::angularSpeed_);
        t.Field("acceleration", &NavMeshAgent::acceleration_);
        t.Field("stoppingDistance", &NavMeshAgent::stoppingDistance_);
        t.Field("radius", &NavMeshAgent::radius_);
        t.Field("height", &NavMeshAgent::height_);
        t.Field("baseOffset", &NavMeshAgent::baseOffset_);
        t.Field("avoidancePriority", &NavMeshAgent::avoidancePriority_);
        t.Enum("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidance_,
               {"None", "LowQuality", "MedQuality", "GoodQuality", "HighQuality"});
        t.Field("updatePosition", &NavMeshAgent::updatePosition_);
        t.Field("updateRotation", &NavMeshAgent::updateRotation_);
    }
    NavMeshAgent();
    ~NavMeshAgent() override;

    // Starts walking toward the mesh point nearest `target`. False (and no change) when the agent
    // is not on a mesh or no mesh point lies near the target. The path is searched within the
    // frame budget; pathPending() is true until it is found.
    bool SetDestination(Vector3 target);
    Vector3 destination() const { return destination_; }
    // Stops following the path (the agent slows to a halt).
    void ResetPath();
    // Moves the agent to the mesh point nearest `position` at once; the destination is kept.
    bool Warp(Vector3 position);

    bool isOnNavMesh() const { return seen_.shown ? seen_.onMesh : crowdIndex_ >= 0; }
    bool pathPending() const { return seen_.shown ? seen_.pathPending : pathPending_; }
    bool hasPath() const { return seen_.shown ? seen_.following : following_; }
    // True while the last path ends short of the destination (the destination is unreachable).
    bool partialPath() const { return seen_.shown ? seen_.partial : partial_; }
    // Metres left along the path; the straight distance to the destination once stopped.
    float remainingDistance() const;
    Vector3 velocity() const;
    Vector3 desiredVelocity() const;
    Vector3 nextPosition() const;

    int agentTypeID() const { return agentTypeID_; }
    void SetAgentTypeID(int id);
    float speed() const { return speed_; }
    void SetSpeed(float metresPerSecond);
    float acceleration() const { return acceleration_; }
    void SetAcceleration(float a);
    float angularSpeed() const { return angularSpeed_; }
    void SetAngularSpeed(float degreesPerSecond) { angularSpeed_ = degreesPerSecond; }
    float stoppingDistance() const { return stoppingDistance_; }
    void SetStoppingDistance(float d) { stoppingDistance_ = d < 0 ? 0 : d; }
    float radius() const { return radius_; }
    void SetRadius(float r);
    float height() const { return height_; }
    float baseOffset() const { return baseOffset_; }
    void SetBaseOffset(float o) { baseOffset_ = o; }
    // Lower = more important: an agent steers around agents of equal or lower number only, and
    // agents of higher number steer around it.
    int avoidancePriority() const { return avoidancePriority_; }
    void SetAvoidancePriority(int p) { avoidancePriority_ = p; }
    ObstacleAvoidance obstacleAvoidanceType() const { return obstacleAvoidance_; }
    void SetObstacleAvoidanceType(ObstacleAvoidance a);
    bool updatePosition() const { return updatePosition_; }
    void SetUpdatePosition(bool u) { updatePosition_ = u; }
    bool updateRotation() const { return updateRotation_; }
    void SetUpdateRotation(bool u) { updateRotation_ = u; }

    void OnEnable() override;
    void OnDisable() override;
    uint8_t Ticks() const override { return 0; }

private:
    friend class NavigationSystem;
    int agentTypeID_ = 0;
    float speed_ = 3.5f;
    float angularSpeed_ = 120.0f;
    float acceleration_ = 8.0f;
    float stoppingDistance_ = 0;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float baseOffset_ = 0;
    int avoidancePriority_ = 50;
    ObstacleAvoidance obstacleAvoidance_ = ObstacleAvoidance::HighQuality;
    bool updatePosition_ = true;
    bool updateRotation_ = true;

    // Runtime, kept by the navigation system.
    NavigationSystem* system_ = nullptr;
    NavMeshSurface* surface_ = nullptr;  // the mesh it is on
    int crowdIndex_ = -1;
    int systemIndex_ = -1;
    Vector3 destination_{};
    Vector3 lastWritten_{};        // where the system last put the transform
    bool hasDestination_ = false;  // wants to get somewhere (kept over rebuilds)
    bool pathPending_ = false;
    bool following_ = false;
    bool partial_ = false;
    bool avoiding_ = true;  // crowd steering around neighbours is on
    float remaining_ = 0;
    float heldFor_ = 0;       // seconds the avoidance has held a walking agent at a standstill
    float pushingFor_ = 0;    // seconds left of walking on without avoidance, out of a jam
    Vector3 stallFrom_{};     // where the current spell of pressing on and getting nowhere began
    float stalledFor_ = 0;    // seconds of that spell
    float squeezingFor_ = 0;  // seconds left of squeezing past its neighbours, out of a stall

    // What the agent showed when the frame began. The navigation system does the frame's
    // searches and crowd step before the fixed steps, but the fixed steps still see the agent
    // as it was until the frame's navigation update, as if those had not run yet; a call on
    // the agent meanwhile shows it as it is from then on.
    struct Seen {
        bool shown = false;
        bool onMesh = false;
        bool pathPending = false;
        bool following = false;
        bool partial = false;
        float remaining = 0;
        Vector3 velocity{};
        Vector3 desiredVelocity{};
        Vector3 nextPosition{};
    };
    Seen seen_;
    bool placedUnwritten_ = false;  // put on the mesh as the frame began; the transform follows
};

struct NavMeshHit {
    Vector3 position{};
    float distance = 0;
    int area = 0;
    bool hit = false;
};

struct NavMeshPath {
    enum class Status : uint8_t { Complete, Partial, Invalid };
    std::vector<Vector3> corners;
    Status status = Status::Invalid;
};

class NavMesh {
public:
    static constexpr int AllAreas = kNavAllAreas;

    // The mesh point nearest `source` within `maxDistance` on any surface, polygons of the areas
    // in `areaMask` only. False when there is none (hit->hit false).
    static bool SamplePosition(Vector3 source, NavMeshHit* hit, float maxDistance, int areaMask);
    // The same on the surfaces of one agent type only.
    static bool SamplePosition(Vector3 source, NavMeshHit* hit, float maxDistance, int areaMask,
                               int agentTypeID);
    // A path on the mesh of `agentTypeID` from the point nearest `from` to the point nearest
    // `to`; Partial when `to` cannot be reached (the path ends as near as it gets).
    static bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath* path,
                              int agentTypeID = 0);

    // How far ahead (seconds) agents look for collisions with each other [Limit: > 0].
    static float avoidancePredictionTime();
    static void SetAvoidancePredictionTime(float seconds);
    // Path-search iterations the agents may spend per frame, all together [Limit: >= 1].
    static int pathfindingIterationsPerFrame();
    static void SetPathfindingIterationsPerFrame(int iterations);
};

}  // namespace sv

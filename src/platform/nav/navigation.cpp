#include "platform/nav/navigation.h"

#include "platform/nav/nav_internal.h"
#include "platform/nav/nav_system.h"

namespace sv {

SV_REGISTER_COMPONENT(NavMeshSurface);
SV_REGISTER_COMPONENT(NavMeshModifier);
SV_REGISTER_COMPONENT(NavMeshAgent);

// --- NavMeshSurface ----------------------------------------------------------------------------

NavMeshSurface::NavMeshSurface() = default;

// The system lists surfaces by raw pointer, so one destroyed while still registered has to be
// taken out here or the list would dangle.
NavMeshSurface::~NavMeshSurface() {
    if (system_) system_->RemoveSurface(*this);
}

NavBuildSettings NavMeshSurface::buildSettings() const {
    NavBuildSettings s;
    s.agentRadius = agentRadius_;
    s.agentHeight = agentHeight_;
    s.agentClimb = agentClimb_;
    s.agentSlope = agentSlope_;
    s.voxelSize = voxelSize_;
    s.minRegionArea = minRegionArea_;
    // A count of 0 or -5 becomes 1, so the build settings carry room for at least one agent. The
    // other fields are copied as they are.
    s.maxAgents = maxAgents_ > 0 ? maxAgents_ : 1;
    return s;
}

bool NavMeshSurface::BuildNavMesh() {
    return system_ && system_->BuildNow(*this);
}

void NavMeshSurface::UpdateNavMesh() {
    if (system_) system_->RequestBuild(*this);
}

bool NavMeshSurface::hasNavMesh() const {
    // Looks at the mesh held, not at building_, so a surface with a mesh still reports true while
    // its next build runs.
    return built_ != nullptr;
}

int NavMeshSurface::polygonCount() const {
    return built_ ? built_->stats.polygons : 0;
}

void NavMeshSurface::OnEnable() {
    if (auto* nav = NavigationSystem::Current()) nav->AddSurface(*this);
}

void NavMeshSurface::OnDisable() {
    // Goes through system_ rather than Current(), which returns the newest system and may not be
    // the one this surface was added to.
    if (system_) system_->RemoveSurface(*this);
}

// --- NavMeshAgent ------------------------------------------------------------------------------

NavMeshAgent::NavMeshAgent() = default;

NavMeshAgent::~NavMeshAgent() {
    if (system_) system_->RemoveAgent(*this);
}

void NavMeshAgent::OnEnable() {
    if (auto* nav = NavigationSystem::Current()) nav->AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
    if (system_) system_->RemoveAgent(*this);
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    return system_ && system_->SetDestination(*this, target);
}

void NavMeshAgent::ResetPath() {
    if (system_) system_->ResetPath(*this);
}

bool NavMeshAgent::Warp(Vector3 position) {
    return system_ && system_->Warp(*this, position);
}

float NavMeshAgent::remainingDistance() const {
    if (seen_.shown) return seen_.remaining;
    if (following_ || !system_) return remaining_;
    return hasDestination_ || partial_ ? Vector3::Distance(nextPosition(), destination_) : 0.0f;
}

Vector3 NavMeshAgent::velocity() const {
    if (seen_.shown) return seen_.velocity;
    return system_ ? system_->AgentVelocity(*this, false) : Vector3{};
}

Vector3 NavMeshAgent::desiredVelocity() const {
    if (seen_.shown) return seen_.desiredVelocity;
    return system_ ? system_->AgentVelocity(*this, true) : Vector3{};
}

Vector3 NavMeshAgent::nextPosition() const {
    if (seen_.shown) return seen_.nextPosition;
    return system_ ? system_->AgentPosition(*this) : transform()->position();
}

void NavMeshAgent::SetAgentTypeID(int id) {
    if (id == agentTypeID_) return;
    // The new id is stored before the call, so the system already reads it from the agent. Setting
    // the same id returns above and disturbs nothing.
    agentTypeID_ = id;
    if (system_) system_->AgentTypeChanged(*this);
}

void NavMeshAgent::SetSpeed(float metresPerSecond) {
    // Negative input is stored as 0: -2 gives a speed of 0. Without a system the value simply
    // waits in the field.
    speed_ = metresPerSecond < 0 ? 0 : metresPerSecond;
    if (system_) system_->AgentParamsChanged(*this);
}

void NavMeshAgent::SetAcceleration(float a) {
    acceleration_ = a < 0 ? 0 : a;
    if (system_) system_->AgentParamsChanged(*this);
}

void NavMeshAgent::SetRadius(float r) {
    radius_ = r < 0 ? 0 : r;
    if (system_) system_->AgentParamsChanged(*this);
}

void NavMeshAgent::SetObstacleAvoidanceType(ObstacleAvoidance a) {
    obstacleAvoidance_ = a;
    if (system_) system_->AgentParamsChanged(*this);
}

// --- NavMesh -----------------------------------------------------------------------------------

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit* hit, float maxDistance, int areaMask) {
    auto* nav = NavigationSystem::Current();
    if (hit) *hit = NavMeshHit{};
    // The -1 asks for surfaces of every agent type. The hit was reset above, so a failed query
    // leaves no stale result.
    return nav && nav->SamplePosition(source, hit, maxDistance, areaMask, -1);
}

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit* hit, float maxDistance, int areaMask,
                             int agentTypeID) {
    auto* nav = NavigationSystem::Current();
    if (hit) *hit = NavMeshHit{};
    // A negative id becomes 0 here, so passing -1 searches agent type 0 and not all surfaces as
    // the shorter overload does.
    return nav && nav->SamplePosition(source, hit, maxDistance, areaMask,
                                      agentTypeID < 0 ? 0 : agentTypeID);
}

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath* path,
                            int agentTypeID) {
    auto* nav = NavigationSystem::Current();
    if (path) {
        // Clearing first keeps a reused path from showing old corners when there is no system.
        // Unlike SamplePosition, the agent type is passed on unchanged.
        path->corners.clear();
        path->status = NavMeshPath::Status::Invalid;
    }
    return nav && nav->CalculatePath(from, to, areaMask, path, agentTypeID);
}

float NavMesh::avoidancePredictionTime() {
    auto* nav = NavigationSystem::Current();
    // 2.0 matches the system's own initial value, so the answer is the same before one exists.
    return nav ? nav->avoidancePredictionTime() : 2.0f;
}

void NavMesh::SetAvoidancePredictionTime(float seconds) {
    if (auto* nav = NavigationSystem::Current()) nav->SetAvoidancePredictionTime(seconds);
}

int NavMesh::pathfindingIterationsPerFrame() {
    auto* nav = NavigationSystem::Current();
    return nav ? nav->pathfindingIterationsPerFrame() : 100;
}

void NavMesh::SetPathfindingIterationsPerFrame(int iterations) {
    // Without a system the setting is dropped, not remembered, and the getter keeps returning 100.
    // The system raises values below 1 to 1.
    if (auto* nav = NavigationSystem::Current()) nav->SetPathfindingIterationsPerFrame(iterations);
}

}  // namespace sv

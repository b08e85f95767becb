#include "platform/nav/nav_build.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

#include "platform/format.h"
#include "platform/nav/nav_internal.h"

namespace sv {

// NavBuilt is a complete type here, so delete runs its destructor. Code that holds a NavBuiltPtr
// needs only the declaration of this operator.
void NavBuiltDeleter::operator()(NavBuilt* b) const {
    delete b;
}

// The arrays must empty together: tris holds indices into verts, and areas holds one entry per
// triangle.
void NavGeometry::Clear() {
    verts.clear();
    tris.clear();
    areas.clear();
}

namespace {

// Adds a triangle wound so that its normal (Recast's convention: (b - a) x (c - a)) points away
// from `inside`, which lets the slope test tell floors from ceilings.
void AddOutward(NavGeometry& g, int a, int b, int c, Vector3 inside, uint8_t area) {
    auto at = [&](int i) {
        return Vector3{g.verts[i * 3], g.verts[i * 3 + 1], g.verts[i * 3 + 2]};
    };
    Vector3 pa = at(a), pb = at(b), pc = at(c);
    Vector3 n = Vector3::Cross(pb - pa, pc - pa);
    Vector3 mid = (pa + pb + pc) / 3.0f;
    // With inside at the origin, a = (0,1,0), b = (1,1,0), c = (0,1,1) give the normal (0,-1,0).
    // Its dot product with the midpoint is -1, so b and c swap and the normal becomes (0,1,0). The
    // test needs a point that lies behind every face, as the centre of a convex shape does.
    if (Vector3::Dot(n, mid - inside) < 0) std::swap(b, c);
    g.tris.insert(g.tris.end(), {a, b, c});
    g.areas.push_back(area);
}

// Returns the index of the new vertex, counted in points and not floats: the first three floats
// make vertex 0.
int AddVertex(NavGeometry& g, Vector3 p) {
    g.verts.insert(g.verts.end(), {p.x, p.y, p.z});
    return int(g.verts.size() / 3) - 1;
}

bool Finite(Vector3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

void NavGeometry::AddBox(const Vector3 corners[8], uint8_t area) {
    Vector3 centre{};
    for (int i = 0; i < 8; ++i) {
        // Every corner is checked before the first vertex is added, so a rejected box leaves the
        // geometry unchanged.
        if (!Finite(corners[i])) return;
        centre += corners[i];
    }
    centre = centre / 8.0f;
    int base = int(verts.size() / 3);
    for (int i = 0; i < 8; ++i) AddVertex(*this, corners[i]);
    // Each face as the four corners that share one bit value, split into two triangles.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    // Corner numbers are three bits, one per box direction, so 0, 2, 6, 4 are the corners with bit
    // 0 clear. Each step along a face flips one bit, which walks its outline and makes the split
    // along f[0]-f[2] a true diagonal. The caller must number corners this way, but winding does
    // not matter because AddOutward settles it. A box adds 8 vertices and 12 triangles.
    for (const auto& f : kFaces) {
        AddOutward(*this, base + f[0], base + f[1], base + f[2], centre, area);
        AddOutward(*this, base + f[0], base + f[2], base + f[3], centre, area);
    }
}

void NavGeometry::AddRings(const std::vector<Vector3>& points, Vector3 bottom, Vector3 top,
                           int segments, uint8_t area) {
    // Points come ring by ring, with the same number in each: 24 points in 8 segments are 3 rings,
    // while 25 points are refused. Ring 0 is joined to bottom and the last ring to top.
    if (segments < 3 || points.empty() || points.size() % size_t(segments) != 0) return;
    for (const Vector3& p : points)
        if (!Finite(p)) return;
    if (!Finite(bottom) || !Finite(top)) return;
    const int rings = int(points.size()) / segments;
    Vector3 centre = (bottom + top) * 0.5f;
    int base = int(verts.size() / 3);
    for (const Vector3& p : points) AddVertex(*this, p);
    int b = AddVertex(*this, bottom);
    int t = AddVertex(*this, top);
    // The remainder closes each ring: with 8 segments, segment 8 is segment 0 again.
    auto idx = [&](int ring, int seg) { return base + ring * segments + (seg % segments); };
    for (int s = 0; s < segments; ++s) {
        AddOutward(*this, b, idx(0, s), idx(0, s + 1), centre, area);
        AddOutward(*this, t, idx(rings - 1, s), idx(rings - 1, s + 1), centre, area);
        // Joins neighbouring rings with two triangles per segment. A single ring skips this loop
        // and leaves just the two end fans. In total a shape adds 2 * segments * rings triangles,
        // so 3 rings of 8 give 48.
        for (int r = 0; r + 1 < rings; ++r) {
            AddOutward(*this, idx(r, s), idx(r, s + 1), idx(r + 1, s + 1), centre, area);
            AddOutward(*this, idx(r, s), idx(r + 1, s + 1), idx(r + 1, s), centre, area);
        }
    }
}

// --- The build in steps ------------------------------------------------------------------------

namespace {

// Triangles one rasterising step takes: a store's layout has a few thousand, mostly small boxes.
constexpr int kTrianglesPerStep = 1024;

}  // namespace

enum class NavMeshBuild::Stage {
    Setup,
    Rasterise,
    Filter,
    Compact,
    Erode,
    DistanceField,
    Regions,
    Contours,
    Polygons,
    Detail,
    DetourData,
    DetourObjects,
    Done,
};

// Recast's settings and intermediate results, freed as the steps no longer need them.
struct NavMeshBuild::Recast {
    rcConfig cfg{};
    rcContext ctx{false};
    std::vector<unsigned char> triAreas;
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    unsigned char* data = nullptr;  // Detour tile data until the mesh owns it
    int dataSize = 0;
    ~Recast() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
        dtFree(data);
    }
};

NavMeshBuild::NavMeshBuild(const NavGeometry& geometry, const NavBuildSettings& settings)
    : geometry_(geometry), settings_(settings), rc_(new Recast()), stage_(Stage::Setup) {}

NavMeshBuild::~NavMeshBuild() = default;

bool NavMeshBuild::done() const {
    return stage_ == Stage::Done;
}

bool NavMeshBuild::Fail(std::string why) {
    error_ = std::move(why);
    result_ = nullptr;
    rc_.reset();
    stage_ = Stage::Done;
    return false;
}

bool NavMeshBuild::Step() {
    bool ok = false;
    switch (stage_) {
        case Stage::Setup: ok = Setup(); break;
        case Stage::Rasterise: ok = Rasterise(); break;
        case Stage::Filter: ok = Filter(); break;
        case Stage::Compact: ok = Compact(); break;
        case Stage::Erode: ok = Erode(); break;
        case Stage::DistanceField: ok = DistanceField(); break;
        case Stage::Regions: ok = Regions(); break;
        case Stage::Contours: ok = Contours(); break;
        case Stage::Polygons: ok = Polygons(); break;
        case Stage::Detail: ok = Detail(); break;
        case Stage::DetourData: ok = DetourData(); break;
        case Stage::DetourObjects: ok = DetourObjects(); break;
        case Stage::Done: return false;
    }
    if (!ok) return false;
    // A rasterising step stays in its stage until the last triangle is in.
    if (stage_ != Stage::Rasterise || nextTriangle_ >= int(geometry_.triangleCount()))
        stage_ = static_cast<Stage>(int(stage_) + 1);
    return stage_ != Stage::Done;
}

bool NavMeshBuild::Setup() {
    const NavGeometry& g = geometry_;
    const NavBuildSettings& s = settings_;
    rcConfig& cfg = rc_->cfg;
    const int nverts = int(g.verts.size() / 3);
    const int ntris = int(g.triangleCount());
    if (ntris == 0 || nverts == 0) return Fail("no geometry to build from");

    cfg.cs = s.voxelSize > 0 ? s.voxelSize : std::max(s.agentRadius / 3.0f, 0.05f);
    cfg.ch = cfg.cs * 0.5f;
    cfg.walkableSlopeAngle = std::clamp(s.agentSlope, 0.0f, 89.9f);
    cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = std::max(0, int(std::floor(s.agentClimb / cfg.ch)));
    cfg.walkableRadius = std::max(0, int(std::ceil(s.agentRadius / cfg.cs)));
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = std::max(0, int(s.minRegionArea / (cfg.cs * cfg.cs)));
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;

    rcCalcBounds(g.verts.data(), nverts, cfg.bmin, cfg.bmax);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(cfg.bmin[i]) || !std::isfinite(cfg.bmax[i]))
            return Fail("geometry has non-finite coordinates");
    // A little room around the geometry so that its outer edges rasterise whole.
    for (int i : {0, 2}) {
        cfg.bmin[i] -= cfg.cs * 2;
        cfg.bmax[i] += cfg.cs * 2;
    }
    cfg.bmax[1] += s.agentHeight;
    const double cellsX = (double(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs;
    const double cellsZ = (double(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs;
    if (cellsX * cellsZ > double(s.maxGridCells))
        return Fail(Format("build area {:.0f} x {:.0f} m is too large for {:.2f} m cells",
                           cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2], cfg.cs));
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // Per-triangle Recast areas: 0 (RC_NULL_AREA) for steep or not-walkable triangles, else the
    // game's area number + 1.
    const float walkableCos = std::cos(cfg.walkableSlopeAngle * mathf::kDeg2Rad);
    rc_->triAreas.assign(size_t(ntris), RC_NULL_AREA);
    for (int i = 0; i < ntris; ++i) {
        const uint8_t area = g.areas[size_t(i)];
        if (area == kNavAreaNotWalkable || area >= kNavAreaCount) continue;
        const float* a = &g.verts[size_t(g.tris[size_t(i) * 3]) * 3];
        const float* b = &g.verts[size_t(g.tris[size_t(i) * 3 + 1]) * 3];
        const float* c = &g.verts[size_t(g.tris[size_t(i) * 3 + 2]) * 3];
        Vector3 n = Vector3::Cross(FromDt(b) - FromDt(a), FromDt(c) - FromDt(a));
        const float len = n.Magnitude();
        if (len > 0 && n.y / len >= walkableCos)
            rc_->triAreas[size_t(i)] = static_cast<unsigned char>(area + 1);
    }

    rc_->solid = rcAllocHeightfield();
    if (!rc_->solid || !rcCreateHeightfield(&rc_->ctx, *rc_->solid, cfg.width, cfg.height,
                                            cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return Fail("height field could not be made");
    return true;
}

// Triangles go into the height field in order, a chunk at a time: the spans come out as from
// one call with all of them.
bool NavMeshBuild::Rasterise() {
    const NavGeometry& g = geometry_;
    const int ntris = int(g.triangleCount());
    const int count = std::min(kTrianglesPerStep, ntris - nextTriangle_);
    if (!rcRasterizeTriangles(&rc_->ctx, g.verts.data(), int(g.verts.size() / 3),
                              g.tris.data() + size_t(nextTriangle_) * 3,
                              rc_->triAreas.data() + nextTriangle_, count, *rc_->solid,
                              rc_->cfg.walkableClimb))
        return Fail("triangles could not be rasterised");
    nextTriangle_ += count;
    return true;
}

bool NavMeshBuild::Filter() {
    const rcConfig& cfg = rc_->cfg;
    rc_->triAreas = {};
    rcFilterLowHangingWalkableObstacles(&rc_->ctx, cfg.walkableClimb, *rc_->solid);
    rcFilterLedgeSpans(&rc_->ctx, cfg.walkableHeight, cfg.walkableClimb, *rc_->solid);
    rcFilterWalkableLowHeightSpans(&rc_->ctx, cfg.walkableHeight, *rc_->solid);
    return true;
}

bool NavMeshBuild::Compact() {
    const rcConfig& cfg = rc_->cfg;
    rc_->chf = rcAllocCompactHeightfield();
    if (!rc_->chf || !rcBuildCompactHeightfield(&rc_->ctx, cfg.walkableHeight, cfg.walkableClimb,
                                                *rc_->solid, *rc_->chf))
        return Fail("compact height field could not be made");
    rcFreeHeightField(rc_->solid);
    rc_->solid = nullptr;
    return true;
}

bool NavMeshBuild::Erode() {
    if (!rcErodeWalkableArea(&rc_->ctx, rc_->cfg.walkableRadius, *rc_->chf))
        return Fail("regions could not be built");
    return true;
}

bool NavMeshBuild::DistanceField() {
    if (!rcBuildDistanceField(&rc_->ctx, *rc_->chf)) return Fail("regions could not be built");
    return true;
}

bool NavMeshBuild::Regions() {
    const rcConfig& cfg = rc_->cfg;
    if (!rcBuildRegions(&rc_->ctx, *rc_->chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Fail("regions could not be built");
    return true;
}

bool NavMeshBuild::Contours() {
    const rcConfig& cfg = rc_->cfg;
    rc_->cset = rcAllocContourSet();
    if (!rc_->cset || !rcBuildContours(&rc_->ctx, *rc_->chf, cfg.maxSimplificationError,
                                       cfg.maxEdgeLen, *rc_->cset))
        return Fail("contours could not be built");
    return true;
}

bool NavMeshBuild::Polygons() {
    rc_->pmesh = rcAllocPolyMesh();
    if (!rc_->pmesh || !rcBuildPolyMesh(&rc_->ctx, *rc_->cset, rc_->cfg.maxVertsPerPoly,
                                        *rc_->pmesh))
        return Fail("polygons could not be built");
    rcFreeContourSet(rc_->cset);
    rc_->cset = nullptr;
    return true;
}

bool NavMeshBuild::Detail() {
    const rcConfig& cfg = rc_->cfg;
    rc_->dmesh = rcAllocPolyMeshDetail();
    if (!rc_->dmesh || !rcBuildPolyMeshDetail(&rc_->ctx, *rc_->pmesh, *rc_->chf,
                                              cfg.detailSampleDist, cfg.detailSampleMaxError,
                                              *rc_->dmesh))
        return Fail("detail mesh could not be built");
    rcFreeCompactHeightfield(rc_->chf);
    rc_->chf = nullptr;
    return true;
}

bool NavMeshBuild::DetourData() {
    rcPolyMesh& pmesh = *rc_->pmesh;
    const rcPolyMeshDetail& dmesh = *rc_->dmesh;
    if (pmesh.npolys == 0) return Fail("nothing walkable");
    if (pmesh.nverts >= 0xffff)
        return Fail(Format("{} vertices are more than one mesh holds", pmesh.nverts));
    for (int i = 0; i < pmesh.npolys; ++i) {
        const int area = pmesh.areas[i] == RC_NULL_AREA ? 0 : pmesh.areas[i] - 1;
        pmesh.areas[i] = static_cast<unsigned char>(area);
        pmesh.flags[i] = static_cast<unsigned short>(1u << area);
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = pmesh.areas;
    params.polyFlags = pmesh.flags;
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = dmesh.meshes;
    params.detailVerts = dmesh.verts;
    params.detailVertsCount = dmesh.nverts;
    params.detailTris = dmesh.tris;
    params.detailTriCount = dmesh.ntris;
    params.walkableHeight = settings_.agentHeight;
    params.walkableRadius = settings_.agentRadius;
    params.walkableClimb = settings_.agentClimb;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    params.cs = rc_->cfg.cs;
    params.ch = rc_->cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &rc_->data, &rc_->dataSize))
        return Fail("navigation data could not be made");
    if (keepTileData_) tileData_.assign(rc_->data, rc_->data + rc_->dataSize);
    return true;
}

bool NavMeshBuild::DetourObjects() {
    const NavBuildSettings& s = settings_;
    NavBuiltPtr built(new NavBuilt());
    built->mesh = dtAllocNavMesh();
    if (!built->mesh ||
        dtStatusFailed(built->mesh->init(rc_->data, rc_->dataSize, DT_TILE_FREE_DATA)))
        return Fail("navigation mesh could not be made");  // the data is still ours: freed
    rc_->data = nullptr;  // the mesh frees it now
    built->query = dtAllocNavMeshQuery();
    if (!built->query || dtStatusFailed(built->query->init(built->mesh, 4096)))
        return Fail("navigation query could not be made");
    built->maxAgents = std::max(1, s.maxAgents);
    built->crowd = std::make_unique<Crowd>();
    if (!built->crowd ||
        !built->crowd->init(built->maxAgents, std::max(s.maxAgentRadius, s.agentRadius),
                            built->mesh))
        return Fail("crowd could not be made");
    *built->crowd->getEditableFilter(0) = MakeAreaFilter(kNavAllAreas);
    built->stats.polygons = rc_->pmesh->npolys;
    built->stats.vertices = rc_->pmesh->nverts;
    built->stats.gridWidth = rc_->cfg.width;
    built->stats.gridHeight = rc_->cfg.height;
    result_ = std::move(built);
    rc_.reset();
    return true;
}

NavBuiltPtr BuildNavMesh(const NavGeometry& g, const NavBuildSettings& s, std::string* error,
                         NavBuildStats* stats) {
    NavMeshBuild build(g, s);
    while (build.Step()) {
    }
    NavBuiltPtr built = build.TakeResult();
    if (!built) {
        if (error) *error = build.error();
        return nullptr;
    }
    if (stats) *stats = built->stats;
    return built;
}

}  // namespace sv

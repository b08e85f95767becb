#include "platform/nav/nav_build.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

#include "platform/format.h"
#include "platform/nav/nav_internal.h"

namespace sv {

void NavBuiltDeleter::operator()(NavBuilt* b) const {
    delete b;
}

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
    if (Vector3::Dot(n, mid - inside) < 0) std::swap(b, c);
    g.tris.insert(g.tris.end(), {a, b, c});
    g.areas.push_back(area);
}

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
        if (!Finite(corners[i])) return;
        centre += corners[i];
    }
    centre = centre / 8.0f;
    int base = int(verts.size() / 3);
    for (int i = 0; i < 8; ++i) AddVertex(*this, corners[i]);
    // Each face as the four corners that share one bit value, split into two triangles.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        AddOutward(*this, base + f[0], base + f[1], base + f[2], centre, area);
        AddOutward(*this, base + f[0], base + f[2], base + f[3], centre, area);
    }
}

void NavGeometry::AddRings(const std::vector<Vector3>& points, Vector3 bottom, Vector3 top,
                           int segments, uint8_t area) {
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
    auto idx = [&](int ring, int seg) { return base + ring * segments + (seg % segments); };
    for (int s = 0; s < segments; ++s) {
        AddOutward(*this, b, idx(0, s), idx(0, s + 1), centre, area);
        AddOutward(*this, t, idx(rings - 1, s), idx(rings - 1, s + 1), centre, area);
        for (int r = 0; r + 1 < rings; ++r) {
            AddOutward(*this, idx(r, s), idx(r, s + 1), idx(r + 1, s + 1), centre, area);
            AddOutward(*this, idx(r, s), idx(r + 1, s + 1), idx(r + 1, s), centre, area);
        }
    }
}

namespace {

// Owners for the intermediate Recast results.
struct RecastParts {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RecastParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

}  // namespace

NavBuiltPtr BuildNavMesh(const NavGeometry& g, const NavBuildSettings& s, std::string* error,
                         NavBuildStats* stats) {
    const int nverts = int(g.verts.size() / 3);
    const int ntris = int(g.triangleCount());
    if (ntris == 0 || nverts == 0) {
        Fail(error, "no geometry to build from");
        return nullptr;
    }

    rcConfig cfg{};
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
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(cfg.bmin[i]) || !std::isfinite(cfg.bmax[i])) {
            Fail(error, "geometry has non-finite coordinates");
            return nullptr;
        }
    }
    // A little room around the geometry so that its outer edges rasterise whole.
    for (int i : {0, 2}) {
        cfg.bmin[i] -= cfg.cs * 2;
        cfg.bmax[i] += cfg.cs * 2;
    }
    cfg.bmax[1] += s.agentHeight;
    const double cellsX = (double(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs;
    const double cellsZ = (double(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs;
    if (cellsX * cellsZ > double(s.maxGridCells)) {
        Fail(error, Format("build area {:.0f} x {:.0f} m is too large for {:.2f} m cells",
                           cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2], cfg.cs));
        return nullptr;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // Per-triangle Recast areas: 0 (RC_NULL_AREA) for steep or not-walkable triangles, else the
    // game's area number + 1.
    const float walkableCos = std::cos(cfg.walkableSlopeAngle * mathf::kDeg2Rad);
    std::vector<unsigned char> triAreas(size_t(ntris), RC_NULL_AREA);
    for (int i = 0; i < ntris; ++i) {
        const uint8_t area = g.areas[size_t(i)];
        if (area == kNavAreaNotWalkable || area >= kNavAreaCount) continue;
        const float* a = &g.verts[size_t(g.tris[size_t(i) * 3]) * 3];
        const float* b = &g.verts[size_t(g.tris[size_t(i) * 3 + 1]) * 3];
        const float* c = &g.verts[size_t(g.tris[size_t(i) * 3 + 2]) * 3];
        Vector3 n = Vector3::Cross(FromDt(b) - FromDt(a), FromDt(c) - FromDt(a));
        const float len = n.Magnitude();
        if (len > 0 && n.y / len >= walkableCos)
            triAreas[size_t(i)] = static_cast<unsigned char>(area + 1);
    }

    rcContext ctx(false);
    RecastParts p;
    p.solid = rcAllocHeightfield();
    if (!p.solid || !rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                         cfg.cs, cfg.ch)) {
        Fail(error, "height field could not be made");
        return nullptr;
    }
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), triAreas.data(), ntris,
                              *p.solid, cfg.walkableClimb)) {
        Fail(error, "triangles could not be rasterised");
        return nullptr;
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);

    p.chf = rcAllocCompactHeightfield();
    if (!p.chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.chf)) {
        Fail(error, "compact height field could not be made");
        return nullptr;
    }
    rcFreeHeightField(p.solid);
    p.solid = nullptr;
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.chf) ||
        !rcBuildDistanceField(&ctx, *p.chf) ||
        !rcBuildRegions(&ctx, *p.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        Fail(error, "regions could not be built");
        return nullptr;
    }
    p.cset = rcAllocContourSet();
    if (!p.cset ||
        !rcBuildContours(&ctx, *p.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.cset)) {
        Fail(error, "contours could not be built");
        return nullptr;
    }
    p.pmesh = rcAllocPolyMesh();
    if (!p.pmesh || !rcBuildPolyMesh(&ctx, *p.cset, cfg.maxVertsPerPoly, *p.pmesh)) {
        Fail(error, "polygons could not be built");
        return nullptr;
    }
    p.dmesh = rcAllocPolyMeshDetail();
    if (!p.dmesh || !rcBuildPolyMeshDetail(&ctx, *p.pmesh, *p.chf, cfg.detailSampleDist,
                                           cfg.detailSampleMaxError, *p.dmesh)) {
        Fail(error, "detail mesh could not be built");
        return nullptr;
    }
    if (p.pmesh->npolys == 0) {
        Fail(error, "nothing walkable");
        return nullptr;
    }
    if (p.pmesh->nverts >= 0xffff) {
        Fail(error, Format("{} vertices are more than one mesh holds", p.pmesh->nverts));
        return nullptr;
    }
    for (int i = 0; i < p.pmesh->npolys; ++i) {
        const int area = p.pmesh->areas[i] == RC_NULL_AREA ? 0 : p.pmesh->areas[i] - 1;
        p.pmesh->areas[i] = static_cast<unsigned char>(area);
        p.pmesh->flags[i] = static_cast<unsigned short>(1u << area);
    }

    dtNavMeshCreateParams params{};
    params.verts = p.pmesh->verts;
    params.vertCount = p.pmesh->nverts;
    params.polys = p.pmesh->polys;
    params.polyAreas = p.pmesh->areas;
    params.polyFlags = p.pmesh->flags;
    params.polyCount = p.pmesh->npolys;
    params.nvp = p.pmesh->nvp;
    params.detailMeshes = p.dmesh->meshes;
    params.detailVerts = p.dmesh->verts;
    params.detailVertsCount = p.dmesh->nverts;
    params.detailTris = p.dmesh->tris;
    params.detailTriCount = p.dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, p.pmesh->bmin);
    rcVcopy(params.bmax, p.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        Fail(error, "navigation data could not be made");
        return nullptr;
    }

    NavBuiltPtr built(new NavBuilt());
    built->mesh = dtAllocNavMesh();
    if (!built->mesh || dtStatusFailed(built->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);  // a tile that was not added is still ours
        Fail(error, "navigation mesh could not be made");
        return nullptr;
    }
    built->query = dtAllocNavMeshQuery();
    if (!built->query || dtStatusFailed(built->query->init(built->mesh, 4096))) {
        Fail(error, "navigation query could not be made");
        return nullptr;
    }
    built->maxAgents = std::max(1, s.maxAgents);
    built->crowd = dtAllocCrowd();
    if (!built->crowd ||
        !built->crowd->init(built->maxAgents, std::max(s.maxAgentRadius, s.agentRadius),
                            built->mesh)) {
        Fail(error, "crowd could not be made");
        return nullptr;
    }
    *built->crowd->getEditableFilter(0) = MakeAreaFilter(kNavAllAreas);
    built->stats.polygons = p.pmesh->npolys;
    built->stats.vertices = p.pmesh->nverts;
    built->stats.gridWidth = cfg.width;
    built->stats.gridHeight = cfg.height;
    if (stats) *stats = built->stats;
    return built;
}

}  // namespace sv

// Building a navigation mesh: the input geometry (world-space triangles with an area each), the
// build settings and the build itself, which turns them into a Detour mesh with its query object
// and its crowd.
//
// Nothing here touches the scene, so a build may run on the navigation worker thread: the main
// thread gathers a NavGeometry (nav_geometry.cpp), hands it over with the settings, and takes the
// finished NavBuilt back (nav_system.cpp). Game code meets only the area numbers and the
// settings, through navigation.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace sv {

// Area numbers as the game uses them: 0 walkable, 1 not walkable, 2..15 further walkable areas
// that a query can leave out with its area mask (bit n = area n).
inline constexpr int kNavAreaWalkable = 0;
inline constexpr int kNavAreaNotWalkable = 1;
inline constexpr int kNavAreaCount = 16;
inline constexpr int kNavAllAreas = -1;

struct NavBuildSettings {
    float agentRadius = 0.5f;             // metres the mesh keeps from walls [Limit: >= 0]
    float agentHeight = 2.0f;             // clearance the agents need [Limit: > 0]
    float agentClimb = 0.4f;              // highest step the agents walk up [Limit: >= 0]
    float agentSlope = 45.0f;             // steepest walkable slope, degrees [Limit: 0..90]
    float voxelSize = 0;                  // horizontal cell, metres; 0 = agentRadius / 3
    float minRegionArea = 2;              // islands smaller than this (square metres) are dropped
    int maxAgents = 256;                  // crowd capacity [Limit: > 0]
    float maxAgentRadius = 2;             // largest agent radius the crowd serves, metres
    int maxGridCells = 16 * 1024 * 1024;  // larger build areas are refused (bad content)
};

// World-space triangles. `areas` has one entry per triangle: an area number, or
// kNavAreaNotWalkable for solid geometry whose top must not become walkable.
struct NavGeometry {
    std::vector<float> verts;  // x, y, z per vertex
    std::vector<int> tris;     // three vertex indices per triangle
    std::vector<uint8_t> areas;

    size_t triangleCount() const { return areas.size(); }
    void Clear();
    // Box from its eight world-space corners, ordered by bit: x = bit 0, y = bit 1, z = bit 2
    // (corner i has +x when i & 1, +y when i & 2, +z when i & 4).
    void AddBox(const Vector3 corners[8], uint8_t area);
    // A closed convex polyhedron approximating a sphere or capsule: `rings` latitude rows of
    // `segments` points each, from bottom to top, plus the two poles.
    void AddRings(const std::vector<Vector3>& points, Vector3 bottom, Vector3 top, int segments,
                  uint8_t area);
};

// The built mesh with everything that runs on it (nav_internal.h has its inside).
struct NavBuilt;
struct NavBuiltDeleter {
    void operator()(NavBuilt* b) const;
};
using NavBuiltPtr = std::unique_ptr<NavBuilt, NavBuiltDeleter>;

struct NavBuildStats {
    int polygons = 0;
    int vertices = 0;
    int gridWidth = 0, gridHeight = 0;
};

// Builds the mesh. Returns nullptr with `error` set when there is nothing walkable or the input
// is unusable (too large, nothing finite). Safe to call on any thread.
NavBuiltPtr BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                         std::string* error, NavBuildStats* stats = nullptr);

// The same build cut into steps, for a thread that has to keep drawing frames meanwhile (the
// browser's, which has no worker): each Step() does one stage (a chunk of triangles, the
// filters, the compact height field, the erosion, the distance field, the regions, the
// contours, the polygons, the detail mesh, the Detour data, the Detour objects), so the caller
// can stop between any two. Running every step gives exactly what BuildNavMesh gives (it is
// this loop). The geometry must stay as it is until the build is done.
class NavMeshBuild {
public:
    NavMeshBuild(const NavGeometry& geometry, const NavBuildSettings& settings);
    ~NavMeshBuild();
    NavMeshBuild(const NavMeshBuild&) = delete;
    NavMeshBuild& operator=(const NavMeshBuild&) = delete;

    // Runs the next step; false once the build is over (finished or failed).
    bool Step();
    bool done() const;
    // The finished mesh, or nullptr with error() set; once, after done().
    NavBuiltPtr TakeResult() { return std::move(result_); }
    const std::string& error() const { return error_; }
    // The Detour tile data, kept when asked for before the last step (tests compare builds).
    void KeepTileData() { keepTileData_ = true; }
    const std::vector<unsigned char>& tileData() const { return tileData_; }

private:
    struct Recast;
    enum class Stage;
    bool Fail(std::string why);
    bool Setup();
    bool Rasterise();
    bool Filter();
    bool Compact();
    bool Erode();
    bool DistanceField();
    bool Regions();
    bool Contours();
    bool Polygons();
    bool Detail();
    bool DetourData();
    bool DetourObjects();

    const NavGeometry& geometry_;
    NavBuildSettings settings_;
    std::unique_ptr<Recast> rc_;
    Stage stage_;
    int nextTriangle_ = 0;
    NavBuiltPtr result_;
    std::string error_;
    bool keepTileData_ = false;
    std::vector<unsigned char> tileData_;
};

}  // namespace sv

// Inside of a built navigation mesh: the Detour objects. Only the navigation sources include this.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>

#include "platform/nav/crowd_internal.h"
#include "platform/nav/nav_build.h"

namespace sv {

struct NavBuilt {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;  // main-thread queries and the agents' path searches
    std::unique_ptr<Crowd> crowd;  // before the mesh it walks goes
    int maxAgents = 0;
    NavBuildStats stats;
    ~NavBuilt() {
        crowd.reset();
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

inline const float* ToDt(const Vector3& v) {
    return &v.x;
}
inline Vector3 FromDt(const float* p) {
    return {p[0], p[1], p[2]};
}

// A filter that lets through the polygons of the areas in `mask` (bit n = area n). Polygon flags
// carry 1 << area, so the mask works directly on them.
inline dtQueryFilter MakeAreaFilter(int mask) {
    dtQueryFilter f;
    f.setIncludeFlags(static_cast<unsigned short>(mask & 0xffff));
    f.setExcludeFlags(0);
    return f;
}

}  // namespace sv

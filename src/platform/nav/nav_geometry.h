// Which parts of the scene a surface is built from, copied out as world-space triangles.
//
// A collider counts when it is enabled on an active object, solid (not a trigger) and static
// (no Rigidbody on its object or a parent: carried items, falling products and characters never
// shape the mesh). The nearest enabled NavMeshModifier on the object or a parent that affects the
// surface's agent type may leave it out or give it an area. Floors come out walkable, walls and
// furniture block (their tops are walkable only when large enough to keep an agent on them).
#pragma once

#include "platform/nav/nav_build.h"

namespace sv {

class NavMeshSurface;

// Main thread only. Replaces the contents of `out`.
void CollectNavGeometry(const NavMeshSurface& surface, NavGeometry& out);

}  // namespace sv

// Whether two of our convex shapes (box, sphere, capsule) overlap at given poses, exactly and
// without Bullet's narrowphase. Trigger pairs only need a yes or no each step; Bullet would run
// GJK and keep a contact manifold (allocated, refreshed, sorted into islands) for each of them.
// Engine-internal, like physics_internal.h.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace sv::phys {

// True when the shapes share volume (touching surfaces do not count). Against a sphere or a
// capsule a box's edges and corners are rounded by its collision margin; box against box is
// sharp. Shapes other than btBoxShape, btSphereShape and btCapsuleShape (Y axis) never overlap.
bool ShapesOverlap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                   const btTransform& poseB);

}  // namespace sv::phys

/*
 * Turns the colliders a surface covers into world-space triangles, each shape with a single area
 * number. CollectNavGeometry picks the colliders and asks ModifierFor whether a shape is left out
 * or gets another area. AddCollider then works out the points of a box, sphere or capsule and
 * leaves the triangles to AddBox and AddRings, whose point order it has to follow.
 */
#include "platform/nav/nav_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/scene.h"

namespace sv {

namespace {

// Points in each ring. The same number goes to AddRings as `segments`, which needs it to tell
// where one row ends and the next begins.
constexpr int kSegments = 8;

// Searches upwards from the collider's own object and stops at the first match. That modifier
// counts alone: even if it neither ignores nor overrides, it hides the ones further up.
const NavMeshModifier* ModifierFor(const Collider& c, int agentTypeID) {
    for (const Transform* t = c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject()->components())
            if (auto* m = dynamic_cast<const NavMeshModifier*>(comp.get()))
                if (m->enabled() && !m->destroyPending() && m->Affects(agentTypeID)) return m;
    return nullptr;
}

void AddRing(std::vector<Vector3>& out, Vector3 centre, Vector3 right, Vector3 forward,
             float radius) {
    for (int s = 0; s < kSegments; ++s) {
        const float a = float(s) * 2.0f * mathf::kPi / float(kSegments);
        out.push_back(centre + (right * std::cos(a) + forward * std::sin(a)) * radius);
    }
}

void AddCollider(const Collider& c, uint8_t area, NavGeometry& out) {
    const Transform* tr = c.transform();
    const ColliderShape shape = c.shape();
    const Vector3 scale = tr->lossyScale();
    switch (shape.kind) {
        case ColliderShape::Kind::Box: {
            Vector3 corners[8];
            const Vector3 half = shape.size * 0.5f;
            for (int i = 0; i < 8; ++i) {
                // With i = 5 (bits 0 and 2) this is +x, -y, +z, the order AddBox expects.
                Vector3 local =
                    c.center() + Vector3{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                         (i & 4) ? half.z : -half.z};
                corners[i] = tr->TransformPoint(local);
            }
            out.AddBox(corners, area);
            break;
        }
        case ColliderShape::Kind::Sphere: {
            // The largest scale axis wins, so the shape stays a sphere: radius 0.5 under scale (1,
            // 2, 3) becomes 1.5.
            const float r = shape.radius *
                            std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
            const Vector3 centre = tr->TransformPoint(c.center());
            std::vector<Vector3> rings;
            for (float lat : {-60.0f, -30.0f, 0.0f, 30.0f, 60.0f}) {
                const float rad = lat * mathf::kDeg2Rad;
                AddRing(rings, centre + Vector3::up() * (r * std::sin(rad)), Vector3::right(),
                        Vector3::forward(), r * std::cos(rad));
            }
            out.AddRings(rings, centre - Vector3::up() * r, centre + Vector3::up() * r, kSegments,
                         area);
            break;
        }
        case ColliderShape::Kind::Capsule: {
            const float r = shape.radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
            // A capsule shorter than its own diameter becomes a sphere, which keeps h * 0.5 - r
            // from going negative. Height 2 and radius 0.5 put `low` and `high` 0.5 below and
            // above the centre.
            const float h = std::max(shape.height * std::fabs(scale.y), 2 * r);
            const Vector3 centre = tr->TransformPoint(c.center());
            const Vector3 up = tr->up(), right = tr->right(), fwd = tr->forward();
            const Vector3 low = centre - up * (h * 0.5f - r), high = centre + up * (h * 0.5f - r);
            std::vector<Vector3> rings;
            // Sine and cosine of 45 degrees: one extra row halfway round each cap.
            const float d = std::sqrt(0.5f);
            AddRing(rings, low - up * (r * d), right, fwd, r * d);
            AddRing(rings, low, right, fwd, r);
            AddRing(rings, high, right, fwd, r);
            AddRing(rings, high + up * (r * d), right, fwd, r * d);
            out.AddRings(rings, low - up * r, high + up * r, kSegments, area);
            break;
        }
    }
}

}  // namespace

// An empty list means every agent type.
bool NavMeshModifier::Affects(int agentTypeID) const {
    return affectedAgents.empty() || std::find(affectedAgents.begin(), affectedAgents.end(),
                                               agentTypeID) != affectedAgents.end();
}

void CollectNavGeometry(const NavMeshSurface& surface, NavGeometry& out) {
    out.Clear();
    std::vector<Collider*> colliders;
    if (surface.collectObjects() == NavMeshSurface::CollectObjects::Children)
        surface.gameObject()->GetComponentsInChildren(colliders);
    else
        surface.scene()->FindObjectsOfType(colliders);
    for (const Collider* c : colliders) {
        if (!c->isActiveAndEnabled() || c->isTrigger() || c->attachedRigidbody()) continue;
        uint8_t area = kNavAreaWalkable;
        if (const NavMeshModifier* m = ModifierFor(*c, surface.agentTypeID())) {
            if (m->ignoreFromBuild) continue;
            // Clamped before the cast, so that 20 becomes 15 and -3 becomes 0 instead of wrapping
            // round in eight bits.
            if (m->overrideArea)
                area = static_cast<uint8_t>(std::clamp(m->area, 0, kNavAreaCount - 1));
        }
        AddCollider(*c, area, out);
    }
}

}  // namespace sv

// Random points around anchor points, for spawn points and walking destinations.
//
// A point lies on the horizontal plane of its anchor, within _spawnRadius of it, denser toward the
// anchor (a random point of the unit ball, flattened, times the radius). The anchors are the
// configured _transforms plus, at creation, every direct child of this object not yet listed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace shopvale {

class RandomPointGenerator : public sv::Component {
    SV_COMPONENT(RandomPointGenerator)
  public:
    static void Reflect(sv::FieldTable<RandomPointGenerator>& t) {
        t.Field("_transforms", &RandomPointGenerator::_transforms);
        t.Field("_spawnRadius", &RandomPointGenerator::_spawnRadius);
        t.Field("_gizmosColor", &RandomPointGenerator::_gizmosColor);
    }

    uint8_t Ticks() const override { return 0; }
    // Appends the direct children that are not listed yet, in child order.
    void Awake() override;

    // A point around an anchor picked uniformly; the zero vector when there are no anchors.
    // `preSpawn` is accepted for the callers' sake and does not change the result.
    sv::Vector3 GetRandomPosition(bool preSpawn = false) const;
    // A point around the anchor nearest to `position` (the first listed on ties); `position`
    // itself when there are no anchors.
    sv::Vector3 GetClosestPosition(sv::Vector3 position) const;

    const std::vector<sv::Transform*>& Transforms() const { return _transforms; }
    float SpawnRadius() const { return _spawnRadius; }
    sv::Color GizmosColor() const { return _gizmosColor; }

  private:
    sv::Vector3 PointAround(const sv::Transform* anchor) const;

    std::vector<sv::Transform*> _transforms;
    float _spawnRadius = 5;                         // world units [>= 0]
    sv::Color _gizmosColor = sv::Color::magenta();  // editor drawing only
};

}  // namespace shopvale

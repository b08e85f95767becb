/*
 * Keeps a list of anchor transforms and answers position queries with a random spot near one of
 * them. Awake cleans and completes the list, and both queries then pick an anchor by chance or by
 * distance and leave the scatter to PointAround. They dereference anchors unchecked, so the list
 * must hold no null.
 */
#include "core/random_point_generator.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/random.h"

namespace shopvale {

SV_REGISTER_COMPONENT(RandomPointGenerator);

void RandomPointGenerator::Awake() {
    // An empty slot in the configured list would only fail later, at the first draw.
    const size_t before = _transforms.size();
    std::erase(_transforms, nullptr);
    if (_transforms.size() != before)
        sv::Log::Warn("RandomPointGenerator on '{}': dropped {} empty anchor slot(s)",
                      gameObject()->name(), before - _transforms.size());
    // The search keeps a child that is also configured by hand from entering twice, which would
    // double its chance in the uniform draw.
    for (sv::Transform* child : transform()->children())
        if (std::find(_transforms.begin(), _transforms.end(), child) == _transforms.end())
            _transforms.push_back(child);
}

sv::Vector3 RandomPointGenerator::PointAround(const sv::Transform* anchor) const {
    sv::Vector3 offset = sv::Random::InsideUnitSphere();
    // With a radius of 5, an offset of (0.6, 0.7, 0.2) becomes (3, 0, 1), so the point keeps the
    // anchor's own height.
    offset.y = 0;
    return anchor->position() + offset * _spawnRadius;
}

sv::Vector3 RandomPointGenerator::GetRandomPosition(bool /*preSpawn*/) const {
    if (_transforms.empty()) return sv::Vector3::zero();
    const int i = sv::Random::Range(0, static_cast<int>(_transforms.size()));
    return PointAround(_transforms[static_cast<size_t>(i)]);
}

sv::Vector3 RandomPointGenerator::GetClosestPosition(sv::Vector3 position) const {
    if (_transforms.empty()) return position;
    const sv::Transform* best = _transforms.front();
    // Squared lengths order the anchors just as distances do, without a square root.
    float bestSqr = (best->position() - position).SqrMagnitude();
    for (size_t i = 1; i < _transforms.size(); ++i) {
        const float d = (_transforms[i]->position() - position).SqrMagnitude();
        if (d < bestSqr) {  // strictly nearer: the earlier anchor keeps a tie
            best = _transforms[i];
            bestSqr = d;
        }
    }
    return PointAround(best);
}

}  // namespace shopvale

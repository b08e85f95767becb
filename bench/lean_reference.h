// The lean reference: what the two libraries alone cost for the store's crowd, with no game
// code around them. It is built from a running store and then left alone:
//
//   crowd    plain DetourCrowd on navigation meshes built from the store's own surfaces, one
//            crowd agent per live character with that character's radius, height, speed,
//            acceleration and avoidance quality, every agent always walking (an agent that
//            arrives gets the next random point of its mesh at once),
//   physics  plain Bullet: the store's static colliders and trigger volumes, one kinematic
//            capsule per character following its crowd agent, one kinematic box per product
//            out of the pool where the product is (they do not move, so Bullet lets them sleep).
//
// Frame(dt) runs one frame of it as the game's frame loop would: the crowd by dt, the capsules
// to their agents, then as many 50 Hz physics steps as the frame's time holds (0.833 per frame
// at 60 frames per second), and reports the two parts' times.
#pragma once

#include <cstdint>
#include <memory>

namespace sv {
class Engine;
}

namespace bench {

class LeanReference {
public:
    // Copies the store's layout and crowd as they are now.
    explicit LeanReference(sv::Engine& engine, uint32_t seed = 7);
    ~LeanReference();
    LeanReference(const LeanReference&) = delete;
    LeanReference& operator=(const LeanReference&) = delete;

    struct Times {
        double crowdMs = 0;
        double physicsMs = 0;
    };
    Times Frame(float dt);

    // A random point of the mesh for agents of that type; false when there is none.
    bool RandomPoint(int agentType, float out[3]);

    int agents() const;
    int items() const;
    int statics() const;
    int triggers() const;
    int physicsStepsRun() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bench

// Random numbers for game code: integer and float ranges, a point inside the unit sphere, and
// cryptographic bytes.
//
//   int slot = Random::Range(0, 4);            // 0, 1, 2 or 3
//   float pitch = Random::Range(0.9f, 1.1f);   // both ends possible
//
// The game's default source is cryptographic (Linux getrandom). Tests and simulations inject a
// SeededRandomSource to make runs reproducible. Random::CryptoByte() ignores that source on
// purpose: it feeds the list shuffle, which must stay unpredictable to a player. A simulation
// that must repeat exactly (a seeded headless run) replaces it too, through
// SetUnpredictableSource.
//
// Threading: RandomSource objects are not synchronised; Random::SetSource and the facade are for
// the main thread. CryptoRandomSource itself holds no state and may be used from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/math.h"

namespace sv {

// A stream of uniformly distributed random bits.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual uint32_t NextU32() = 0;
    // Fills out[0, n) with random bytes. n == 0 is allowed.
    virtual void Bytes(uint8_t* out, size_t n) = 0;
};

// Bytes from the kernel's CSPRNG via getrandom(2): blocks only until the kernel pool is first
// initialised at boot, retries interrupted calls and short reads. An unusable getrandom (a
// kernel older than 3.17, a seccomp filter) is fatal: the process logs and aborts.
class CryptoRandomSource final : public RandomSource {
  public:
    uint32_t NextU32() override;
    void Bytes(uint8_t* out, size_t n) override;
};

// Deterministic splitmix64 stream: the same seed gives the same numbers on every machine.
// Not for anything a player could exploit by predicting it.
class SeededRandomSource final : public RandomSource {
  public:
    explicit SeededRandomSource(uint64_t seed) : state_(seed) {}
    uint32_t NextU32() override;
    void Bytes(uint8_t* out, size_t n) override;
    uint64_t NextU64();

  private:
    uint64_t state_;
};

// Static facade used by game code.
class Random {
  public:
    // Installs the source every draw below uses (except CryptoByte). The caller keeps ownership
    // and must keep it alive while installed. nullptr restores the cryptographic default.
    static void SetSource(RandomSource* source);
    static RandomSource& Source();

    // Uniform integer in [minInclusive, maxExclusive), without modulo bias.
    // Returns minInclusive when maxExclusive <= minInclusive. Any int pair is allowed.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float between the two bounds, both inclusive; the bounds may come in either order.
    static float Range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1], both ends inclusive (a grid of 2^24 steps).
    static float Value();
    // Uniformly distributed point in the solid ball of radius 1 (magnitude <= 1).
    static Vector3 InsideUnitSphere();
    // One byte from the cryptographic source, whatever source SetSource installed.
    static uint8_t CryptoByte();
    // Replaces the source of CryptoByte, for simulations that must give the same run from the
    // same seed; the caller keeps ownership. nullptr restores the kernel's generator.
    static void SetUnpredictableSource(RandomSource* source);
};

}  // namespace sv

#include "platform/random.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"

namespace sv {
namespace {

CryptoRandomSource& CryptoDefault() {
    static CryptoRandomSource source;
    return source;
}

RandomSource* g_source = nullptr;               // nullptr: the cryptographic default
RandomSource* g_unpredictableSource = nullptr;  // of CryptoByte; nullptr: the cryptographic default

}  // namespace

// --- CryptoRandomSource ---------------------------------------------------------------------

void CryptoRandomSource::Bytes(uint8_t* out, size_t n) {
    // getrandom returns at most 32 MiB per call and may be cut short by a signal for requests
    // above 256 bytes, so keep asking until the buffer is full.
    while (n > 0) {
#if defined(__EMSCRIPTEN__)
        // The browser's C library has getentropy (crypto.getRandomValues), 256 bytes a call.
        const size_t ask = n < 256 ? n : 256;
        ssize_t got = getentropy(out, ask) == 0 ? ssize_t(ask) : -1;
#else
        ssize_t got = getrandom(out, n, 0);
#endif
        if (got < 0) {
            if (errno == EINTR) continue;
            Log::Error("CryptoRandomSource: getrandom failed: {}", std::strerror(errno));
            std::abort();
        }
        out += got;
        n -= static_cast<size_t>(got);
    }
}

uint32_t CryptoRandomSource::NextU32() {
    uint8_t b[4];
    Bytes(b, sizeof b);
    uint32_t v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

// --- SeededRandomSource ---------------------------------------------------------------------

uint64_t SeededRandomSource::NextU64() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t SeededRandomSource::NextU32() {
    return static_cast<uint32_t>(NextU64() >> 32);
}

void SeededRandomSource::Bytes(uint8_t* out, size_t n) {
    while (n > 0) {
        uint64_t v = NextU64();
        size_t take = n < sizeof v ? n : sizeof v;
        for (size_t i = 0; i < take; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
        out += take;
        n -= take;
    }
}

// --- Random ---------------------------------------------------------------------------------

void Random::SetSource(RandomSource* source) {
    g_source = source;
}

RandomSource& Random::Source() {
    return g_source ? *g_source : CryptoDefault();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // span is in [1, 2^32 - 1]. Draws below 2^32 mod span would make the low values more likely;
    // reject them so every residue has the same number of preimages.
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) -
                                                static_cast<int64_t>(minInclusive));
    const uint32_t threshold = (0u - span) % span;
    RandomSource& src = Source();
    uint32_t r;
    do {
        r = src.NextU32();
    } while (r < threshold);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r % span));
}

float Random::Value() {
    constexpr float kStep = 1.0f / 16777215.0f;  // 2^24 - 1 steps: 0 and 1 both reachable
    return static_cast<float>(Source().NextU32() >> 8) * kStep;
}

float Random::Range(float minInclusive, float maxInclusive) {
    // In double so that wide ranges (e.g. -FLT_MAX..FLT_MAX) cannot overflow, then clamped so
    // rounding never steps outside the bounds.
    const double lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
    const double hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
    double v = lo + (hi - lo) * static_cast<double>(Value());
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return static_cast<float>(v);
}

Vector3 Random::InsideUnitSphere() {
    // Rejection from the enclosing cube: about 52% of candidates are accepted.
    for (;;) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) return p;
    }
}

uint8_t Random::CryptoByte() {
    uint8_t b;
    if (g_unpredictableSource)
        g_unpredictableSource->Bytes(&b, 1);
    else
        CryptoDefault().Bytes(&b, 1);
    return b;
}

void Random::SetUnpredictableSource(RandomSource* source) {
    g_unpredictableSource = source;
}

}  // namespace sv

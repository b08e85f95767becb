#include "platform/random.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace sv {
namespace {

// Counts how often it is asked for bits, so tests can see which source a draw used.
class CountingSource final : public RandomSource {
  public:
    uint32_t NextU32() override {
        ++calls;
        return inner.NextU32();
    }
    // One request counts once whatever its length, so calls tells whether this source was used,
    // not how many bytes it gave.
    void Bytes(uint8_t* out, size_t n) override {
        ++calls;
        inner.Bytes(out, n);
    }
    int calls = 0;
    SeededRandomSource inner{99};
};

// Always answers the same word: drives the facade to the ends of its ranges.
class ConstantSource final : public RandomSource {
  public:
    explicit ConstantSource(uint32_t v) : value(v) {}
    uint32_t NextU32() override { return value; }
    // Only the low byte of the word is repeated: 0 fills with 0x00 and 0xFFFFFFFF with 0xFF, so
    // both entry points sit at the same extreme.
    void Bytes(uint8_t* out, size_t n) override { std::fill(out, out + n, uint8_t(value)); }
    uint32_t value;
};

class RandomTest : public ::testing::Test {
  protected:
    // Injected sources are locals of a test body, so the pointer must not stay set when the next
    // test draws.
    void TearDown() override { Random::SetSource(nullptr); }
};

// ---- Ranges --------------------------------------------------------------------------------

struct IntRangeCase {
    int min, max;
    // gtest prints the parameter through this operator, so a failing case shows its range instead
    // of raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const IntRangeCase& c) {
        return os << "[" << c.min << ", " << c.max << ")";
    }
};

class RandomIntRange : public RandomTest, public ::testing::WithParamInterface<IntRangeCase> {};

// Every draw stays in [min, max) (or is min for an empty range), and the draws reach both ends:
// every value of a small range, both halves of a wide one. Run once on the cryptographic default
// and once on a seeded source.
TEST_P(RandomIntRange, StaysInBoundsAndReachesBothEnds) {
    const auto [min, max] = GetParam();
    SeededRandomSource seeded(1234);
    for (RandomSource* source :
         {static_cast<RandomSource*>(nullptr), static_cast<RandomSource*>(&seeded)}) {
        SCOPED_TRACE(source ? "seeded" : "crypto");
        Random::SetSource(source);
        // Widened before subtracting: INT_MIN to INT_MAX spans 2^32 - 1, which overflows int.
        const int64_t span = int64_t(max) - int64_t(min);
        // One counter per value for spans of 1 to 16. Otherwise the vector stays empty, which also
        // switches off the per-value check below.
        std::vector<int> seen(span > 0 && span <= 16 ? size_t(span) : 0);
        bool lowHalf = false, highHalf = false;
        // With 4000 draws a correct generator practically cannot miss a value: for [-3, 3) the
        // chance of missing a given one is (5/6)^4000. That keeps the unseeded cryptographic pass
        // from failing at random.
        for (int i = 0; i < 4000; ++i) {
            const int v = Random::Range(min, max);
            // {5, 5} has span 0 and {5, 3} has span -2; both must give min, here 5, on every draw.
            if (span <= 0) {
                ASSERT_EQ(v, min);
                continue;
            }
            ASSERT_GE(v, min);
            ASSERT_LT(v, max);
            // The offset from min is the index: in [-3, 3) a draw of -3 counts in slot 0 and a
            // draw of 2 in slot 5.
            if (!seen.empty()) ++seen[size_t(int64_t(v) - min)];
            (int64_t(v) - min < span / 2 ? lowHalf : highHalf) = true;
        }
        for (size_t k = 0; k < seen.size(); ++k)
            EXPECT_GT(seen[k], 0) << "never drew " << min + int(k);
        // With a span of 1, span / 2 is 0 and the single value always lands in the high half, so
        // the check needs at least two values.
        if (span > 1) {
            EXPECT_TRUE(lowHalf);
            EXPECT_TRUE(highHalf);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RandomCases, RandomIntRange,
                         ::testing::Values(IntRangeCase{0, 1}, IntRangeCase{0, 2},
                                           IntRangeCase{-3, 3}, IntRangeCase{5, 5},
                                           IntRangeCase{5, 3}, IntRangeCase{INT_MIN, INT_MIN + 2},
                                           IntRangeCase{INT_MAX - 1, INT_MAX},
                                           IntRangeCase{INT_MIN, INT_MAX},
                                           IntRangeCase{-1000000, 1000000}),
    [](const auto& info) {
                             return shopvale::test::CaseName(info.param.min, info.param.max);
                         });

struct FloatRangeCase {
    float a, b;
    friend std::ostream& operator<<(std::ostream& os, const FloatRangeCase& c) {
        return os << "(" << c.a << ", " << c.b << ")";
    }
};

class RandomFloatRange : public RandomTest, public ::testing::WithParamInterface<FloatRangeCase> {};

TEST_P(RandomFloatRange, StaysBetweenTheBoundsInclusive) {
    const auto [a, b] = GetParam();
    // The bounds may come reversed, as in {5, -5}, so the checks use the sorted pair while Range
    // gets them as given.
    const float lo = std::min(a, b), hi = std::max(a, b);
    SeededRandomSource seeded(77);
    Random::SetSource(&seeded);
    bool lowHalf = false, highHalf = false;
    for (int i = 0; i < 4000; ++i) {
        const float v = Random::Range(a, b);
        // For {-FLT_MAX, FLT_MAX} the difference b - a is infinite in float, so an interpolation
        // that computes it that way fails here.
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_GE(v, lo);
        ASSERT_LE(v, hi);
        (double(v) < (double(lo) + double(hi)) / 2 ? lowHalf : highHalf) = true;
    }
    // {2, 2} has no halves to reach. For the rest the midpoint is taken in double, because 100 to
    // 100.0001 holds only about a dozen floats and -FLT_MAX to FLT_MAX needs the headroom.
    if (lo < hi) {
        EXPECT_TRUE(lowHalf);
        EXPECT_TRUE(highHalf);
    }
    // Both bounds are reachable, whichever order they come in.
    ConstantSource zeros(0), ones(0xFFFFFFFFu);
    // An all-zero word must give the smaller bound and an all-one word the larger, exactly and
    // without tolerance. {5, -5} gives -5 and then 5, so swapping the arguments does not mirror
    // the result.
    Random::SetSource(&zeros);
    EXPECT_EQ(Random::Range(a, b), a < b ? a : b);
    Random::SetSource(&ones);
    EXPECT_EQ(Random::Range(a, b), a < b ? b : a);
}

INSTANTIATE_TEST_SUITE_P(RandomCases, RandomFloatRange,
                         ::testing::Values(FloatRangeCase{0, 1}, FloatRangeCase{-1, 1},
                                           FloatRangeCase{2, 2}, FloatRangeCase{5, -5},
                                           FloatRangeCase{-FLT_MAX, FLT_MAX},
                                           FloatRangeCase{1e-7f, 2e-7f},
                                           FloatRangeCase{100.0f, 100.0001f}),
    [](const auto& info) {
                             return shopvale::test::CaseName(info.param.a, info.param.b);
                         });

TEST_F(RandomTest, ValueCoversTheClosedUnitInterval) {
    ConstantSource zeros(0), ones(0xFFFFFFFFu);
    Random::SetSource(&zeros);
    EXPECT_EQ(Random::Value(), 0.0f);
    Random::SetSource(&ones);
    EXPECT_EQ(Random::Value(), 1.0f);

    SeededRandomSource seeded(5);
    Random::SetSource(&seeded);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    // The mean of 10000 uniform draws has a standard error near 0.003, so 0.02 leaves about seven
    // of them while still catching a skewed scale.
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

// ---- Distribution --------------------------------------------------------------------------

struct ChiSquareCase {
    int min, max;
    int buckets;
    double bound;  // far above the 99.999th percentile for buckets - 1 degrees of freedom
    friend std::ostream& operator<<(std::ostream& os, const ChiSquareCase& c) {
        return os << "[" << c.min << ", " << c.max << ") in " << c.buckets << " buckets";
    }
};

class RandomIntDistribution : public RandomTest,
                              public ::testing::WithParamInterface<ChiSquareCase> {};

// Range(min, max) bucketed into equal parts must look uniform. The range of 3 * 2^30 values is
// where modulo reduction of a 32-bit draw would make the lowest third twice as likely as the
// others.
TEST_P(RandomIntDistribution, IsRoughlyUniform) {
    const auto c = GetParam();
    SeededRandomSource seeded(2024);
    Random::SetSource(&seeded);
    const int draws = 60000;
    // INT_MIN to 1 << 30 spans 3221225472 values, too many for int.
    const int64_t span = int64_t(c.max) - c.min;
    std::vector<int> counts(size_t(c.buckets));
    for (int i = 0; i < draws; ++i) {
        const int64_t offset = int64_t(Random::Range(c.min, c.max)) - c.min;
        // Multiplying before dividing keeps the buckets equal, and the product stays below 2^35,
        // well inside int64_t. In [-7, 6) a draw of 5 has offset 12 and goes to bucket 12 * 13 /
        // 13 = 12, the last one.
        ++counts[size_t(offset * c.buckets / span)];
    }
    const double expected = double(draws) / c.buckets;
    double chi2 = 0;
    // Modulo reduction would split the 60000 draws of the 3 * 2^30 case about 30000, 15000 and
    // 15000 against 20000 expected. That sums to 5000 + 1250 + 1250 = 7500, far over the bound of
    // 30.
    for (int n : counts) chi2 += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chi2, c.bound);
}

INSTANTIATE_TEST_SUITE_P(RandomCases, RandomIntDistribution,
                         ::testing::Values(ChiSquareCase{0, 10, 10, 40},
                                           ChiSquareCase{-7, 6, 13, 50},
                                           ChiSquareCase{INT_MIN, 1 << 30, 3, 30},  // 3 * 2^30
                                           ChiSquareCase{INT_MIN, INT_MAX, 8, 40}),
    [](const auto& info) {
                             const ChiSquareCase& c = info.param;
                             return shopvale::test::CaseName(c.min, c.max, "Buckets", c.buckets);
                         });

TEST_F(RandomTest, InsideUnitSphereFillsTheBallUniformly) {
    SeededRandomSource seeded(31337);
    Random::SetSource(&seeded);
    const int draws = 20000;
    double radiusSum = 0;
    int inner = 0;
    int octants[8] = {};
    for (int i = 0; i < draws; ++i) {
        const Vector3 p = Random::InsideUnitSphere();
        const float r = p.Magnitude();
        // The surface itself is allowed, so a length of exactly 1 passes.
        ASSERT_LE(r, 1.0f);
        radiusSum += r;
        if (r < 0.5f) ++inner;
        // Shifts bind tighter than |, so each negative axis sets its own bit: x adds 1, y adds 2,
        // z adds 4. A point with negative x and z counts in octant 5.
        ++octants[(p.x < 0) | (p.y < 0) << 1 | (p.z < 0) << 2];
    }
    // For a uniform ball: mean radius 3/4, and the inner half-radius ball holds 1/8 of points.
    EXPECT_NEAR(radiusSum / draws, 0.75, 0.02);
    // Picking the radius uniformly would put half of the points in here and give a mean radius of
    // 0.5, so both checks tell that mistake from a true ball.
    EXPECT_NEAR(double(inner) / draws, 0.125, 0.02);
    for (int n : octants) EXPECT_NEAR(double(n) / draws, 0.125, 0.02);
}

// ---- Sources -------------------------------------------------------------------------------

TEST_F(RandomTest, SeededSourceIsReproducible) {
    SeededRandomSource a(42), b(42), other(43);
    std::vector<uint32_t> fromA, fromB, fromOther;
    for (int i = 0; i < 256; ++i) {
        fromA.push_back(a.NextU32());
        fromB.push_back(b.NextU32());
        fromOther.push_back(other.NextU32());
    }
    EXPECT_EQ(fromA, fromB);
    EXPECT_NE(fromA, fromOther);

    // 37 is not a multiple of four, so the fill ends inside a 32-bit word. Both sources have
    // already given 256 words, so this also compares their state after equal use.
    uint8_t bytesA[37], bytesB[37];
    a.Bytes(bytesA, sizeof bytesA);
    b.Bytes(bytesB, sizeof bytesB);
    EXPECT_TRUE(std::equal(std::begin(bytesA), std::end(bytesA), std::begin(bytesB)));
}

TEST_F(RandomTest, FacadeDrawsRepeatWithTheSameSeed) {
    // Each run builds a fresh source, so nothing carries over from the run before. Integer, float
    // and vector draws are interleaved to cover how they share one stream.
    auto run = [](uint64_t seed) {
        SeededRandomSource source(seed);
        Random::SetSource(&source);
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(float(Random::Range(0, 1000)));
            out.push_back(Random::Range(-2.0f, 2.0f));
            const Vector3 p = Random::InsideUnitSphere();
            out.insert(out.end(), {p.x, p.y, p.z});
        }
        // Must happen before the lambda returns, because source is destroyed there.
        Random::SetSource(nullptr);
        return out;
    };
    EXPECT_EQ(run(8), run(8));
    EXPECT_NE(run(8), run(9));
}

TEST_F(RandomTest, SetSourceNullRestoresTheDefault) {
    CountingSource counting;
    Random::SetSource(&counting);
    Random::Range(0, 10);
    Random::Value();
    EXPECT_GT(counting.calls, 0);

    // The count so far is the baseline: later draws of each kind must leave it unchanged.
    const int before = counting.calls;
    Random::SetSource(nullptr);
    Random::Range(0, 10);
    Random::Range(0.0f, 1.0f);
    Random::InsideUnitSphere();
    EXPECT_EQ(counting.calls, before);
    EXPECT_NE(&Random::Source(), static_cast<RandomSource*>(&counting));
}

TEST_F(RandomTest, CryptoByteIgnoresTheInjectedSource) {
    CountingSource counting;
    Random::SetSource(&counting);
    int distinct[256] = {};
    for (int i = 0; i < 64; ++i) distinct[Random::CryptoByte()] = 1;
    EXPECT_EQ(counting.calls, 0);
    // A stuck generator would mark one slot only; 64 honest bytes all being equal has a chance of
    // 256^-63.
    EXPECT_GT(std::count(std::begin(distinct), std::end(distinct), 1), 1);
}

// getrandom hands out at most 32 MiB - 1 per call, so a bigger request only fills completely if
// short reads are retried. Every 1 MiB chunk, and the tail, must hold random data.
TEST_F(RandomTest, CryptoSourceFillsBuffersBeyondOneKernelCall) {
    const size_t size = (size_t(32) << 20) + 4096;
    std::vector<uint8_t> buffer(size, 0);
    CryptoRandomSource().Bytes(buffer.data(), buffer.size());
    // 64 random bytes are all zero with a chance of 2^-512, so a zero run means that part of the
    // buffer was never written.
    auto allZero = [&](size_t from, size_t n) {
        return std::all_of(buffer.begin() + from, buffer.begin() + from + n,
                           [](uint8_t b) { return b == 0; });
    };
    // Covers the 32 whole chunks. The last 4096 bytes are too short for another, so the tail gets
    // its own check.
    for (size_t chunk = 0; chunk + (1 << 20) <= size; chunk += 1 << 20) {
        ASSERT_FALSE(allZero(chunk, 64)) << "chunk at " << chunk;
    }
    EXPECT_FALSE(allZero(size - 64, 64));

    // A request for zero bytes must leave the target alone; the marker value would show a stray
    // write.
    uint8_t nothing = 0xAB;
    CryptoRandomSource().Bytes(&nothing, 0);
    EXPECT_EQ(nothing, 0xAB);
}

}  // namespace
}  // namespace sv

// Screen text: the "N0" number format (group separators of the culture, rounding, signs, the
// extremes) and the inline sprite tag "<sprite=0>" split into text and coin runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/format.h"
#include "platform/ui/rich_text.h"

namespace sv {
namespace {

// Puts the default culture back whatever a test did.
class NumberFormat : public ::testing::Test {
protected:
    ~NumberFormat() override { SetNumberGroupSeparator(","); }
};

TEST_F(NumberFormat, N0GroupsThousandsAndRoundsHalfAwayFromZero) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {2500, "2,500"},
        {12.6, "13"},
        {12.5, "13"},
        {12.4999, "12"},
        {-12.5, "-13"},
        {-0.4, "0"},  // no "-0"
        {-0.5, "-1"},
        {-25, "-25"},
        {-1000, "-1,000"},
        {-999999.5, "-1,000,000"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {2147483647.0, "2,147,483,647"},
        {-2147483648.0, "-2,147,483,648"},
        {1e15, "1,000,000,000,000,000"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "\xE2\x88\x9E"},
        {-std::numeric_limits<double>::infinity(), "-\xE2\x88\x9E"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatN0(c.value), c.text) << c.value;
    // Money is a float in the game: a float amount reads the same.
    EXPECT_EQ(FormatN0(2500.0f), "2,500");
}

TEST_F(NumberFormat, TheSeparatorIsTheCulturesOwn) {
    struct Case {
        const char* separator;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {",", 1234567, "1,234,567"},
        {".", 1234567, "1.234.567"},
        {"\xC2\xA0", -2500,
         "-2\xC2\xA0"
         "500"},  // a no-break space (two bytes)
        {"", 1234567, "1234567"},
        {"'", 999, "999"},
    };
    for (const Case& c : cases) {
        SetNumberGroupSeparator(c.separator);
        EXPECT_EQ(NumberGroupSeparator(), c.separator);
        EXPECT_EQ(FormatN0(c.value), c.text) << c.separator;
    }
    // An explicit separator wins over the culture's.
    SetNumberGroupSeparator(".");
    EXPECT_EQ(FormatN0(1234567, ','), "1,234,567");
    EXPECT_EQ(FormatN0(1234567, '\0'), "1234567");
}

TEST_F(NumberFormat, ALongSeparatorIsCutAtACharacterBoundary) {
    SetNumberGroupSeparator("\xE2\x80\xAF\xE2\x80\xAF");  // two narrow no-break spaces: 6 bytes
    EXPECT_EQ(NumberGroupSeparator(), "\xE2\x80\xAF");
}

TEST_F(NumberFormat, TheBufferFormNeverAllocatesNorOverruns) {
    char buffer[kMaxN0Bytes];
    {
        test::AllocationCounter allocations;
        const size_t n = FormatN0To(buffer, sizeof(buffer), -1234567.8);
        EXPECT_EQ(allocations.Count(), 0u);
        EXPECT_EQ(std::string(buffer, n), "-1,234,568");
    }
    // The largest number there is still fits the documented size.
    const size_t n = FormatN0To(buffer, sizeof(buffer), -std::numeric_limits<double>::max());
    EXPECT_EQ(n, 1 + 309 + 102u);
    // A short buffer gets what fits, never half a separator.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    const size_t cut = FormatN0To(small, 5, 1234567, ",");
    EXPECT_EQ(std::string(small, cut), "1,234");
    EXPECT_EQ(small[5], 'x');
    EXPECT_EQ(FormatN0To(small, 0, 5), 0u);
}

// Sprite tags.
struct Piece {
    bool sprite;
    std::string text;
    int index;
    bool operator==(const Piece&) const = default;
};

std::vector<Piece> Split(std::string_view s) {
    std::vector<Piece> out;
    ForEachRichRun(s, [&](const RichRun& r) {
        if (r.kind == RichRun::Kind::Sprite) {
            out.push_back({true, "", r.sprite});
        } else {
            out.push_back({false, std::string(r.text), -1});
        }
    });
    return out;
}

void PrintTo(const Piece& r, std::ostream* os) {
    *os << (r.sprite ? "sprite " + std::to_string(r.index) : r.text);
}

TEST(RichText, TheSpriteTagSplitsTextAndCoin) {
    struct Case {
        const char* text;
        std::vector<Piece> runs;
    };
    const Case cases[] = {
        {"2,500<sprite=0>", {{false, "2,500", -1}, {true, "", 0}}},
        {"-25<sprite=0>", {{false, "-25", -1}, {true, "", 0}}},
        {"<sprite=0>", {{true, "", 0}}},
        {"<sprite=0>80", {{true, "", 0}, {false, "80", -1}}},
        {"a<sprite=0><sprite=12>b",
         {{false, "a", -1}, {true, "", 0}, {true, "", 12}, {false, "b", -1}}},
        {"no tags", {{false, "no tags", -1}}},
        {"", {}},
        // Not tags: kept as text.
        {"<sprite=>", {{false, "<sprite=>", -1}}},
        {"<sprite=a>", {{false, "<sprite=a>", -1}}},
        {"<sprite=0", {{false, "<sprite=0", -1}}},
        {"<sprite=1234>", {{false, "<sprite=1234>", -1}}},
        {"<b>5</b>", {{false, "<b>5</b>", -1}}},
        {"1 < 2<sprite=0>", {{false, "1 < 2", -1}, {true, "", 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.runs) << c.text;
}

TEST(RichText, PlainTextDropsTheTags) {
    std::string out;
    AppendPlainText("1,250<sprite=0> left", out);
    EXPECT_EQ(out, "1,250 left");
}

}  // namespace
}  // namespace sv

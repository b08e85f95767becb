// The pieces the browser build runs differently, held against the native ones: the strtod
// number reading (the browser's C++ library has no floating-point std::from_chars) and a
// hidden page pausing the game at once.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/engine.h"
#include "platform/from_chars.h"
#include "platform/window/application_focus.h"

namespace {

struct NumberCase {
    const char* name;
    const char* text;
};

class StrtodFromChars : public ::testing::TestWithParam<NumberCase> {};

template <class T>
void ExpectSameAsFromChars(const char* text) {
    const char* last = text + std::strlen(text);
    T expected = T(42), got = T(42);
    const auto want = std::from_chars(text, last, expected);
    const auto have = sv::FromCharsByStrtod(text, last, got);
    EXPECT_EQ(int(have.ec), int(want.ec)) << '"' << text << '"';
    if (want.ec == std::errc() || want.ec == std::errc::result_out_of_range) {
        EXPECT_EQ(have.ptr - text, want.ptr - text) << '"' << text << '"';
    }
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << '"' << text << '"';
    } else {
        EXPECT_EQ(got, expected) << '"' << text << '"';  // untouched (42) on failure, as from_chars
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << '"' << text << '"';
    }
}

TEST_P(StrtodFromChars, ReadsAsStdFromCharsDoes) {
    ExpectSameAsFromChars<float>(GetParam().text);
    ExpectSameAsFromChars<double>(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, StrtodFromChars,
    ::testing::Values(NumberCase{"Plain", "1.5"}, NumberCase{"Negative", "-0.25"},
                      NumberCase{"NegativeZero", "-0"}, NumberCase{"Exponent", "1e3"},
                      NumberCase{"ShortestFloat", "0.1"}, NumberCase{"TrailingText", "2.5kg"},
                      NumberCase{"DotOnly", "."}, NumberCase{"LeadingSpace", " 1"},
                      NumberCase{"LeadingPlus", "+1"}, NumberCase{"DoubleSign", "--1"},
                      NumberCase{"Letters", "abc"}, NumberCase{"Empty", ""},
                      NumberCase{"Infinity", "inf"}, NumberCase{"NotANumber", "nan"},
                      NumberCase{"TooLarge", "1e999"}, NumberCase{"Hexadecimal", "0x1p3"},
                      NumberCase{"ExponentWithoutDigits", "3e"},
                      NumberCase{"Long", "3.14159265358979323846264338327950288419716939937510582097494459"}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(PageHidden, PausesAtOnceAndPlaysOnWhenShownWithTheFocus) {
    sv::Engine engine;
    sv::ApplicationFocus focus(engine);
    // A window that never had the focus plays on (a display without a window manager)...
    EXPECT_TRUE(focus.Update(false));
    // ...but a hidden page is a player who switched away: the pause comes now, not next frame.
    focus.SetPageHidden(true);
    EXPECT_TRUE(focus.paused());
    EXPECT_EQ(focus.pauseCount(), 1);
    EXPECT_FALSE(focus.Update(true)) << "a hidden page with the window's focus stays paused";
    focus.SetPageHidden(false);
    EXPECT_TRUE(focus.Update(true));
    EXPECT_FALSE(focus.paused());
    focus.SetPageHidden(true);
    EXPECT_EQ(focus.pauseCount(), 2);
}

}  // namespace

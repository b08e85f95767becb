// sv::Format, the game's text formatting with fmt behind a header that holds none of fmt: it
// formats each kind of argument as fmt does, checks its format strings when the call compiles,
// never throws for a mistake only formatting finds, and its buffer forms do not allocate.
#include "platform/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "alloc_counter.h"
#include "platform/log.h"

namespace sv {
namespace {

// A format string literal as a template argument, for the compile-time checks below.
template <size_t N>
struct Literal {
    char text[N];
    constexpr Literal(const char (&s)[N]) {  // NOLINT: implicit by design
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

template <class... Args>
struct Types {
    static constexpr FormatArg::Type value[] = {FormatArg::TypeOf<Args>()...,
                                                FormatArg::Type::None};
};

// Whether Format(S, Args...) compiles: the same check the consteval constructor makes, in a
// context where a mistake only makes this false.
template <Literal S, class... Args>
constexpr bool kCompiles = requires {
    typename std::integral_constant<
        int, (format_check::Check(S.view(), Types<Args...>::value, sizeof...(Args)), 0)>;
};

TEST(Format, FormatsEachKindOfArgumentAsFmtDoes) {
    EXPECT_EQ(Format("{} {} {}", 7, -3, 42u), "7 -3 42");
    EXPECT_EQ(Format("{}", std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(Format("{}", std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(Format("{}", size_t(5)), "5");
    EXPECT_EQ(Format("{} {}", static_cast<unsigned char>(200), static_cast<signed char>(-5)),
              "200 -5");  // the small integer types are numbers, as in fmt
    EXPECT_EQ(Format("{} {:d}", 'x', 'x'), "x 120");
    const bool yes = true;
    EXPECT_EQ(Format("{} {}", yes, !yes), "true false");
    EXPECT_EQ(Format("{:d}", true), "1");
    // A float's shortest text is its own, not that of the double it widens to.
    EXPECT_EQ(Format("{}", 0.1f), "0.1");
    EXPECT_EQ(Format("{}", 0.1), "0.1");
    EXPECT_EQ(Format("{}", double(0.1f)), "0.10000000149011612");
    EXPECT_EQ(Format("{:.2f} {:.0f} {:e}", 3.14159, 2.5, 1500.0), "3.14 2 1.500000e+03");
    EXPECT_EQ(Format("{}", std::numeric_limits<double>::quiet_NaN()), "nan");
    const std::string text = "shelf";
    const std::string_view view = "cashbox";
    const char* chars = "door";
    EXPECT_EQ(Format("{} {} {} {}", text, view, chars, "tray"), "shelf cashbox door tray");
    const char* none = nullptr;
    EXPECT_EQ(Format("[{}]", none), "[(null)]");
    EXPECT_EQ(Format("{:>6}|{:<6}|{:^7}", "ab", "cd", "ef"), "    ab|cd    |  ef   ");
    EXPECT_EQ(Format("{}", static_cast<const void*>(nullptr)), "0x0");
    EXPECT_EQ(Format("{}", nullptr), "0x0");
}

TEST(Format, TakesFmtsFieldSyntax) {
    EXPECT_EQ(Format("{0:02}", 5), "05");
    EXPECT_EQ(Format("{:02}:{:02}", 3, 7), "03:07");
    EXPECT_EQ(Format("{:04}-{:02}-{:02}T", 2024, 2u, 9u), "2024-02-09T");
    EXPECT_EQ(Format("{1} {0} {1}", "a", "b"), "b a b");
    EXPECT_EQ(Format("{{\"id\":\"{}\"}}", "x"), "{\"id\":\"x\"}");
    EXPECT_EQ(Format("{:>{}}", 7, 4), "   7");
    EXPECT_EQ(Format("{:.{}f}", 2.0 / 3, 3), "0.667");
    EXPECT_EQ(Format("{:x} {:X} {:#b} {:o}", 255, 255u, 5, 8), "ff FF 0b101 10");
    EXPECT_EQ(Format("{:+} {: }", 5, 5), "+5  5");
    EXPECT_EQ(Format("no fields"), "no fields");
    // As many arguments as a call takes.
    EXPECT_EQ(Format("{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 'a', 'b',
                     'c', 'd', 'e', 'f'),
              "0123456789abcdef");
}

TEST(Format, ChecksTheFormatStringWhenTheCallCompiles) {
    static_assert(kCompiles<"{} {}", int, int>);
    static_assert(kCompiles<"{{}}">);
    static_assert(kCompiles<"{:.2f}", float>);
    static_assert(kCompiles<"{:>{}}", const char*, int>);
    static_assert(kCompiles<"{1}{0}", int, std::string>);
    static_assert(!kCompiles<"{} {}", int>);     // a field with no argument
    static_assert(!kCompiles<"{2}", int, int>);  // a numbered one
    static_assert(!kCompiles<"{} {0}", int>);    // automatic and numbered mixed
    static_assert(!kCompiles<"{", int>);         // unmatched braces
    static_assert(!kCompiles<"}", int>);
    static_assert(!kCompiles<"{:02", int>);
    static_assert(!kCompiles<"{name}", int>);        // named fields
    static_assert(!kCompiles<"{:d}", std::string>);  // presentation types the argument lacks
    static_assert(!kCompiles<"{:.2f}", int>);
    static_assert(!kCompiles<"{:x}", double>);
    static_assert(!kCompiles<"{:s}", int>);
    static_assert(!kCompiles<"{:>{}}", int, double>);  // a width that is no integer
    SUCCEED();
}

TEST(Format, AMistakeOnlyFormattingFindsIsLoggedAndTheFormatStringIsTheText) {
    std::string log;
    Log::SetCapture(&log);
    // "d" suits an integer but a precision does not; only formatting finds that out.
    EXPECT_EQ(Format("{:.2d}", 5), "{:.2d}");
    EXPECT_NE(log.find("sv::Format: cannot format \"{:.2d}\""), std::string::npos) << log;
    // A string made at run time is checked only then.
    log.clear();
    EXPECT_EQ(Format(RuntimeFormatString{"{} and {}"}, 1), "{} and {}");
    EXPECT_NE(log.find("\"{} and {}\""), std::string::npos) << log;
    EXPECT_EQ(Format(RuntimeFormatString{"{} and {}"}, 1, 2), "1 and 2");
    // Logging itself formats the same way.
    log.clear();
    Log::Info("{:+s}", "text");
    EXPECT_NE(log.find("{:+s}"), std::string::npos) << log;
    Log::SetCapture(nullptr);

    std::string out = "kept ";
    FormatAppend(out, RuntimeFormatString{"{:q}"}, 3);
    EXPECT_EQ(out, "kept {:q}");
    char buffer[4];
    EXPECT_EQ(std::string(buffer, FormatTo(buffer, sizeof(buffer), RuntimeFormatString{"{"})), "{");
}

TEST(Format, AppendingReusesTheCapacityAndTheBufferFormNeverAllocates) {
    std::string text;
    text.reserve(64);
    {
        test::AllocationCounter allocations;
        for (int i = 0; i < 10; ++i) {
            text.assign("Ad in ");
            FormatAppend(text, "{}S", long(i));
        }
        EXPECT_EQ(allocations.Count(), 0u);
    }
    EXPECT_EQ(text, "Ad in 9S");

    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    {
        test::AllocationCounter allocations;
        const size_t n = FormatTo(buffer, 7, "{:.1f}|{}", 2.25, "abcdef");
        EXPECT_EQ(allocations.Count(), 0u);
        EXPECT_EQ(std::string(buffer, n), "2.2|abc");  // cut at the capacity
    }
    EXPECT_EQ(buffer[7], 'x');
}

}  // namespace
}  // namespace sv

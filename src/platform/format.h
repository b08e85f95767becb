// Text formatting for game code: sv::Format("{:02}", n) with fmt's replacement-field syntax,
// plus the store's money and count formats. Backed by fmt inside format.cpp: this header holds
// no third-party header, so the game never sees fmt.
//
// Format(f, args...) takes a format string literal with fmt's replacement fields ("{}", "{:02}",
// "{1:.2f}", "{:>{}}", "{{" for a brace) and arguments of the kinds FormatArg takes: integers,
// bool, char, float, double, text (const char*, std::string, std::string_view) and void
// pointers. Everything else is converted by the caller (an enum as its number). The string is
// checked when the call compiles: a field with no argument, an unmatched brace, automatic and
// numbered fields mixed, a named field, or a presentation type its argument cannot have ("{:d}"
// for text, "{:.2f}" for an integer) does not compile. What only formatting finds (a precision
// for an integer, a sign for text, any mistake in a RuntimeFormatString) never throws: it logs
// one error line naming the format string and gives the format string itself as the text.
//
// "N0" (whole number with group separators): rounded half away from zero, "-" before a negative
// amount, no "-0", "NaN" for not-a-number and "∞" / "-∞" for the infinities. The separator is
// the number culture's; the default culture uses ",". The culture is process-wide and is set
// from the main thread (a language picker), before or between frames.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace sv {

// One argument of a Format call, kept by value (text by reference: it must outlive the call,
// which any argument of the call does).
class FormatArg {
public:
    enum class Type : unsigned char { None, Bool, Char, Int, UInt, Float, Double, String, Pointer };

    // The kind an argument of type T is formatted as; None for a type Format does not take.
    template <class T>
    static constexpr Type TypeOf() {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            return Type::Bool;
        } else if constexpr (std::is_same_v<U, char>) {
            return Type::Char;
        } else if constexpr (std::is_same_v<U, wchar_t> || std::is_same_v<U, char8_t> ||
                             std::is_same_v<U, char16_t> || std::is_same_v<U, char32_t>) {
            return Type::None;  // other character types than char: fmt mixes none
        } else if constexpr (std::is_integral_v<U>) {
            return std::is_signed_v<U> ? Type::Int : Type::UInt;  // signed/unsigned char: numbers
        } else if constexpr (std::is_same_v<U, float>) {
            return Type::Float;  // its own kind: a float's shortest text is not its double's
        } else if constexpr (std::is_same_v<U, double>) {
            return Type::Double;
        } else if constexpr (std::is_same_v<U, std::nullptr_t> ||
                             (std::is_pointer_v<U> &&
                              std::is_void_v<std::remove_cv_t<std::remove_pointer_t<U>>>)) {
            return Type::Pointer;  // before text: nullptr would convert to a string_view
        } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
            return Type::String;
        } else {
            return Type::None;
        }
    }

    constexpr FormatArg() = default;
    template <class T>
    FormatArg(const T& value) : type_(TypeOf<T>()) {  // NOLINT: implicit by design
        constexpr Type type = TypeOf<T>();
        static_assert(type != Type::None,
                      "sv::Format takes integers, bool, char, float, double, text "
                      "(const char*, std::string, std::string_view) and void pointers; "
                      "convert anything else (an enum: its number; a pointer: (const void*)p)");
        if constexpr (type == Type::Bool) {
            b_ = value;
        } else if constexpr (type == Type::Char) {
            c_ = value;
        } else if constexpr (type == Type::Int) {
            i_ = static_cast<long long>(value);
        } else if constexpr (type == Type::UInt) {
            u_ = static_cast<unsigned long long>(value);
        } else if constexpr (type == Type::Float) {
            f_ = value;
        } else if constexpr (type == Type::Double) {
            d_ = value;
        } else if constexpr (type == Type::String) {
            if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>) {
                if (value == nullptr) {  // no text at all: said so, rather than read nowhere
                    s_ = {"(null)", 6};
                    return;
                }
            }
            const std::string_view s(value);
            s_ = {s.data(), s.size()};
        } else if constexpr (type == Type::Pointer) {
            p_ = value;
        }
    }

    Type type() const { return type_; }
    bool AsBool() const { return b_; }
    char AsChar() const { return c_; }
    long long AsInt() const { return i_; }
    unsigned long long AsUInt() const { return u_; }
    float AsFloat() const { return f_; }
    double AsDouble() const { return d_; }
    std::string_view AsString() const { return {s_.data, s_.size}; }
    const void* AsPointer() const { return p_; }

private:
    struct Text {
        const char* data;
        size_t size;
    };
    Type type_ = Type::None;
    union {
        bool b_;
        char c_;
        long long i_;
        unsigned long long u_;
        float f_;
        double d_;
        Text s_;
        const void* p_ = nullptr;
    };
};

// The most arguments one Format call takes.
inline constexpr size_t kMaxFormatArgs = 16;

namespace format_check {
// Each is called only by the check below on a format string with that mistake. None is
// constexpr, so the call that passed the string does not compile, and the compiler names it.
void TheFormatStringHasAnUnmatchedBrace();
void TheFormatStringHasAFieldWithNoArgument();
void TheFormatStringMixesAutomaticAndNumberedFields();
void TheFormatStringHasANamedFieldWhichFormatDoesNotTake();
void TheFormatStringGivesAWidthOrPrecisionThatIsNotAnInteger();
void TheFormatStringGivesAPresentationTypeItsArgumentCannotHave();

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsInteger(FormatArg::Type t) {
    return t == FormatArg::Type::Int || t == FormatArg::Type::UInt;
}

// Whether `presentation` (the type letter ending a replacement field; 0 for none) suits `t`.
constexpr bool Suits(FormatArg::Type t, char presentation) {
    if (presentation == 0) return true;
    constexpr std::string_view integer = "bBcdoxX";
    switch (t) {
        case FormatArg::Type::Int:
        case FormatArg::Type::UInt:
        case FormatArg::Type::Char:
            return integer.find(presentation) != std::string_view::npos;
        case FormatArg::Type::Bool:
            return presentation == 's' || integer.find(presentation) != std::string_view::npos;
        case FormatArg::Type::Float:
        case FormatArg::Type::Double:
            return std::string_view("aAeEfFgG").find(presentation) != std::string_view::npos;
        case FormatArg::Type::String:
            return presentation == 's';
        case FormatArg::Type::Pointer:
            return presentation == 'p';
        case FormatArg::Type::None:
            return false;
    }
    return false;
}

// Walks the replacement fields of `s` for arguments of the given types, the way fmt reads them.
constexpr void Check(std::string_view s, const FormatArg::Type* types, size_t count) {
    size_t next = 0;  // the next automatic field's argument
    bool automatic = false;
    bool numbered = false;
    size_t i = 0;
    // Reads an argument id at s[i] (digits, or nothing before ':' or '}') and moves past it.
    auto argument = [&]() -> size_t {
        if (i < s.size() && IsDigit(s[i])) {
            size_t n = 0;
            while (i < s.size() && IsDigit(s[i])) n = n * 10 + size_t(s[i++] - '0');
            if (automatic) TheFormatStringMixesAutomaticAndNumberedFields();
            numbered = true;
            if (n >= count) TheFormatStringHasAFieldWithNoArgument();
            return n;
        }
        if (i < s.size() && (s[i] == ':' || s[i] == '}')) {
            if (numbered) TheFormatStringMixesAutomaticAndNumberedFields();
            automatic = true;
            if (next >= count) TheFormatStringHasAFieldWithNoArgument();
            return next++;
        }
        if (i < s.size() && (IsLetter(s[i]) || s[i] == '_'))
            TheFormatStringHasANamedFieldWhichFormatDoesNotTake();
        TheFormatStringHasAnUnmatchedBrace();
        return 0;
    };
    while (i < s.size()) {
        const char c = s[i++];
        if (c == '}') {
            if (i < s.size() && s[i] == '}') {
                ++i;
                continue;
            }
            TheFormatStringHasAnUnmatchedBrace();
        }
        if (c != '{') continue;
        if (i < s.size() && s[i] == '{') {
            ++i;
            continue;
        }
        const size_t arg = argument();
        char presentation = 0;
        if (i < s.size() && s[i] == ':') {
            ++i;
            char last = 0;
            while (i < s.size() && s[i] != '}') {
                if (s[i] == '{') {  // a width or precision taken from an argument
                    ++i;
                    const size_t dynamic = argument();
                    if (dynamic < count && !IsInteger(types[dynamic]))
                        TheFormatStringGivesAWidthOrPrecisionThatIsNotAnInteger();
                    if (i >= s.size() || s[i] != '}') TheFormatStringHasAnUnmatchedBrace();
                    last = '}';
                } else {
                    last = s[i];
                }
                ++i;
            }
            if (IsLetter(last) && last != 'L') presentation = last;
        }
        if (i >= s.size() || s[i] != '}') TheFormatStringHasAnUnmatchedBrace();
        ++i;
        if (arg < count && !Suits(types[arg], presentation))
            TheFormatStringGivesAPresentationTypeItsArgumentCannotHave();
    }
}
}  // namespace format_check

// A format string made at run time (read from a file, say): Format(RuntimeFormatString{text},
// ...). Its mistakes are found when it is formatted: logged, and the format string is the text.
struct RuntimeFormatString {
    std::string_view text;
};

// A format string, checked against the types of its arguments when the call compiles.
template <class... Args>
class CheckedFormatString {
public:
    template <class S>
    requires std::is_convertible_v<const S&, std::string_view>
    consteval CheckedFormatString(const S& s) : text_(s) {  // NOLINT: implicit by design
        constexpr FormatArg::Type types[] = {FormatArg::TypeOf<Args>()..., FormatArg::Type::None};
        format_check::Check(text_, types, sizeof...(Args));
    }
    CheckedFormatString(RuntimeFormatString s) : text_(s.text) {}  // NOLINT: implicit by design

    std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

template <class... Args>
using FormatString = CheckedFormatString<std::type_identity_t<std::remove_cvref_t<Args>>...>;

// The type-erased formatting behind Format (format.cpp). `args` holds `count` arguments.
std::string VFormat(std::string_view format, const FormatArg* args, size_t count);
// Appends to `out`; allocates only when `out`'s capacity is too small for the text.
void VFormatAppend(std::string& out, std::string_view format, const FormatArg* args, size_t count);
// Writes at most `capacity` bytes to `out`, never allocating; returns the bytes written (no
// terminating zero). A longer text is cut (possibly inside a multi-byte character).
size_t VFormatTo(char* out, size_t capacity, std::string_view format, const FormatArg* args,
                 size_t count);

template <class... Args>
std::string Format(FormatString<Args...> f, const Args&... args) {
    static_assert(sizeof...(Args) <= kMaxFormatArgs, "sv::Format takes at most 16 arguments");
    const FormatArg packed[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg()};
    return VFormat(f.text(), packed, sizeof...(Args));
}

// Format, appended to `out` (its capacity kept and reused: no allocation while the text fits).
template <class... Args>
void FormatAppend(std::string& out, FormatString<Args...> f, const Args&... args) {
    static_assert(sizeof...(Args) <= kMaxFormatArgs, "sv::Format takes at most 16 arguments");
    const FormatArg packed[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg()};
    VFormatAppend(out, f.text(), packed, sizeof...(Args));
}

// Format into out[0 .. capacity) without allocating; returns the length written, a longer text
// cut at capacity. No terminating zero is written.
template <class... Args>
size_t FormatTo(char* out, size_t capacity, FormatString<Args...> f, const Args&... args) {
    static_assert(sizeof...(Args) <= kMaxFormatArgs, "sv::Format takes at most 16 arguments");
    const FormatArg packed[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg()};
    return VFormatTo(out, capacity, f.text(), packed, sizeof...(Args));
}

// The group separator of the number culture ("," by default, "." for German, a no-break space
// for French ...). At most kMaxGroupSeparatorBytes bytes of UTF-8; a longer one is cut.
inline constexpr size_t kMaxGroupSeparatorBytes = 4;
std::string_view NumberGroupSeparator();
void SetNumberGroupSeparator(std::string_view separator);

// Bytes that any "N0" text fits in (the largest double has 309 digits).
inline constexpr size_t kMaxN0Bytes = 760;

// Writes `value` as "N0" into out[0 .. capacity) without allocating and returns the length
// written. A text longer than the buffer is cut at capacity (never mid-way through a separator)
// and no terminating zero is written.
size_t FormatN0To(char* out, size_t capacity, double value, std::string_view groupSeparator);
inline size_t FormatN0To(char* out, size_t capacity, double value) {
    return FormatN0To(out, capacity, value, NumberGroupSeparator());
}

// "N0" with the culture's separator, or with an explicit one ('\0': no separators).
std::string FormatN0(double value);
std::string FormatN0(double value, char groupSeparator);

}  // namespace sv

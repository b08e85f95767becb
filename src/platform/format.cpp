#include "platform/format.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/log.h"

namespace sv {

namespace {
using FmtArgT = fmt::basic_format_arg<fmt::format_context>;

// fmt's own argument for one value: made in a one-argument store and taken out of it, which
// copies the value (text stays a reference to the caller's characters).
template <class T>
FmtArgT FmtArg(const T& value) {
    return fmt::format_args(fmt::make_format_args(value)).get(0);
}

FmtArgT FmtArg(const FormatArg& a) {
    switch (a.type()) {
        case FormatArg::Type::Bool:
            return FmtArg(a.AsBool());
        case FormatArg::Type::Char:
            return FmtArg(a.AsChar());
        case FormatArg::Type::Int:
            return FmtArg(a.AsInt());
        case FormatArg::Type::UInt:
            return FmtArg(a.AsUInt());
        case FormatArg::Type::Float:
            return FmtArg(a.AsFloat());
        case FormatArg::Type::Double:
            return FmtArg(a.AsDouble());
        case FormatArg::Type::String: {
            const std::string_view s = a.AsString();
            return FmtArg(fmt::string_view(s.data(), s.size()));
        }
        case FormatArg::Type::Pointer:
            return FmtArg(a.AsPointer());
        case FormatArg::Type::None:
            break;
    }
    return {};
}

// The call's arguments as fmt's, in `storage` (kMaxFormatArgs of them).
fmt::format_args FmtArgs(const FormatArg* args, size_t count, FmtArgT* storage) {
    if (count > kMaxFormatArgs) count = kMaxFormatArgs;
    for (size_t i = 0; i < count; ++i) storage[i] = FmtArg(args[i]);
    return fmt::format_args(storage, int(count));
}

fmt::string_view FmtView(std::string_view s) {
    return {s.data(), s.size()};
}

// One line for a format string that fmt refused; built without formatting, which is what failed.
void ReportBadFormat(std::string_view format, const char* why) {
    std::string line = "sv::Format: cannot format \"";
    line.append(format);
    line.append("\" (");
    line.append(why);
    line.append("); the format string is the text");
    Log::Write(Log::Level::Error, line);
}

// The culture's separator, kept in a fixed buffer so reading it never allocates.
char g_separator[kMaxGroupSeparatorBytes] = {','};
size_t g_separatorLength = 1;

struct Writer {
    char* out;
    size_t capacity;
    size_t length = 0;
    bool full = false;
    // Appends the whole piece or, when it does not fit, nothing more from here on.
    void Put(const char* s, size_t n) {
        if (full) return;
        if (length + n > capacity) {
            full = true;
            return;
        }
        std::memcpy(out + length, s, n);
        length += n;
    }
};
}  // namespace

std::string VFormat(std::string_view format, const FormatArg* args, size_t count) {
    FmtArgT storage[kMaxFormatArgs];
    const fmt::format_args fmtArgs = FmtArgs(args, count, storage);
    try {
        return fmt::vformat(FmtView(format), fmtArgs);
    } catch (const fmt::format_error& e) {
        ReportBadFormat(format, e.what());
        return std::string(format);
    }
}

void VFormatAppend(std::string& out, std::string_view format, const FormatArg* args, size_t count) {
    FmtArgT storage[kMaxFormatArgs];
    const fmt::format_args fmtArgs = FmtArgs(args, count, storage);
    const size_t before = out.size();
    try {
        fmt::vformat_to(std::back_inserter(out), FmtView(format), fmtArgs);
    } catch (const fmt::format_error& e) {
        out.resize(before);  // drop what was written before the mistake
        ReportBadFormat(format, e.what());
        out.append(format);
    }
}

size_t VFormatTo(char* out, size_t capacity, std::string_view format, const FormatArg* args,
                 size_t count) {
    FmtArgT storage[kMaxFormatArgs];
    const fmt::format_args fmtArgs = FmtArgs(args, count, storage);
    try {
        const auto result = fmt::vformat_to_n(out, capacity, FmtView(format), fmtArgs);
        return result.size < capacity ? result.size : capacity;
    } catch (const fmt::format_error& e) {
        ReportBadFormat(format, e.what());
        const size_t n = format.size() < capacity ? format.size() : capacity;
        if (n != 0) std::memcpy(out, format.data(), n);
        return n;
    }
}

std::string_view NumberGroupSeparator() {
    return {g_separator, g_separatorLength};
}

void SetNumberGroupSeparator(std::string_view separator) {
    size_t n =
        separator.size() < kMaxGroupSeparatorBytes ? separator.size() : kMaxGroupSeparatorBytes;
    // Cut at a character boundary: never keep the first bytes of a multi-byte character.
    while (n > 0 && n < separator.size() &&
           (static_cast<unsigned char>(separator[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(g_separator, separator.data(), n);
    g_separatorLength = n;
}

size_t FormatN0To(char* out, size_t capacity, double value, std::string_view groupSeparator) {
    Writer w{out, capacity};
    if (std::isnan(value)) {
        w.Put("NaN", 3);
        return w.length;
    }
    if (std::isinf(value)) {
        if (value < 0) w.Put("-", 1);
        w.Put("\xE2\x88\x9E", 3);  // ∞
        return w.length;
    }
    double r = std::round(value);  // half away from zero
    if (r == 0) r = 0;             // no "-0"
    char digits[kMaxN0Bytes];
    const auto result = fmt::format_to_n(digits, sizeof(digits), "{:.0f}", std::fabs(r));
    const size_t count = result.size < sizeof(digits) ? result.size : sizeof(digits);
    if (r < 0) w.Put("-", 1);
    const size_t lead = count % 3;
    for (size_t i = 0; i < count; ++i) {
        if (i != 0 && i % 3 == lead) w.Put(groupSeparator.data(), groupSeparator.size());
        w.Put(&digits[i], 1);
    }
    return w.length;
}

std::string FormatN0(double value) {
    char buffer[kMaxN0Bytes];
    return std::string(buffer, FormatN0To(buffer, sizeof(buffer), value));
}

std::string FormatN0(double value, char groupSeparator) {
    char buffer[kMaxN0Bytes];
    const std::string_view separator(&groupSeparator, groupSeparator ? 1 : 0);
    return std::string(buffer, FormatN0To(buffer, sizeof(buffer), value, separator));
}

}  // namespace sv

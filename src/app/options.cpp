#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace shopvale {

const char* UsageText() {
    return "usage: shopvale [options]\n"
           "  (no options)            play in a window; without a display, run headless\n"
           "  --headless              run without a window\n"
           "  --duration SECONDS      headless: game seconds to simulate (default 60)\n"
           "  --fast                  headless: run as fast as possible instead of in real time\n"
           "  --seed N                deterministic random numbers for simulations\n"
           "  --summary FILE|-        write the run's JSON summary to FILE or standard output\n"
           "  --frames N              windowed: render N frames, then quit\n"
           "  --screenshot FILE.png   windowed: save the last frame as a PNG\n"
           "  --help                  show this text\n";
}

namespace {
bool ParseDouble(std::string_view s, double& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}
template <class T>
bool ParseInt(std::string_view s, T& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string* error) {
    Options o;
    auto fail = [&](std::string why) -> std::optional<Options> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--duration") {
            if (!value(v) || !ParseDouble(v, o.durationSeconds) || o.durationSeconds < 0)
                return fail("--duration needs a number of seconds >= 0");
            o.durationGiven = true;
        } else if (a == "--seed") {
            uint64_t s = 0;
            if (!value(v) || !ParseInt(v, s)) return fail("--seed needs a whole number >= 0");
            o.seed = s;
        } else if (a == "--summary") {
            if (!value(v) || v.empty()) return fail("--summary needs a file name or -");
            o.summaryPath = std::string(v);
        } else if (a == "--frames") {
            if (!value(v) || !ParseInt(v, o.frames) || o.frames <= 0)
                return fail("--frames needs a whole number > 0");
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            o.screenshotPath = std::string(v);
        } else {
            return fail("unknown option '" + std::string(a) + "'");
        }
    }
    if (o.headless && (o.frames || !o.screenshotPath.empty()))
        return fail("--frames and --screenshot need the window, not --headless");
    return o;
}

}  // namespace shopvale

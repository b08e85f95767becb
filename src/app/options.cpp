#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/from_chars.h"

namespace shopvale {

const char* UsageText() {
    return "usage: shopvale [options]\n"
           "  (no options)            play in a window; without a display, run headless\n"
           "  --headless              run without a window\n"
           "  --duration SECONDS      headless: game seconds to simulate (default 60)\n"
           "  --fast                  headless: run as fast as possible instead of in real time\n"
           "  --autopilot             a built-in player stocks the shelves and serves\n"
           "  --seed N                deterministic random numbers for simulations\n"
           "  --summary FILE|-        write the run's JSON summary to FILE or standard output\n"
           "  --save-dir DIR          keep the save file and preferences in DIR\n"
           "                          (default: the XDG data directory, ~/.local/share/shopvale)\n"
           "  --frames N              windowed: render N frames, then quit\n"
           "  --screenshot FILE.png   windowed: save the last frame as a PNG\n"
           "  --expanded-store        windowed: buy every unlocker, open every stage and bring\n"
           "                          the full crowd (ahead of real time); the frames (and\n"
           "                          --frames) count from there\n"
           "  --time-server HOST[:PORT]  network time from this Daytime server (port 13 by default)\n"
           "  --help                  show this text\n";
}

namespace {
bool ParseDouble(std::string_view s, double& out) {
    const char* end = s.data() + s.size();
    auto r = sv::FromChars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}
template <class T>
bool ParseInt(std::string_view s, T& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// HOST, HOST:PORT, [IPV6] or [IPV6]:PORT. The host is a name or address without spaces.
bool ParseServer(std::string_view s, std::string& host, uint16_t& port) {
    std::string_view portText;
    if (!s.empty() && s.front() == '[') {
        const size_t close = s.find(']');
        if (close == std::string_view::npos) return false;
        host = std::string(s.substr(1, close - 1));
        std::string_view rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            portText = rest.substr(1);
            if (portText.empty()) return false;
        }
    } else {
        const size_t colon = s.find(':');
        if (colon != std::string_view::npos && s.find(':', colon + 1) != std::string_view::npos)
            return false;  // a bare IPv6 address needs brackets
        host = std::string(s.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = s.substr(colon + 1);
            if (portText.empty()) return false;
        }
    }
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (c <= ' ' || c == 0x7F || c == '/' || c == '[' || c == ']') return false;
    port = 13;
    if (!portText.empty()) {
        unsigned value = 0;
        if (!ParseInt(portText, value) || value == 0 || value > 65535) return false;
        port = uint16_t(value);
    }
    return true;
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
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--expanded-store") {
            o.expandedStore = true;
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
        } else if (a == "--save-dir") {
            if (!value(v) || v.empty()) return fail("--save-dir needs a directory");
            o.saveDir = std::string(v);
        } else if (a == "--frames") {
            if (!value(v) || !ParseInt(v, o.frames) || o.frames <= 0)
                return fail("--frames needs a whole number > 0");
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            o.screenshotPath = std::string(v);
        } else if (a == "--time-server") {
            if (!value(v) || !ParseServer(v, o.timeServerHost, o.timeServerPort))
                return fail("--time-server needs HOST or HOST:PORT (port 1-65535)");
        } else {
            return fail("unknown option '" + std::string(a) + "'");
        }
    }
    if (o.headless && (o.frames || !o.screenshotPath.empty() || o.expandedStore))
        return fail("--frames, --screenshot and --expanded-store need the window, not --headless");
    return o;
}

}  // namespace shopvale

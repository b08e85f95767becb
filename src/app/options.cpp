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
           "  --duration SECONDS      headless: game seconds to simulate (default 60, at most 1e7)\n"
           "  --fast                  headless: run as fast as possible instead of in real time\n"
           "  --autopilot             a built-in player stocks the shelves and serves\n"
           "  --seed N                deterministic random numbers for simulations\n"
           "  --summary FILE|-        write the run's JSON summary to FILE or standard output\n"
           "  --save-dir DIR          keep the save file and preferences in DIR\n"
           "                          (default: the XDG data directory, ~/.local/share/shopvale)\n"
           "  --frames N              windowed: render N frames, then quit\n"
           "  --screenshot FILE.png   windowed: save the last frame as a PNG\n"
           "  --window WxH            windowed: the window's size in pixels (default 1280x720)\n"
           "  --safe-area T,B,L,R     windowed: pixels at the top, bottom, left and right that a\n"
           "                          notch or home bar covers (default: none)\n"
           "  --status                windowed: show the status box (F3 shows and hides it)\n"
           "  --expanded-store        windowed: buy every unlocker, open every stage and bring\n"
           "                          the full crowd (ahead of real time); the frames (and\n"
           "                          --frames) count from there\n"
           "  --time-server HOST[:PORT]  network time from this Daytime server (port 13 by default)\n"
           "  --ad-settings FILE      the simulated ad network's settings (default: assets/ads/AdNetwork.json)\n"
           "  --ad-failure KIND[:RATE]  ads fail: KIND is no-fill, load or show; RATE the share of\n"
           "                          loads or shows that fail, 0 to 1 (default 1); may be repeated\n"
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
    // Stays empty only when no port was written, since both branches refuse a colon with nothing
    // after it.
    std::string_view portText;
    if (!s.empty() && s.front() == '[') {
        const size_t close = s.find(']');
        if (close == std::string_view::npos) return false;
        // For "[::1]:8013" the closing bracket is at index 4, the host becomes "::1" and the rest
        // is ":8013", which leaves "8013" as the port text.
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
        // Without a colon the position is npos, and substr then takes the whole text as the host.
        host = std::string(s.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = s.substr(colon + 1);
            if (portText.empty()) return false;
        }
    }
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (c <= ' ' || c == 0x7F || c == '/' || c == '[' || c == ']') return false;
    // Set on every call, so a later --time-server without a port does not keep the port of an
    // earlier one.
    port = 13;
    if (!portText.empty()) {
        // Wider than the port itself, so 70000 parses and is then refused by the range test before
        // the narrowing cast.
        unsigned value = 0;
        if (!ParseInt(portText, value) || value == 0 || value > 65535) return false;
        port = uint16_t(value);
    }
    return true;
}

// WxH, both whole numbers in 1..16384.
bool ParseSize(std::string_view s, int& width, int& height) {
    const size_t x = s.find('x');
    if (x == std::string_view::npos) return false;
    if (!ParseInt(s.substr(0, x), width) || !ParseInt(s.substr(x + 1), height)) return false;
    return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

// TOP,BOTTOM,LEFT,RIGHT, four whole numbers >= 0.
bool ParseInsets(std::string_view s, Options::SafeInsets& out) {
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const size_t comma = s.find(',');
        if ((comma == std::string_view::npos) != (i == 3)) return false;
        if (!ParseInt(s.substr(0, comma), values[i]) || values[i] < 0 || values[i] > 16384)
            return false;
        if (comma != std::string_view::npos) s = s.substr(comma + 1);
    }
    out = {values[0], values[1], values[2], values[3]};
    return true;
}

// KIND or KIND:RATE, KIND one of no-fill, load, show; RATE in [0, 1], 1 when left out.
bool ParseAdFailure(std::string_view s, Options& o) {
    const size_t colon = s.find(':');
    const std::string_view kind = s.substr(0, colon);
    double rate = 1;
    if (colon != std::string_view::npos &&
        (!ParseDouble(s.substr(colon + 1), rate) || rate < 0 || rate > 1))
        return false;
    if (kind == "no-fill")
        o.adNoFillRate = float(rate);
    else if (kind == "load")
        o.adLoadFailureRate = float(rate);
    else if (kind == "show")
        o.adShowFailureRate = float(rate);
    else
        return false;
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string* error) {
    Options o;
    bool windowed = false;  // an option only the window reads was given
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
            if (!value(v) || !ParseDouble(v, o.durationSeconds) || o.durationSeconds < 0 ||
                o.durationSeconds > kMaxDurationSeconds)
                return fail("--duration needs a number of seconds from 0 to 10000000");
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
        } else if (a == "--window") {
            if (!value(v) || !ParseSize(v, o.windowWidth, o.windowHeight))
                return fail("--window needs WIDTHxHEIGHT in pixels, such as 720x1280");
            windowed = true;
        } else if (a == "--safe-area") {
            Options::SafeInsets insets;
            if (!value(v) || !ParseInsets(v, insets))
                return fail("--safe-area needs TOP,BOTTOM,LEFT,RIGHT in pixels, such as 100,60,0,0");
            o.safeArea = insets;
            windowed = true;
        } else if (a == "--status") {
            o.statusOverlay = true;
            windowed = true;
        } else if (a == "--time-server") {
            if (!value(v) || !ParseServer(v, o.timeServerHost, o.timeServerPort))
                return fail("--time-server needs HOST or HOST:PORT (port 1-65535)");
        } else if (a == "--ad-settings") {
            if (!value(v) || v.empty()) return fail("--ad-settings needs a file name");
            o.adSettingsPath = std::string(v);
        } else if (a == "--ad-failure") {
            if (!value(v) || !ParseAdFailure(v, o))
                return fail("--ad-failure needs no-fill, load or show, then optionally :RATE (0 to 1)");
        } else {
            return fail("unknown option '" + std::string(a) + "'");
        }
    }
    if (o.headless && (o.frames || !o.screenshotPath.empty() || o.expandedStore))
        return fail("--frames, --screenshot and --expanded-store need the window, not --headless");
    if (o.headless && windowed)
        return fail("--window, --safe-area and --status need the window, not --headless");
    if (o.safeArea && (o.safeArea->top + o.safeArea->bottom >= o.windowHeight ||
                       o.safeArea->left + o.safeArea->right >= o.windowWidth))
        return fail("--safe-area leaves nothing of the window");
    return o;
}

}  // namespace shopvale

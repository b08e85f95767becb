// The command line of the shopvale program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace shopvale {

// The longest run the program simulates: about 116 days of game time, more than a day of machine
// time even at full speed. The game's timers keep whole-second precision up to there; far beyond,
// the frame counts overflow and a 1/60 s step no longer moves the clock.
inline constexpr double kMaxDurationSeconds = 1e7;

struct Options {
    bool headless = false;
    double durationSeconds = 60;  // headless: seconds of game time to simulate [0, kMaxDurationSeconds]
    bool durationGiven = false;
    bool fast = false;            // headless: do not pace frames to real time
    bool autopilot = false;       // the built-in player plays (simulation/autopilot.h)
    std::optional<uint64_t> seed;
    std::string summaryPath;      // "" = none, "-" = standard output
    std::string saveDir;          // "" = the game's data directory (XDG)
    int frames = 0;               // windowed: quit after this many frames (0 = play)
    bool expandedStore = false;   // windowed: open every stage, bring the full crowd (measuring)
    std::string screenshotPath;   // windowed: PNG of the last frame
    bool help = false;
    std::string timeServerHost;   // --time-server: "" = the scene's setting
    uint16_t timeServerPort = 13;
    // The simulated ad network: its settings file ("" = the one among the assets) and the
    // failure rates given with --ad-failure, which win over the file's.
    std::string adSettingsPath;
    std::optional<float> adNoFillRate, adLoadFailureRate, adShowFailureRate;
    int windowWidth = 1280;       // --window WxH: the window's size in pixels
    int windowHeight = 720;
    // --safe-area TOP,BOTTOM,LEFT,RIGHT: pixels of the window a notch, rounded corners or a
    // home bar cover, as a phone would report them (none: the whole window is safe).
    struct SafeInsets {
        int top = 0, bottom = 0, left = 0, right = 0;
    };
    std::optional<SafeInsets> safeArea;
    bool statusOverlay = false;   // --status: the run's status box from the first frame (F3)
};

// Parses argv. Returns nullopt and fills `error` for an unknown or malformed option.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string* error);
const char* UsageText();

}  // namespace shopvale

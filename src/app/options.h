// The command line of the shopvale program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace shopvale {

struct Options {
    bool headless = false;
    double durationSeconds = 60;  // headless: seconds of game time to simulate
    bool durationGiven = false;
    bool fast = false;            // headless: do not pace frames to real time
    bool autopilot = false;       // the built-in player plays (simulation/autopilot.h)
    std::optional<uint64_t> seed;
    std::string summaryPath;      // "" = none, "-" = standard output
    std::string saveDir;          // "" = the game's data directory (XDG)
    int frames = 0;               // windowed: quit after this many frames (0 = play)
    std::string screenshotPath;   // windowed: PNG of the last frame
    bool help = false;
    std::string timeServerHost;   // --time-server: "" = the scene's setting
    uint16_t timeServerPort = 13;
    // The simulated ad network: its settings file ("" = the one among the assets) and the
    // failure rates given with --ad-failure, which win over the file's.
    std::string adSettingsPath;
    std::optional<float> adNoFillRate, adLoadFailureRate, adShowFailureRate;
};

// Parses argv. Returns nullopt and fills `error` for an unknown or malformed option.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string* error);
const char* UsageText();

}  // namespace shopvale

// One run of the game: the engine with the store's assets and the "Shopvale" scene loaded.
// The window and the headless runner both start the game through this.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "platform/engine.h"
#include "platform/random.h"
#include "platform/save/auto_save.h"
#include "platform/save/preferences.h"

namespace shopvale {

inline constexpr const char* kMainScene = "Shopvale";

class GameSession {
public:
    explicit GameSession(const Options& options);
    ~GameSession();

    // Loads the data assets and the main scene. False (with the reason) on a broken file.
    bool Start(std::string* error);
    sv::Engine& engine() { return *engine_; }

private:
    // The simulated ad network from its settings file and the command line's failures.
    bool ConfigureAds(std::string* error);

    std::string adSettingsPath_;
    std::optional<float> adNoFillRate_, adLoadFailureRate_, adShowFailureRate_;
    std::unique_ptr<sv::SeededRandomSource> seeded_;
    std::unique_ptr<sv::SeededRandomSource> seededShuffles_;  // a seeded run's list shuffles
    std::unique_ptr<sv::Engine> engine_;
    std::unique_ptr<sv::AutoSave> saves_;       // the save file, restored at each scene load
    std::unique_ptr<sv::Preferences> prefs_;
};

// Headless: simulate options.durationSeconds of game time and report. Returns the exit code.
int RunHeadless(const Options& options);
// Windowed play (or N frames and a screenshot). Returns the exit code; falls back to headless
// when no display can be opened.
int RunWindowed(const Options& options);

}  // namespace shopvale

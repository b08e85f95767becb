// The chosen language is kept with the player's preferences and comes back at the next start;
// a first start speaks the system's language when the game has a table for it; the banner ad
// follows the language.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/game_session.h"
#include "economy/player_manager.h"
#include "platform/ads/ad_network.h"
#include "platform/localization.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;

TEST(LanguagePreference, TheLanguageOfASystemLocaleName) {
    struct Case {
        const char* name;
        const char* language;
    };
    const Case cases[] = {{"de_DE.UTF-8", "de"}, {"en_US", "en"}, {"de", "de"},     {"fr_FR@euro", "fr"},
                          {"C", ""},             {"C.UTF-8", ""}, {"POSIX", ""},    {"", ""},
                          {"EN_gb", "en"},       {"../x", ""},    {"german", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(sv::Localization::LanguageOfLocaleName(c.name), c.language) << c.name;
}

// Runs the game's start-up with LANG set as given (LC_ALL and LC_MESSAGES unset) and puts the
// environment back afterwards.
class LanguageStart : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("shopvale-language-" + std::to_string(getpid()));
        fs::remove_all(dir);
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(v);
            saved.push_back({v, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    void TearDown() override {
        session.reset();
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string Start(const char* lang) {
        session.reset();
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", lang, 1);
        Options options;
        options.headless = true;
        options.saveDir = dir.string();
        options.timeServerHost = "127.0.0.1";
        options.timeServerPort = 9;
        session.emplace(options);
        std::string error;
        EXPECT_TRUE(session->Start(&error)) << error;
        session->engine().Step(0.02f);
        const sv::Locale* locale = session->engine().localization().SelectedLocale();
        return locale ? locale->code : "";
    }

    fs::path dir;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    std::optional<GameSession> session;
};

TEST_F(LanguageStart, AFirstStartFollowsTheSystemWhereATableExists) {
    EXPECT_EQ(Start("de_DE.UTF-8"), "de");
    fs::remove_all(dir);
    EXPECT_EQ(Start("fr_FR.UTF-8"), "en") << "no French table: the game's own default";
    fs::remove_all(dir);
    EXPECT_EQ(Start("C.UTF-8"), "en");
}

TEST_F(LanguageStart, TheChosenLanguageComesBackAtTheNextStart) {
    ASSERT_EQ(Start("en_GB.UTF-8"), "en");
    sv::Engine& engine = session->engine();
    for (int i = 0; i < 120; ++i) engine.Step(0.02f);  // the banner arrives
    ASSERT_NE(engine.ads().visibleBanner(), nullptr);
    EXPECT_STREQ(engine.ads().visibleBanner()->CreativeText(), "Fresh deals near you - tap to learn more");
    PlayerManager::I()->SetLanguage("German");
    EXPECT_EQ(engine.localization().SelectedLocale()->code, "de");
    for (int i = 0; i < 120; ++i) engine.Step(0.02f);
    ASSERT_NE(engine.ads().visibleBanner(), nullptr);
    EXPECT_STREQ(engine.ads().visibleBanner()->CreativeText(),
                 "Frische Angebote in deiner Nähe - tippen für mehr")
        << "the banner follows the language";
    // The next start keeps the player's choice, whatever the system says.
    EXPECT_EQ(Start("en_GB.UTF-8"), "de");
    PlayerManager::I()->SetLanguage("English");
    EXPECT_EQ(Start("de_DE.UTF-8"), "en");
}

}  // namespace
}  // namespace shopvale

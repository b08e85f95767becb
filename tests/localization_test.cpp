// Localisation: lookups answered on a later frame, the locale list and its change notification,
// fallbacks for missing entries and tables, damaged files, and a lookup of the shipped tables
// through the engine.
#include "platform/localization.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "locale_files.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace shopvale {
namespace {

// Checks text lookups through sv::Localization against small JSON tables that the fixture writes
// to a folder. A lookup is queued with a callback, and engine.Step hands out the answers, so a
// test asks, steps one frame and then inspects what arrived. Ask stores each answer in a slot of
// its own, while the captured log shows which fallback was taken. The index test works without the
// fixture, since it needs a different locales.json for each case, and the last test uses the
// engine's own localization.
class LocalizationTest : public ::testing::Test {
protected:
    LocalizationTest() {
        files.Write("locales.json", R"js({"locales": [{"code": "en", "name": "English (en)"},
                                                      {"code": "de", "name": "German (de)"},
                                                      {"code": "fr"}]})js");
        files.Write("en/Menu.json",
                    R"({"play": "Play", "quit": "Quit", "only_en": "English only"})");
        files.Write("de/Menu.json", R"({"play": "Spielen", "quit": "Beenden"})");
        // The object breaks off after a comma, so the whole table fails to parse. There is no
        // en/Broken.json either, which leaves only the key as an answer.
        files.Write("fr/Broken.json", R"({"play": "Jouer", )");
        files.Write("en/Mixed.json", R"({"text": "ok", "number": 5, "list": ["a"]})");
        sv::Log::SetCapture(&log);
        engine.AddSystem(&loc);
    }
    // Takes back both pointers given out in the constructor. Members are destroyed in reverse
    // order, loc before engine, so without RemoveSystem the engine would still hold a pointer to a
    // dead system. The log capture likewise must not outlive the string.
    ~LocalizationTest() override {
        engine.RemoveSystem(&loc);
        sv::Log::SetCapture(nullptr);
    }

    // Asks for a text; the answer lands in answers[index].
    size_t Ask(const std::string& table, const std::string& key,
               const sv::Object* owner = nullptr) {
        const size_t index = answers.size();
        answers.emplace_back();
        // Captures the index and not a reference to the slot, because a later Ask can make the
        // vector reallocate before this answer arrives.
        loc.GetLocalizedString(
            table, key, [this, index](const std::string& t) { answers[index] = t; }, owner);
        return index;
    }

    // Must stay above loc, whose initialiser calls files.dir(). The constructor body writes the
    // JSON only after loc has been built.
    LocaleFiles files;
    std::string log;
    sv::Engine engine;
    sv::Localization loc{files.dir()};
    // An empty optional means the callback never ran, which an empty string could not tell apart
    // from an empty answer.
    std::vector<std::optional<std::string>> answers;
};

TEST_F(LocalizationTest, AnswersArriveOnTheNextFrameInTheOrderAsked) {
    std::vector<std::string> order;
    loc.GetLocalizedString("Menu", "play", [&](const std::string& t) {
        order.push_back(t);
        // Asked while answers are handed out: waits for the frame after.
        loc.GetLocalizedString("Menu", "quit", [&](const std::string& t2) { order.push_back(t2); });
    });
    loc.GetLocalizedString("Menu", "only_en", [&](const std::string& t) { order.push_back(t); });
    EXPECT_TRUE(order.empty()) << "never inside the call";
    // Only the two outer lookups count here; the nested one is not queued until the first answer
    // is delivered.
    EXPECT_EQ(loc.PendingCount(), 2u);
    engine.Step(0.016f);
    EXPECT_EQ(order, (std::vector<std::string>{"Play", "English only"}));
    engine.Step(0.016f);
    EXPECT_EQ(order, (std::vector<std::string>{"Play", "English only", "Quit"}));
    EXPECT_EQ(loc.PendingCount(), 0u);
}

TEST_F(LocalizationTest, LocalesComeFromTheIndexAndTheFirstIsTheDefault) {
    const auto& locales = loc.AvailableLocales();
    ASSERT_EQ(locales.size(), 3u);
    EXPECT_EQ(locales[0].name, "English (en)");
    EXPECT_EQ(locales[1].code, "de");
    EXPECT_EQ(locales[2].name, "fr") << "a locale without a name shows its code";
    ASSERT_NE(loc.SelectedLocale(), nullptr);
    EXPECT_EQ(loc.SelectedLocale()->code, "en");
}

TEST_F(LocalizationTest, ChangingTheLocaleNotifiesOnceAndLaterAnswersUseIt) {
    std::vector<std::string> changes;
    loc.SelectedLocaleChanged.AddListener([&](const sv::Locale& l) { changes.push_back(l.code); });
    // Queued while "en" is selected, so an answer of "Play" would mean the locale had been fixed
    // at the time of asking.
    const size_t before = Ask("Menu", "play");
    EXPECT_TRUE(loc.SetSelectedLocale("de"));
    EXPECT_EQ(changes, (std::vector<std::string>{"de"})) << "the notification is immediate";
    // The result says that the code is in the list, not that the selection changed.
    EXPECT_TRUE(loc.SetSelectedLocale("de"));
    EXPECT_EQ(changes.size(), 1u) << "selecting the same locale again is no change";
    EXPECT_FALSE(loc.SetSelectedLocale("xx"));
    EXPECT_FALSE(loc.SetSelectedLocale("German (de)")) << "codes, not names";
    EXPECT_EQ(loc.SelectedLocale()->code, "de");
    EXPECT_EQ(changes.size(), 1u);

    engine.Step(0.016f);
    // Answered from the locale selected when the answer is handed out.
    EXPECT_EQ(answers[before], "Spielen");
    const size_t after = Ask("Menu", "quit");
    engine.Step(0.016f);
    EXPECT_EQ(answers[after], "Beenden");
}

// One lookup that cannot be answered directly. The name becomes part of the test's name, so it
// must be unique and free of spaces; logged is a fragment to search for, not the full message.
struct MissCase {
    const char* name;
    const char* locale;
    const char* table;
    const char* key;
    const char* answer;
    const char* logged;
};

class LocalizationMissTest : public LocalizationTest,
                             public ::testing::WithParamInterface<MissCase> {};

TEST_P(LocalizationMissTest, FallsBackAndSaysSoOnce) {
    const MissCase& c = GetParam();
    ASSERT_TRUE(loc.SetSelectedLocale(c.locale));
    // Both lookups are queued before the step, so the second meets the same miss and must not log
    // it again.
    const size_t first = Ask(c.table, c.key);
    const size_t second = Ask(c.table, c.key);
    engine.Step(0.016f);
    EXPECT_EQ(answers[first], c.answer);
    EXPECT_EQ(answers[second], c.answer);
    const size_t at = log.find(c.logged);
    ASSERT_NE(at, std::string::npos) << log;
    // Searching from at + 1 finds a second occurrence, if there is one.
    EXPECT_EQ(log.find(c.logged, at + 1), std::string::npos) << "logged once: " << log;
}

// With "de" selected, "only_en" is missing from de/Menu.json and is found in the default locale,
// giving "English only"; a key found in neither comes back as itself. The path "../en/Menu" would
// lead from the en folder back to the real en/Menu.json, so "play" instead of "Play" proves that
// the name was refused and not merely missing.
INSTANTIATE_TEST_SUITE_P(
    Misses, LocalizationMissTest,
    ::testing::Values(
        MissCase{"KeyOnlyInDefault", "de", "Menu", "only_en", "English only", "using 'en'"},
        MissCase{"KeyNowhere", "de", "Menu", "nothing", "nothing", "showing the key"},
        MissCase{"KeyNowhereInDefault", "en", "Menu", "nothing", "nothing", "showing the key"},
        MissCase{"NoTable", "en", "Nowhere", "play", "play", "no table 'Nowhere'"},
        MissCase{"DamagedTable", "fr", "Broken", "play", "play", "Broken.json is not valid JSON"},
        MissCase{"NotATextEntry", "en", "Mixed", "number", "number",
                 "entry 'number' is not a text"},
        MissCase{"TableNameLeavesTheFolder", "en", "../en/Menu", "play", "play",
                 "is not a file name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalizationTest, TextEntriesNextToBadOnesStillWork) {
    const size_t ok = Ask("Mixed", "text");
    engine.Step(0.016f);
    EXPECT_EQ(answers[ok], "ok");
}

TEST_F(LocalizationTest, AnswersForDestroyedOwnersAndCancelledLookupsAreDropped) {
    sv::GameObject* panel = engine.scene().CreateGameObject("panel");
    const size_t owned = Ask("Menu", "play", panel);
    const size_t kept = Ask("Menu", "quit", panel);
    int cancelledCalls = 0;
    const sv::LookupId cancelled =
        loc.GetLocalizedString("Menu", "play", [&](const std::string&) { ++cancelledCalls; });
    loc.Cancel(cancelled);
    // Destroy only marks the panel, so it still counts as alive when the step delivers its two
    // answers.
    engine.scene().Destroy(panel);
    engine.Step(0.016f);  // destroyed at the end of this frame, after the answers
    EXPECT_EQ(answers[owned], "Play");
    EXPECT_EQ(answers[kept], "Quit");
    EXPECT_EQ(cancelledCalls, 0);

    // An owner asked in one frame's update and destroyed in it is gone by the next frame.
    sv::GameObject* gone = engine.scene().CreateGameObject("gone");
    const size_t dropped = Ask("Menu", "play", gone);
    engine.scene().Destroy(gone);
    // Runs the removal by hand, so the owner is already gone when the next step reaches its
    // lookup.
    engine.scene().ProcessDestroys();  // the end of that frame
    engine.Step(0.016f);
    EXPECT_FALSE(answers[dropped].has_value());
}

TEST(LocalizationIndex, MissingOrDamagedIndexGivesNoLocalesAndKeysAsAnswers) {
    struct Case {
        const char* name;
        const char* index;  // nullptr = no file
        const char* logged;
    };
    for (const Case& c :
         {Case{"Missing", nullptr, "cannot open"}, Case{"Damaged", "{", "is not valid JSON"},
          Case{"NoList", R"({"languages": []})", "needs a \"locales\" list"},
          Case{"EscapingCode", R"({"locales": [{"code": ".."}]})", "is not a folder name"}}) {
        LocaleFiles files;
        // A null index leaves the folder without locales.json.
        if (c.index) files.Write("locales.json", c.index);
        std::string log;
        // Set before loc is constructed, so a message is caught whether the index is read at once
        // or on first use.
        sv::Log::SetCapture(&log);
        sv::Localization loc(files.dir());
        EXPECT_TRUE(loc.AvailableLocales().empty()) << c.name;
        EXPECT_EQ(loc.SelectedLocale(), nullptr) << c.name;
        // Resolve returns its text directly, so no engine or frame is needed. With no locale
        // selected, the key is all that can be shown.
        EXPECT_EQ(loc.Resolve("Menu", "play"), "play") << c.name;
        // Released before the string goes out of scope at the end of the iteration. The checks
        // above are EXPECTs, which do not return early, so this line is still reached when one
        // fails.
        sv::Log::SetCapture(nullptr);
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    }
}

// --- The shipped tables (their content is checked in localization_content_test.cpp) ------------

TEST(ShippedLocales, LookupThroughTheEngineArrivesAFrameLater) {
    // Nothing is registered here: the engine steps its own localization.
    sv::Engine engine;
    std::string text;
    engine.localization().GetLocalizedString("Settings", "confirm",
                                             [&](const std::string& t) { text = t; });
    EXPECT_TRUE(text.empty());
    engine.Step(0.016f);
    EXPECT_EQ(text, "Confirm");
}

}  // namespace
}  // namespace shopvale

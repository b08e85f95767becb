// Analytics: the JSON-lines sink in a real temporary folder, consent gating of data collection,
// the asynchronous initialisation with its consent-check error, and the game's three events.
#include "platform/analytics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/analytics_manager.h"
#include "core/bootstrap_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/utc_clock.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;

// Drives the analytics sink and its manager against a real temporary folder, a hand-set clock and
// a captured log. The fixture points the engine's sink at a data folder below dir; tests then
// record events, flush them and read the file back through Lines, or build a scene with StartStore
// and step the engine until the manager has its answer. Collection has to be on before an event is
// kept, and the files, counters and log text show the outcome. Clock and log go in through static
// setters, so the destructor takes them out again.
class AnalyticsTest : public ::testing::Test {
protected:
    // The process id and the test name in the path keep tests that run at the same time out of
    // each other's files.
    AnalyticsTest()
        : dir(fs::temp_directory_path() /
              ("shopvale-analytics-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          clock(std::chrono::sys_days{std::chrono::May / 1 / 2026} + std::chrono::hours(10)) {
        // Some tests assert that dir does not exist, so a folder left by an earlier run has to go
        // first.
        fs::remove_all(dir);
        sv::AnalyticsSettings settings;
        settings.directory = (dir / "data").string();
        engine.analytics().Configure(settings);
        sv::UtcClock::SetSource(&clock);
        sv::Log::SetCapture(&log);
    }
    ~AnalyticsTest() override {
        sv::Log::SetCapture(nullptr);
        sv::UtcClock::SetSource(nullptr);
        fs::remove_all(dir);
    }

    sv::Analytics& sink() { return engine.analytics(); }

    // Reads the file back as one JSON value per line. Parsing runs with exceptions off, so a bad
    // line fails the expectation and prints its text instead of ending the test. A file that does
    // not exist gives an empty list.
    std::vector<nlohmann::json> Lines() {
        std::vector<nlohmann::json> out;
        std::ifstream in(sink().FilePath());
        for (std::string line; std::getline(in, line);) {
            out.push_back(nlohmann::json::parse(line, nullptr, false));
            EXPECT_FALSE(out.back().is_discarded()) << line;
        }
        return out;
    }

    // The managers of the store: the bootstrap starts the analytics manager.
    AnalyticsManager* StartStore() {
        sv::Scene& s = engine.scene();
        s.BeginLoad();
        auto* manager = s.CreateGameObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        // The bootstrap gets its list before FinishLoad, so the manager is already in it when the
        // scene starts.
        s.CreateGameObject("Bootstrap")->AddComponent<BootstrapManager>()->InitList() = {manager};
        s.FinishLoad();
        return manager;
    }

    fs::path dir;
    sv::ManualUtcSource clock;
    std::string log;
    // Declared last and so destroyed first, while the clock and the log string still exist.
    sv::Engine engine;
};

TEST_F(AnalyticsTest, NothingIsStoredBeforeConsent) {
    sink().RecordEvent("shelfUpgraded", {{"shelfName", std::string("Shelf")}});
    // Flushing with nothing queued counts as success, and it must not create the folder either.
    EXPECT_TRUE(sink().Flush());
    EXPECT_FALSE(fs::exists(dir)) << "not even the folder is made without consent";
    EXPECT_EQ(sink().droppedCount(), 1u);
    EXPECT_EQ(sink().writtenCount(), 0u);

    sink().StartDataCollection();
    sink().RecordEvent("shelfUpgraded", {{"shelfName", std::string("Shelf 2")}});
    ASSERT_TRUE(sink().Flush());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "shelfUpgraded");
    EXPECT_EQ(lines[0]["params"]["shelfName"], "Shelf 2");
    // The time is the manual clock's start, 10:00 on 1 May 2026, so the text can be compared
    // exactly.
    EXPECT_EQ(lines[0]["time"], "2026-05-01T10:00:00Z");

    // After stopping, new events are dropped again; what was kept stays.
    sink().StopDataCollection();
    sink().RecordEvent("late", {});
    sink().Flush();
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(AnalyticsTest, EventsAreAppendedAsOneJsonObjectPerLine) {
    sink().StartDataCollection();
    // The quote and the newline must be escaped in the file: a raw newline would split the object
    // over two lines and Lines would fail to parse both.
    sink().RecordEvent("a", {{"text", std::string("quote \" and\nnewline")},
                             {"f", 2.5},
                             {"i", int64_t(7)},
                             {"b", true}});
    sink().Flush();
    clock.Advance(std::chrono::seconds(90));
    sink().RecordEvent("b", {});
    // These bytes are not valid UTF-8. The event must still come out as a line that parses, not be
    // lost or make the writer throw.
    sink().RecordEvent("c", {{"name", std::string("\xff\xfe broken utf-8")}});
    sink().Flush();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["params"]["text"], "quote \" and\nnewline");
    EXPECT_DOUBLE_EQ(lines[0]["params"]["f"].get<double>(), 2.5);
    EXPECT_EQ(lines[0]["params"]["i"], 7);
    EXPECT_EQ(lines[0]["params"]["b"], true);
    // 10:00:00 plus the 90 seconds advanced above.
    EXPECT_EQ(lines[1]["time"], "2026-05-01T10:01:30Z");
    EXPECT_TRUE(lines[1]["params"].is_object());
    EXPECT_EQ(lines[0]["seq"], 1);
    // The sequence number runs on across the two flushes: 1 in the first, then 2 and 3 in the
    // second.
    EXPECT_EQ(lines[2]["seq"], 3);
    EXPECT_EQ(sink().writtenCount(), 3u);
}

TEST_F(AnalyticsTest, QueueIsBoundedAndAnUnwritableFileKeepsTheEvents) {
    sv::AnalyticsSettings settings = sink().settings();
    settings.maxQueuedEvents = 3;
    // The data folder is a file: nothing can be written under it.
    fs::create_directories(dir);
    std::ofstream(dir / "data") << "not a folder";
    sink().Configure(settings);
    sink().StartDataCollection();
    // Five events meet room for three, so three stay queued and two are counted as dropped.
    for (int i = 0; i < 5; ++i) sink().RecordEvent("e", {});
    EXPECT_EQ(sink().queuedCount(), 3u);
    EXPECT_EQ(sink().droppedCount(), 2u);
    EXPECT_FALSE(sink().Flush());
    EXPECT_NE(log.find("cannot open"), std::string::npos) << log;
    // A failed flush must leave the queue as it was, or the retry below would have nothing to
    // write.
    EXPECT_EQ(sink().queuedCount(), 3u);
    // The folder comes back: the kept events are written.
    fs::remove(dir / "data");
    // The sink makes the missing folder itself on this second try.
    EXPECT_TRUE(sink().Flush());
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(AnalyticsTest, InitialisationAnswersOnALaterFrame) {
    struct Case {
        const char* name;
        bool consentRequired;
        bool collecting;
        bool dataPathIsAFile;
        sv::AnalyticsInitStatus status;
    };
    for (const Case& c :
         {Case{"ConsentMissing", true, false, false, sv::AnalyticsInitStatus::ConsentCheckError},
          Case{"ConsentGiven", true, true, false, sv::AnalyticsInitStatus::Ok},
          Case{"NoConsentNeeded", false, false, false, sv::AnalyticsInitStatus::Ok},
          Case{"Unusable", true, true, true, sv::AnalyticsInitStatus::Failed}}) {
        // Each case has its own engine and its own subfolder, so neither consent nor files carry
        // over to the next one.
        sv::Engine e;
        sv::AnalyticsSettings settings;
        settings.directory = (dir / c.name / "data").string();
        settings.consentRequired = c.consentRequired;
        if (c.dataPathIsAFile) {
            fs::create_directories(dir / c.name);
            std::ofstream(dir / c.name / "data") << "x";
        }
        e.analytics().Configure(settings);
        if (c.collecting) e.analytics().StartDataCollection();
        std::optional<sv::AnalyticsInitResult> result;
        e.analytics().Initialize([&](const sv::AnalyticsInitResult& r) { result = r; });
        // The callback must not run inside Initialize; the answer arrives only with the next Step.
        EXPECT_FALSE(result) << c.name;
        e.Step(0.016f);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, c.status) << c.name << ": " << result->message;
    }
}

TEST_F(AnalyticsTest, ManagerLogsTheConsentCheckAndStartsCollectingOnlyOnConsent) {
    AnalyticsManager* manager = StartStore();
    // StartStore alone does not finish the manager's start-up, because the sink answers during the
    // first Step.
    EXPECT_FALSE(manager->InitializationDone());
    engine.Step(0.016f);
    EXPECT_TRUE(manager->InitializationDone());
    // Missing consent is logged but still lets the initialisation finish, unlike the failure
    // tested at the end, where InitializationDone stays false.
    EXPECT_NE(log.find("Analytics: consent check"), std::string::npos) << log;
    EXPECT_EQ(log.find("Routine"), std::string::npos) << "the routine ended normally:\n" << log;
    EXPECT_FALSE(manager->Collecting());
    EXPECT_FALSE(sink().collecting());

    // The events are handed over without consent, but nothing is kept.
    sv::GameObject* shelf = engine.scene().CreateGameObject("Shelf_Fruits");
    manager->UpgradeCustomEvent(shelf);
    AnalyticsManager::SendAdMoneyEvent(30.0f);
    EXPECT_FALSE(fs::exists(sink().FilePath()));
    // The shelf event and the ad money event above, both dropped for lack of consent.
    EXPECT_EQ(sink().droppedCount(), 2u);

    manager->GiveConsent(true);  // the player said 13 or more
    EXPECT_TRUE(manager->Collecting());
    EXPECT_TRUE(sink().collecting());
    manager->UpgradeCustomEvent(shelf);
    AnalyticsManager::SendAdMoneyEvent(200.5f);
    AnalyticsManager::SendShelfUpgradeAdEvent(42);
    // Every send is flushed at once: the file already holds all three.
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "shelfUpgraded");
    EXPECT_EQ(lines[0]["params"], nlohmann::json({{"shelfName", "Shelf_Fruits"}}));
    EXPECT_EQ(lines[1]["event"], "Get Ad Money");
    EXPECT_DOUBLE_EQ(lines[1]["params"]["Reward Money"].get<double>(), 200.5);
    EXPECT_EQ(lines[2]["event"], "Shelf Upgrade Ad");
    EXPECT_EQ(lines[2]["params"]["Seconds Saved"], 42);
    // The seconds must stay an integer in the JSON; a comparison with 42 alone would also accept
    // 42.0.
    EXPECT_TRUE(lines[2]["params"]["Seconds Saved"].is_number_integer());

    engine.NotifyQuit();
    EXPECT_FALSE(sink().collecting()) << "collection stops at quit";
}

TEST_F(AnalyticsTest, ManagerWithoutConsentNeverStartsOrStopsCollection) {
    AnalyticsManager* manager = StartStore();
    engine.Step(0.016f);
    manager->GiveConsent(false);  // the player said 12
    EXPECT_FALSE(sink().collecting());
    // A null shelf must be tolerated too. Neither this call nor the quit below may create the
    // folder.
    manager->UpgradeCustomEvent(nullptr);
    engine.NotifyQuit();
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(AnalyticsTest, ConsentBeforeTheInitialisationAnswerMeansNoConsentError) {
    AnalyticsManager* manager = StartStore();
    // Comes before the first Step, so the sink is already collecting when it answers and the
    // consent check has nothing to report.
    manager->GiveConsent(true);  // the stored age is applied during start-up
    engine.Step(0.016f);
    EXPECT_TRUE(manager->InitializationDone());
    EXPECT_EQ(log.find("consent check"), std::string::npos) << log;
}

TEST_F(AnalyticsTest, ManagerEndsItsStartUpWithAnyOtherInitialisationError) {
    fs::create_directories(dir);
    // A plain file where the data folder should be makes the sink unusable. No consent is given
    // here either, yet the failure is what gets reported, not the consent check.
    std::ofstream(dir / "data") << "not a folder";
    AnalyticsManager* manager = StartStore();
    engine.Step(0.016f);
    EXPECT_FALSE(manager->InitializationDone());
    EXPECT_NE(log.find("analytics initialisation failed"), std::string::npos) << log;
}

}  // namespace
}  // namespace shopvale

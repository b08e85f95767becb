// The game's saving: when SaveManager saves, how CollectorSaver rebuilds shelf contents, and the
// progress reset. A small store scene on real files (a temporary asset folder holding the
// "Shopvale" scene and a temporary data folder for the save), driven by the engine clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "products/level_manager.h"
#include "core/game_manager.h"
#include "economy/player_manager.h"
#include "services/sounds_manager.h"
#include "persistence/collector_saver.h"
#include "persistence/reset_game.h"
#include "persistence/save_manager.h"
#include "platform/pool.h"
#include "platform/save/preferences.h"
#include "platform/time.h"
#include "products/collectible.h"
#include "products/shelf.h"
#include "save_fixture.h"
#include "store_world.h"

namespace shopvale::savetest {
namespace {

// The store: managers, one shopper-facing shelf of apples whose board holds `places` apples, and
// the shelf's saver.
std::string StoreScene(int places, bool inClosedStage = false) {
    // PLACES, STAGE_OPEN and STAGE_CLOSE are plain-text markers filled in below, so the string is
    // not valid JSON until all three are replaced. The persistentId values tie objects to their
    // entries in the save: "shelf-1" is the key that the hand-written saves in later tests use.
    std::string s = R"({ "scene": "Shopvale", "objects": [
      { "id": "boot", "components": [ { "type": "BootstrapManager",
          "fields": { "_initList": ["game", "sounds", "catalogue", "registry", "money", "saver"] } } ] },
      { "id": "managers", "children": [
          { "id": "gameObject", "components": [ { "type": "GameManager", "id": "game" } ] },
          { "id": "soundsObject", "persistentId": "SoundsManager", "components": [ { "type": "SoundsManager", "id": "sounds" } ] },
          { "id": "catalogueObject", "components": [ { "type": "CollectiblesManager", "id": "catalogue" } ] },
          { "id": "registryObject", "components": [ { "type": "LevelManager", "id": "registry" } ] },
          { "id": "moneyObject", "persistentId": "PlayerManager", "components": [ { "type": "PlayerManager", "id": "money" } ] },
          { "id": "saveObject", "components": [ { "type": "SaveManager", "id": "saver" } ] } ] },
      STAGE_OPEN{ "id": "shelf", "name": "Shelf", "persistentId": "shelf-1", "position": [3, 0, 0], "components": [
          { "type": "Shelf", "fields": { "_mainCollectible": "test.apple", "_shelfSpaces": ["board"], "_visitorsCanTake": true } },
          { "type": "CollectorSaver" } ],
        "children": [ { "id": "board", "components": [ { "type": "ShelfSpace",
            "fields": { "_spaceSize": [3.0, 0.4, 0.25], "_maxItemsX": PLACES } } ] } ] }STAGE_CLOSE ] })";
    // The lengths 6, 10 and 11 must match the markers exactly, and each marker is replaced once,
    // at its first occurrence. If a marker were renamed in the text alone, find would return npos
    // and replace would throw std::out_of_range.
    s.replace(s.find("PLACES"), 6, std::to_string(places));
    // For a closed stage the shelf becomes a child of an inactive object. The opening text leaves
    // one array and one object open, which the " ] }" put in place of STAGE_CLOSE closes again.
    s.replace(s.find("STAGE_OPEN"), 10,
              inClosedStage ? R"({ "id": "stage", "name": "Stage", "active": false, "children": [ )"
                            : "");
    s.replace(s.find("STAGE_CLOSE"), 11, inClosedStage ? " ] }" : "");
    return s;
}

sv::EngineSettings SettingsWithAssets(const TempDir& assets) {
    sv::EngineSettings s;
    s.assetDir = assets.path();
    return s;
}

class StoreSaveTest : public ::testing::Test {
protected:
    // The engine is built from the path of `assets`, so `assets` has to stay declared before
    // `engine`: members are constructed in declaration order, whatever the initializer list says.
    StoreSaveTest() : engine(SettingsWithAssets(assets)) {
        sv::Log::SetCapture(&log);
        std::string error;
        EXPECT_TRUE(engine.assets().LoadJson(testing::kTestProducts, "test_products.json", &error))
            << error;
        // The save and the preferences share the data folder but use separate files, SaveFile.es3
        // and Preferences.json.
        saves = std::make_unique<sv::AutoSave>(data.path());
        prefs = std::make_unique<sv::Preferences>(data.path());
        // The engine gets a raw pointer while the fixture keeps ownership, so the destructor has
        // to take the system out again.
        engine.AddSystem(saves.get());
        UseScene(StoreScene(8));
    }
    ~StoreSaveTest() override {
        // Members are destroyed in reverse order, so `saves` would go before `engine`. Removing it
        // first keeps the engine from holding a pointer to a destroyed system. The log capture is
        // switched off for a similar reason: it points at a member that is about to disappear.
        engine.RemoveSystem(saves.get());
        saves.reset();
        sv::Log::SetCapture(nullptr);
    }

    // What assets/scenes/Shopvale.json holds from now on (an update of the game may change it).
    void UseScene(const std::string& json) {
        std::filesystem::create_directories(assets.File("scenes"));
        WriteText(assets.File("scenes/Shopvale.json"), json);
    }
    // A start of the game: the store scene loads (and the save is restored).
    void Start() {
        std::string error;
        ASSERT_TRUE(engine.LoadScene("Shopvale", &error)) << error;
        shelf = engine.scene().FindObjectOfType<Shelf>(true);
        saver = engine.scene().FindObjectOfType<CollectorSaver>(true);
        ASSERT_NE(shelf, nullptr);
    }
    CollectibleSO* Product(const char* id) { return engine.assets().Get<CollectibleSO>(id); }
    void Fill(CollectibleSO* so, int n) {
        for (int i = 0; i < n; ++i) {
            Collectible* item = so->Spawn({}, sv::Quaternion::identity());
            ASSERT_NE(shelf->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                            /*ignoreLimits=*/false),
                      nullptr);
        }
    }
    // Frames of 20 ms real time until `seconds` of real time have passed.
    void Run(double seconds) {
        for (int i = 0, n = int(std::lround(seconds / 0.02)); i < n; ++i) engine.Step(0.02f);
    }
    std::string SavePath() const { return data.File("SaveFile.es3"); }
    std::string PrefsPath() const { return data.File("Preferences.json"); }

    TempDir assets;
    TempDir data;
    std::string log;
    sv::Engine engine;
    std::unique_ptr<sv::AutoSave> saves;
    std::unique_ptr<sv::Preferences> prefs;
    Shelf* shelf = nullptr;
    CollectorSaver* saver = nullptr;
};

// ---------------------------------------------------------------------------------------------
// SaveManager
// ---------------------------------------------------------------------------------------------

TEST_F(StoreSaveTest, TheFirstStartIsANewGameAndThirtySecondsOfPlayWriteTheSave) {
    Start();
    EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), PlayerManager::kStartingMoney);
    PlayerManager::I()->AddMoney(20, {}, /*showNotification=*/false, /*earned=*/true);
    Run(29.5);
    saves->WaitForBackgroundSaves();
    EXPECT_FALSE(Exists(SavePath())) << "not before 30 s";
    Run(1.0);
    saves->WaitForBackgroundSaves();
    ASSERT_TRUE(Exists(SavePath()));
    EXPECT_LT(SaveManager::I()->timer, 1.0f) << "the timer starts again";

    Start();  // the next start
    EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), 100);
    EXPECT_FLOAT_EQ(PlayerManager::I()->EarnedMoney(), 20);
}

TEST_F(StoreSaveTest, ThePeriodicSaveCountsGameTimeSoItStretchesWhileThePauseIsOn) {
    Start();
    GameManager::I()->PauseGame(/*pause=*/true, /*playMusic=*/true);
    Run(0.1);
    ASSERT_FLOAT_EQ(sv::Time::timeScale(), GameManager::kPausedTimeScale);
    Run(60);  // a minute of real time is 0.6 s of game time
    saves->WaitForBackgroundSaves();
    EXPECT_FALSE(Exists(SavePath()));
    EXPECT_NEAR(SaveManager::I()->timer, 0.6, 0.05);

    GameManager::I()->PauseGame(/*pause=*/false, /*playMusic=*/true);
    Run(30);
    saves->WaitForBackgroundSaves();
    EXPECT_TRUE(Exists(SavePath()));
}

TEST_F(StoreSaveTest, PausingAndResumingTheApplicationSaveAtOnce) {
    Start();
    PlayerManager::I()->AddMoney(5, {}, /*showNotification=*/false, /*earned=*/false);
    engine.SetApplicationPaused(true);  // switching away from the game
    ASSERT_TRUE(Exists(SavePath())) << "written before the call returns";
    PlayerManager::I()->AddMoney(10, {}, /*showNotification=*/false, /*earned=*/false);
    engine.SetApplicationPaused(false);
    Start();
    EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), 95)
        << "the resume save has the later balance";
}

// ---------------------------------------------------------------------------------------------
// CollectorSaver
// ---------------------------------------------------------------------------------------------

struct ShelfCase {
    const char* name;
    int savedItems;  // apples on the shelf when the game saved (8 places then)
    int placesNow;   // places on the shelf in the next build's scene
    // The smaller of savedItems and placesNow.
    int expectedItems;
};

class CollectorSaverRestore : public StoreSaveTest,
                              public ::testing::WithParamInterface<ShelfCase> {};

TEST_P(CollectorSaverRestore, RebuildsTheShelfCappedAtItsCapacity) {
    const ShelfCase& c = GetParam();
    Start();
    Fill(Product("test.apple"), c.savedItems);
    // The saver's count follows the shelf as items are added, with no frame in between, so SaveNow
    // can come straight after filling.
    EXPECT_EQ(saver->countedCollectibles, c.savedItems);
    ASSERT_TRUE(saves->SaveNow());

    // The scene is swapped after saving and before the restart, so the old count meets the new
    // number of places.
    UseScene(StoreScene(c.placesNow));
    Start();
    EXPECT_EQ(shelf->Limit(), c.placesNow);
    EXPECT_EQ(shelf->Count(), c.expectedItems);
    for (Collectible* item : shelf->Objects()) {
        EXPECT_EQ(item->Name(), CollectibleName::Apple);
        ShelfPlace* place = shelf->PlaceOf(item);
        ASSERT_NE(place, nullptr) << "every restored item rests on a place";
        EXPECT_LT(item->transform()->localPosition().Magnitude(), 1e-5f) << "laid out at once";
    }
    LevelManager* registry = LevelManager::I();
    EXPECT_EQ(registry->AvailableCollectiblesCounter(), c.expectedItems)
        << "the shoppers' counter follows";
    EXPECT_EQ(registry->CountAvailableCollectibles(), c.expectedItems);
    // With 7 apples saved and 5 places, 5 apples plus the shelf's own places are on loan. An apple
    // spawned beyond the limit and not given back would raise the number.
    EXPECT_EQ(engine.pool().TakenCount(), c.expectedItems + shelf->ShelfPlaces().size())
        << "no copy is left outside the shelf (the pool also lends the shelf its places)";
    EXPECT_EQ(saver->countedCollectibles, c.savedItems)
        << "the saved count stays in the field until the next change";

    // Restarting again is stable.
    ASSERT_TRUE(saves->SaveNow());
    // Whether the second save holds 7 or 5, the cap of 5 places gives the same shelf, so repeated
    // restarts neither lose nor add items.
    Start();
    EXPECT_EQ(shelf->Count(), c.expectedItems);
    EXPECT_EQ(LevelManager::I()->AvailableCollectiblesCounter(), c.expectedItems);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// contain no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, CollectorSaverRestore,
                         ::testing::Values(ShelfCase{"MoreThanTheNewCapacity", 7, 5, 5},
                                           ShelfCase{"WithinCapacity", 3, 5, 3},
                                           ShelfCase{"Full", 8, 8, 8}, ShelfCase{"Empty", 0, 5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreSaveTest, ASavedProductReplacesTheScenesProduct) {
    Start();
    ASSERT_TRUE(shelf->SetNewCollectible(Product("test.jam"), nullptr, true, nullptr));
    // The recorded kind changes with the product itself, before any jam is on the shelf, so an
    // empty shelf also remembers its product.
    EXPECT_EQ(saver->SavedCollectibleName(), CollectibleName::Jam);
    Fill(Product("test.jam"), 4);
    ASSERT_TRUE(saves->SaveNow());
    Start();
    ASSERT_NE(shelf->MainCollectible(), nullptr);
    EXPECT_EQ(shelf->MainCollectible()->Name(), CollectibleName::Jam);
    EXPECT_EQ(shelf->Count(), 4);
}

TEST_F(StoreSaveTest, ADefaultKindKeepsTheScenesProductAndSpawnsNothing) {
    // A save from before this shelf's product was recorded: kind Default, yet a count.
    WriteText(
        SavePath(),
        R"({"format":"shopvale-save","version":2,"keys":{"AutoSave":{"shelf-1":{"CollectorSaver":{
        "countedCollectibles":{"type":"int","value":6},"_collectibleName":{"type":"int","value":0}}}}}})");
    Start();
    // The count of 6 is not applied to the scene's apples, because the save does not say what
    // those 6 items were.
    EXPECT_EQ(shelf->Count(), 0);
    EXPECT_EQ(shelf->MainCollectible(), Product("test.apple"));
    EXPECT_EQ(saver->SavedCollectibleName(), CollectibleName::Apple)
        << "it now records the shelf's product";
    // Only the shelf's places are on loan, so no item was spawned and then left behind.
    EXPECT_EQ(engine.pool().TakenCount(), shelf->ShelfPlaces().size());
}

TEST_F(StoreSaveTest, AnUnknownSavedKindRestoresNothing) {
    WriteText(
        SavePath(),
        R"({"format":"shopvale-save","version":2,"keys":{"AutoSave":{"shelf-1":{"CollectorSaver":{
        "countedCollectibles":{"type":"int","value":4},"_collectibleName":{"type":"int","value":909}}}}}})");
    Start();
    EXPECT_EQ(shelf->Count(), 0);
    EXPECT_EQ(shelf->MainCollectible(), Product("test.apple")) << "the scene's product stays";
    EXPECT_EQ(saver->countedCollectibles, 4) << "the count stays in the field";
    EXPECT_TRUE(log.find("saved product 909 is not in the catalogue") != std::string::npos) << log;
}

TEST_F(StoreSaveTest, AShelfInAStageThatOpensLaterIsRestoredOnceWhenItOpens) {
    // Six places leave room for the 4 saved items, so the cap plays no part in this test.
    UseScene(StoreScene(6, true));  // the shelf sits in a closed stage
    WriteText(
        SavePath(),
        R"({"format":"shopvale-save","version":2,"keys":{"AutoSave":{"shelf-1":{"CollectorSaver":{
        "countedCollectibles":{"type":"int","value":4},"_collectibleName":{"type":"int","value":501}}}}}})");
    Start();
    EXPECT_EQ(shelf->Count(), 0);
    sv::GameObject* stage = engine.scene().Find("Stage");
    ASSERT_NE(stage, nullptr);
    stage->SetActive(true);
    // No frame runs between opening the stage and this check: the restore happens within
    // SetActive.
    EXPECT_EQ(shelf->Count(), 4);
    EXPECT_EQ(LevelManager::I()->AvailableCollectiblesCounter(), 4);
    stage->SetActive(false);
    stage->SetActive(true);
    EXPECT_EQ(shelf->Count(), 4) << "enabling again does not add the items twice";
    EXPECT_EQ(LevelManager::I()->AvailableCollectiblesCounter(), 4);
}

TEST_F(StoreSaveTest, ASaverWithoutAContainerRemovesItsObject) {
    Start();
    sv::GameObject* lonely = engine.scene().CreateGameObject("Lonely");
    lonely->AddComponent<CollectorSaver>();
    // The removal is checked after a full frame, since the saver only has to be gone by then, not
    // right after AddComponent.
    engine.Step(0.02f);
    EXPECT_EQ(engine.scene().Find("Lonely"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The reset
// ---------------------------------------------------------------------------------------------

TEST_F(StoreSaveTest, ResetDeletesTheSaveAndThePreferencesAndReloadsAFreshStore) {
    Start();
    PlayerManager::I()->AddMoney(500, {}, /*showNotification=*/false, /*earned=*/true);
    Fill(Product("test.apple"), 3);
    prefs->SetInt("quality", 2);
    ASSERT_TRUE(prefs->Save());
    ASSERT_TRUE(saves->SaveNow());
    ASSERT_TRUE(saves->SaveNow());  // and a backup
    ASSERT_TRUE(Exists(SavePath()) && Exists(PrefsPath()) && Exists(data.File("SaveFile.es3.bak")));

    // The settings panel is open: the game is paused. And the periodic save is due this frame.
    GameManager::I()->PauseGame(/*pause=*/true, /*playMusic=*/true);
    Run(0.1);
    ASSERT_FLOAT_EQ(sv::Time::timeScale(), GameManager::kPausedTimeScale);
    SaveManager::I()->timer = 1000;
    const uint32_t loads = engine.sceneLoadCount();

    ResetGame();
    EXPECT_FALSE(Exists(SavePath()));
    EXPECT_FALSE(Exists(data.File("SaveFile.es3.bak")));
    EXPECT_FALSE(Exists(PrefsPath()));
    EXPECT_EQ(prefs->size(), 0u);

    engine.Step(0.02f);  // the reload happens at the end of this frame
    saves->WaitForBackgroundSaves();
    EXPECT_EQ(engine.sceneLoadCount(), loads + 1);
    EXPECT_EQ(engine.sceneName(), "Shopvale");
    EXPECT_FALSE(Exists(SavePath())) << "the old store's values were not saved again";
    EXPECT_FLOAT_EQ(PlayerManager::I()->CollectedMoney(), PlayerManager::kStartingMoney);
    EXPECT_FLOAT_EQ(PlayerManager::I()->EarnedMoney(), 0);
    shelf = engine.scene().FindObjectOfType<Shelf>(true);
    EXPECT_EQ(shelf->Count(), 0);
    EXPECT_EQ(LevelManager::I()->AvailableCollectiblesCounter(), 0);
    EXPECT_FLOAT_EQ(sv::Time::timeScale(), 1.0f) << "the fresh store runs at normal speed";
    EXPECT_FALSE(GameManager::I()->Paused());

    Run(31);
    saves->WaitForBackgroundSaves();
    EXPECT_TRUE(Exists(SavePath())) << "and saves again as a new game";
}

TEST(Preferences, KeepTheirValuesInTheirOwnFileAndSurviveADamagedOne) {
    TempDir dir;
    {
        // Each block has its own Preferences object, so the second one can get the values only
        // from the file.
        sv::Preferences prefs(dir.path());
        prefs.SetInt("vsync", 1);
        prefs.SetFloat("volume", 0.25f);
        prefs.SetString("locale", "de");
        ASSERT_TRUE(prefs.Save());
    }
    {
        sv::Preferences prefs(dir.path());
        EXPECT_EQ(prefs.GetInt("vsync"), 1);
        EXPECT_FLOAT_EQ(prefs.GetFloat("volume"), 0.25f);
        EXPECT_EQ(prefs.GetString("locale"), "de");
        EXPECT_EQ(prefs.GetInt("locale", 7), 7) << "another type answers the fallback";
        EXPECT_FALSE(prefs.HasKey("missing"));
    }
    // The first text is cut off before its closing brace. The second is complete, but 4e364 is
    // beyond the range of a double, which ends near 1.8e308. Both must give an empty store and a
    // log line.
    for (const char* text : {"{\"vsync\": 1,", "{\"volume\": 4e364}"}) {
        WriteText(dir.File("Preferences.json"), text);
        std::string log;
        sv::Log::SetCapture(&log);
        sv::Preferences damaged(dir.path());
        // The capture ends before the checks because `log` lives only for this pass of the loop.
        sv::Log::SetCapture(nullptr);
        EXPECT_EQ(damaged.size(), 0u) << text;
        EXPECT_NE(log.find("Preferences.json is damaged"), std::string::npos) << log;
    }
    // A number no float can hold is not read as infinity (which would be saved back as 0).
    WriteText(dir.File("Preferences.json"), R"({"volume": 1e300, "gain": 3.4028235e+38,
                                                "loud": 444444444444445444444444444444444444444})");
    sv::Preferences huge(dir.path());
    // 1e300 fits a double but not a float, whose limit is about 3.4e38, and the long integer is
    // about 4.4e38, just above it. "gain" sits exactly on the limit and must be kept, which shows
    // that only larger values are dropped.
    EXPECT_FALSE(huge.HasKey("volume"));
    EXPECT_FALSE(huge.HasKey("loud"));
    EXPECT_EQ(huge.GetFloat("gain"), std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace shopvale::savetest

// The shipped string tables against everything that asks for a text: the entries the code names
// (TextKeys), every product's name key, every shelf's name and description keys, and the caption
// of every UiLocalizedText in the shipped scenes (prefabs included). Each must be in every locale,
// with the same format placeholders, rich-text tags and edge spaces as in the default locale, in
// characters the screen font draws, and no locale may carry entries the others lack. The same
// checks run first on small broken folders, one fault each, so a check that went blind shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "locale_files.h"
#include "platform/engine.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "products/collectible_so.h"
#include "ui/shelf_so.h"
#include "ui/text_keys.h"

namespace shopvale {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// --- Gathering the entries asked for ------------------------------------------------------------

struct Ref {
    // Table and key may be empty: SceneRefs stores them that way for a caption without names, and
    // CheckRefs turns that into a complaint.
    std::string table;
    std::string key;
    std::string from;  // who asks, for the failure message
};

// Takes over TextKeys::kAll as it is, so an entry the code asks for is covered here once it is
// listed there.
std::vector<Ref> CodeRefs() {
    std::vector<Ref> refs;
    for (const TextKeys::Entry& e : TextKeys::kAll) refs.push_back({e.table, e.key, "code"});
    return refs;
}

// Product names and shelf names and descriptions, as the panels ask for them.
std::vector<Ref> AssetRefs(const sv::AssetDatabase& assets) {
    std::vector<Ref> refs;
    std::vector<CollectibleSO*> products;
    assets.All(products);
    for (const CollectibleSO* p : products)
        refs.push_back({TextKeys::kProducts, p->LangKey(), "product '" + p->id() + "'"});
    std::vector<ShelfSO*> shelves;
    assets.All(shelves);
    for (const ShelfSO* s : shelves) {
        // A shelf yields two refs in the furniture table, with different labels, so a failure
        // tells whether the name or the description is missing.
        refs.push_back({TextKeys::kFurniture, s->ShelfKey(), "shelf '" + s->id() + "'"});
        refs.push_back({TextKeys::kFurniture, s->ShelfDescriptionKey(),
                        "shelf '" + s->id() + "' description"});
    }
    return refs;
}

// Every UiLocalizedText anywhere in a scene file: objects, children, prefabs.
void SceneRefs(const Json& node, const std::string& label, std::vector<Ref>& refs) {
    if (node.is_array()) {
        for (const Json& child : node) SceneRefs(child, label, refs);
        return;
    }
    // Numbers, strings and nulls end the recursion. The value() calls below also need an object,
    // since they throw on other kinds of node.
    if (!node.is_object()) return;
    // A node without a type yields null here, which equals no string, so plain containers of other
    // nodes fall through to the recursion.
    if (node.value("type", Json()) == "UiLocalizedText") {
        const Json fields = node.value("fields", Json::object());
        const Json table = fields.value("table", Json());
        const Json key = fields.value("key", Json());
        // A caption without its names asks for nothing sensible: the empty key catches it.
        refs.push_back({table.is_string() ? table.get<std::string>() : "",
                        key.is_string() ? key.get<std::string>() : "", label + " caption"});
    }
    // Goes into every member whatever it is called, so captions are found at any depth without a
    // list of the member names that can hold them. A caption node is searched further too.
    for (const auto& [name, child] : node.items()) SceneRefs(child, label, refs);
}

// --- Reading the tables as files ----------------------------------------------------------------

using Table = std::map<std::string, std::string>;

// The problems met while reading travel with the tables, so that Check can report them ahead of
// its own findings.
struct Tables {
    std::vector<std::string> locales;                           // default first
    std::map<std::string, std::map<std::string, Table>> texts;  // locale -> table -> entries
    std::vector<std::string> problems;
};

// Has two failure results: a null value when the file cannot be opened and a discarded one when it
// does not parse. Both are already noted in problems, and the caller goes on with whatever it got.
Json ReadJson(const fs::path& path, std::vector<std::string>& problems) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems.push_back(path.string() + ": cannot open");
        return Json();
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // A key written twice in one object silently keeps only the last text: say so.
    std::vector<std::set<std::string>> open;
    // Keeps one set of keys for each object that is still open, innermost last. A key is a
    // duplicate only within its own object: {"a": 1, "b": {"a": 2}} passes, because the inner "a"
    // goes into a set of its own.
    const auto duplicates = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) open.emplace_back();
        if (event == Json::parse_event_t::object_end && !open.empty()) open.pop_back();
        if (event == Json::parse_event_t::key && !open.empty() &&
            !open.back().insert(parsed.get<std::string>()).second)
            problems.push_back(path.string() + ": '" + parsed.get<std::string>() +
                               "' is written twice");
        // Returning true keeps the value: the callback only watches and filters nothing out.
        return true;
    };
    // The last argument turns exceptions off, so bad syntax or bad UTF-8 comes back as a discarded
    // value instead of ending the test.
    Json j = Json::parse(ss.str(), duplicates, false);
    if (j.is_discarded()) problems.push_back(path.string() + ": not valid JSON (or not UTF-8)");
    return j;
}

// Reads as much as it can and notes what it had to leave out, so one damaged file does not hide
// faults in the others. The order of locales.json is kept, because the checks take the first
// locale as the one to compare with.
Tables ReadTables(const fs::path& dir) {
    Tables t;
    const Json index = ReadJson(dir / "locales.json", t.problems);
    if (index.is_object() && index.contains("locales") && index["locales"].is_array())
        for (const Json& l : index["locales"])
            if (l.is_object() && l.contains("code") && l["code"].is_string())
                t.locales.push_back(l["code"].get<std::string>());
    if (t.locales.empty()) t.problems.push_back("locales.json lists no locale");
    for (const std::string& code : t.locales) {
        // Creates the locale's entry before looking for its folder. The checks use texts.at(code)
        // for every listed locale, which would throw if a missing folder left no entry.
        std::map<std::string, Table>& tables = t.texts[code];
        if (!fs::is_directory(dir / code)) {
            t.problems.push_back(code + ": no folder");
            continue;
        }
        for (const auto& file : fs::directory_iterator(dir / code)) {
            if (file.path().extension() != ".json") continue;
            // The short form used in the messages, such as "de/Menu" for de/Menu.json.
            const std::string name = code + "/" + file.path().stem().string();
            const Json j = ReadJson(file.path(), t.problems);
            if (!j.is_object()) {
                // A discarded value was already reported by ReadJson, so only valid JSON of the
                // wrong kind, such as an array, is reported here.
                if (!j.is_discarded()) t.problems.push_back(name + ": not an object of texts");
                continue;
            }
            // Reached by proper objects alone. A file that failed above leaves no table behind, so
            // the later checks also report it as missing.
            Table& table = tables[file.path().stem().string()];
            for (const auto& [key, text] : j.items()) {
                // A value that is not a string is left out of the table, so the same entry is
                // reported again as missing by the checks that look for it.
                if (text.is_string())
                    table[key] = text.get<std::string>();
                else
                    t.problems.push_back(name + ": '" + key + "' is not a text");
            }
        }
    }
    return t;
}

// --- The checks ---------------------------------------------------------------------------------

void CheckRefs(const Tables& t, const std::vector<Ref>& refs, std::vector<std::string>& out) {
    for (const Ref& r : refs) {
        // Reported once and not per locale, since the fault lies with the one who asks and not
        // with a translation.
        if (r.table.empty() || r.key.empty()) {
            out.push_back(r.from + " names no table or no key ('" + r.table + "', '" + r.key +
                          "')");
            continue;
        }
        // Looks in each locale separately: a key that exists nowhere gives two complaints with two
        // locales.
        for (const std::string& code : t.locales) {
            const auto tables = t.texts.find(code);
            // Stays null if either the locale or the table is absent. Both cases then give the
            // same "no entry" complaint as a missing key.
            const Table* table = nullptr;
            if (tables != t.texts.end())
                if (auto it = tables->second.find(r.table); it != tables->second.end())
                    table = &it->second;
            if (!table || !table->count(r.key))
                out.push_back(code + "/" + r.table + ": no entry '" + r.key + "' (asked for by " +
                              r.from + ")");
        }
    }
}

// The same tables and keys in every locale as in the default one, and each table translated.
void CheckSameShape(const Tables& t, std::vector<std::string>& out) {
    // Without a locale there is nothing to compare with, and ReadTables has already complained.
    if (t.locales.empty()) return;
    const std::string& base = t.locales[0];
    const auto& baseTables = t.texts.at(base);
    for (const std::string& code : t.locales) {
        if (code == base) continue;
        const auto& tables = t.texts.at(code);
        for (const auto& [name, baseTable] : baseTables) {
            const auto it = tables.find(name);
            if (it == tables.end()) {
                out.push_back(code + ": no table " + name);
                continue;
            }
            // Set once a key is found in both tables. Without it, an empty table or one sharing no
            // key with the default would also be called untranslated.
            bool compared = false;
            bool translated = false;
            for (const auto& [key, text] : baseTable) {
                const auto other = it->second.find(key);
                if (other == it->second.end()) {
                    out.push_back(code + "/" + name + ": no entry '" + key + "'");
                    continue;
                }
                compared = true;
                // One differing text is enough for the whole table, so single words that are the
                // same in both languages raise no complaint.
                translated |= other->second != text;
            }
            if (compared && !translated)
                out.push_back(code + "/" + name + ": every text is the same as in " + base);
            // The other direction: keys that only the translation has. A misspelt key therefore
            // shows up twice, as the right key missing and as the wrong one left over.
            for (const auto& [key, text] : it->second)
                if (!baseTable.count(key))
                    out.push_back(code + "/" + name + ": '" + key + "' is not in " + base);
        }
        // Tables that exist only in this locale, which the loop over the default's tables cannot
        // meet.
        for (const auto& [name, table] : tables)
            if (!baseTables.count(name))
                out.push_back(code + ": table " + name + " not in " + base);
    }
}

// What code and the text renderer read out of a text: format placeholders ({0}, {0:N0}), rich-text
// tags (<sprite=0>) and the spaces at either end (a prefix such as "Ad starts in " is followed by
// the number).
std::vector<std::string> Markers(const std::string& text) {
    // "{0:N0} coins" gives "{0:N0}", "lead:0" and "trail:0". Two texts match when these lists are
    // equal, so the words between the markers play no part.
    std::vector<std::string> markers;
    for (size_t i = 0; i < text.size(); ++i) {
        const char open = text[i];
        if (open != '{' && open != '<') continue;
        // Looks for the closing sign that belongs to the opening one, so a '>' inside braces does
        // not end a placeholder.
        const size_t close = text.find(open == '{' ? '}' : '>', i);
        if (close == std::string::npos) {
            markers.push_back(text.substr(i));  // an unclosed one still has to match
            break;
        }
        markers.push_back(text.substr(i, close - i + 1));
        // Continues behind the closing sign, so an opening sign inside a marker does not start
        // another one.
        i = close;
    }
    // Sorted because another language may need its placeholders in a different order. Repeats are
    // kept, so using {0} twice where the default has it once still differs.
    std::sort(markers.begin(), markers.end());
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    // Added after the sort, so the two space counts stay at the end. "Ad starts in " has 13
    // characters with the last letter at index 11, so trail is 13 - 1 - 11 = 1. A text of nothing
    // but spaces counts them all as leading and has trail 0.
    markers.push_back("lead:" + std::to_string(first == std::string::npos ? text.size() : first));
    markers.push_back("trail:" +
                      std::to_string(last == std::string::npos ? 0 : text.size() - 1 - last));
    return markers;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
    return s;
}

void CheckMarkers(const Tables& t, std::vector<std::string>& out) {
    if (t.locales.empty()) return;
    const std::string& base = t.locales[0];
    for (const std::string& code : t.locales) {
        if (code == base) continue;
        for (const auto& [name, table] : t.texts.at(code)) {
            const auto baseTable = t.texts.at(base).find(name);
            // Tables and keys that the default locale lacks are passed over here, because
            // CheckSameShape reports them.
            if (baseTable == t.texts.at(base).end()) continue;
            for (const auto& [key, text] : table) {
                const auto baseText = baseTable->second.find(key);
                if (baseText == baseTable->second.end()) continue;
                const auto want = Markers(baseText->second);
                const auto got = Markers(text);
                if (want != got)
                    out.push_back(code + "/" + name + " '" + key +
                                  "': placeholders, tags or edge spaces [" + Joined(got) +
                                  "] differ from " + base + " [" + Joined(want) + "]");
            }
        }
    }
}

// The screen font draws U+0020..U+00FF (Basic Latin and Latin-1: umlauts and ß, but no typographic
// quotes or dashes); anything else shows as a box. Texts are UTF-8.
void CheckDrawable(const Tables& t, std::vector<std::string>& out) {
    // Covers the default locale as well, unlike the comparisons, since its texts are drawn with
    // the same font.
    for (const auto& [code, tables] : t.texts)
        for (const auto& [name, table] : tables)
            for (const auto& [key, text] : table) {
                const std::string where = code + "/" + name + " '" + key + "'";
                // True for an empty text and for one made of spaces only, both of which would show
                // nothing on screen.
                if (text.find_first_not_of(' ') == std::string::npos) {
                    out.push_back(where + ": empty");
                    continue;
                }
                for (size_t i = 0; i < text.size();) {
                    // The cast matters: where char is signed, bytes from 0x80 up would be negative
                    // and every comparison below would take them for single-byte characters.
                    const auto b = static_cast<unsigned char>(text[i]);
                    // The lead byte says the length; the tables parsed, so the UTF-8 is valid.
                    const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F
                    // for three, 0x07 for four. For "ü", bytes C3 BC, that gives 3, and the loop
                    // below makes it 3 * 64 + 0x3C = 0xFC, which the font has.
                    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
                    for (size_t k = 1; k < n && i + k < text.size(); ++k)
                        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                    i += n;
                    // Control characters are refused along with the rest, so a line break or a tab
                    // inside a text is reported too. The check runs per character: a pair of
                    // typographic quotes gives two complaints.
                    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp > 0xFF) {
                        std::ostringstream hex;
                        hex << std::hex << std::uppercase << cp;
                        out.push_back(where + ": U+" + hex.str() + " is not in the screen font");
                    }
                }
            }
}

// Runs every check even after an earlier one complained, so one fault may be reported several
// times. The order is fixed, reading first and then refs, shape, markers and characters, and the
// test of damaged tables compares its lists in that order.
std::vector<std::string> Check(const fs::path& dir, const std::vector<Ref>& refs) {
    Tables t = ReadTables(dir);
    std::vector<std::string> out = t.problems;
    CheckRefs(t, refs, out);
    CheckSameShape(t, out);
    CheckMarkers(t, out);
    CheckDrawable(t, out);
    return out;
}

std::string Listed(const std::vector<std::string>& problems) {
    std::string s;
    for (const std::string& p : problems) s += "  " + p + "\n";
    return s;
}

// --- The checks on broken folders ---------------------------------------------------------------

constexpr const char* kEnglishMenu =
    R"({"play": "Play", "coins": "{0:N0} coins", "ad": "Ad starts in ", "get": "Get <sprite=0>"})";
// Has the same four keys as the English menu, with matching placeholders, tag and trailing space.
// Each fault case starts from it, so a flaw in this text would add complaints to many of them.
constexpr const char* kGermanMenu =
    R"({"play": "Spielen", "coins": "{0:N0} Münzen", "ad": "Werbung beginnt in ",
        "get": "Hol dir <sprite=0>"})";
// Captions inside a prefab and deep in an object's children.
constexpr const char* kScene = R"({
  "prefabs": [{"id": "row", "components": [
      {"type": "UiLocalizedText", "fields": {"table": "Menu", "key": "play"}}]}],
  "objects": [{"name": "hud", "children": [{"name": "coins", "components": [
      {"type": "UiText", "fields": {"text": ""}},
      {"type": "UiLocalizedText", "fields": {"table": "Menu", "key": "coins"}}]}]}]})";

// One fault on top of a sound German menu: germanPatch is merged into it (null drops an entry).
struct FaultCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    const char* germanPatch;
    const char* scene;
    const char* complaint;  // "" = none expected
    // The exact total over all checks. It shows that a fault is found as often as it should be and
    // that nothing unrelated is reported.
    size_t complaints;
};

class LocaleContentFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LocaleContentFaults, ReportsTheFaultAndNothingElse) {
    const FaultCase& c = GetParam();
    LocaleFiles folder;
    folder.Write("locales.json", R"({"locales": [{"code": "en"}, {"code": "de"}]})");
    folder.Write("en/Menu.json", kEnglishMenu);
    Json german = Json::parse(kGermanMenu);
    // A merge patch replaces the keys it names, adds new ones and drops those set to null, leaving
    // the rest of the menu as it was.
    german.merge_patch(Json::parse(c.germanPatch));
    folder.Write("de/Menu.json", german.dump());
    // These two keys are asked for by no caption in kScene, whose captions ask for "play" and
    // "coins". Together they cover all four entries of the menu.
    std::vector<Ref> refs = {{"Menu", "ad", "code"}, {"Menu", "get", "code"}};
    SceneRefs(Json::parse(c.scene), "scene", refs);

    const std::vector<std::string> problems = Check(folder.dir(), refs);
    // The total is checked in every case, the wording only where a complaint is expected: the
    // sound folder has an empty one and must give none.
    EXPECT_EQ(problems.size(), c.complaints) << Listed(problems);
    if (*c.complaint) {
        bool found = false;
        for (const std::string& p : problems) found |= p.find(c.complaint) != std::string::npos;
        EXPECT_TRUE(found) << "expected '" << c.complaint << "' in:\n" << Listed(problems);
    }
}

// The totals add up over the checks. MisspeltGermanKey gives 3: the caption finds no "play", the
// comparison misses "play" and also finds "plya" left over. NotAText gives 3: the value is
// refused, then its key is missing for the caption and for the comparison. EmptyText gives 2: the
// single space also counts as a leading space that English lacks. CopiedFromEnglish gives 1,
// because the patch overwrites all four texts and everything but the wording still matches.
INSTANTIATE_TEST_SUITE_P(
    Folders, LocaleContentFaults,
    ::testing::Values(
        FaultCase{"Sound", "{}", kScene, "", 0},
        FaultCase{"PrefabCaptionMissingInGerman", R"({"play": null})", kScene,
                  "de/Menu: no entry 'play' (asked for by scene caption)", 2},
        FaultCase{"CaptionKeyNowhere", "{}",
                  R"({"objects": [{"components": [
                      {"type": "UiLocalizedText", "fields": {"table": "Menu", "key": "quit"}}]}]})",
                  "en/Menu: no entry 'quit'", 2},
        FaultCase{"CaptionWithoutKey", "{}",
                  R"({"objects": [{"components": [
                      {"type": "UiLocalizedText", "fields": {"table": "Menu"}}]}]})",
                  "scene caption names no table or no key", 1},
        FaultCase{"MisspeltGermanKey", R"({"play": null, "plya": "Spielen"})", kScene,
                  "de/Menu: 'plya' is not in en", 3},
        FaultCase{"PlaceholderDropped", R"({"coins": "Münzen"})", kScene,
                  "de/Menu 'coins': placeholders", 1},
        FaultCase{"PlaceholderFormatChanged", R"({"coins": "{0} Münzen"})", kScene,
                  "de/Menu 'coins': placeholders", 1},
        FaultCase{"SpriteTagChanged", R"({"get": "Hol dir <sprite=1>"})", kScene, "de/Menu 'get'",
                  1},
        FaultCase{"TrailingSpaceLost", R"({"ad": "Werbung beginnt in"})", kScene, "de/Menu 'ad'",
                  1},
        FaultCase{"QuotesOutsideTheFont", R"({"play": "„Spielen“"})", kScene,
                  "U+201E is not in the screen font", 2},
        FaultCase{"EmptyText", R"({"play": " "})", kScene, "de/Menu 'play': empty", 2},
        FaultCase{"NotAText", R"({"play": 5})", kScene, "de/Menu: 'play' is not a text", 3},
        FaultCase{"CopiedFromEnglish", kEnglishMenu, kScene,
                  "de/Menu: every text is the same as in en", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocaleContentFaultsTables, DamagedAndMissingTablesAreReported) {
    struct Case {
        const char* name;
        const char* germanProducts;  // nullptr = no file
        // The complete list in the order Check produces it, not a selection.
        std::vector<std::string> expected;
    };
    // A missing file is noticed by the checks alone, as the reader lists only what is in the
    // folder. In NotUtf8 the byte C3 announces a second byte, but the closing quote follows.
    // WrittenTwice gives one complaint, since the last text is kept and the table stays usable.
    // The other damaged files leave no table, so a ref and the comparison complain as well.
    for (const Case& c : {
             Case{"Missing",
                  nullptr,
                  {"de/Products: no entry 'product_apple' (asked for by product 'product.apple')",
                   "de: no table Products"}},
             Case{"NotUtf8",
                  "{\"product_apple\": \"Apfel\xC3\"}",
                  {"de/Products.json: not valid JSON (or not UTF-8)",
                   "de/Products: no entry 'product_apple' (asked for by product 'product.apple')",
                   "de: no table Products"}},
             Case{"WrittenTwice",
                  R"({"product_apple": "Apfel", "product_apple": "Äpfel"})",
                  {"de/Products.json: 'product_apple' is written twice"}},
             Case{"NotAnObject",
                  R"(["Apfel"])",
                  {"de/Products: not an object of texts",
                   "de/Products: no entry 'product_apple' (asked for by product 'product.apple')",
                   "de: no table Products"}},
         }) {
        // Made anew in each round and removed at its end, so no file of one case is left for the
        // next.
        LocaleFiles folder;
        folder.Write("locales.json", R"({"locales": [{"code": "en"}, {"code": "de"}]})");
        folder.Write("en/Menu.json", kEnglishMenu);
        folder.Write("de/Menu.json", kGermanMenu);
        folder.Write("en/Products.json", R"({"product_apple": "Apple"})");
        // For the missing file nothing is written, while the English table exists, so the two
        // locales differ in their tables.
        if (c.germanProducts) folder.Write("de/Products.json", c.germanProducts);
        std::vector<std::string> problems =
            Check(folder.dir(), {{"Products", "product_apple", "product 'product.apple'"}});
        // Paths are the folder's own: keep what follows it.
        for (std::string& p : problems)
            if (p.rfind(folder.dir(), 0) == 0) p = p.substr(folder.dir().size() + 1);
        // Messages from ReadJson begin with the temp folder's path, which changes between runs.
        // The loop above cuts it off together with the slash behind it, so they can be compared
        // word for word.
        EXPECT_EQ(problems, c.expected) << c.name << ":\n" << Listed(problems);
    }
}

// --- The shipped tables -------------------------------------------------------------------------

class ShippedLocaleContent : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The products and shelves come out of the asset database, so it has to be loaded before
        // AssetRefs asks it for them.
        ASSERT_TRUE(engine.LoadAssets(&error)) << error;
        refs = CodeRefs();
        const std::vector<Ref> assets = AssetRefs(engine.assets());
        refs.insert(refs.end(), assets.begin(), assets.end());
        for (const auto& file : fs::directory_iterator(engine.AssetPath("scenes"))) {
            if (file.path().extension() != ".json") continue;
            std::vector<std::string> problems;
            const Json scene = ReadJson(file.path(), problems);
            // A scene that cannot be read would yield no captions and hide missing texts, so it
            // stops the test here. That includes a scene with a key written twice in one object.
            ASSERT_TRUE(problems.empty()) << Listed(problems);
            const size_t before = refs.size();
            SceneRefs(scene, "scene " + file.path().stem().string(), refs);
            // Counts the captions by how much the list grew, since refs also holds the entries of
            // the code and the assets.
            sceneCaptions += refs.size() - before;
        }
        // Asked for again only to count them: the first test needs to know that both kinds of
        // asset were really found.
        std::vector<CollectibleSO*> products;
        engine.assets().All(products);
        productCount = products.size();
        std::vector<ShelfSO*> shelves;
        engine.assets().All(shelves);
        shelfCount = shelves.size();
    }

    sv::Engine engine;
    // Everything that asks for a text, gathered once by SetUp and used by both tests.
    std::vector<Ref> refs;
    size_t sceneCaptions = 0;
    size_t productCount = 0;
    size_t shelfCount = 0;
};

TEST_F(ShippedLocaleContent, EveryEntryAskedForIsInEveryLocaleAndTheLocalesAgree) {
    // Against a gatherer that found nothing, the checks below would pass vacuously.
    ASSERT_GE(productCount, 10u);
    // The lower bounds only prove that each source gave something; they do not fix how much the
    // game ships.
    ASSERT_GE(shelfCount, 1u);
    ASSERT_GE(sceneCaptions, 1u);
    const std::vector<std::string> problems = Check(engine.AssetPath("locales"), refs);
    // Prints the whole list at once, so all missing or wrong entries can be mended after a single
    // run.
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << Listed(problems);
}

TEST_F(ShippedLocaleContent, TheGameFindsEachTextInEachLocaleWithoutFallingBack) {
    sv::Localization& loc = engine.localization();
    ASSERT_GE(loc.AvailableLocales().size(), 2u) << "English and at least one more language";
    EXPECT_EQ(loc.AvailableLocales()[0].code, "en");
    const Tables files = ReadTables(engine.AssetPath("locales"));
    std::string log;
    sv::Log::SetCapture(&log);
    for (const sv::Locale& locale : loc.AvailableLocales()) {
        ASSERT_TRUE(loc.SetSelectedLocale(locale.code));
        for (const Ref& r : refs) {
            if (r.table.empty() || r.key.empty()) continue;  // reported by the test above
            const auto& tables = files.texts.at(locale.code);
            const auto table = tables.find(r.table);
            if (table == tables.end() || !table->second.count(r.key)) continue;  // the same
            EXPECT_EQ(loc.Resolve(r.table, r.key), table->second.at(r.key))
                << locale.code << "/" << r.table << "/" << r.key;
        }
    }
    sv::Log::SetCapture(nullptr);
    EXPECT_EQ(log.find("Localisation"), std::string::npos) << "no fallbacks, no damaged files:\n"
                                                           << log;
}

}  // namespace
}  // namespace shopvale

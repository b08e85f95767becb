#include "platform/localization.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/log.h"

namespace sv {

std::string Localization::LanguageOfLocaleName(std::string_view name) {
    const size_t end = name.find_first_of("_.@-");
    std::string language(name.substr(0, end));
    for (char& c : language) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c < 'a' || c > 'z') return "";  // not a language code
    }
    if (language == "c" || language == "posix" || language.size() > 3) return "";
    return language;
}

std::string Localization::SystemLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return LanguageOfLocaleName(value);
    return "";
}

namespace {

// String tables are small; anything far larger is not one of ours.
constexpr std::streamoff kMaxFileBytes = 4 << 20;

// Reads a whole JSON file; false (with the reason logged) when missing is not allowed or it is
// damaged. A missing file with allowMissing gives false without a log line.
bool ReadJsonFile(const std::string& path, nlohmann::json& out, bool allowMissing) {
    // Opening at the end makes tellg below return the file's length, and binary mode keeps that
    // length in bytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        if (!allowMissing) Log::Warn("Localisation: cannot open {}", path);
        return false;
    }
    const std::streamoff size = in.tellg();
    // The limit is 4 << 20 = 4,194,304 bytes, and a file of exactly that size still passes. A
    // negative size means the position could not be read.
    if (size < 0 || size > kMaxFileBytes) {
        Log::Error("Localisation: {} is not a string table (size {} bytes)", path, size);
        return false;
    }
    in.seekg(0);
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns exceptions off, so bad input comes back as a discarded value, tested
    // next. An empty file ends up there too, because empty text is not valid JSON.
    out = nlohmann::json::parse(ss.str(), nullptr, false);
    if (out.is_discarded()) {
        Log::Error("Localisation: {} is not valid JSON", path);
        return false;
    }
    return true;
}

// Locale codes name folders: keep them to plain names so a table path cannot leave assets/.
bool IsPlainName(std::string_view s) {
    if (s.empty() || s == "." || s == "..") return false;
    for (char c : s)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

}  // namespace

Localization::Localization(std::string localesDir) : dir_(std::move(localesDir)) {
    // Both lists get room because AnswerPending swaps them every time it has work. Clearing a
    // vector keeps its capacity, so the buffers are reused from frame to frame.
    pending_.reserve(64);
    answering_.reserve(64);
}

void Localization::LoadIndex() {
    if (indexLoaded_) return;
    // Set before reading, so a missing or damaged index is tried and logged once instead of on
    // every lookup. Only Reload resets it.
    indexLoaded_ = true;
    locales_.clear();
    selected_ = 0;
    const std::string path = dir_ + "/locales.json";
    nlohmann::json j;
    if (!ReadJsonFile(path, j, false)) return;
    if (!j.is_object() || !j.contains("locales") || !j["locales"].is_array()) {
        Log::Error("Localisation: {} needs a \"locales\" list", path);
        return;
    }
    for (const auto& entry : j["locales"]) {
        if (!entry.is_object() || !entry.contains("code") || !entry["code"].is_string()) {
            Log::Error("Localisation: {}: a locale without a \"code\" text is skipped", path);
            continue;
        }
        Locale l;
        l.code = entry["code"].get<std::string>();
        if (!IsPlainName(l.code)) {
            Log::Error("Localisation: {}: locale code '{}' is not a folder name; skipped", path,
                       l.code);
            continue;
        }
        l.name = entry.contains("name") && entry["name"].is_string()
                     ? entry["name"].get<std::string>()
                     : l.code;
        bool duplicate = false;
        // The first entry with a code wins: "en", "de", "en" gives a list of two, and the order of
        // the rest is unchanged. Position matters because index 0 is the default locale.
        for (const Locale& known : locales_) duplicate |= known.code == l.code;
        if (duplicate) {
            Log::Error("Localisation: {}: locale '{}' is listed twice", path, l.code);
            continue;
        }
        locales_.push_back(std::move(l));
    }
}

const std::vector<Locale>& Localization::AvailableLocales() {
    LoadIndex();
    return locales_;
}

const Locale* Localization::SelectedLocale() {
    LoadIndex();
    return locales_.empty() ? nullptr : &locales_[selected_];
}

bool Localization::SetSelectedLocale(std::string_view code) {
    LoadIndex();
    for (size_t i = 0; i < locales_.size(); ++i) {
        if (locales_[i].code != code) continue;
        // Selecting the current locale again succeeds without raising the event.
        if (i != selected_) {
            // Stored before the event is raised, so a listener that resolves text already gets the
            // new locale.
            selected_ = i;
            const Locale now = locales_[i];  // a listener may reload the list
            SelectedLocaleChanged.Invoke(now);
        }
        return true;
    }
    return false;
}

LookupId Localization::GetLocalizedString(std::string table, std::string key,
                                          std::function<void(const std::string&)> onReady,
                                          const Object* owner) {
    Lookup l;
    // Incrementing first makes the first id 1, which leaves 0 free to mean no lookup.
    l.id = ++lastId_;
    l.table = std::move(table);
    l.key = std::move(key);
    l.onReady = std::move(onReady);
    l.owner = Handle<Object>(owner);
    // Kept apart from the handle, since an absent owner and a destroyed one both give null later.
    // Only the second may drop the answer.
    l.hasOwner = owner != nullptr;
    pending_.push_back(std::move(l));
    return LookupId{lastId_};
}

// Clears the callback rather than erasing the entry, so a callback may cancel other lookups while
// AnswerPending is walking its list by index. A cancelled entry still counts in PendingCount until
// the next pass discards it.
void Localization::Cancel(LookupId id) {
    if (!id) return;
    for (Lookup& l : pending_)
        if (l.id == id.value) l.onReady = nullptr;
    for (Lookup& l : answering_)
        if (l.id == id.value) l.onReady = nullptr;
}

void Localization::AnswerPending() {
    if (pending_.empty()) return;
    // Lookups made by the callbacks below land in pending_ and wait for the next frame.
    answering_.swap(pending_);
    for (size_t i = 0; i < answering_.size(); ++i) {
        Lookup& l = answering_[i];
        if (!l.onReady) continue;
        if (l.hasOwner && !l.owner.Get()) continue;
        const std::string text = Resolve(l.table, l.key);
        // Moved out before the call, so a callback that cancels its own id clears the emptied slot
        // and not the function that is running.
        auto onReady = std::move(l.onReady);
        onReady(text);
    }
    answering_.clear();
}

std::string Localization::Resolve(std::string_view table, std::string_view key) {
    LoadIndex();
    if (!locales_.empty()) {
        const std::string& selected = locales_[selected_].code;
        if (const std::string* text = Find(selected, table, key)) return *text;
        const std::string& fallback = locales_[0].code;
        // With the default locale selected, the first Find has already searched this table, so a
        // second search would be pointless.
        if (selected_ != 0)
            if (const std::string* text = Find(fallback, table, key)) {
                std::string miss = selected + "/" + std::string(table) + "/" + std::string(key);
                if (reportedMisses_.insert(miss).second)
                    Log::Warn("Localisation: no '{}' in table '{}' for '{}'; using '{}'", key,
                              table, selected, fallback);
                return *text;
            }
    }
    std::string miss = "*/" + std::string(table) + "/" + std::string(key);
    if (reportedMisses_.insert(miss).second)
        Log::Warn("Localisation: no text for '{}' in table '{}'; showing the key", key, table);
    return std::string(key);
}

const Localization::Table& Localization::TableFor(const std::string& locale,
                                                  std::string_view table) {
    std::string id = locale + "/" + std::string(table);
    auto it = tables_.find(id);
    if (it != tables_.end()) return it->second;
    // The empty table is stored before anything is read, so each early return below leaves it
    // cached and the failed file is not opened again for every key. References to unordered_map
    // elements survive later insertions, so the returned table stays valid until Reload clears the
    // map.
    Table& t = tables_[id];
    if (!IsPlainName(table)) {
        Log::Error("Localisation: table name '{}' is not a file name", table);
        return t;
    }
    const std::string path = dir_ + "/" + id + ".json";
    nlohmann::json j;
    // Missing files are allowed here so that ReadJsonFile stays quiet and the warning below can
    // name the table and locale as well.
    if (!ReadJsonFile(path, j, true)) {
        Log::Warn("Localisation: no table '{}' for locale '{}' ({})", table, locale, path);
        return t;
    }
    if (!j.is_object()) {
        Log::Error("Localisation: {} must be an object of key: text pairs", path);
        return t;
    }
    for (auto& [k, v] : j.items()) {
        if (!v.is_string()) {
            Log::Error("Localisation: {}: entry '{}' is not a text; skipped", path, k);
            continue;
        }
        t.emplace(k, v.get<std::string>());
    }
    return t;
}

const std::string* Localization::Find(const std::string& locale, std::string_view table,
                                      std::string_view key) {
    const Table& t = TableFor(locale, table);
    auto it = t.find(std::string(key));
    return it == t.end() ? nullptr : &it->second;
}

void Localization::Reload() {
    // Copied as text because LoadIndex clears the list and may rebuild it in another order. If
    // "de" moves from index 1 to 2, the loop below finds it again; if it is gone, the selection
    // stays at 0. SelectedLocaleChanged is not raised in either case.
    const std::string selected = indexLoaded_ && !locales_.empty() ? locales_[selected_].code : "";
    tables_.clear();
    reportedMisses_.clear();
    indexLoaded_ = false;
    LoadIndex();
    for (size_t i = 0; i < locales_.size(); ++i)
        if (locales_[i].code == selected) selected_ = i;
}

}  // namespace sv

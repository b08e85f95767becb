/*
 * Keeps preferences in memory as a map from key to int, float or string, backed by one JSON file.
 * The constructor fills the map from the file, the getters and setters touch memory only, and Save
 * writes the whole map back, so a change without a later Save is lost. An unreadable or damaged
 * file leaves the map empty instead of failing the construction.
 */
#include "platform/save/preferences.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/json_fields.h"
#include "platform/log.h"
#include "platform/save/file_io.h"
#include "platform/save/save_format.h"

namespace sv {

namespace {
Preferences* g_current = nullptr;

// A number a float can hold: finite, and not beyond FLT_MAX plus half its step (the shortest
// text of FLT_MAX, "3.4028235e+38", reads as a double a little above it). Anything larger
// would turn into infinity, and a preference file is not written with those.
bool FitsFloat(double d) {
    // Strictly less, because a double exactly on the bound rounds to infinity. 3.4028235e38
    // passes, 3.5e38 does not.
    return std::isfinite(d) && std::fabs(d) < 3.4028235677973366e38;  // 2^128 - 2^103
}
}  // namespace

Preferences::Preferences(std::string directory) : path_(std::move(directory) + "/" + kFileName) {
    g_current = this;
    std::string bytes, error;
    bool exists = false;
    if (!ReadWholeFile(path_, &bytes, &exists, &error)) {
        if (exists) Log::Warn("{}: {}; the preferences start empty", kFileName, error);
        return;
    }
    nlohmann::json root;
    // Runs on the raw text before any parsing; the error set here makes the next condition skip
    // ParseJson.
    if (!JsonNestingWithin(bytes, kMaxJsonNesting)) error = "nested too deeply";
    if (!error.empty() || !ParseJson(bytes, &root, &error) || !root.is_object()) {
        Log::Warn("{} is damaged ({}); the preferences start empty", kFileName,
                  error.empty() ? "expected a JSON object" : error);
        return;
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        const nlohmann::json& v = it.value();
        // An integer outside the int range falls through to the float branch: 3000000000 is stored
        // as a float, and GetInt then returns its fallback for that key.
        if (v.is_number_integer() && v >= INT32_MIN && v <= INT32_MAX)
            values_[it.key()] = v.get<int>();
        else if (v.is_number() && FitsFloat(v.get<double>()))
            values_[it.key()] = float(v.get<double>());
        else if (v.is_string())
            values_[it.key()] = v.get<std::string>();
        else
            Log::Warn("{}: '{}' is not an int, a float or a string; ignored", kFileName, it.key());
    }
}

Preferences::~Preferences() {
    if (g_current == this) g_current = nullptr;
}

Preferences* Preferences::Current() {
    return g_current;
}

int Preferences::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // No conversion between types: a key last set with SetFloat yields the fallback here, and the
    // other getters work the same way.
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

std::string Preferences::GetString(std::string_view key, std::string fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return fallback;
}

void Preferences::SetInt(std::string_view key, int value) {
    values_[std::string(key)] = value;
}
void Preferences::SetFloat(std::string_view key, float value) {
    values_[std::string(key)] = value;
}
void Preferences::SetString(std::string_view key, std::string value) {
    values_[std::string(key)] = std::move(value);
}

bool Preferences::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Preferences::DeleteKey(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

bool Preferences::Save() {
    // Made an object explicitly so that an empty map is written as {} and not as null, which the
    // constructor would reject.
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        // The types survive a reload: 2 is written for an int and 2.0 for a float. JSON has no
        // infinity or NaN, so those are written as 0.0.
        if (auto* i = std::get_if<int>(&value))
            root[key] = *i;
        else if (auto* f = std::get_if<float>(&value))
            root[key] = std::isfinite(*f) ? nlohmann::json(*f) : nlohmann::json(0.0f);
        else
            root[key] = std::get<std::string>(value);
    }
    std::string error;
    // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
    // would throw.
    if (!ReplaceFileAtomically(
            path_, root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
            &error)) {
        Log::Error("Preferences not saved: {}", error);
        return false;
    }
    return true;
}

bool Preferences::DeleteAll() {
    values_.clear();
    std::string error;
    // Missing files count as removed. If the first removal fails the second is not tried, so error
    // describes that first failure; the values in memory are gone either way.
    bool ok = RemoveFile(path_, &error) && RemoveFile(path_ + ".tmp", &error);
    if (!ok) Log::Error("Preferences: {}", error);
    return ok;
}

}  // namespace sv

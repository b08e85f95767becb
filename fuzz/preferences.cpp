// The preference file ("Preferences.json" in the data directory), read from a real file. A
// damaged file reads as empty; whatever was read, saving it and reading it back gives the same
// preferences: the store never writes a file it cannot read again.
#include "platform/save/preferences.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace {

std::string g_dir;

// The keys of a file, as the file says them (the store has no way to list its keys).
std::vector<std::string> KeysOf(std::string_view text) {
    std::vector<std::string> keys;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_object())
        for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    return keys;
}

bool SameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    g_dir = fuzz::ScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string path = g_dir + "/" + sv::Preferences::kFileName;
    fuzz::WriteFile(path, text);

    sv::Preferences first(g_dir);
    if (!first.Save()) fuzz::Fault("the preferences could not be saved");
    const std::string saved = fuzz::ReadFile(path);
    sv::Preferences second(g_dir);
    if (second.size() != first.size())
        fuzz::Fault("saved preferences read back with another number of values", saved);
    for (const std::string& key : KeysOf(text)) {
        if (first.HasKey(key) != second.HasKey(key))
            fuzz::Fault("a saved preference did not come back", key);
        if (!first.HasKey(key)) continue;
        if (first.GetInt(key, -7) != second.GetInt(key, -7) ||
            !SameFloat(first.GetFloat(key, -7.5f), second.GetFloat(key, -7.5f)) ||
            first.GetString(key, "\x01") != second.GetString(key, "\x01"))
            fuzz::Fault("a saved preference came back changed", key + "\n" + saved);
    }
    return 0;
}

// A string table (assets/locales/<locale>/<table>.json), read from a real file by the game's
// localisation system. A damaged table reads as empty; an accepted one answers each of its text
// entries with exactly that text, in the selected locale and as the default locale's fallback.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/localization.h"

namespace {
std::string g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    g_dir = fuzz::ScratchDir() + "/locales";
    std::filesystem::create_directories(g_dir + "/en");
    std::filesystem::create_directories(g_dir + "/de");  // has no tables: falls back to en
    fuzz::WriteFile(g_dir + "/locales.json",
                    R"json({"locales": [{"code": "en", "name": "English (en)"},
                                        {"code": "de", "name": "Deutsch (de)"}]})json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(g_dir + "/en/Fuzz.json", text);

    // What the file says, read independently of the game's reader.
    std::vector<std::pair<std::string, std::string>> entries;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_object())
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it->is_string()) entries.emplace_back(it.key(), it->get<std::string>());

    sv::Localization loc(g_dir);
    for (const char* locale : {"en", "de"}) {
        if (!loc.SetSelectedLocale(locale)) fuzz::Fault("a listed locale cannot be selected");
        for (const auto& [key, value] : entries)
            if (loc.Resolve("Fuzz", key) != value)
                fuzz::Fault("a table entry does not answer its own text", key);
        loc.Resolve("Fuzz", "no such key in any table");
    }
    return 0;
}

// The list of locales (assets/locales/locales.json), read from a real file. Whatever it holds,
// every locale the game takes from it names a plain folder beside the list (so no table path
// can leave the locales folder), appears once, and can be selected and looked up in.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/localization.h"

namespace {
std::string g_dir;

bool PlainFolderName(const std::string& s) {
    return !s.empty() && s != "." && s != ".." &&
           s.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    g_dir = fuzz::ScratchDir() + "/locales";
    std::filesystem::create_directories(g_dir + "/en");
    fuzz::WriteFile(g_dir + "/en/Settings.json", R"({"settings_title": "Settings"})");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(g_dir + "/locales.json",
                    std::string_view(reinterpret_cast<const char*>(data), size));
    sv::Localization loc(g_dir);
    const std::vector<sv::Locale> locales = loc.AvailableLocales();
    for (size_t i = 0; i < locales.size(); ++i) {
        if (!PlainFolderName(locales[i].code))
            fuzz::Fault("a locale code is not a plain folder name", locales[i].code);
        for (size_t j = 0; j < i; ++j)
            if (locales[j].code == locales[i].code)
                fuzz::Fault("a locale is listed twice", locales[i].code);
    }
    if (!locales.empty() &&
        (!loc.SelectedLocale() || loc.SelectedLocale()->code != locales[0].code))
        fuzz::Fault("the default locale is not the first one listed");
    for (const sv::Locale& l : locales) {
        if (!loc.SetSelectedLocale(l.code))
            fuzz::Fault("a listed locale cannot be selected", l.code);
        loc.Resolve("Settings", "settings_title");
    }
    loc.Reload();
    return 0;
}

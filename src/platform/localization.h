// Localisation: string tables per locale, looked up asynchronously by table name and key.
//
// Content lives under assets/locales/:
//   locales.json                 {"locales": [{"code": "en", "name": "English (en)"}, ...]}
//                                the available locales in order; the first is the default
//   <code>/<table>.json          {"key": "text", ...} for one table in one locale
//
//   engine.localization().GetLocalizedString("SVL_TranslationsTable", "button_tap_to_pay",
//       [this](const std::string& text) { label->SetText(text); }, this);
//
// Timing: an answer never comes back inside the call. Every lookup asked for before a frame's
// BeforeUpdate phase is answered there, on the main thread, in the order asked, from the locale
// selected at that moment; lookups asked for while answers are delivered wait for the next frame.
// A lookup bound to an owner object is dropped when the owner is gone by then.
//
// Missing text: an entry missing from the selected locale's table comes from the default
// locale's table; missing there too, the answer is the key itself. Each miss is logged once.
// A damaged table file is logged with its path and reads as an empty table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine.h"
#include "platform/event.h"
#include "platform/object.h"

namespace sv {

struct Locale {
    std::string code;  // folder name: "en", "de"
    std::string name;  // shown to the player and matched by language pickers: "English (en)"
    bool operator==(const Locale& other) const { return code == other.code; }
};

struct LookupId {
    uint64_t value = 0;  // 0 names no lookup
    explicit operator bool() const { return value != 0; }
};

class Localization final : public EngineSystem {
public:
    // localesDir: the folder holding locales.json and one folder per locale.
    explicit Localization(std::string localesDir);

    // The language the system runs in, as a locale folder name ("de" for LANG=de_DE.UTF-8),
    // from LC_ALL, LC_MESSAGES or LANG, the first one set; "" for none or the plain "C"/"POSIX".
    static std::string SystemLanguage();
    // The language part of a system locale name: "de_AT.UTF-8" -> "de", "C" -> "".
    static std::string LanguageOfLocaleName(std::string_view name);

    // The locales of locales.json (read on first use). A missing or damaged index is logged and
    // gives an empty list: every lookup then answers its key.
    const std::vector<Locale>& AvailableLocales();
    // The selected locale; the default one until another is selected. nullptr without locales.
    const Locale* SelectedLocale();
    // Selects the locale with this code. False (and no change) for an unknown code. A real
    // change raises SelectedLocaleChanged at once with the new locale.
    bool SetSelectedLocale(std::string_view code);
    Event<const Locale&> SelectedLocaleChanged;

    // Asks for the text of `key` in `table`; `onReady` receives it in a later frame. With an
    // owner, the answer is dropped if the owner has been destroyed by then.
    LookupId GetLocalizedString(std::string table, std::string key,
                                std::function<void(const std::string&)> onReady,
                                const Object* owner = nullptr);
    // Drops a lookup that has not been answered yet.
    void Cancel(LookupId id);
    size_t PendingCount() const { return pending_.size(); }

    // Answers the lookups asked for before this call (the engine's BeforeUpdate).
    void AnswerPending();
    void BeforeUpdate() override { AnswerPending(); }

    // The text now, without waiting (tools and tests); same fallbacks as a lookup.
    std::string Resolve(std::string_view table, std::string_view key);
    // Forgets the loaded tables and the locale list so that the files are read again.
    void Reload();

private:
    using Table = std::unordered_map<std::string, std::string>;
    struct Lookup {
        uint64_t id = 0;
        std::string table;
        std::string key;
        std::function<void(const std::string&)> onReady;
        Handle<Object> owner;
        bool hasOwner = false;
    };

    void LoadIndex();
    const Table& TableFor(const std::string& locale, std::string_view table);
    const std::string* Find(const std::string& locale, std::string_view table,
                            std::string_view key);

    std::string dir_;
    bool indexLoaded_ = false;
    std::vector<Locale> locales_;
    size_t selected_ = 0;
    std::unordered_map<std::string, Table> tables_;  // "<locale>/<table>"
    std::unordered_set<std::string> reportedMisses_;
    std::vector<Lookup> pending_;
    std::vector<Lookup> answering_;
    uint64_t lastId_ = 0;
};

}  // namespace sv

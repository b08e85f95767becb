// TextKeys: the string tables and the entries the game's code asks for by name, kept in one list
// so that the shipped tables can be checked against it. A panel that asks for a new entry adds it
// here and uses the constant.
//
// Entries named by content are not listed: shelf names and descriptions ("Furniture", each
// ShelfSO's ShelfKey and ShelfDescriptionKey), product names ("Products", each CollectibleSO's
// LangKey) and the captions of the scene's UiLocalizedText components.
#pragma once

#include <array>

namespace shopvale::TextKeys {

// --- Tables --------------------------------------------------------------------------------------
inline constexpr const char* kTranslations = "SVL_TranslationsTable";  // panel and button texts
inline constexpr const char* kFurniture = "Furniture";                 // shelf names
inline constexpr const char* kProducts = "Products";                   // product names
inline constexpr const char* kSettings = "Settings";                   // settings and age gate
inline constexpr const char* kAdsText = "AdsText";                     // advertisement panels

// --- Shelf panel (kTranslations) -----------------------------------------------------------------
inline constexpr const char* kShelfPay = "shelf_pay_text";             // pay button, locked shelf
inline constexpr const char* kTapToPay = "button_tap_to_pay";          // its description
inline constexpr const char* kShelfReplace = "shelf_replace_text";     // followed by a product name
inline constexpr const char* kSpeedUp = "speed_up_text";               // timed unlock: watch an ad
inline constexpr const char* kSpeedUpFactor = "speed_up_factor_text";  // what the ad takes off

// --- Staff panel (kTranslations) -----------------------------------------------------------------
inline constexpr const char* kHireWorkerTitle = "hire_worker_title";
inline constexpr const char* kHireSecurityTitle = "hire_security_title";
inline constexpr const char* kWorkerDescription = "worker_description_text";
inline constexpr const char* kSecurityDescription = "security_description_text";
inline constexpr const char* kWorkerTitle = "worker_title";      // followed by " 01", " 02" ...
inline constexpr const char* kSecurityTitle = "security_title";  // the same for guards
inline constexpr const char* kCapacity = "capacity_text";        // followed by ": 3/+2"
inline constexpr const char* kSpeed = "speed_text";              // followed by ": 3/+.25"

// --- Shelf label (kTranslations) -----------------------------------------------------------------
inline constexpr const char* kShelfEmpty = "shelf_empty_text";

// --- Advertisement panels ------------------------------------------------------------------------
inline constexpr const char* kMoneyPackGet = "ad_money_pack_get_value";          // kTranslations
inline constexpr const char* kInterstitialAutostart = "interstitial_autostart";  // kAdsText

// --- Age gate (kSettings) ------------------------------------------------------------------------
inline constexpr const char* kMyAge = "my_age";  // followed by the age and the confirm text
inline constexpr const char* kConfirm = "confirm";

struct Entry {
    const char* table;
    const char* key;
};

// Every entry above with its table.
inline constexpr std::array kAll = {
    Entry{kTranslations, kShelfPay},
    Entry{kTranslations, kTapToPay},
    Entry{kTranslations, kShelfReplace},
    Entry{kTranslations, kSpeedUp},
    Entry{kTranslations, kSpeedUpFactor},
    Entry{kTranslations, kHireWorkerTitle},
    Entry{kTranslations, kHireSecurityTitle},
    Entry{kTranslations, kWorkerDescription},
    Entry{kTranslations, kSecurityDescription},
    Entry{kTranslations, kWorkerTitle},
    Entry{kTranslations, kSecurityTitle},
    Entry{kTranslations, kCapacity},
    Entry{kTranslations, kSpeed},
    Entry{kTranslations, kShelfEmpty},
    Entry{kTranslations, kMoneyPackGet},
    Entry{kAdsText, kInterstitialAutostart},
    Entry{kSettings, kMyAge},
    Entry{kSettings, kConfirm},
};

}  // namespace shopvale::TextKeys

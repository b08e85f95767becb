// The settings panel's language button: each press switches the interface to the next language of
// the string tables and back, and the texts on screen follow.
#include <gtest/gtest.h>

#include "panel_fixture.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "ui/language_button.h"

namespace shopvale::paneltest {
namespace {

TEST(LanguageButton, EachPressSelectsTheNextLanguageAndTheTextsFollow) {
    PanelWorld p;
    p.Load(R"({ "id": "language", "components": [
                  { "type": "UiButton", "id": "languageUi" },
                  { "type": "LanguageButton", "fields": { "_button": "languageUi" } } ] },
              { "id": "caption", "components": [
                  { "type": "UiText", "id": "captionText" },
                  { "type": "UiLocalizedText", "fields": { "table": "Settings", "key": "language" } } ] })");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    sv::Localization& localization = p.w.engine.localization();
    auto* button = p.w.Component<sv::UiButton>("language");
    auto* caption = p.w.Component<sv::UiText>("caption");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(caption, nullptr);
    p.Frames(2);
    ASSERT_EQ(localization.SelectedLocale()->code, "en");
    EXPECT_EQ(caption->text(), "Language: English");

    struct Press {
        const char* code;
        const char* caption;
    };
    for (const Press& press : {Press{"de", "Sprache: Deutsch"}, Press{"en", "Language: English"}}) {
        button->onClick.Invoke();
        p.Frames(2);  // the new texts arrive from the string tables
        EXPECT_EQ(localization.SelectedLocale()->code, press.code);
        EXPECT_EQ(caption->text(), press.caption);
    }
}

}  // namespace
}  // namespace shopvale::paneltest

// UiLocalizedText: keeps the UiText on its object showing the entry `key` of the string table
// `table` in the selected language — looked up when it is enabled and again whenever the player
// changes the language. For captions that never change otherwise (button labels, titles).
#pragma once

#include <string>

#include "platform/localization.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

class UiLocalizedText : public Component {
    SV_COMPONENT(UiLocalizedText)
public:
    static void Reflect(FieldTable<UiLocalizedText>& t) {
        t.Field("table", &UiLocalizedText::table_);
        t.Field("key", &UiLocalizedText::key_);
    }

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;
    void OnDisable() override;

    void Set(std::string table, std::string key);

private:
    void Refresh();
    void OnLocaleChanged(const Locale&) { Refresh(); }

    std::string table_;
    std::string key_;
    LookupId lookup_;
    bool listening_ = false;
};

}  // namespace sv

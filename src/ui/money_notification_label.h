// MoneyNotificationLabel: shows a floating money notification (ui/money_notification.h) with
// a world-space text element: the element takes the notification's text ("-25<sprite=0>") and
// colour whenever they change. Put both on the notification template's object; the
// notification's own scale tweens then grow and shrink the text on screen.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

class MoneyNotification;

class MoneyNotificationLabel : public sv::Component {
    SV_COMPONENT(MoneyNotificationLabel)
public:
    // File fields: _notification (default: the one on this object), _text (default: this object's).
    static void Reflect(sv::FieldTable<MoneyNotificationLabel>& t) {
        t.Field("_notification", &MoneyNotificationLabel::_notification);
        t.Field("_text", &MoneyNotificationLabel::_text);
    }

    void Awake() override;
    uint8_t Ticks() const override { return kLateUpdate; }
    void LateUpdate() override;

private:
    MoneyNotification* _notification = nullptr;
    sv::UiText* _text = nullptr;
};

}  // namespace shopvale

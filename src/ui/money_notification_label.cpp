#include "ui/money_notification_label.h"

#include "ui/money_notification.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

SV_REGISTER_COMPONENT(MoneyNotificationLabel);

void MoneyNotificationLabel::Awake() {
    if (!_notification) _notification = GetComponent<MoneyNotification>();
    if (!_text) _text = GetComponent<sv::UiText>();
}

void MoneyNotificationLabel::LateUpdate() {
    if (!_notification || !_text) return;
    _text->SetText(_notification->Text());
    _text->SetColor(_notification->TextColor());
}

}  // namespace shopvale

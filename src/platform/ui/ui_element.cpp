/*
 * Registers the UI component types and enters each element into the current ScreenUi, if there is
 * one, when it is enabled, taking it out again on disable or destruction.
 */
#include "platform/ui/ui_element.h"

#include <cmath>

#include "platform/ui/rich_text.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace sv {

SV_REGISTER_COMPONENT(UiGroup);
SV_REGISTER_COMPONENT(UiText);
SV_REGISTER_COMPONENT(UiImage);
SV_REGISTER_COMPONENT(UiButton);
SV_REGISTER_COMPONENT(UiEventTrigger);

UiElement::~UiElement() {
    if (ui_) ui_->Remove(*this);
}

void UiElement::OnEnable() {
    // Looked up at enable time: an element moved under another group keeps the old one until it is
    // enabled again.
    group_ = gameObject()->GetComponentInParent<UiGroup>();
    if (ScreenUi* ui = ScreenUi::Current()) ui->Add(*this);
}

void UiElement::OnDisable() {
    if (ui_) ui_->Remove(*this);
    // Disabled elements get no layout, so the flag would otherwise keep its last answer.
    visible_ = false;
}

float UiElement::EffectiveAlpha() const {
    const UiGroup* g = group_.Get();
    return g ? alpha_ * g->alpha() : alpha_;
}

bool UiText::SetText(std::string_view value) {
    if (text_ == value) return false;
    text_.assign(value.data(), value.size());
    return true;
}

bool UiText::HasSprite(int sprite) const {
    bool found = false;
    ForEachRichRun(text_, [&](const RichRun& r) {
        if (r.kind == RichRun::Kind::Sprite && r.sprite == sprite) found = true;
    });
    return found;
}

void UiImage::SetFillAmount(float v) {
    // NaN fails both comparisons below and would be stored as it is.
    if (std::isnan(v)) return;
    fillAmount_ = v < 0 ? 0 : (v > 1 ? 1 : v);
}

void UiButton::OnDisable() {
    pressed_ = false;
    UiElement::OnDisable();
}

}  // namespace sv

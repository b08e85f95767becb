// UiText: a text label of the screen UI, on the screen or hanging in the world (ui_element.h).
// The text may hold inline sprite tags ("<sprite=0>" draws the coin, rich_text.h). It is drawn
// inside the element's rect, aligned left, centred or right, and centred vertically; a zero-size
// rect is a point the text is aligned on.
//
// SetText keeps the string's capacity, so rewriting a label with a text of similar length does
// not allocate; it reports whether the text really changed.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/ui_element.h"

namespace sv {

enum class TextAlign : uint8_t { Left = 0, Center = 1, Right = 2 };

class UiText : public UiElement {
    SV_COMPONENT(UiText)
public:
    static void Reflect(FieldTable<UiText>& t) {
        ReflectElement(t);
        t.Field("text", &UiText::text_);
        t.Field("fontSize", &UiText::fontSize_);
        t.Enum("alignment", &UiText::alignment_, {"Left", "Center", "Right"});
        t.Field("shadow", &UiText::shadow_);
    }

    UiText() { SetRaycastTarget(false); }
    Kind kind() const override { return Kind::Text; }

    const std::string& text() const { return text_; }
    // True when the text changed.
    bool SetText(std::string_view value);

    // Glyph height in pixels (screen) or canvas units (world) [Limit: > 0].
    float fontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s > 0 ? s : fontSize_; }
    TextAlign alignment() const { return alignment_; }
    void SetAlignment(TextAlign a) { alignment_ = a; }
    // A dark copy one pixel down-right, for reading over the store.
    bool shadow() const { return shadow_; }
    void SetShadow(bool on) { shadow_ = on; }
    // Whether the text contains a sprite run of this index.
    bool HasSprite(int sprite) const;

private:
    std::string text_;
    float fontSize_ = 28;
    TextAlign alignment_ = TextAlign::Center;
    bool shadow_ = true;
};

}  // namespace sv

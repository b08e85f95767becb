// UnlockCollectorGUI: the remaining price over a locked object. It counts smoothly toward the
// amount still due as the player pays, but only while it is shown:
//
//   wake                 the shown amount = the target amount
//   UpdateText(d)        target = d; a shown amount of exactly 0 jumps to d (a fresh label)
//   UpdateAllText(d)     both = d, no counting
//   UpdateVisuals        shown += (target - shown) x clamp(dt x 20, 0, 1), dt the scaled frame
//                        time; the text = shown formatted "N0" (written only when it changes)
//
// The unlocker's money phase drives it through IUnlockPriceLabel.
#pragma once

#include "economy/unlock_labels.h"
#include "platform/reflect.h"
#include "platform/ui/ui_text.h"
#include "ui/on_screen_ui.h"

namespace shopvale {

class UnlockCollectorGUI : public HoverableUI, public IUnlockPriceLabel {
    SV_COMPONENT(UnlockCollectorGUI)
public:
    static constexpr float MoneyLerpSpeed = 20.0f;

    // File fields: _scaleMultiplier, text, _visualMoneyValue, _targetMoneyValue.
    static void Reflect(sv::FieldTable<UnlockCollectorGUI>& t) {
        ReflectOnScreenUI(t);
        t.Field("text", &UnlockCollectorGUI::text);
        t.Field("_visualMoneyValue", &UnlockCollectorGUI::_visualMoneyValue);
        t.Field("_targetMoneyValue", &UnlockCollectorGUI::_targetMoneyValue);
    }

    void Awake() override { _visualMoneyValue = _targetMoneyValue; }
    void UpdateVisuals() override;

    // IUnlockPriceLabel
    void UpdateText(float display) override;
    void UpdateAllText(float display) override;

    float VisualMoneyValue() const { return _visualMoneyValue; }
    float TargetMoneyValue() const { return _targetMoneyValue; }

    sv::UiText* text = nullptr;

private:
    float _visualMoneyValue = 0;
    float _targetMoneyValue = 0;
};

}  // namespace shopvale

// The age gate: on the first run the player picks an age from a list (3 to 99, the last shown
// as "99+") and confirms it. The confirmed age goes to the ad service (YAN::SetAge), which saves
// it, marks a player under 13 as age-restricted and otherwise gives consent. The ad service opens
// the panel at start while no age is stored. The game does not pause for it.
//
//   closed -> open (rows built, no selection, confirm disabled, button reads "confirm")
//          -> an age selected (confirm enabled, button reads "<my_age> <age>. <confirm>")
//          -> confirmed (age passed on, rows destroyed, panel closed)
// Texts come from the table "Settings" ("my_age", "confirm") and follow language changes.
#pragma once

#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/localization.h"
#include "platform/object.h"
#include "platform/prefab.h"
#include "platform/reflect.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

// One row of the list: a button with the age on it.
class SelectAgeRow : public sv::Component {
    SV_COMPONENT(SelectAgeRow)
public:
    // File fields: _text, _button, _ageValue.
    static void Reflect(sv::FieldTable<SelectAgeRow>& t) {
        t.Field("_text", &SelectAgeRow::_text);
        t.Field("_button", &SelectAgeRow::_button);
        t.Field("_ageValue", &SelectAgeRow::_ageValue);
    }

    uint8_t Ticks() const override { return 0; }
    void Awake() override;
    void OnDestroy() override;

    // The age and its text: decimal, "+" after 99.
    void SetText(int value);
    // Raises AgeButtonClicked with the age.
    void OnButtonClick() { _ageButtonClicked.Invoke(_ageValue); }

    sv::Event<int>& AgeButtonClicked() { return _ageButtonClicked; }
    int AgeValue() const { return _ageValue; }
    sv::UiText* Text() const { return _text; }
    sv::UiButton* Button() const { return _button; }
    void Configure(sv::UiText* text, sv::UiButton* button) {
        _text = text;
        _button = button;
    }

private:
    sv::UiText* _text = nullptr;
    sv::UiButton* _button = nullptr;
    sv::Event<int> _ageButtonClicked;
    int _ageValue = 0;
};

// "12", "99+": how an age reads in the list and on the confirm button.
std::string AgeText(int age);

class AgePanel : public sv::Component {
    SV_COMPONENT(AgePanel)
public:
    // File fields: _rowPrefab, _rowHeight, _contentView, _rowsParent, _selectedAge, _buttonText,
    // _confirmButton, maxAge, minAge.
    static void Reflect(sv::FieldTable<AgePanel>& t);

    uint8_t Ticks() const override { return 0; }
    void OnEnable() override;   // listens to language changes
    void OnDisable() override;  // stops listening
    void OnDestroy() override;

    // Opens (true) or closes (false); nothing when already so.
    void Show(bool value);
    void OnAgeButtonClicked(int value);
    void OnConfirmButtonClicked();
    void UpdateButtonText(const sv::Locale& locale);
    void UpdateButtonText(const std::string& str1, const std::string& str2);
    void PopulateCells(bool populate);

    bool Shown() const { return _shown; }
    // The confirm button as the scene wired it (the autopilot presses it on the screen).
    sv::UiButton* ConfirmButton() const { return _confirmButton; }
    int SelectedAge() const { return _selectedAge; }
    const std::vector<SelectAgeRow*>& Rows() const { return _ageRows; }
    int MinAge() const { return minAge; }
    int MaxAge() const { return maxAge; }
    void Configure(sv::Prefab* row, sv::UiElement* content, sv::Transform* rowsParent,
                   sv::UiText* buttonText, sv::UiButton* confirm) {
        _rowPrefab = row;
        _contentView = content;
        _rowsParent = rowsParent;
        _buttonText = buttonText;
        _confirmButton = confirm;
    }
    void SetRowHeight(float h) { _rowHeight = h; }

private:
    void CancelLookups();
    sv::Localization* Texts() const;

    sv::Prefab* _rowPrefab = nullptr;
    float _rowHeight = 300;
    sv::UiElement* _contentView = nullptr;
    sv::Transform* _rowsParent = nullptr;
    int _selectedAge = 0;
    sv::UiText* _buttonText = nullptr;
    sv::UiButton* _confirmButton = nullptr;
    sv::Handle<sv::UiButton> confirmButtonHandle_;  // the button we listen to, while it lives
    int maxAge = 99;
    int minAge = 3;
    std::vector<SelectAgeRow*> _ageRows;
    bool _shown = false;

    std::string myAgeText_;
    std::string confirmText_;
    sv::LookupId myAgeLookup_;
    sv::LookupId confirmLookup_;
    bool localeListening_ = false;
};

}  // namespace shopvale

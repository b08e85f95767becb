/*
 * Builds one row per age, lets the player pick one and hands the confirmed age to the ad service.
 * Show drives it: opening builds the rows, activates the object and refreshes the confirm button;
 * closing destroys the rows again. A click reaches the panel through the row's own age event, and
 * the panel then looks up two texts whose answers rewrite the confirm button. A _selectedAge of 0
 * means that nothing is picked. Selections and language changes both restart the lookups, so
 * pending ones are cancelled first.
 */
#include "ads/age_panel.h"

#include "ads/yan.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/prefab.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_element.h"
#include "platform/ui/ui_text.h"
#include "ui/text_keys.h"

namespace shopvale {

SV_REGISTER_COMPONENT(SelectAgeRow);
SV_REGISTER_COMPONENT(AgePanel);

// The "+" hangs on the fixed value 99, not on the panel's maxAge: 98 gives "98" and 99 gives
// "99+", but a panel ending at 80 shows a plain "80" in its last row.
std::string AgeText(int age) {
    return sv::Format("{}{}", age, age == 99 ? "+" : "");
}

// --- SelectAgeRow
// ---------------------------------------------------------------------------------

void SelectAgeRow::Awake() {
    if (_button) _button->onClick.AddListener(this, &SelectAgeRow::OnButtonClick);
}

void SelectAgeRow::OnDestroy() {
    // The button may be on another object that outlives this row.
    if (_button) _button->onClick.RemoveListener(this, &SelectAgeRow::OnButtonClick);
}

// The number is kept even when there is no text element, because a click reports _ageValue and not
// what the row displays.
void SelectAgeRow::SetText(int value) {
    _ageValue = value;
    if (_text) _text->SetText(AgeText(value));
}

// --- AgePanel
// -------------------------------------------------------------------------------------

void AgePanel::Reflect(sv::FieldTable<AgePanel>& t) {
    t.Field("_rowPrefab", &AgePanel::_rowPrefab);
    t.Field("_rowHeight", &AgePanel::_rowHeight);
    t.Field("_contentView", &AgePanel::_contentView);
    t.Field("_rowsParent", &AgePanel::_rowsParent);
    t.Field("_selectedAge", &AgePanel::_selectedAge);
    t.Field("_buttonText", &AgePanel::_buttonText);
    t.Field("_confirmButton", &AgePanel::_confirmButton);
    t.Field("maxAge", &AgePanel::maxAge);
    t.Field("minAge", &AgePanel::minAge);
}

// Null while no engine is current, so callers check the result before using it.
sv::Localization* AgePanel::Texts() const {
    sv::Engine* engine = sv::Engine::Current();
    return engine ? &engine->localization() : nullptr;
}

void AgePanel::OnEnable() {
    // The flag keeps the listener from being added twice. The cast selects the overload of
    // UpdateButtonText that takes a locale.
    if (sv::Localization* texts = Texts(); texts && !localeListening_) {
        texts->SelectedLocaleChanged.AddListener(
            this, static_cast<void (AgePanel::*)(const sv::Locale&)>(&AgePanel::UpdateButtonText));
        localeListening_ = true;
    }
}

void AgePanel::OnDisable() {
    if (sv::Localization* texts = Texts(); texts && localeListening_)
        texts->SelectedLocaleChanged.RemoveListener(
            this, static_cast<void (AgePanel::*)(const sv::Locale&)>(&AgePanel::UpdateButtonText));
    localeListening_ = false;
}

void AgePanel::OnDestroy() {
    // The lookup callbacks capture this panel, so pending ones are cancelled before it goes.
    CancelLookups();
    // At the end of a scene the button may already be gone: reach it only through its handle.
    if (sv::UiButton* button = confirmButtonHandle_.Get())
        button->onClick.RemoveListener(this, &AgePanel::OnConfirmButtonClicked);
}

// May be called with nothing pending. The ids are reset even without an engine, so a later call
// does not cancel an old id.
void AgePanel::CancelLookups() {
    if (sv::Localization* texts = Texts()) {
        texts->Cancel(myAgeLookup_);
        texts->Cancel(confirmLookup_);
    }
    myAgeLookup_ = {};
    confirmLookup_ = {};
}

void AgePanel::Show(bool value) {
    // Keeps the work of opening and closing in pairs: a second Show(true) would build the rows
    // again and add the confirm listener twice. A new panel counts as closed, so Show(false) on it
    // does nothing.
    if (value == _shown) return;
    _shown = value;
    PopulateCells(value);
    gameObject()->SetActive(value);
    if (!_confirmButton) return;
    if (value) {
        const sv::Localization* texts = Texts();
        const sv::Locale* locale =
            texts ? const_cast<sv::Localization*>(texts)->SelectedLocale() : nullptr;
        // The locale's value is not read by UpdateButtonText, so an empty one serves when no
        // language is selected.
        UpdateButtonText(locale ? *locale : sv::Locale{});
        _confirmButton->onClick.AddListener(this, &AgePanel::OnConfirmButtonClicked);
        // Kept for OnDestroy, which must not go through the plain _confirmButton pointer.
        confirmButtonHandle_ = _confirmButton;
    } else {
        _confirmButton->onClick.RemoveListener(this, &AgePanel::OnConfirmButtonClicked);
    }
}

void AgePanel::PopulateCells(bool populate) {
    if (!populate) {
        for (SelectAgeRow* row : _ageRows) {
            row->AgeButtonClicked().RemoveListener(this, &AgePanel::OnAgeButtonClicked);
            scene()->Destroy(row->gameObject());
        }
        _ageRows.clear();
        return;
    }
    if (!_rowPrefab || !_contentView || !_rowsParent) return;
    // The lower bound of 0 matters when minAge is above maxAge: a negative count would turn into a
    // huge size_t. Ages 3 to 99 reserve 97 places.
    _ageRows.reserve(size_t(std::max(0, maxAge - minAge + 1)));
    for (int age = minAge; age <= maxAge; ++age) {
        sv::GameObject* go = _rowPrefab->Instantiate(*scene(), _rowsParent);
        SelectAgeRow* row = go ? go->GetComponentInChildren<SelectAgeRow>(true) : nullptr;
        // An instance without a SelectAgeRow is of no use: it is destroyed and its age skipped, so
        // _ageRows can hold fewer entries than the age range.
        if (!row) {
            if (go) scene()->Destroy(go);
            continue;
        }
        _ageRows.push_back(row);
        row->SetText(age);
        row->AgeButtonClicked().AddListener(this, &AgePanel::OnAgeButtonClicked);
    }
    const sv::Vector2 size = _contentView->size();
    _contentView->SetSize({size.x, _rowHeight * float(maxAge - minAge)});
}

// Runs for a click on a row and also from UpdateButtonText, which passes the current selection
// again to fetch both texts in the new language.
void AgePanel::OnAgeButtonClicked(int value) {
    _selectedAge = value;
    if (_confirmButton) _confirmButton->SetInteractable(true);
    sv::Localization* texts = Texts();
    if (!texts) return;
    CancelLookups();
    // The two answers arrive separately and each rewrites the whole button text. Emptying both
    // parts first keeps a text from the previous language from being joined with a new one; until
    // the second answer comes, its part is blank.
    myAgeText_.clear();
    confirmText_.clear();
    myAgeLookup_ = texts->GetLocalizedString(
        TextKeys::kSettings, TextKeys::kMyAge,
        [this](const std::string& text) {
            myAgeLookup_ = {};
            myAgeText_ = text;
            UpdateButtonText(myAgeText_, confirmText_);
        },
        this);
    confirmLookup_ = texts->GetLocalizedString(
        TextKeys::kSettings, TextKeys::kConfirm,
        [this](const std::string& text) {
            confirmLookup_ = {};
            confirmText_ = text;
            UpdateButtonText(myAgeText_, confirmText_);
        },
        this);
}

// With "A", a selected age of 99 and "B" the button reads "A 99+. B".
void AgePanel::UpdateButtonText(const std::string& str1, const std::string& str2) {
    if (_buttonText) _buttonText->SetText(str1 + " " + AgeText(_selectedAge) + ". " + str2);
}

void AgePanel::UpdateButtonText(const sv::Locale&) {
    if (_confirmButton) _confirmButton->SetInteractable(_selectedAge != 0);
    // An age loaded from the scene file through the _selectedAge field counts as a selection here
    // too.
    if (_selectedAge != 0) {
        OnAgeButtonClicked(_selectedAge);
        return;
    }
    sv::Localization* texts = Texts();
    if (!texts) return;
    CancelLookups();
    confirmLookup_ = texts->GetLocalizedString(
        TextKeys::kSettings, TextKeys::kConfirm,
        [this](const std::string& text) {
            confirmLookup_ = {};
            if (_buttonText) _buttonText->SetText(text);
        },
        this);
}

void AgePanel::OnConfirmButtonClicked() {
    // Nothing is picked, so the panel stays open. Otherwise it closes even when there is no ad
    // service to take the age.
    if (_selectedAge == 0) return;
    if (YAN* ads = YAN::I()) ads->SetAge(_selectedAge);
    Show(false);
}

}  // namespace shopvale

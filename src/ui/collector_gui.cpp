/*
 * Keeps a label's text in step with either a container's stock or the selected language. A product
 * set through SetNewCollectible subscribes the label to its container, whose change events then
 * reach UpdateText. The field reference decides between the two texts: while it is set,
 * SetTextEmpty does nothing, even when the language changes or a late lookup answers.
 */
#include "ui/collector_gui.h"

#include "platform/engine.h"
#include "platform/format.h"
#include "platform/ui/ui_text.h"
#include "ui/collectible_icon_ui.h"
#include "ui/timer_circle.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CollectorGUI);

namespace {
sv::Localization* Locales() {
    sv::Engine* engine = sv::Engine::Current();
    return engine ? &engine->localization() : nullptr;
}
}  // namespace

void CollectorGUI::Awake() {
    SetTimerValues(1);
    ActivateTimer(false);
    gameObject()->SetActive(false);
}

void CollectorGUI::Start() {
    _started = true;
    SetNewCollectible(reference);
    // The flag prevents a second subscription and tells OnDestroy whether there is one to remove.
    if (sv::Localization* locales = Locales(); locales && !_listensToLocale) {
        locales->SelectedLocaleChanged.AddListener(this, &CollectorGUI::SetTextEmpty);
        _listensToLocale = true;
    }
}

void CollectorGUI::OnDestroy() {
    Listen(nullptr);
    if (sv::Localization* locales = Locales()) {
        if (_listensToLocale)
            locales->SelectedLocaleChanged.RemoveListener(this, &CollectorGUI::SetTextEmpty);
        // The pending lookup's callback captures this, so it must not fire after destruction.
        locales->Cancel(_emptyLookup);
    }
    _listensToLocale = false;
    OnScreenUI::OnDestroy();
}

// Clearing reference lets the empty text appear again on reuse. The language subscription stays
// until OnDestroy.
void CollectorGUI::OnDespawn() {
    Listen(nullptr);
    _hoverable = nullptr;
    _hoverableObject.Reset();
    reference = nullptr;
}

// Removing before adding also keeps a repeated call for the same container from subscribing twice.
// The handle covers a container destroyed in the meantime.
void CollectorGUI::Listen(Collector* collector) {
    if (Collector* old = _listened.Get())
        old->OnObjectsChange.RemoveListener(this, &CollectorGUI::UpdateText);
    _listened = collector;
    if (collector) collector->OnObjectsChange.AddListener(this, &CollectorGUI::UpdateText);
}

void CollectorGUI::SetNewCollectible(CollectibleSO* collectible) {
    if (!collectible) {
        SetTextEmpty();
        return;
    }
    ActivateTimer(true);
    if (_colIconUI) _colIconUI->SetNewCollectible(collectible);
    reference = collectible;
    // A hoverable that is not a Collector still gets the icon and timer, but no count.
    if (auto* collector = dynamic_cast<Collector*>(Hoverable())) {
        Listen(collector);
        UpdateText(0, collector->DisplayValue());
    }
}

// Takes value only to match the event's signature; the text uses display alone. Even
// -2,147,483,648 needs just 14 characters of the buffer.
void CollectorGUI::UpdateText(int value, int display) {
    if (!text) return;
    char buffer[32];
    text->SetText({buffer, sv::FormatN0To(buffer, sizeof(buffer), display)});
}

void CollectorGUI::SetTextEmpty(const sv::Locale&) {
    SetTextEmpty();
}

void CollectorGUI::SetTextEmpty() {
    if (reference) return;
    sv::Localization* locales = Locales();
    if (!locales) return;
    // Drops the previous request, so an answer in the old language cannot overwrite the newer one.
    locales->Cancel(_emptyLookup);
    _emptyLookup = locales->GetLocalizedString(
        kEmptyTable, kEmptyKey,
        [this](const std::string& value) {
            _emptyLookup = {};
            // A product may have arrived while the text was on its way.
            if (!reference && text) text->SetText(value);
        },
        this);
}

void CollectorGUI::SetText(std::string_view value) {
    if (text) text->SetText(value);
}

// The timer is optional: this and the forwarders below do nothing without one.
void CollectorGUI::SetTimerValues(float value) {
    if (_timer) _timer->SetTimerValues(value);
}

void CollectorGUI::ActivateTimer(bool value) {
    if (_timer) _timer->gameObject()->SetActive(value);
}

void CollectorGUI::UpdateVisuals() {
    if (_timer) _timer->UpdateVisuals();
}

void CollectorGUI::UpdateVisualsBase() {
    if (_timer) _timer->UpdateVisualsBase();
}

}  // namespace shopvale

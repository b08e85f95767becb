// CollectorGUI: the label over a shelf or container — the product's icon and the stock count, or
// the localised empty-shelf text while no product is set, and (for generator shelves) the
// production circle. The container drives it through ICollectorMarker once the marker manager
// handed it over (HoverUIManager::AddDisplayUI).
//
//   wake                  timer circle full (completion 1) and hidden; the object goes off
//   start                 SetNewCollectible(reference); the empty text follows the language
//   SetNewCollectible(so) none: the empty text. Otherwise the circle shows, the icon takes the
//                         product, and the count follows the container's OnObjectsChange (the
//                         container's DisplayValue is shown at once)
//   UpdateText(v, d)      the text = d formatted "N0"
//   SetTextEmpty          only without a product: "shelf_empty_text" of "SVL_TranslationsTable",
//                         written when the answer arrives (if there is still no product then)
//
// A label listens to one container at a time: switching product or target, or going back to the
// pool, drops the old subscription, so a recycled label never shows another shelf's count.
#pragma once

#include <string_view>

#include "platform/localization.h"
#include "platform/reflect.h"
#include "platform/ui/ui_text.h"
#include "products/collector.h"
#include "ui/collectible_icon_ui.h"
#include "ui/on_screen_ui.h"
#include "ui/text_keys.h"
#include "ui/timer_circle.h"

namespace shopvale {

class CollectorGUI : public HoverableUI, public ICollectorMarker {
    SV_COMPONENT(CollectorGUI)
public:
    static constexpr const char* kEmptyTable = TextKeys::kTranslations;
    static constexpr const char* kEmptyKey = TextKeys::kShelfEmpty;

    // File fields: _scaleMultiplier, text, reference, _colIconUI, _timer.
    static void Reflect(sv::FieldTable<CollectorGUI>& t) {
        ReflectOnScreenUI(t);
        t.Field("text", &CollectorGUI::text);
        t.Field("reference", &CollectorGUI::reference);
        t.Field("_colIconUI", &CollectorGUI::_colIconUI);
        t.Field("_timer", &CollectorGUI::_timer);
    }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnDespawn() override;

    void ActivatePlus() override {}
    // The timer circle's visuals.
    void UpdateVisuals() override;

    // ICollectorMarker
    void SetNewCollectible(CollectibleSO* collectible) override;
    void SetTimerValues(float value) override;
    void ActivateTimer(bool value) override;
    void UpdateVisualsBase() override;
    void SetText(std::string_view value) override;

    void UpdateText(int value, int display);
    void SetTextEmpty(const sv::Locale& locale);
    // The empty text for the selected language.
    void SetTextEmpty();

    TimerCircle* Timer() const { return _timer; }
    CollectibleIconUI* IconUI() const { return _colIconUI; }
    sv::UiText* Text() const { return text; }
    CollectibleSO* Reference() const { return reference; }
    void SetReference(CollectibleSO* so) { reference = so; }
    bool Started() const { return _started; }

    // Set-up from code (label templates built in code, tests).
    void Configure(sv::UiText* label, CollectibleIconUI* icon, TimerCircle* timer) {
        text = label;
        _colIconUI = icon;
        _timer = timer;
    }

    sv::UiText* text = nullptr;
    CollectibleSO* reference = nullptr;

private:
    void Listen(Collector* collector);

    CollectibleIconUI* _colIconUI = nullptr;
    TimerCircle* _timer = nullptr;

    sv::Handle<Collector> _listened;  // the container whose OnObjectsChange we hear
    sv::LookupId _emptyLookup;
    bool _listensToLocale = false;
    bool _started = false;
};

}  // namespace shopvale

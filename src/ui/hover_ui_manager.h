// HoverUIManager: makes the world labels, keeps the list of live ones and decides each frame
// which are shown.
//
// Visibility (each frame; nothing changes while there is no player character): for each live
// label in creation order, d = the ground-plane distance (x, z) between the player and the
// label's HoverAbove():
//   d > _distance and shown           hide  (Deactivate(0.33))
//   _distance > d + 0.1 and hidden    show  (Activate(0.33))
// so with the default radius 5 a label shows inside 4.9 and hides beyond 5, and keeps its state
// in between. Then every shown label turns to the main camera (RotateToCamera) and refreshes
// (UpdateVisuals). Without a camera the labels keep their rotation and still refresh.
//
// Making labels: each Add takes an instance of its template from the object pool under
// _hoverCanvas (hidden at scale zero), points it at its target (SetHoverAbove), appends it to the
// list and returns it. AddDisplayUI also sets the label's product and hands the label to the
// container (SetCollectorGUI); shelves and generators ask for it through DisplayUIRequested().
// RemoveUI takes a label off the list, shrinks it over 0.33 s and returns it to the pool after
// 0.5 s. The unlockers reach the manager as their IUnlockLabelProvider (registered at start-up).
//
// Templates: the scene may set the four templates; any left empty is the built-in one
// (label_templates.h). The canvas defaults to the manager's own transform.
#pragma once

#include <vector>

#include "core/singleton.h"
#include "characters/visitor_timer.h"
#include "economy/unlock_labels.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "ui/timer_text_countdown_gui.h"
#include "ui/timer_ui.h"
#include "ui/unlock_collector_gui.h"

namespace sv {
class Prefab;
class Transform;
}  // namespace sv

namespace shopvale {

class Collector;
class CollectibleSO;
class CollectorGUI;
class IHoverable;
class OnScreenUI;
class Unlocker;

class HoverUIManager : public Singleton<HoverUIManager, IVisitorTimerLabels>,
                       public IUnlockLabelProvider {
    SV_COMPONENT(HoverUIManager)
public:
    static constexpr float kDefaultDistance = 5;
    static constexpr float kHysteresis = 0.1f;
    static constexpr float kAnimationTime = 0.33f;
    static constexpr float kReturnDelay = 0.5f;

    // File fields: _displayUIPrefab, _lockedUIPrefab, _visitorTimer, _collectorTimer,
    // _hoverCanvas, _distance.
    static void Reflect(sv::FieldTable<HoverUIManager>& t);

    HoverUIManager();
    ~HoverUIManager() override;

    // Registers as the unlockers' label provider and listens for shelf label requests.
    void InitializeStartup() override;
    void OnDestroy() override;
    uint8_t Ticks() const override { return kUpdate; }
    // The visibility pass.
    void Update() override;

    // Each returns the new label, or nullptr when its template cannot be built.
    CollectorGUI* AddDisplayUI(IHoverable* hoverable, CollectibleSO* collectible);
    UnlockCollectorGUI* AddUnlockUI(Unlocker* unlocker) override;
    TimerTextCountdownGUI* AddUnlockTimerUI(Unlocker* unlocker) override;
    TimerUI* AddVisitorTimerUI(IHoverable* visitor) override;
    // A label not in the list (already removed) is left alone.
    void RemoveUI(OnScreenUI* ui);
    void RemoveUI(sv::Component* label) override;
    void RemoveVisitorTimerUI(IVisitorTimer* timer) override;

    // Live labels in creation order.
    const std::vector<OnScreenUI*>& UIList() const { return _UIList; }
    float Distance() const { return _distance; }
    void SetDistance(float d) { _distance = d; }
    sv::Transform* HoverCanvas() const;

private:
    template <class T>
    T* Take(sv::Prefab* prefab, IHoverable* target);
    sv::Prefab* Template(sv::Prefab* configured, int builtIn);
    void OnDisplayUIRequested(Collector* collector, CollectibleSO* collectible);

    sv::Prefab* _displayUIPrefab = nullptr;
    sv::Prefab* _lockedUIPrefab = nullptr;
    sv::Prefab* _visitorTimer = nullptr;
    sv::Prefab* _collectorTimer = nullptr;
    sv::Transform* _hoverCanvas = nullptr;
    float _distance = kDefaultDistance;
    std::vector<OnScreenUI*> _UIList;
    std::vector<sv::Handle<OnScreenUI>> _UIHandles;  // same order: notices a label deleted under us

    sv::Prefab* _builtIn[4] = {};  // built-in templates, made on first use (owned by the scene)
    bool _listening = false;
};

}  // namespace shopvale

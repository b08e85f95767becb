#include "ui/hover_ui_manager.h"

#include <algorithm>

#include "core/extensions.h"
#include "services/camera_manager.h"
#include "economy/player_manager.h"
#include "economy/unlocker.h"
#include "platform/log.h"
#include "platform/pool.h"
#include "platform/prefab.h"
#include "platform/render/camera.h"
#include "platform/scene.h"
#include "products/hands_collector.h"
#include "products/shelf.h"
#include "ui/collector_gui.h"
#include "ui/label_templates.h"
#include "ui/timer_ui.h"

namespace shopvale {

SV_REGISTER_COMPONENT(HoverUIManager);

void HoverUIManager::Reflect(sv::FieldTable<HoverUIManager>& t) {
    t.Field("_displayUIPrefab", &HoverUIManager::_displayUIPrefab);
    t.Field("_lockedUIPrefab", &HoverUIManager::_lockedUIPrefab);
    t.Field("_visitorTimer", &HoverUIManager::_visitorTimer);
    t.Field("_collectorTimer", &HoverUIManager::_collectorTimer);
    t.Field("_hoverCanvas", &HoverUIManager::_hoverCanvas);
    t.Field("_distance", &HoverUIManager::_distance);
}

// Up to 256 labels fit before either vector has to reallocate; more still work.
HoverUIManager::HoverUIManager() {
    _UIList.reserve(256);
    _UIHandles.reserve(256);
}

HoverUIManager::~HoverUIManager() {
    IUnlockLabelProvider::Unregister(this);
}

void HoverUIManager::InitializeStartup() {
    Singleton::InitializeStartup();
    if (I() != this) return;  // a second manager removes itself
    IUnlockLabelProvider::SetCurrent(this);
    if (!_listening) {
        DisplayUIRequested().AddListener(this, &HoverUIManager::OnDisplayUIRequested);
        _listening = true;
    }
}

void HoverUIManager::OnDestroy() {
    IUnlockLabelProvider::Unregister(this);
    if (_listening)
        DisplayUIRequested().RemoveListener(this, &HoverUIManager::OnDisplayUIRequested);
    _listening = false;
}

sv::Transform* HoverUIManager::HoverCanvas() const {
    return _hoverCanvas ? _hoverCanvas : transform();
}

// A configured prefab wins over the built-in one. builtIn is a LabelTemplate value used as an
// index into _builtIn, so a new kind needs a larger array. The raw pointer is cached, so later
// calls reuse the same prefab.
sv::Prefab* HoverUIManager::Template(sv::Prefab* configured, int builtIn) {
    if (configured) return configured;
    if (!_builtIn[builtIn])
        _builtIn[builtIn] = scene()->AddPrefab(MakeLabelTemplate(LabelTemplate(builtIn)));
    return _builtIn[builtIn];
}

template <class T>
T* HoverUIManager::Take(sv::Prefab* prefab, IHoverable* target) {
    sv::GameObject* go = sv::ObjectPool::Get().Take(prefab, HoverCanvas());
    if (!go) return nullptr;
    T* label = go->GetComponent<T>();
    // A configured prefab may lack the component T. Its instance goes back to the pool and is
    // never listed, so callers must handle nullptr.
    if (!label) {
        sv::Log::Error("HoverUIManager: template '{}' has no {}; the label is not shown",
                       prefab->id(), T::kTypeName);
        sv::ObjectPool::Get().Return(go);
        return nullptr;
    }
    // Hides the label and moves it to its target before Update can see it in the list.
    label->SetHoverAbove(target);
    _UIList.push_back(label);
    _UIHandles.emplace_back(label);
    return label;
}

CollectorGUI* HoverUIManager::AddDisplayUI(IHoverable* hoverable, CollectibleSO* collectible) {
    auto* label =
        Take<CollectorGUI>(Template(_displayUIPrefab, int(LabelTemplate::Display)), hoverable);
    if (!label) return nullptr;
    // With a null collectible the label keeps the reference it already has.
    if (collectible) label->reference = collectible;
    // Other hoverables get a label too, but have no SetCollectorGUI to receive it.
    if (auto* collector = dynamic_cast<Collector*>(hoverable)) collector->SetCollectorGUI(label);
    // A label reused from the pool has started before: its start-up will not show the product.
    if (label->Started()) label->SetNewCollectible(label->reference);
    return label;
}

UnlockCollectorGUI* HoverUIManager::AddUnlockUI(Unlocker* unlocker) {
    return Take<UnlockCollectorGUI>(Template(_lockedUIPrefab, int(LabelTemplate::Locked)),
                                    unlocker);
}

TimerTextCountdownGUI* HoverUIManager::AddUnlockTimerUI(Unlocker* unlocker) {
    return Take<TimerTextCountdownGUI>(
        Template(_collectorTimer, int(LabelTemplate::CollectorTimer)), unlocker);
}

TimerUI* HoverUIManager::AddVisitorTimerUI(IHoverable* visitor) {
    return Take<TimerUI>(Template(_visitorTimer, int(LabelTemplate::VisitorTimer)), visitor);
}

void HoverUIManager::RemoveUI(OnScreenUI* ui) {
    if (!ui) return;
    const auto it = std::find(_UIList.begin(), _UIList.end(), ui);
    if (it == _UIList.end()) return;
    // The handle is erased first, because its index is computed from it, which erasing from
    // _UIList invalidates.
    _UIHandles.erase(_UIHandles.begin() + (it - _UIList.begin()));
    _UIList.erase(it);
    ui->Deactivate(kAnimationTime);
    // The delay must stay longer than kAnimationTime: 0.5 s against 0.33 s leaves 0.17 s after the
    // shrink before the object can be reused.
    sv::ObjectPool::Get().Return(ui->gameObject(), kReturnDelay);
}

// A component that is not an OnScreenUI casts to nullptr, which the other overload ignores.
void HoverUIManager::RemoveUI(sv::Component* label) {
    RemoveUI(dynamic_cast<OnScreenUI*>(label));
}

void HoverUIManager::RemoveVisitorTimerUI(IVisitorTimer* timer) {
    RemoveUI(dynamic_cast<OnScreenUI*>(timer));
}

void HoverUIManager::OnDisplayUIRequested(Collector* collector, CollectibleSO* collectible) {
    AddDisplayUI(collector, collectible);
}

void HoverUIManager::Update() {
    PlayerManager* money = PlayerManager::I();
    HandsCollector* player = money ? money->PlayerHands() : nullptr;
    if (!player) return;
    const sv::Vector3 playerPosition = player->transform()->position();
    const sv::Camera* camera = nullptr;
    if (CameraManager* cameras = CameraManager::I()) camera = cameras->Main();
    if (!camera) camera = sv::Camera::main();

    for (size_t i = 0; i < _UIList.size();) {
        // The handle is tested before the raw pointer is used, since that pointer may dangle.
        // After an erase the index stays put, because the next label has moved into this slot.
        if (!_UIHandles[i]) {  // deleted by someone else: forget it
            _UIList.erase(_UIList.begin() + i);
            _UIHandles.erase(_UIHandles.begin() + i);
            continue;
        }
        OnScreenUI* ui = _UIList[i++];
        const float d = Vector3Extensions::DistanceXZ(playerPosition, ui->HoverAbove());
        // With _distance 5 and d = 4.95 neither test holds (4.95 > 5, 5 > 5.05), so a player
        // standing near the edge does not make the label flicker.
        if (d > _distance && ui->IsActivated()) {
            ui->Deactivate(kAnimationTime);
        } else if (_distance > d + kHysteresis && !ui->IsActivated()) {
            ui->Activate(kAnimationTime);
        }
    }
    const sv::Quaternion rotation =
        camera ? camera->transform()->rotation() : sv::Quaternion::identity();
    // A separate pass, so a label activated above is placed and refreshed in the same frame. One
    // just deactivated is skipped and shrinks where it last stood.
    for (OnScreenUI* ui : _UIList) {
        if (!ui->IsActivated()) continue;
        if (camera) {
            ui->RotateToCamera(rotation);
        } else {
            ui->transform()->SetPosition(ui->HoverAbove());
        }
        ui->UpdateVisuals();
    }
}

}  // namespace shopvale

#include "ui/label_templates.h"

#include "platform/prefab.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "ui/collectible_icon_ui.h"
#include "ui/collector_gui.h"
#include "ui/timer_circle.h"
#include "ui/timer_text_countdown_gui.h"
#include "ui/timer_ui.h"
#include "ui/unlock_collector_gui.h"

namespace shopvale {

namespace {

constexpr sv::Color kPanel{0.08f, 0.10f, 0.14f, 0.62f};
constexpr sv::Color kTrack{0.10f, 0.12f, 0.16f, 0.75f};

sv::GameObject* Child(sv::Scene& s, sv::GameObject* parent, const char* name, sv::Vector3 local) {
    sv::GameObject* go = s.CreateGameObject(name, parent->transform());
    go->transform()->SetLocalPosition(local);
    return go;
}

// T must offer the four setters used here. The orders in this code are 0 for panels, 1 for circle
// tracks and 2 for texts, fills and the coin; a new element should fit that scheme.
template <class T>
T* WorldElement(sv::GameObject* go, sv::Vector2 size, sv::Color color, int order) {
    T* e = go->AddComponent<T>();
    e->SetSpace(sv::UiSpace::World);
    e->SetSize(size);
    e->SetColor(color);
    e->SetOrder(order);
    return e;
}

void Panel(sv::Scene& s, sv::GameObject* root, sv::Vector2 size, sv::Vector3 at = {}) {
    auto* panel = WorldElement<sv::UiImage>(Child(s, root, "Panel", at), size, kPanel, 0);
    // The corner rounding follows the height: a panel 68 units high gets 20.4.
    panel->SetRounding(size.y * 0.3f);
}

sv::UiText* Label(sv::Scene& s, sv::GameObject* root, sv::Vector3 at, sv::Vector2 size,
                  float fontSize) {
    auto* text = WorldElement<sv::UiText>(Child(s, root, "Text", at), size, sv::Color::white(), 2);
    text->SetFontSize(fontSize);
    return text;
}

TimerCircle* Circle(sv::Scene& s, sv::GameObject* parent, sv::Vector3 at, float diameter) {
    sv::GameObject* go = Child(s, parent, "Timer", at);
    auto* track = WorldElement<sv::UiImage>(go, {diameter, diameter}, kTrack, 1);
    track->SetShape(sv::ImageShape::Circle);
    auto* fill = WorldElement<sv::UiImage>(
        Child(s, go, "Fill", {}), {diameter * 0.8f, diameter * 0.8f}, sv::Color::white(), 2);
    fill->SetShape(sv::ImageShape::Circle);
    fill->SetFillMethod(sv::FillMethod::Radial360);
    auto* circle = go->AddComponent<TimerCircle>();
    circle->SetInnerCircle(fill);
    // The keys run from 0 to 1 in ascending order; a new one should be inserted in its place.
    circle->Gradient() = {{0, {0.92f, 0.25f, 0.20f, 1}},
                          {0.5f, {0.98f, 0.80f, 0.20f, 1}},
                          {1, {0.35f, 0.85f, 0.35f, 1}}};
    return circle;
}

sv::GameObject* Root(sv::Scene& s, sv::Transform* parent, const char* name) {
    sv::GameObject* go = s.CreateGameObject(name, parent);
    // Switched off before any component is added, so the builders wire up the label while it is
    // inactive.
    go->SetActive(false);
    // The sizes are canvas units, so at scale one a 176-unit panel would be 176 world units wide;
    // at the default 0.014 it is about 2.46. Starting from zero keeps the full size from ever
    // showing before Activate sets the scale.
    go->transform()->SetLocalScale(sv::Vector3::zero());
    go->AddComponent<sv::UiGroup>();  // one label: drawn at one depth, faded as one
    return go;
}

sv::GameObject* BuildDisplay(sv::Scene& s, sv::Transform* parent) {
    sv::GameObject* root = Root(s, parent, "CollectorGUI");
    // The panel backs the count only: the screen UI draws over the store, so a panel behind the
    // 3D product model would hide it. The model stands inside a ring, its box, left of the count.
    Panel(s, root, {100, 64}, {46, 0, 0});
    sv::UiText* count = Label(s, root, {46, 0, 0}, {92, 60}, 40);
    auto* ring = WorldElement<sv::UiImage>(Child(s, root, "IconBox", {-36, 0, 0}), {66, 66},
                                           kPanel, 0);
    ring->SetShape(sv::ImageShape::Ring);
    // The product model sits a little in front of its ring (labels face the camera along -z).
    sv::GameObject* iconParent = Child(s, root, "IconParent", {-36, -4, -12});
    sv::GameObject* model = Child(s, iconParent, "Model", {});
    auto* renderer = model->AddComponent<sv::MeshRenderer>();
    auto* icon = root->AddComponent<CollectibleIconUI>();
    icon->Configure(iconParent, model->transform(), iconParent->transform(), renderer, 120);
    TimerCircle* timer = Circle(s, root, {0, 58, 0}, 38);
    root->AddComponent<CollectorGUI>()->Configure(count, icon, timer);
    return root;
}

sv::GameObject* BuildLocked(sv::Scene& s, sv::Transform* parent) {
    sv::GameObject* root = Root(s, parent, "UnlockCollectorGUI");
    Panel(s, root, {176, 68});
    // Taking positions as centres, the coin spans x from -78 to -34 and the text below from -38 to
    // 82, both inside the panel's 88 units either side.
    auto* coin = WorldElement<sv::UiImage>(Child(s, root, "Coin", {-56, 0, 0}), {44, 44},
                                           sv::Color::white(), 2);
    coin->SetShape(sv::ImageShape::Coin);
    auto* gui = root->AddComponent<UnlockCollectorGUI>();
    gui->text = Label(s, root, {22, 0, 0}, {120, 60}, 40);
    return root;
}

sv::GameObject* BuildCollectorTimer(sv::Scene& s, sv::Transform* parent) {
    sv::GameObject* root = Root(s, parent, "TimerTextCountdownGUI");
    Panel(s, root, {176, 68});
    root->AddComponent<TimerTextCountdownGUI>()->SetTextElement(Label(s, root, {}, {160, 60}, 38));
    return root;
}

// Needs no panel, because the circle brings its own dark track as a backing.
sv::GameObject* BuildVisitorTimer(sv::Scene& s, sv::Transform* parent) {
    sv::GameObject* root = Root(s, parent, "TimerUI");
    root->AddComponent<TimerUI>()->SetCircle(Circle(s, root, {}, 52));
    return root;
}

}  // namespace

// Each call makes a new prefab, so callers should keep the result, as HoverUIManager::Template
// does. A value outside the enum matches no case and gives nullptr.
std::unique_ptr<sv::Prefab> MakeLabelTemplate(LabelTemplate kind) {
    switch (kind) {
        case LabelTemplate::Display:
            return std::make_unique<sv::CodePrefab>("ui.label.display", BuildDisplay);
        case LabelTemplate::Locked:
            return std::make_unique<sv::CodePrefab>("ui.label.locked", BuildLocked);
        case LabelTemplate::VisitorTimer:
            return std::make_unique<sv::CodePrefab>("ui.label.visitorTimer", BuildVisitorTimer);
        case LabelTemplate::CollectorTimer:
            return std::make_unique<sv::CodePrefab>("ui.label.collectorTimer", BuildCollectorTimer);
    }
    return nullptr;
}

}  // namespace shopvale

/*
 * Builds the shelf panel's two faces from code, bottom layer first, and hands the finished pieces
 * to the panel. One helper creates an inactive object, another adds a screen element and places
 * it, and a third joins both for a text. The builder nests these under the panel's transform,
 * switches objects on from the inside out and calls Configure last, when every pointer exists. The
 * draw order rises from 20 for the card to 23 for the close button's X, so a label ranks above its
 * surface.
 */
#include "ui/shelf_info_panel_layout.h"

#include "platform/scene.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "ui/close_button.h"
#include "ui/pay_button.h"
#include "ui/shelf_info_panel.h"

namespace shopvale {

namespace {

// The fourth component is opacity: at 0.86 the card lets a little of the scene through, while the
// other colours are solid.
constexpr sv::Color kCard{0.08f, 0.10f, 0.14f, 0.86f};
constexpr sv::Color kPay{0.24f, 0.70f, 0.32f, 1};
constexpr sv::Color kClose{0.82f, 0.30f, 0.26f, 1};
constexpr sv::Color kInfo{0.22f, 0.48f, 0.86f, 1};
constexpr sv::Color kSoft{0.80f, 0.84f, 0.90f, 1};

// Every piece hangs from the bottom centre of the screen; offsets are pixels up (negative y).
template <class T>
T* Element(sv::GameObject* go, sv::Vector2 offset, sv::Vector2 size, sv::Color color, int order) {
    T* e = go->AddComponent<T>();
    e->SetAnchor({0.5f, 1});
    // With a centred pivot the offset places the middle of the element: the card at -150, 252
    // high, covers 24 to 276 pixels above the bottom edge.
    e->SetPivot({0.5f, 0.5f});
    e->SetOffset(offset);
    e->SetSize(size);
    e->SetColor(color);
    e->SetOrder(order);
    return e;
}

// Objects are filled while inactive, so components that hook up when enabled see their parts.
sv::GameObject* Node(sv::Scene& s, sv::Transform* parent, const char* name) {
    sv::GameObject* go = s.CreateGameObject(name, parent);
    go->SetActive(false);
    return go;
}

// A text left empty here is one whose pointer goes to the panel or the pay button; the fixed "X"
// and "i" are not handed on.
sv::UiText* Text(sv::Scene& s, sv::Transform* parent, const char* name, sv::Vector2 offset,
                 sv::Vector2 size, float fontSize, sv::Color color, int order,
                 const char* text = "") {
    sv::GameObject* go = Node(s, parent, name);
    auto* t = Element<sv::UiText>(go, offset, size, color, order);
    t->SetFontSize(fontSize);
    t->SetText(text);
    go->SetActive(true);
    return t;
}

}  // namespace

// The panel must already belong to a scene. Each call adds a new set of objects and replaces all
// the panel's layout pointers.
void BuildDefaultShelfInfoPanelLayout(ShelfInfoPanel& panel) {
    sv::Scene& s = *panel.scene();
    sv::Transform* root = panel.transform();

    // Expanded face.
    sv::GameObject* face = Node(s, root, "Panel");
    sv::GameObject* cardObject = Node(s, face->transform(), "Card");
    auto* card = Element<sv::UiImage>(cardObject, {0, -150}, {560, 252}, kCard, 20);
    card->SetRounding(22);
    cardObject->SetActive(true);
    sv::UiText* name =
        Text(s, face->transform(), "ShelfName", {0, -246}, {500, 40}, 32, sv::Color::white(), 21);
    sv::UiText* description =
        Text(s, face->transform(), "ShelfDescription", {0, -212}, {500, 28}, 19, kSoft, 21);
    // Product and price share a row: -255 to -5 and 5 to 255, leaving a 10 pixel gap.
    sv::UiText* product =
        Text(s, face->transform(), "ShelfProduct", {-130, -170}, {250, 32}, 24, kSoft, 21);
    sv::UiText* price = Text(s, face->transform(), "ShelfPrice", {130, -170}, {250, 36}, 30,
                             sv::Color::white(), 21);

    sv::GameObject* payObject = Node(s, face->transform(), "PayButton");
    auto* payButton = Element<sv::UiButton>(payObject, {0, -86}, {330, 78}, kPay, 21);
    payButton->SetRounding(16);
    auto* trigger = payObject->AddComponent<sv::UiEventTrigger>();
    // Offsets count from the screen, not the button, so moving the button means moving both texts
    // too. They meet at 78 pixels, inside the button's 47 to 125.
    sv::UiText* main = Text(s, payObject->transform(), "MainText", {0, -96}, {310, 36}, 28,
                            sv::Color::white(), 22);
    sv::UiText* sub = Text(s, payObject->transform(), "DescriptionText", {0, -66}, {310, 24}, 18,
                           sv::Color::white(), 22);
    auto* pay = payObject->AddComponent<PayButton>();
    pay->Configure(payButton, main, sub, trigger);
    payObject->SetActive(true);

    sv::GameObject* closeObject = Node(s, face->transform(), "CloseButton");
    auto* closeButton = Element<sv::UiButton>(closeObject, {252, -248}, {40, 40}, kClose, 22);
    // Half the 40 pixel side, which makes the square a circle.
    closeButton->SetRounding(20);
    Text(s, closeObject->transform(), "X", {252, -248}, {40, 40}, 24, sv::Color::white(), 23, "X");
    auto* close = closeObject->AddComponent<CloseButton>();
    close->SetButton(closeButton);
    closeObject->SetActive(true);
    face->SetActive(true);

    // Collapsed face.
    sv::GameObject* infoFace = Node(s, root, "InfoPanel");
    sv::GameObject* infoObject = Node(s, infoFace->transform(), "InfoButton");
    auto* infoButton = Element<sv::UiButton>(infoObject, {0, -64}, {84, 84}, kInfo, 20);
    infoButton->SetRounding(42);
    Text(s, infoObject->transform(), "I", {0, -64}, {84, 84}, 46, sv::Color::white(), 21, "i");
    // The button itself stays on, so switching its face is enough to show or hide it.
    infoObject->SetActive(true);
    infoFace->SetActive(false);

    panel.Configure(name, description, product, price, pay, close, face, infoFace, infoButton);
}

}  // namespace shopvale

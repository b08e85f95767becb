// The draw order keeps up with the store as it changes: labels moving nearer or farther, an
// element's order changing, elements disabled and enabled again, a label at no real depth. The
// layout only notes the sort keys and the list is sorted when read, so each step checks that the
// list read after the change is the one the rules give, and that the topmost hit follows it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_image.h"

namespace sv {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class UiDrawOrder : public ::testing::Test {
protected:
    UiDrawOrder() {
        engine.scene().CreateGameObject("Camera")->AddComponent<Camera>()->SetFieldOfView(60);
    }

    // A world label straight ahead of the camera, 1 x 1 canvas units at world scale 0.01.
    UiImage* Label(const char* name, float z) {
        GameObject* go = engine.scene().CreateGameObject(name);
        go->transform()->SetPosition({0, 0, z});
        go->transform()->SetLocalScale(Vector3::one() * 0.01f);
        auto* image = go->AddComponent<UiImage>();
        image->SetSpace(UiSpace::World);
        image->SetSize({100, 100});
        image->SetRaycastTarget(true);
        return image;
    }
    UiImage* Hud(const char* name) {
        auto* image = engine.scene().CreateGameObject(name)->AddComponent<UiImage>();
        image->SetSize({10, 10});
        image->SetAnchor({0, 0});
        return image;
    }

    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (const UiElement* e : engine.ui().DrawList()) names.push_back(e->gameObject()->name());
        return names;
    }

    Engine engine;
};

TEST_F(UiDrawOrder, FollowsDepthOrderAndMembershipChanges) {
    UiImage* a = Label("A", 5);
    UiImage* b = Label("B", 10);
    UiImage* c = Label("C", 15);
    UiImage* hud = Hud("Hud");
    UiImage* hud2 = nullptr;
    UiImage* lost = nullptr;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> expected;  // back to front
        const char* topmostAtCentre;        // the world label hit at the screen centre
    };
    const Step steps[] = {
        {"far to near, the screen on top", [] {}, {"C", "B", "A", "Hud"}, "A"},
        {"nothing changed", [] {}, {"C", "B", "A", "Hud"}, "A"},
        {"A moves behind C",
         [&] {
             a->transform()->SetPosition({0, 0, 20});
         },
         {"A", "C", "B", "Hud"},
         "B"},
        {"B moves nearest",
         [&] {
             b->transform()->SetPosition({0, 0, 2});
         },
         {"A", "C", "B", "Hud"},
         "B"},
        {"C comes in front of B",
         [&] {
             c->transform()->SetPosition({0, 0, 1.5f});
         },
         {"A", "B", "C", "Hud"},
         "C"},
        {"a screen element with a lower order goes under the first",
         [&] {
             hud2 = Hud("Hud2");
             hud2->SetOrder(-1);
         },
         {"A", "B", "C", "Hud2", "Hud"},
         "C"},
        {"raising its order puts it on top",
         [&] { hud2->SetOrder(1); },
         {"A", "B", "C", "Hud", "Hud2"},
         "C"},
        {"B and C at one depth: the one enabled first draws first",
         [&] {
             c->transform()->SetPosition({0, 0, 2});
         },
         {"A", "B", "C", "Hud", "Hud2"},
         "C"},
        {"an order breaks the tie", [&] { b->SetOrder(3); }, {"A", "C", "B", "Hud", "Hud2"}, "B"},
        {"B disabled", [&] { b->gameObject()->SetActive(false); }, {"A", "C", "Hud", "Hud2"}, "C"},
        {"B enabled again counts as newest",
         [&] {
             b->gameObject()->SetActive(true);
             b->SetOrder(0);
         },
         {"A", "C", "B", "Hud", "Hud2"},
         "B"},
        {"a label at no real depth counts as nearest",
         [&] {
             lost = Label("Lost", 3);
             lost->transform()->SetPosition({0, 0, nan});
         },
         {"A", "C", "B", "Lost", "Hud", "Hud2"},
         "B"},
        {"C moves far",
         [&] {
             c->transform()->SetPosition({0, 0, 30});
         },
         {"C", "A", "B", "Lost", "Hud", "Hud2"},
         "B"},
    };
    for (const Step& s : steps) {
        s.change();
        engine.Step(kDt);
        EXPECT_EQ(Order(), s.expected) << s.what;
        UiElement* hit = engine.ui().HitTest({640, 360});
        ASSERT_NE(hit, nullptr) << s.what;
        EXPECT_EQ(hit->gameObject()->name(), s.topmostAtCentre) << s.what;
        EXPECT_FALSE(lost && lost->VisibleOnScreen()) << s.what;
    }
    (void)hud;
}

TEST_F(UiDrawOrder, RemovedElementsLeaveTheListBeforeTheNextLayout) {
    UiImage* a = Label("A", 5);
    Label("B", 10);
    engine.Step(kDt);
    ASSERT_EQ(Order(), (std::vector<std::string>{"B", "A"}));
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Order(), (std::vector<std::string>{"B"})) << "read before any layout";
    Hud("Hud");
    EXPECT_EQ(Order(), (std::vector<std::string>{"B"})) << "new elements join at the next layout";
    engine.Step(kDt);
    EXPECT_EQ(Order(), (std::vector<std::string>{"B", "Hud"}));
}

}  // namespace
}  // namespace sv

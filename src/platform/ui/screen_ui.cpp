#include "platform/ui/screen_ui.h"

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"

namespace sv {

namespace {
ScreenUi* g_current = nullptr;

}  // namespace

ScreenUi::ScreenUi() {
    elements_.reserve(kInitialCapacity);
    drawList_.reserve(kInitialCapacity);
    g_current = this;
}

ScreenUi::~ScreenUi() {
    for (UiElement* e : elements_) {
        e->ui_ = nullptr;
        e->slot_ = -1;
    }
    if (g_current == this) g_current = nullptr;
}

ScreenUi* ScreenUi::Current() {
    return g_current;
}

void ScreenUi::Add(UiElement& e) {
    if (e.ui_ == this) return;
    if (e.ui_) e.ui_->Remove(e);
    e.ui_ = this;
    e.slot_ = int32_t(elements_.size());
    e.serial_ = nextSerial_++;
    elements_.push_back(&e);
}

void ScreenUi::Remove(UiElement& e) {
    if (e.ui_ != this || e.slot_ < 0) return;
    const size_t slot = size_t(e.slot_);
    elements_[slot] = elements_.back();
    elements_[slot]->slot_ = int32_t(slot);
    elements_.pop_back();
    // The draw list is rebuilt at every layout; until then it must not name a removed element.
    if (auto it = std::find(drawList_.begin(), drawList_.end(), &e); it != drawList_.end())
        drawList_.erase(it);
    e.ui_ = nullptr;
    e.slot_ = -1;
    e.visible_ = false;
}

void ScreenUi::OnSceneUnloading(Scene&) {
    pressed_.Reset();
    held_ = false;
    queuedCount_ = 0;
}

void ScreenUi::Layout() {
    if (const RenderWorld* world = RenderWorld::Current()) {
        width_ = std::max(1, world->viewportWidth());
        height_ = std::max(1, world->viewportHeight());
    }
    const Camera* camera = Camera::main();
    // Pixels per world unit at one metre in front of the camera.
    const float fovScale =
        camera ? float(height_) / (2.0f * std::tan(camera->fieldOfView() * mathf::kDeg2Rad * 0.5f))
               : 0.0f;
    drawList_.clear();
    for (UiElement* e : elements_) {
        LayoutElement(*e, camera, fovScale);
        drawList_.push_back(e);
    }
    std::sort(drawList_.begin(), drawList_.end(), [](const UiElement* a, const UiElement* b) {
        if (a->space_ != b->space_) return a->space_ == UiSpace::World;
        // Far labels first; the elements of one label share one depth.
        if (a->space_ == UiSpace::World && a->sortDepth_ != b->sortDepth_)
            return a->sortDepth_ > b->sortDepth_;
        if (a->order_ != b->order_) return a->order_ < b->order_;
        return a->serial_ < b->serial_;
    });
}

void ScreenUi::LayoutElement(UiElement& e, const Camera* camera, float fovScale) {
    e.visible_ = false;
    const float W = float(width_), H = float(height_);
    Vector2 point;
    float ppu = 0;
    if (e.space_ == UiSpace::Screen) {
        ppu = ScaleFactor();
        point = {e.anchor_.x * W + e.offset_.x * ppu, e.anchor_.y * H + e.offset_.y * ppu};
        e.depth_ = 0;
        e.sortDepth_ = 0;
    } else {
        if (!camera) {
            e.pixelsPerUnit_ = 0;
            e.rect_ = {};
            return;
        }
        const Transform* t = e.transform();
        const Vector3 screen = camera->WorldToScreenPoint(t->position());
        e.depth_ = screen.z;
        const UiGroup* group = e.group_.Get();
        e.sortDepth_ =
            group ? camera->WorldToScreenPoint(group->transform()->position()).z : screen.z;
        if (!(screen.z > camera->nearClipPlane())) {
            // Behind the camera x and y mean nothing.
            e.pixelsPerUnit_ = 0;
            e.rect_ = {};
            return;
        }
        ppu = std::fabs(t->lossyScale().y) * fovScale / screen.z;
        point = {screen.x + e.offset_.x * ppu, screen.y - e.offset_.y * ppu};
    }
    e.pixelsPerUnit_ = ppu;
    e.position_ = point;
    const float w = e.size_.x * ppu, h = e.size_.y * ppu;
    e.rect_ = {point.x - e.pivot_.x * w, point.y - e.pivot_.y * h, w, h};

    bool hasExtent = ppu > 0 && std::isfinite(ppu);
    if (e.kind() == UiElement::Kind::Text) {
        hasExtent = hasExtent && static_cast<const UiText&>(e).fontSize() > 0;
    } else {
        hasExtent = hasExtent && w > 0 && h > 0;
    }
    const UiRect& r = e.rect_;
    const bool overlaps = r.x <= W && r.x + r.width >= 0 && r.y <= H && r.y + r.height >= 0;
    e.visible_ = e.EffectiveAlpha() > 0 && hasExtent && overlaps;
}

UiElement* ScreenUi::HitTest(Vector2 screen) {
    Layout();
    for (size_t i = drawList_.size(); i-- > 0;) {
        UiElement* e = drawList_[i];
        if (e->visible_ && e->raycastTarget_ && e->rect_.Contains(screen)) return e;
    }
    return nullptr;
}

void ScreenUi::PointerDown(Vector2 screen) {
    if (held_) PointerUp(screen);  // a lost release: close the old press first
    held_ = true;
    UiElement* hit = HitTest(screen);
    pressed_ = hit;
    if (!hit) return;
    if (hit->kind() == UiElement::Kind::Button) static_cast<UiButton*>(hit)->pressed_ = true;
    GameObject* go = hit->gameObject();
    for (const auto& c : go->components())
        if (auto* trigger = dynamic_cast<UiEventTrigger*>(c.get()))
            if (!trigger->destroyPending()) trigger->onPointerDown.Invoke();
}

void ScreenUi::PointerUp(Vector2 screen) {
    if (!held_) return;
    held_ = false;
    UiElement* pressed = pressed_.Get();
    pressed_.Reset();
    if (!pressed) return;
    ReleasePress(pressed);
    // Listeners of the release may have destroyed or moved things: look again.
    UiElement* under = HitTest(screen);
    if (under != pressed || pressed->kind() != UiElement::Kind::Button) return;
    auto* button = static_cast<UiButton*>(pressed);
    if (button->interactable() && button->isActiveAndEnabled()) button->onClick.Invoke();
}

void ScreenUi::ReleasePress(UiElement* e) {
    if (e->kind() == UiElement::Kind::Button) static_cast<UiButton*>(e)->pressed_ = false;
    const Handle<UiElement> alive(e);
    GameObject* go = e->gameObject();
    for (size_t i = 0; i < go->components().size(); ++i) {
        if (auto* trigger = dynamic_cast<UiEventTrigger*>(go->components()[i].get()))
            if (!trigger->destroyPending()) trigger->onPointerUp.Invoke();
        if (!alive) return;
    }
}

void ScreenUi::BeforeUpdate() {
    const int n = queuedCount_;
    queuedCount_ = 0;
    for (int i = 0; i < n; ++i) {
        if (queued_[i].down) {
            PointerDown(queued_[i].position);
        } else {
            PointerUp(queued_[i].position);
        }
    }
}

}  // namespace sv

#include "platform/ui/screen_ui.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input_system.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"

namespace sv {

namespace {
ScreenUi* g_current = nullptr;

}  // namespace

ScreenUi::ScreenUi() {
    labels_.reserve(kInitialCapacity / 4);
    elements_.reserve(kInitialCapacity);
    keys_.reserve(kInitialCapacity);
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
    keysStale_ = true;  // drawn from the next layout on
}

void ScreenUi::Remove(UiElement& e) {
    if (e.ui_ != this || e.slot_ < 0) return;
    const size_t slot = size_t(e.slot_);
    elements_[slot] = elements_.back();
    elements_[slot]->slot_ = int32_t(slot);
    elements_.pop_back();
    // Until the next layout the draw list and the keys must not name a removed element.
    if (auto it = std::find(drawList_.begin(), drawList_.end(), &e); it != drawList_.end())
        drawList_.erase(it);
    if (auto it = std::find_if(keys_.begin(), keys_.end(),
                               [&](const DrawKey& k) { return k.element == &e; });
        it != keys_.end())
        keys_.erase(it);
    e.ui_ = nullptr;
    e.slot_ = -1;
    e.visible_ = false;
}

void ScreenUi::OnSceneUnloading(Scene&) {
    pressed_.Reset();
    held_ = false;
    queuedCount_ = 0;
    dragPending_ = false;
    if (InputSystem* input = InputSystem::Current()) input->scripted().DropPointerEvents();
}

void ScreenUi::Layout() {
    if (const RenderWorld* world = RenderWorld::Current()) {
        width_ = std::max(1, world->viewportWidth());
        height_ = std::max(1, world->viewportHeight());
    }
    const Camera* camera = Camera::main();
    if (camera) {
        view_ = camera->worldToCameraMatrix();
        viewProjection_ = camera->projectionMatrix() * view_;
    }
    // Pixels per world unit at one metre in front of the camera.
    const float fovScale =
        camera ? float(height_) / (2.0f * std::tan(camera->fieldOfView() * mathf::kDeg2Rad * 0.5f))
               : 0.0f;
    if (keysStale_) {
        keys_.clear();
        for (UiElement* e : elements_) keys_.push_back({0, 0, 0, false, e});
        keysStale_ = false;
    }
    // The keys stay in the last draw order: after a still frame they are sorted already.
    for (DrawKey& k : keys_) {
        UiElement& e = *k.element;
        LayoutElement(e, camera, fovScale);
        k.world = e.space_ == UiSpace::World;
        // A NaN depth would break the ordering (and the sort with it): such a label counts as
        // nearest.
        k.depth = std::isnan(e.sortDepth_) ? -INFINITY : e.sortDepth_;
        k.order = e.order_;
        k.serial = e.serial_;
    }
    if (separateLabels_) SeparateWorldLabels();
    sortPending_ = true;
}

void ScreenUi::SetWorldLabelDepthRange(float nearDepth, float farDepth) {
    if (!(nearDepth >= 0) || !(farDepth >= nearDepth)) return;  // no range: keep the old one
    labelNearDepth_ = nearDepth;
    labelFarDepth_ = farDepth;
}

void ScreenUi::SeparateWorldLabels() {
    labels_.clear();
    for (const DrawKey& k : keys_) {
        const UiElement& e = *k.element;
        const UiGroup* group = e.group_.Get();
        if (!k.world || !group || !e.visible_) continue;
        auto it = std::find_if(labels_.begin(), labels_.end(),
                               [&](const LabelBox& b) { return b.group == group; });
        if (it == labels_.end()) {
            if (labels_.size() == labels_.capacity()) continue;  // sized once: never grows
            labels_.push_back({group, e.rect_, e.sortDepth_, 0});
            continue;
        }
        const UiRect a = it->rect, b = e.rect_;
        const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        it->rect = {x0, y0, std::max(a.x + a.width, b.x + b.width) - x0,
                    std::max(a.y + a.height, b.y + b.height) - y0};
    }
    if (labels_.size() < 2) return;
    // Nearest first; at about the same depth the bigger first, so a label that is shrinking away
    // (or still growing in) gives way to the one fully shown in its place.
    std::sort(labels_.begin(), labels_.end(), [](const LabelBox& a, const LabelBox& b) {
        const float da = std::floor(a.depth * 2), db = std::floor(b.depth * 2);
        if (da != db) return da < db;
        return a.rect.width * a.rect.height > b.rect.width * b.rect.height;
    });
    const float gap = 2 * ScaleFactor();
    auto overlap = [](const UiRect& a, const UiRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    };
    // Nearest first: each label moves up past every nearer one it would cover.
    for (size_t i = 1; i < labels_.size(); ++i) {
        LabelBox& box = labels_[i];
        for (int pass = 0; pass < 4; ++pass) {
            bool moved = false;
            for (size_t j = 0; j < i; ++j) {
                const UiRect& other = labels_[j].rect;
                if (!overlap(box.rect, other)) continue;
                const float dy = other.y - gap - (box.rect.y + box.rect.height);
                box.rect.y += dy;
                box.shiftY += dy;
                moved = true;
            }
            if (!moved) break;
        }
    }
    for (const DrawKey& k : keys_) {
        UiElement& e = *k.element;
        const UiGroup* group = e.group_.Get();
        if (!k.world || !group || !e.visible_) continue;
        for (const LabelBox& box : labels_) {
            if (box.group != group) continue;
            e.rect_.y += box.shiftY;
            e.position_.y += box.shiftY;
            break;
        }
    }
}

void ScreenUi::SortDrawList() const {
    if (!sortPending_) return;
    sortPending_ = false;
    if (!std::is_sorted(keys_.begin(), keys_.end(), DrawsBefore))
        std::sort(keys_.begin(), keys_.end(), DrawsBefore);
    drawList_.clear();
    for (const DrawKey& k : keys_) drawList_.push_back(k.element);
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
        const Vector3 screen = Project(t->position());
        e.depth_ = screen.z;
        const UiGroup* group = e.group_.Get();
        // The group's depth as WorldToScreenPoint gives it, with this layout's view matrix.
        e.sortDepth_ = group ? -view_.MultiplyPoint3x4(group->transform()->position()).z : screen.z;
        if (!(screen.z > camera->nearClipPlane())) {
            // Behind the camera x and y mean nothing.
            e.pixelsPerUnit_ = 0;
            e.rect_ = {};
            return;
        }
        const float sizeDepth = std::clamp(screen.z, labelNearDepth_, labelFarDepth_);
        ppu = std::fabs(t->lossyScale().y) * fovScale / sizeDepth;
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

Vector3 ScreenUi::Project(Vector3 world) const {
    // As Camera::WorldToScreenPoint, with the matrices made once for the whole layout.
    const float depth = -view_.MultiplyPoint3x4(world).z;
    const Vector3 ndc = viewProjection_.MultiplyPoint(world);
    return {(ndc.x * 0.5f + 0.5f) * float(width_), (0.5f - ndc.y * 0.5f) * float(height_), depth};
}

UiElement* ScreenUi::HitTest(Vector2 screen) {
    Layout();
    SortDrawList();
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
    if (hit->kind() == UiElement::Kind::Slider) {
        // The value's listeners run now and may close the panel under the finger.
        const Handle<UiElement> alive(hit);
        static_cast<UiSlider*>(hit)->PointerPressed(screen);
        if (!alive || !hit->isActiveAndEnabled()) return;
    }
    GameObject* go = hit->gameObject();
    for (const auto& c : go->components())
        if (auto* trigger = dynamic_cast<UiEventTrigger*>(c.get()))
            if (!trigger->destroyPending()) trigger->onPointerDown.Invoke();
}

void ScreenUi::PointerMove(Vector2 screen) {
    if (!held_) return;
    UiElement* pressed = pressed_.Get();
    // Only a slider follows the finger; the track is where the last layout put it.
    if (pressed && pressed->kind() == UiElement::Kind::Slider)
        static_cast<UiSlider*>(pressed)->PointerDragged(screen);
}

void ScreenUi::PointerUp(Vector2 screen) {
    if (!held_) return;
    held_ = false;
    UiElement* pressed = pressed_.Get();
    pressed_.Reset();
    if (!pressed) return;
    if (pressed->kind() == UiElement::Kind::Slider) {
        const Handle<UiElement> alive(pressed);
        static_cast<UiSlider*>(pressed)->PointerReleased(screen);
        if (!alive) return;
    }
    ReleasePress(pressed);
    // Listeners of the release may have destroyed or moved things: look again.
    UiElement* under = HitTest(screen);
    if (under != pressed || pressed->kind() != UiElement::Kind::Button) return;
    auto* button = static_cast<UiButton*>(pressed);
    if (!button->isActiveAndEnabled()) return;
    if (button->interactable()) {
        button->onClick.Invoke();
    } else {
        button->onRefused.Invoke();
    }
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
    // The scripted pointer's presses join the mouse's, behind them, and go the same way.
    if (InputSystem* input = InputSystem::Current())
        queuedCount_ += input->scripted().TakePointerEvents(queued_ + queuedCount_,
                                                            kMaxQueuedPointerEvents - queuedCount_);
    const int n = queuedCount_;
    queuedCount_ = 0;
    for (int i = 0; i < n; ++i) {
        if (queued_[i].down) {
            PointerDown(queued_[i].position);
        } else {
            PointerUp(queued_[i].position);
        }
    }
    if (dragPending_) {
        dragPending_ = false;
        PointerMove(dragTo_);
    }
}

}  // namespace sv

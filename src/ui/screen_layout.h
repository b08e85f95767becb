// Screen-wide layout helpers:
//   PinToSafeArea        fits its screen element into the safe area, with padding and room for
//                        the banner ad at the bottom; recomputes only when an input changed
//   GridLayoutOptimizer  keeps a grid's cells as wide as the screen allows, keeping their aspect
//   FPSDisplay           "FPS <n>" from the average of the last 30 real frame times
//   Rotator              turns its object about its own up axis (a decoration)
//
// Units: screen values are pixels (the safe area is reported with its origin at the lower left,
// y up); element values are canvas units (pixels of a 720-high screen, screen_ui.h).
#pragma once

#include <array>
#include <string>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/ui_element.h"
#include "platform/ui/ui_grid_layout.h"
#include "platform/ui/ui_text.h"

namespace shopvale {

class PinToSafeArea : public sv::Component {
    SV_COMPONENT(PinToSafeArea)
public:
    enum class Symmetry : int32_t { Off = 0, Horizontal = 1, Vectical = 2, Full = 3 };
    struct Offsets {
        float left = 0, right = 0, top = 0, bottom = 0;  // pixels
    };

    // File fields: fullScreenCanvas, _symmetry, _bannerSize, _padding.
    static void Reflect(sv::FieldTable<PinToSafeArea>& t) {
        t.Field("fullScreenCanvas", &PinToSafeArea::fullScreenCanvas);
        t.Enum("_symmetry", &PinToSafeArea::_symmetry, {"Off", "Horizontal", "Vectical", "Full"});
        t.Field("_bannerSize", &PinToSafeArea::_bannerSize);
        t.Field("_padding", &PinToSafeArea::_padding);
    }

    uint8_t Ticks() const override { return kUpdate; }
    void Awake() override;
    void Update() override;

    void RefreshOffsets();
    void SetOffsets(float left, float right, float top, float bottom);

    // The margins for a safe area on a W x H screen, before SetOffsets (pixels).
    static Offsets Compute(sv::SafeAreaRect safe, float W, float H, float padding, float bannerSize,
                           Symmetry symmetry);

    // The last offsets in canvas units: lower-left (left, bottom) and upper-right (-right, -top).
    sv::Vector2 OffsetMin() const { return offsetMin_; }
    sv::Vector2 OffsetMax() const { return offsetMax_; }
    uint32_t RefreshCount() const { return refreshes_; }
    void Configure(Symmetry symmetry, float padding, float bannerSize) {
        _symmetry = symmetry;
        _padding = padding;
        _bannerSize = bannerSize;
    }
    void SetPadding(float p) { _padding = p; }
    void SetBannerSize(float b) { _bannerSize = b; }

private:
    bool UnderAnotherPin(const sv::UiElement* e) const;

    sv::SafeAreaRect lastSafeArea{};
    sv::UiElement* rectTransform = nullptr;
    sv::UiElement* fullScreenCanvas = nullptr;
    Symmetry _symmetry = Symmetry::Off;
    float _bannerSize = 50;
    float _lastBannerSize = 0;
    float _padding = 10;
    float _lastPadding = 0;

    sv::Vector2 offsetMin_{};
    sv::Vector2 offsetMax_{};
    sv::Vector2 placedTopLeft_{};  // the rectangle as last placed, canvas units
    sv::Vector2 placedSize_{};
    sv::Vector2 placedCanvas_{};  // the canvas the rectangle was placed on
    bool placed_ = false;
    uint32_t refreshes_ = 0;
};

class GridLayoutOptimizer : public sv::Component {
    SV_COMPONENT(GridLayoutOptimizer)
public:
    static void Reflect(sv::FieldTable<GridLayoutOptimizer>& t) {}

    uint8_t Ticks() const override { return kLateUpdate; }
    void Start() override;
    void LateUpdate() override;
    void UpdateLayout();

    // Columns for a width: rect width / (cell width + spacing), rounded half to even.
    static int Columns(float rectWidth, float cellWidth, float spacingX);

    int lastScreenSizeX = 0;
    int lastScreenSizeY = 0;

private:
    sv::UiGridLayout* gridLayout = nullptr;
    sv::UiElement* rect = nullptr;
    sv::Vector3 originalCellSize{};
    sv::Vector2 originalPadding{};
    float lastRectWidth_ = 0;
};

class FPSDisplay : public sv::Component {
    SV_COMPONENT(FPSDisplay)
public:
    static constexpr int kFrames = 30;
    static void Reflect(sv::FieldTable<FPSDisplay>& t) {
        t.Field("display_Text", &FPSDisplay::display_Text);
    }

    uint8_t Ticks() const override { return kUpdate; }
    void Update() override;
    int Fps() const { return _intFps; }
    void SetText(sv::UiText* text) { display_Text = text; }

private:
    sv::UiText* display_Text = nullptr;
    std::array<float, kFrames> fpsArray{};
    int counter = 0;
    int _intFps = 0;
    int _lastFps = 0;
    std::string text_;
};

class Rotator : public sv::Component {
    SV_COMPONENT(Rotator)
public:
    static void Reflect(sv::FieldTable<Rotator>& t) {
        t.Field("rotationSpeed", &Rotator::rotationSpeed);
    }
    uint8_t Ticks() const override { return kUpdate; }
    void Update() override;

    float rotationSpeed = 1;  // degrees per second of game time
};

}  // namespace shopvale

/*
 * Answers size queries from the current ScreenUi, or from stored fallback numbers when there is
 * none. The safe area is kept as reported and clipped on each read, so it follows later size
 * changes.
 */
#include "platform/ui/screen_metrics.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/screen_ui.h"

namespace sv {

namespace {
std::optional<SafeAreaRect> g_safeArea;
int g_fallbackWidth = 1280;
int g_fallbackHeight = 720;
}  // namespace

int Screen::width() {
    if (const ScreenUi* ui = ScreenUi::Current()) return ui->ScreenWidth();
    return g_fallbackWidth;
}

int Screen::height() {
    if (const ScreenUi* ui = ScreenUi::Current()) return ui->ScreenHeight();
    return g_fallbackHeight;
}

SafeAreaRect Screen::safeArea() {
    const float W = float(width()), H = float(height());
    if (!g_safeArea) return {0, 0, W, H};
    SafeAreaRect r = *g_safeArea;
    // A report with non-numbers or outside the screen is cut back to what the screen has.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height))
        return {0, 0, W, H};
    // The origin is clamped first so that W - r.x and H - r.y cannot be negative: x = 1300 on a
    // 1280 wide screen becomes 1280 with width 0.
    r.x = std::clamp(r.x, 0.0f, W);
    r.y = std::clamp(r.y, 0.0f, H);
    r.width = std::clamp(r.width, 0.0f, W - r.x);
    r.height = std::clamp(r.height, 0.0f, H - r.y);
    return r;
}

void Screen::SetSafeArea(std::optional<SafeAreaRect> area) {
    g_safeArea = area;
}

void Screen::SetFallbackSize(int width, int height) {
    g_fallbackWidth = std::max(1, width);
    g_fallbackHeight = std::max(1, height);
}

}  // namespace sv

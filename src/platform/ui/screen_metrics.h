// Screen: the screen's size and its safe area (the part not covered by a notch, rounded corners
// or a home bar), in pixels, as a phone reports them: the safe area's origin is its lower-left
// corner, y up. The size is the screen UI's layout size (the window's drawable, 1280 x 720
// headless). Without a device report (a desktop window) the safe area is the whole screen; a
// device layer or a test sets one with SetSafeArea.
#pragma once

#include <optional>

namespace sv {

struct SafeAreaRect {
    float x = 0, y = 0, width = 0, height = 0;  // pixels, lower-left origin
    bool operator==(const SafeAreaRect&) const = default;
};

class Screen {
public:
    static int width();
    static int height();
    // The reported safe area clipped to the screen, or the whole screen.
    static SafeAreaRect safeArea();
    // nullopt: the whole screen again.
    static void SetSafeArea(std::optional<SafeAreaRect> area);
    // Size used when no screen UI exists yet (tests that never made an engine).
    static void SetFallbackSize(int width, int height);
};

}  // namespace sv

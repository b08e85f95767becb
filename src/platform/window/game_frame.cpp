#include "platform/window/game_frame.h"

#include "platform/ads/ad_overlay.h"
#include "platform/engine.h"
#include "platform/input/input_system.h"
#include "platform/input/joystick_view.h"
#include "platform/render/render_world.h"
#include "platform/ui/screen_ui.h"
#include "platform/window/overlay.h"
#include "platform/window/window.h"

namespace sv {

void DrawGameFrame(Engine& engine, Window& window) {
    const int width = window.Width(), height = window.Height();
    window.BeginFrame();
    engine.render().Draw(width, height);
    engine.ui().Draw(width, height);  // labels and HUD over the store
    DrawStatusOverlay(engine, width, height);
    DrawAdOverlay(engine.ads(), width, height);  // over everything
    DrawFloatingJoystick(engine.input().floatingJoystick());
    window.EndFrame();
}

}  // namespace sv

#include "platform/window/frame_loop.h"

#include <memory>
#include <utility>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace sv {

#if defined(__EMSCRIPTEN__)
namespace {

struct BrowserLoop {
    std::function<bool()> frame;
    std::function<int()> finish;
};

void RunOneFrame(void* arg) {
    auto* loop = static_cast<BrowserLoop*>(arg);
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    const std::unique_ptr<BrowserLoop> done(loop);
    done->finish();
}

}  // namespace

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    auto* loop = new BrowserLoop{std::move(frame), std::move(finish)};
    // 0 frames per second: one frame per requestAnimationFrame, paced by the display. The loop
    // is not simulated as infinite: main returns and the runtime stays for the callbacks.
    emscripten_set_main_loop_arg(RunOneFrame, loop, 0, 0);
    return 0;
}

bool FrameLoopReturnsAtOnce() {
    return true;
}
#else
int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    while (frame()) {
    }
    return finish();
}

bool FrameLoopReturnsAtOnce() {
    return false;
}
#endif

}  // namespace sv

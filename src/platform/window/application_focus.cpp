#include "platform/window/application_focus.h"

#include "platform/ads/ad_network.h"
#include "platform/audio_sdl.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace sv {

void ApplicationFocus::SetPageHidden(bool hidden) {
    pageHidden_ = hidden;
    if (!hidden) return;
    hadFocus_ = true;  // the page was seen, whatever the window's focus said
    Update(false);
}

bool ApplicationFocus::Update(bool focused) {
    focused = focused && !pageHidden_;
    if (focused) hadFocus_ = true;
    if (!focused && hadFocus_ && !paused_) {
        paused_ = true;
        ++pauses_;
        Log::Info("Window lost the focus: the game pauses");
        if (audio_) audio_->SetPaused(true);
        engine_.ads().ReportApplicationState(true);
        engine_.SetApplicationPaused(true);
    } else if (focused && paused_) {
        paused_ = false;
        Log::Info("Window has the focus again: the game resumes");
        engine_.SetApplicationPaused(false);
        engine_.ads().ReportApplicationState(false);
        if (audio_) audio_->SetPaused(false);
    }
    return !paused_;
}

}  // namespace sv

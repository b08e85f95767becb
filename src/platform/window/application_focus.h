// ApplicationFocus: what the windowed game does when its window loses and regains the keyboard
// focus — what a phone does when the player switches to another app and back.
//
//   focus lost     the components hear OnApplicationPause(true) (the save manager saves at once),
//                  the ad network hears the app went to the background, the sound output pauses,
//                  and the world stops: the loop keeps drawing the last frame but steps nothing,
//                  so no game or real game time passes and no routine, tween or bot moves
//   focus back     OnApplicationPause(false) (a second save), the app is in front again, the sound
//                  plays on, and the world steps from the next frame with an ordinary frame time
//
// A window that opens without the focus (a display without a window manager, as under Xvfb) plays
// until it has had the focus once: only a real switch away pauses. One per window loop; Update is
// called once per frame, after the window's events were polled.
#pragma once

namespace sv {

class Engine;
class SdlAudioOutput;

class ApplicationFocus {
public:
    // `audio` may be nullptr (no sound device).
    explicit ApplicationFocus(Engine& engine, SdlAudioOutput* audio = nullptr)
        : engine_(engine), audio_(audio) {}

    // Takes the window's focus for this frame; true when the world steps this frame.
    bool Update(bool focused);
    // The browser: a hidden page counts as a window without the focus, and the pause (and its
    // save) happens at once, because a hidden page gets no more frames.
    void SetPageHidden(bool hidden);
    bool paused() const { return paused_; }
    // Focus switches that paused the game so far.
    int pauseCount() const { return pauses_; }

private:
    Engine& engine_;
    SdlAudioOutput* audio_;
    bool hadFocus_ = false;
    bool paused_ = false;
    bool pageHidden_ = false;
    int pauses_ = 0;
};

}  // namespace sv

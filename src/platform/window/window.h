// The game window: an SDL2 window with an OpenGL 3.3 core context and Dear ImGui on top.
//
// This is the windowed backend's display. app/ opens it when a display is there and falls back
// to the headless backend when DisplayAvailable() says there is none. One frame is
//
//     while (window.PollEvents()) {
//         window.BeginFrame();
//         ... draw the store, then the screen UI ...
//         window.EndFrame();
//     }
//
// Between BeginFrame and EndFrame the GL context is current and an ImGui frame is open, so the
// renderer and the screen UI can issue their draws. SDL, GL and ImGui stay behind the pimpl:
// nothing that includes this header sees them.
#pragma once

#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace sv {

struct WindowSettings {
    std::string title = "Shopvale";
    int width = 1280;   // window size in screen coordinates [Limit: > 0]
    int height = 720;   // [Limit: > 0]
    bool vsync = true;  // swap interval 1; silently ignored where the driver cannot sync
    bool resizable = true;
};

class Window {
public:
    Window();
    ~Window();  // closes the window if it is still open
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    Window(Window&&) noexcept;
    Window& operator=(Window&&) noexcept;

    // Opens an SDL2 window with an OpenGL 3.3 core context, initialises GLEW and Dear ImGui
    // (SDL2 + OpenGL3 backends). Returns false, with the reason in the log, when there is no
    // display or no suitable GL context; never aborts. Opening an open window reopens it with
    // the new settings.
    bool Open(const WindowSettings& settings);
    // Tears everything down in reverse order. Safe to call twice; the destructor calls it too.
    void Close();
    bool IsOpen() const;

    // Hands pending SDL events to ImGui and tracks focus and drawable size. Returns false once
    // the player asked to quit (window closed, SDL_QUIT) and keeps returning false after that;
    // also false when the window is not open.
    bool PollEvents();
    // Called by PollEvents with every event, after ImGui has seen it (the input backend feeds
    // the keyboard, controllers and the floating stick from here). Kept across Close/Open.
    void SetEventHook(std::function<void(const SDL_Event&)> hook);

    // Sets the viewport to the drawable, clears colour/depth/stencil to the clear colour and
    // opens an ImGui frame.
    void BeginFrame();
    // Renders the ImGui frame over whatever was drawn and swaps. Does nothing outside a frame.
    void EndFrame();

    void SetClearColor(float r, float g, float b);  // 0..1 per channel
    void SetVsync(bool on);

    // Whether the window has keyboard focus (updated by PollEvents).
    bool HasFocus() const;
    // Drawable size in pixels (can exceed the window size on high-DPI screens); 0 when closed.
    int Width() const;
    int Height() const;

    // Writes the last frame that EndFrame presented to a PNG, top row first, at the drawable
    // size of that frame. (EndFrame keeps a GPU-side copy of every frame just before the swap,
    // one same-size blit, because the window's own buffers cannot be read back reliably after
    // it.) Returns false when the window is closed, nothing was presented yet, or the file
    // cannot be written.
    bool SaveScreenshot(const std::string& pngPath);

    // True when SDL can open a video display (SDL_VideoInit succeeds with a real driver).
    // Cheap enough to call once at start-up to choose between windowed and headless.
    static bool DisplayAvailable();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sv

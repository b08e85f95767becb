// SDL2 window + OpenGL 3.3 core context + Dear ImGui. See window.h for the frame protocol.
//
// Order matters in two places: GL attributes must be set after SDL video starts (starting it
// resets them) and before the window is created (X11 picks the visual from them); teardown runs
// in exactly the reverse order of Open, and Close copes with any prefix of Open having run.
#include "platform/window/window.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/render/gl.h"
#include "platform/window/screenshot.h"

namespace sv {
namespace {

// SDL falls back to its "offscreen" driver when there is no X11/Wayland/KMS display, and
// "dummy" cannot make GL windows at all. Neither is a screen the player can see, so they only
// count when asked for by name (SDL_VIDEODRIVER=offscreen renders without any display server).
bool IsUsableVideoDriver(const char* driver) {
    if (driver == nullptr) return false;
    if (std::strcmp(driver, "dummy") == 0) return false;
    if (std::strcmp(driver, "offscreen") != 0) return true;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked != nullptr && std::strstr(asked, "offscreen") != nullptr;
}

// Starts SDL video with a usable driver; false (and SDL video released) otherwise. An X server
// that is busy opening or closing other clients can turn a connection away for a moment
// (Xvfb does when a window is reopened straight after closing), and SDL then quietly falls back
// to "offscreen". So when a display server is configured, a refusal gets a couple of retries.
bool AcquireVideo(std::string& why) {
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const bool serverConfigured = (x11 && *x11) || (wayland && *wayland);
    const int attempts = serverConfigured ? 4 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) SDL_Delay(10u << attempt);  // 20, 40, 80 ms
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = SDL_GetError();
            continue;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (IsUsableVideoDriver(driver)) return true;
        why = std::string("only SDL's '") + (driver ? driver : "none") + "' video driver started";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return false;
}

}  // namespace

struct Window::Impl {
    WindowSettings settings;

    // What Open has brought up so far; Close undoes exactly these.
    bool videoUp = false;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ImGuiContext* imgui = nullptr;
    bool imguiSdlUp = false;
    bool imguiGlUp = false;

    Uint32 windowId = 0;
    bool open = false;
    bool quitRequested = false;
    bool focused = false;
    bool inFrame = false;
    int width = 0;  // drawable pixels
    int height = 0;
    float clear[3] = {0.08f, 0.09f, 0.11f};
    std::function<void(const SDL_Event&)> eventHook;

    // EndFrame copies each finished frame here just before the swap. After a swap the back
    // buffer is undefined and the front buffer cannot be read back everywhere (llvmpipe under
    // Xvfb hands back black), so screenshots read this copy instead.
    GLuint lastFrameFbo = 0;
    GLuint lastFrameColor = 0;
    int lastFrameWidth = 0;  // 0 until the first frame is presented
    int lastFrameHeight = 0;
    int keepFailedWidth = -1;  // the size at which the copy could not be allocated, if any
    int keepFailedHeight = -1;

    void MakeCurrent() {
        if (SDL_GL_GetCurrentContext() != gl) SDL_GL_MakeCurrent(window, gl);
        if (ImGui::GetCurrentContext() != imgui) ImGui::SetCurrentContext(imgui);
    }

    void UpdateDrawableSize() { SDL_GL_GetDrawableSize(window, &width, &height); }

    // Copies the finished back buffer into lastFrameFbo, (re)allocating it on size changes.
    void KeepLastFrame() {
        if (width <= 0 || height <= 0) return;  // minimised: keep the frame from before
        if (width == keepFailedWidth && height == keepFailedHeight) return;  // warned already
        if (lastFrameFbo == 0 || lastFrameWidth != width || lastFrameHeight != height) {
            if (lastFrameFbo == 0) glGenFramebuffers(1, &lastFrameFbo);
            if (lastFrameColor == 0) glGenRenderbuffers(1, &lastFrameColor);
            glBindRenderbuffer(GL_RENDERBUFFER, lastFrameColor);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, lastFrameFbo);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      lastFrameColor);
            if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                lastFrameWidth = lastFrameHeight = 0;
                keepFailedWidth = width;
                keepFailedHeight = height;
                Log::Warn("Window: cannot keep a {}x{} copy of the frame for screenshots", width,
                          height);
                return;
            }
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, lastFrameFbo);
        glDisable(GL_SCISSOR_TEST);  // blits are scissored too
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        lastFrameWidth = width;
        lastFrameHeight = height;
    }

    void ApplyVsync() {
#if !defined(__EMSCRIPTEN__)  // the browser paces frames to the display itself
        if (SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0) != 0) {
            Log::Info("Window: cannot turn vsync {}: {}", settings.vsync ? "on" : "off",
                      SDL_GetError());
        }
#endif
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
    Close();
}

Window::Window(Window&&) noexcept = default;

Window& Window::operator=(Window&& other) noexcept {
    if (this != &other) {
        Close();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

bool Window::Open(const WindowSettings& settings) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    Close();
    Impl& m = *impl_;
    m.settings = settings;
    if (m.settings.width <= 0 || m.settings.height <= 0) {
        Log::Warn("Window: size {}x{} is not usable, opening at 1280x720", m.settings.width,
                  m.settings.height);
        m.settings.width = 1280;
        m.settings.height = 720;
    }

    std::string why;
    if (!AcquireVideo(why)) {
        Log::Error("Window: no display: {}", why);
        return false;
    }
    m.videoUp = true;

    SDL_GL_ResetAttributes();
#if defined(__EMSCRIPTEN__)
    // WebGL 2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m.settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    m.window = SDL_CreateWindow(m.settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, m.settings.width, m.settings.height, flags);
    if (!m.window) {
        Log::Error("Window: cannot create the window: {}", SDL_GetError());
        Close();
        return false;
    }
    m.windowId = SDL_GetWindowID(m.window);

    m.gl = SDL_GL_CreateContext(m.window);
    if (!m.gl) {
        Log::Error("Window: no OpenGL 3.3 core context: {}", SDL_GetError());
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(m.window, m.gl);

#if !defined(__EMSCRIPTEN__)
    // Core profiles hide the old extension string; GLEW needs the experimental path to load
    // everything, and it leaves a GL_INVALID_ENUM behind that we drain below.
    glewExperimental = GL_TRUE;
    const GLenum glewStatus = glewInit();
    // A GLX-built GLEW reports "no GLX display" on EGL-backed windows (Wayland) even though the
    // core entry points loaded fine; only the GLX extension table is missing then.
    if (glewStatus != GLEW_OK && glewStatus != GLEW_ERROR_NO_GLX_DISPLAY) {
        Log::Error("Window: GLEW failed: {}",
                   reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
        Close();
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
#endif

    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const int needed = IsGlEs() ? 30 : 33;  // OpenGL ES 3.0 (WebGL 2) or OpenGL 3.3
    if (major * 10 + minor < needed) {
        Log::Error("Window: OpenGL {}.{} is too old, need {}.{} ({})", major, minor, needed / 10,
                   needed % 10, version ? version : "?");
        Close();
        return false;
    }
    Log::Info("Window: OpenGL {} on {}", version ? version : "?", renderer ? renderer : "?");

    m.ApplyVsync();

    IMGUI_CHECKVERSION();
    m.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(m.imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // panel layout comes from the game, not from a file in the cwd
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    m.imguiSdlUp = ImGui_ImplSDL2_InitForOpenGL(m.window, m.gl);
    if (!m.imguiSdlUp) {
        Log::Error("Window: ImGui SDL2 backend failed to start");
        Close();
        return false;
    }
    m.imguiGlUp = ImGui_ImplOpenGL3_Init(IsGlEs() ? "#version 300 es" : "#version 330 core");
    if (!m.imguiGlUp) {
        Log::Error("Window: ImGui OpenGL3 backend failed to start");
        Close();
        return false;
    }

    m.UpdateDrawableSize();
    m.focused = (SDL_GetWindowFlags(m.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    m.open = true;
    return true;
}

void Window::Close() {
    if (!impl_) return;
    Impl& m = *impl_;
    if (m.inFrame && m.imgui) {
        ImGui::SetCurrentContext(m.imgui);
        ImGui::EndFrame();
    }
    if (m.window && m.gl) SDL_GL_MakeCurrent(m.window, m.gl);
    if (m.imgui) {
        ImGui::SetCurrentContext(m.imgui);
        if (m.imguiGlUp) ImGui_ImplOpenGL3_Shutdown();
        if (m.imguiSdlUp) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(m.imgui);
    }
    if (m.gl) {
        if (m.lastFrameFbo) glDeleteFramebuffers(1, &m.lastFrameFbo);
        if (m.lastFrameColor) glDeleteRenderbuffers(1, &m.lastFrameColor);
        SDL_GL_MakeCurrent(m.window, nullptr);
        SDL_GL_DeleteContext(m.gl);
    }
    if (m.window) SDL_DestroyWindow(m.window);
    if (m.videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);

    // Keep what the caller chose (clear colour, vsync) for a later Open; drop the rest.
    WindowSettings settings = std::move(m.settings);
    float clear[3] = {m.clear[0], m.clear[1], m.clear[2]};
    auto eventHook = std::move(m.eventHook);
    m = Impl{};
    m.settings = std::move(settings);
    m.eventHook = std::move(eventHook);
    std::copy(std::begin(clear), std::end(clear), std::begin(m.clear));
}

bool Window::IsOpen() const {
    return impl_ && impl_->open;
}

bool Window::PollEvents() {
    if (!IsOpen()) return false;
    Impl& m = *impl_;
    ImGui::SetCurrentContext(m.imgui);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (m.eventHook) m.eventHook(e);
        if (e.type == SDL_QUIT) {
            m.quitRequested = true;
        } else if (e.type == SDL_WINDOWEVENT && e.window.windowID == m.windowId) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    m.quitRequested = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    m.focused = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    m.focused = false;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    m.UpdateDrawableSize();
                    break;
                default:
                    break;
            }
        }
    }
    return !m.quitRequested;
}

void Window::BeginFrame() {
    if (!IsOpen()) return;
    Impl& m = *impl_;
    m.MakeCurrent();
    if (m.inFrame) ImGui::EndFrame();  // the last frame was never presented; drop its UI

    // The renderer may leave masks or a framebuffer of its own bound; the clear must reach the
    // whole window regardless.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glViewport(0, 0, m.width, m.height);
    glClearColor(m.clear[0], m.clear[1], m.clear[2], 1.0f);
#if defined(__EMSCRIPTEN__)
    glClearDepthf(1.0f);
#else
    glClearDepth(1.0);
#endif
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    m.inFrame = true;
}

void Window::EndFrame() {
    if (!IsOpen() || !impl_->inFrame) return;
    Impl& m = *impl_;
    m.MakeCurrent();
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m.width, m.height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    m.KeepLastFrame();
    SDL_GL_SwapWindow(m.window);
    m.inFrame = false;
}

void Window::SetClearColor(float r, float g, float b) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->clear[0] = std::clamp(r, 0.0f, 1.0f);
    impl_->clear[1] = std::clamp(g, 0.0f, 1.0f);
    impl_->clear[2] = std::clamp(b, 0.0f, 1.0f);
}

void Window::SetVsync(bool on) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->settings.vsync = on;
    if (IsOpen()) {
        impl_->MakeCurrent();
        impl_->ApplyVsync();
    }
}

void Window::SetEventHook(std::function<void(const SDL_Event&)> hook) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->eventHook = std::move(hook);
}

bool Window::HasFocus() const {
    return IsOpen() && impl_->focused;
}
int Window::Width() const {
    return IsOpen() ? impl_->width : 0;
}
int Window::Height() const {
    return IsOpen() ? impl_->height : 0;
}

bool Window::SaveScreenshot(const std::string& pngPath) {
    if (!IsOpen()) {
        Log::Error("Screenshot {}: the window is not open", pngPath);
        return false;
    }
    Impl& m = *impl_;
    if (m.lastFrameWidth <= 0 || m.lastFrameHeight <= 0) {
        Log::Error("Screenshot {}: no frame has been presented yet", pngPath);
        return false;
    }
    m.MakeCurrent();
    const int w = m.lastFrameWidth, h = m.lastFrameHeight;

    GLint oldReadFbo = 0, oldPackBuffer = 0;
    GLint oldAlign = 4, oldRowLength = 0, oldSkipRows = 0, oldSkipPixels = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldReadFbo);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &oldPackBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlign);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &oldRowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &oldSkipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &oldSkipPixels);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.lastFrameFbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);

    while (glGetError() != GL_NO_ERROR) {
    }
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<unsigned char> pixels(stride * static_cast<size_t>(h));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const GLenum readError = glGetError();

    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(oldReadFbo));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(oldPackBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, oldAlign);
    glPixelStorei(GL_PACK_ROW_LENGTH, oldRowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, oldSkipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, oldSkipPixels);

    if (readError != GL_NO_ERROR) {
        Log::Error("Screenshot {}: reading the frame failed (GL error 0x{:04x})", pngPath,
                   readError);
        return false;
    }

    // GL rows run bottom-up, PNG rows top-down. The alpha channel carries nothing the player
    // sees (ImGui's blending leaves partial values in it), so the image is made opaque.
    std::vector<unsigned char> image(pixels.size());
    for (int y = 0; y < h; ++y) {
        std::memcpy(&image[static_cast<size_t>(y) * stride],
                    &pixels[static_cast<size_t>(h - 1 - y) * stride], stride);
    }
    for (size_t i = 3; i < image.size(); i += 4) image[i] = 255;
    return WritePng(pngPath, w, h, image.data());
}

bool Window::DisplayAvailable() {
    // SDL counts video start-ups, so this neither disturbs an open window nor keeps video
    // running afterwards.
    std::string why;
    if (!AcquireVideo(why)) {
        Log::Info("Window: no display: {}", why);
        return false;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

}  // namespace sv

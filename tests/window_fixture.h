// Shared pieces of the window tests (under Xvfb in CI): a screenshot read back as RGB pixels with
// colour tests for the game's UI colours, a driver that opens the real window over an engine and
// draws its frames as the program does (store, screen UI, ad overlay), and a way to add objects to
// a fixture scene file so a test can put a camera, a player or a few visible boxes into a store
// that was written for headless tests.
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/ads/ad_overlay.h"
#include "platform/engine.h"
#include "platform/reflect.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"
#include "platform/ui/screen_ui.h"
#include "platform/ui/ui_element.h"
#include "platform/window/window.h"
#include "platform/window/game_frame.h"

namespace shopvale::test {

struct Rgb {
    int r, g, b;
    int Luminance() const { return (r * 3 + g * 6 + b) / 10; }
};

// A PNG screenshot, top row first.
class Picture {
public:
    Picture() = default;
    explicit Picture(const std::string& path) {
        int channels = 0;
        if (unsigned char* data = stbi_load(path.c_str(), &w_, &h_, &channels, 3)) {
            pixels_.assign(data, data + size_t(w_) * h_ * 3);
            stbi_image_free(data);
        }
    }
    bool Loaded() const { return !pixels_.empty(); }
    int Width() const { return w_; }
    int Height() const { return h_; }
    // Points outside the picture read its nearest edge pixel.
    Rgb At(int x, int y) const {
        x = std::clamp(x, 0, w_ - 1);
        y = std::clamp(y, 0, h_ - 1);
        const unsigned char* p = &pixels_[(size_t(y) * w_ + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Pixels inside the rect (clipped to the picture) that pass the test.
    template <class Test>
    int Count(const sv::UiRect& r, Test test) const {
        const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
        const int x1 = std::min(w_, int(r.x + r.width)), y1 = std::min(h_, int(r.y + r.height));
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(At(x, y)) ? 1 : 0;
        return n;
    }
    // The share (0..1) of the rect's pixels inside the picture that pass the test.
    template <class Test>
    float Share(const sv::UiRect& r, Test test) const {
        const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
        const int x1 = std::min(w_, int(r.x + r.width)), y1 = std::min(h_, int(r.y + r.height));
        const int all = std::max(0, x1 - x0) * std::max(0, y1 - y0);
        return all ? float(Count(r, test)) / float(all) : 0.0f;
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<unsigned char> pixels_;
};

inline bool CoinYellow(Rgb c) {
    return c.r > 200 && c.g > 150 && c.b < 90;
}
inline bool White(Rgb c) {
    return c.r > 225 && c.g > 225 && c.b > 225;
}
// The gains' text colour (0, 1, 0) and the rating bar.
inline bool Green(Rgb c) {
    return c.g > c.r + 60 && c.g > c.b + 60;
}

// The real window over an engine, drawn the way the program draws a frame. Close() (or the
// destructor) hands the engine back its headless backend before the GL context goes.
class WindowDriver {
public:
    ~WindowDriver() { Close(); }

    // Opens a window of the given size (vsync off) and draws the store with OpenGL.
    bool Open(sv::Engine& engine, int width = 1280, int height = 720) {
        engine_ = &engine;
        sv::WindowSettings settings;
        settings.width = width;
        settings.height = height;
        settings.vsync = false;
        settings.resizable = false;
        if (!window_.Open(settings)) return false;
        window_.SetClearColor(0.55f, 0.72f, 0.86f);  // the store's sky
        engine.render().SetViewportSize(window_.Width(), window_.Height());
        engine.render().SetBackend(sv::MakeGlRenderBackend());
        return true;
    }
    void Close() {
        if (engine_) engine_->render().SetBackend(nullptr);
        engine_ = nullptr;
        window_.Close();
    }

    // One frame: the engine steps by dt, then the store, the screen UI and the ad overlay are
    // drawn and presented.
    void Frame(float dt) {
        window_.PollEvents();
        engine_->Step(dt);
        Draw();
    }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Draws the engine's current state again without stepping.
    void Draw() {
        sv::DrawGameFrame(*engine_, window_);
    }

    // The last presented frame, saved as `name` in `dir` and read back. With
    // SHOPVALE_WINDOW_SHOTS=<dir> set, a copy stays there for a person to look at.
    Picture Shot(const std::filesystem::path& dir, const std::string& name) {
        namespace fs = std::filesystem;
        fs::create_directories(dir);
        const fs::path png = dir / name;
        EXPECT_TRUE(window_.SaveScreenshot(png.string())) << png;
        if (const char* keep = std::getenv("SHOPVALE_WINDOW_SHOTS")) {
            std::error_code ignored;
            fs::create_directories(keep, ignored);
            fs::copy_file(png, fs::path(keep) / name, fs::copy_options::overwrite_existing,
                          ignored);
        }
        return Picture(png.string());
    }

    sv::Window& window() { return window_; }
    int Width() const { return window_.Width(); }
    int Height() const { return window_.Height(); }

private:
    sv::Engine* engine_ = nullptr;
    sv::Window window_;
};

// The text of a file, or "" when it is missing.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
// The text of a test fixture file (tests/fixtures/<name>).
inline std::string FixtureText(const std::string& name) {
    return ReadText(std::string(SHOPVALE_TEST_DIR) + "/fixtures/" + name);
}

// A scene file with more in it: `objects` and `prefabs` (JSON arrays) appended to its own, and
// the fields of the components named in `fields` ({"componentId": {"field": value}}) set.
// A component id that the scene does not have fails the test.
inline std::string SceneWith(const std::string& sceneJson, const std::string& objects,
                             const std::string& prefabs = "[]", const std::string& fields = "{}") {
    using nlohmann::json;
    json scene = json::parse(sceneJson);
    for (json& o : json::parse(objects)) scene["objects"].push_back(std::move(o));
    for (json& p : json::parse(prefabs)) scene["prefabs"].push_back(std::move(p));
    const json patches = json::parse(fields);
    for (auto it = patches.begin(); it != patches.end(); ++it) {
        bool found = false;
        auto patch = [&](auto& self, json& object) -> void {
            if (object.contains("components"))
                for (json& c : object["components"])
                    if (c.value("id", "") == it.key()) {
                        for (auto f = it.value().begin(); f != it.value().end(); ++f)
                            c["fields"][f.key()] = f.value();
                        found = true;
                    }
            if (object.contains("children"))
                for (json& child : object["children"]) self(self, child);
        };
        for (json& o : scene["objects"]) patch(patch, o);
        EXPECT_TRUE(found) << "no component " << it.key();
    }
    return scene.dump();
}

// The value of a component's reflected field as the scene set it (the controls a panel was wired
// to, without the panel having to hand them out).
template <class V>
V FieldValue(const sv::Component* component, std::string_view field) {
    const sv::ClassInfo* info = sv::ClassRegistry::Get().Find(component->TypeName());
    const sv::FieldInfo* f = info ? info->FindField(field) : nullptr;
    EXPECT_NE(f, nullptr) << component->TypeName() << "." << field;
    return f ? *static_cast<const V*>(f->access(const_cast<sv::Component*>(component))) : V{};
}

// Plain boxes and colours for the objects a test adds so that a person can see the store.
inline constexpr const char* kWindowAssets = R"({ "assets": [
  { "type": "Mesh", "id": "w.box", "fields": { "parts": [ { "shape": "Box" } ] } },
  { "type": "Material", "id": "w.floor", "fields": { "color": [0.62, 0.6, 0.56, 1] } },
  { "type": "Material", "id": "w.wood", "fields": { "color": [0.55, 0.38, 0.25, 1] } },
  { "type": "Material", "id": "w.counter", "fields": { "color": [0.35, 0.35, 0.42, 1] } },
  { "type": "Material", "id": "w.player", "fields": { "color": [0.2, 0.3, 0.85, 1] } },
  { "type": "Material", "id": "w.worker", "fields": { "color": [0.95, 0.55, 0.1, 1] } }
] })";

// A box drawn at `position` with `scale` (JSON arrays as text) in the given material.
inline std::string BoxObject(const std::string& name, const std::string& position,
                             const std::string& scale, const std::string& material) {
    return R"({ "name": ")" + name + R"(", "position": )" + position + R"(, "scale": )" + scale +
           R"(, "components": [ { "type": "MeshRenderer", "fields": { "mesh": "w.box", "material": ")" +
           material + R"(" } } ] })";
}

}  // namespace shopvale::test

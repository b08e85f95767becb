#include "platform/window/overlay.h"

#include <SDL.h>
#include <imgui.h>

#include "platform/engine.h"
#include "platform/time.h"

namespace sv {

void StatusOverlay::Draw(Engine& engine, int width, int height) {
    // The SDL backend of ImGui keys its key states by scancode.
    if (ImGui::IsKeyPressed(SDL_SCANCODE_F3, false)) shown_ = !shown_;
    if (!shown_) return;
    ImGui::SetNextWindowPos(ImVec2(12, 12), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                             ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##status", nullptr, flags)) {
        ImGui::Text("Shopvale");
        ImGui::Separator();
        ImGui::Text("Scene: %s", engine.sceneName().c_str());
        ImGui::Text("Objects: %zu", engine.scene().objectCount());
        ImGui::Text("Game time: %.1f s (scale %.2f)", Time::time(), double(Time::timeScale()));
        ImGui::Text("Frame: %.1f ms", double(Time::unscaledDeltaTime()) * 1000.0);
        ImGui::Text("Window: %d x %d", width, height);
    }
    ImGui::End();
}

}  // namespace sv

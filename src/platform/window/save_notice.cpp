#include "platform/window/save_notice.h"

#include <imgui.h>

#include "platform/save/save_store.h"

namespace sv {

void SaveProblemNotice::Update(const SaveStore& store, double realNow) {
    if (!shownOnce_ && store.lastWriteFailed()) {
        shownOnce_ = showing_ = true;
        until_ = realNow + kSeconds;
        text_ = "Your progress cannot be saved: " + store.lastFailure() + ".";
    }
    if (showing_ && realNow >= until_) showing_ = false;
}

void SaveProblemNotice::Draw(int width, int height) const {
    if (!showing_) return;
    const float w = float(width);
    ImGui::SetNextWindowPos(ImVec2(w * 0.5f, float(height) * 0.04f), ImGuiCond_Always,
                            ImVec2(0.5f, 0));
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(w * 0.9f, float(height) * 0.3f));
    ImGui::SetNextWindowBgAlpha(0.85f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration |
                                   ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.45f, 0.08f, 0.08f, 1));
    if (ImGui::Begin("##save-problem", nullptr, flags)) {
        ImGui::PushTextWrapPos(w * 0.85f);
        ImGui::TextUnformatted(text_.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
    ImGui::PopStyleColor();
}

}  // namespace sv

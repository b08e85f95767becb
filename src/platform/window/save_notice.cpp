#include "platform/window/save_notice.h"

#include <imgui.h>

#include <algorithm>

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
    // Drawn over everything else (panels, the start screen), and takes no input or focus away.
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    ImFont* font = ImGui::GetFont();
    const float w = float(width);
    // Large enough to read on a phone held upright as on a desktop window.
    const float fontSize =
        ImGui::GetFontSize() * std::clamp(std::min(w, float(height)) / 480.0f, 1.25f, 3.0f);
    const float pad = fontSize * 0.75f;
    const float wrap = w * 0.8f;
    const ImVec2 text = font->CalcTextSizeA(fontSize, wrap, wrap, text_.c_str());
    const ImVec2 min(w * 0.5f - text.x * 0.5f - pad, float(height) * 0.12f);
    const ImVec2 max(w * 0.5f + text.x * 0.5f + pad, min.y + text.y + 2 * pad);
    draw->AddRectFilled(min, max, IM_COL32(115, 20, 20, 235), fontSize * 0.5f);
    draw->AddText(font, fontSize, ImVec2(min.x + pad, min.y + pad), IM_COL32(255, 255, 255, 255),
                  text_.c_str(), nullptr, wrap);
}

}  // namespace sv

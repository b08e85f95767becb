#include "platform/ads/ad_overlay.h"

#include <imgui.h>

#include <cmath>

#include "platform/ads/ad_network.h"
#include "platform/ui/screen_metrics.h"

namespace sv {

namespace {

// Shared by both ad windows. NoSavedSettings keeps them out of ImGui's ini file, and NoNav keeps
// keyboard and gamepad navigation from landing on them.
constexpr ImGuiWindowFlags kPlain = ImGuiWindowFlags_NoDecoration |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoNav;

void DrawBanner(BannerAd& banner, float toPoints, float density) {
    const SafeAreaRect safe = Screen::safeArea();
    const float H = float(Screen::height());
    const float w = float(banner.size().width) * density, h = float(banner.size().height) * density;
    const float left = safe.x + (safe.width - w) * 0.5f;
    // The safe area's y is from the bottom; ImGui's from the top.
    const float top =
        banner.position() == AdPosition::Bottom ? H - safe.y - h : H - (safe.y + safe.height);
    ImGui::SetNextWindowPos(ImVec2(left * toPoints, top * toPoints), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(w * toPoints, h * toPoints), ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.97f, 0.97f, 0.93f, 1));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.15f, 0.15f, 0.2f, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    if (ImGui::Begin("##ad_banner", nullptr, kPlain)) {
        ImGui::TextUnformatted("Ad");
        ImGui::SameLine();
        ImGui::TextUnformatted(banner.CreativeText());
        if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(0)) banner.Click();
    }
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
}

// Unlike DrawBanner, this takes its size already converted to points.
void DrawFullScreen(FullScreenAd& ad, float width, float height) {
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    ImGui::SetNextWindowFocus();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.08f, 0.10f, 0.16f, 0.97f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    if (ImGui::Begin("##ad_fullscreen", nullptr, kPlain | ImGuiWindowFlags_NoBringToFrontOnFocus)) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Grows with the height but never drops below 1: 360 points or less give 1, 720 give 2.
        const float scale = std::max(1.0f, height / 360.0f);
        // The disc covers 0.45 ± 0.22 of the height, so it lies from 0.23 to 0.67, between the
        // title at 0.08 and the status line at 0.78.
        const ImVec2 centre(width * 0.5f, height * 0.45f);
        // The advertised "product": a big banded disc.
        dl->AddCircleFilled(centre, height * 0.22f, IM_COL32(240, 180, 40, 255), 48);
        dl->AddCircleFilled(centre, height * 0.16f, IM_COL32(250, 220, 90, 255), 48);
        dl->AddCircle(centre, height * 0.10f, IM_COL32(200, 120, 20, 255), 48, 4 * scale);

        ImFont* font = ImGui::GetFont();
        const float big = ImGui::GetFontSize() * 2.2f * scale / 2;
        const char* title =
            ad.kind() == AdKind::Rewarded ? "Rewarded advertisement" : "Advertisement";
        // The huge maximum width and the zero wrap width measure the text as one uncut line, which
        // the centring below needs.
        const ImVec2 ts = font->CalcTextSizeA(big, 1e9f, 0, title);
        dl->AddText(font, big, ImVec2((width - ts.x) * 0.5f, height * 0.08f), IM_COL32_WHITE,
                    title);

        char line[96];
        // Rounded up, so 4.2 seconds shows 5 and the count does not reach 0 while time remains.
        const int secs = int(std::ceil(ad.remaining()));
        if (ad.kind() == AdKind::Rewarded) {
            if (ad.remaining() > 0) {
                std::snprintf(line, sizeof line, "Reward in %d s", secs);
            } else {
                std::snprintf(line, sizeof line, "Reward granted - close the ad");
            }
        } else {
            // "Ad finished" has no placeholder; printf formatting evaluates the surplus argument
            // and ignores it.
            std::snprintf(line, sizeof line, ad.remaining() > 0 ? "Ad ends in %d s" : "Ad finished",
                          secs);
        }
        const ImVec2 ls = font->CalcTextSizeA(big * 0.8f, 1e9f, 0, line);
        dl->AddText(font, big * 0.8f, ImVec2((width - ls.x) * 0.5f, height * 0.78f),
                    IM_COL32(220, 230, 255, 255), line);

        // Countdown ring in the top-left corner.
        const ImVec2 ring(40 * scale, 40 * scale);
        // The circle is drawn whole each time; only the number inside it counts down.
        dl->AddCircle(ring, 22 * scale, IM_COL32(255, 255, 255, 90), 32, 4 * scale);
        char num[8];
        std::snprintf(num, sizeof num, "%d", secs);
        const ImVec2 ns = font->CalcTextSizeA(big * 0.7f, 1e9f, 0, num);
        dl->AddText(font, big * 0.7f, ImVec2(ring.x - ns.x * 0.5f, ring.y - ns.y * 0.5f),
                    IM_COL32_WHITE, num);

        // The content is a link; the close button sits on top of it.
        ImGui::SetCursorPos(ImVec2(width * 0.25f, height * 0.2f));
        if (ImGui::InvisibleButton("##ad_content", ImVec2(width * 0.5f, height * 0.5f))) ad.Click();
        const float bs = 44 * scale;
        // The button ends 60 * scale below the top. From 360 points of height upwards that is a
        // sixth of the height, above the link area that starts at a fifth, so the two do not
        // compete for a tap.
        ImGui::SetCursorPos(ImVec2(width - bs - 16 * scale, 16 * scale));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, bs * 0.5f);
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.85f, 0.86f, 0.9f, 1));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1, 1, 1, 1));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.7f, 0.7f, 0.75f, 1));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.1f, 0.1f, 0.15f, 1));
        // Close is offered during the countdown too; remaining() is not consulted here. The part
        // after ## only serves as the ImGui id.
        if (ImGui::Button("X##ad_close", ImVec2(bs, bs))) ad.Close();
        ImGui::PopStyleColor(4);
        ImGui::PopStyleVar();
    }
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

// After a banner click: a short notice that the advertiser's page was opened (the simulated
// network has no browser to switch to), above the banner strip.
void DrawOpenedNotice(float width, float height) {
    const char* text = "Advertiser's page opened";
    const ImVec2 size = ImGui::CalcTextSize(text);
    const ImVec2 pad(16, 10);
    ImGui::SetNextWindowPos(ImVec2(width * 0.5f, height * 0.8f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(size.x + 2 * pad.x, size.y + 2 * pad.y), ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.1f, 0.1f, 0.12f, 0.85f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pad);
    if (ImGui::Begin("##ad_opened", nullptr, kPlain | ImGuiWindowFlags_NoInputs))
        ImGui::TextUnformatted(text);
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
}

}  // namespace

void DrawAdOverlay(AdNetwork& network, int width, int height) {
    const ImGuiIO& io = ImGui::GetIO();
    const float toPoints =
        io.DisplayFramebufferScale.x > 0 ? 1.0f / io.DisplayFramebufferScale.x : 1.0f;
    // A full-screen ad covers everything, the banner included.
    if (FullScreenAd* ad = network.showingAd()) {
        DrawFullScreen(*ad, float(width) * toPoints, float(height) * toPoints);
    } else if (BannerAd* banner = network.visibleBanner()) {
        DrawBanner(*banner, toPoints, network.settings().density);
    }
    if (network.openedNoticeShowing() && !network.showingAd())
        DrawOpenedNotice(float(width) * toPoints, float(height) * toPoints);
}

}  // namespace sv

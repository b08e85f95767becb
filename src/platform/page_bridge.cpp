#include "platform/page_bridge.h"

#include <utility>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#define SHOPVALE_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define SHOPVALE_EXPORT
#endif

namespace sv {
namespace {
std::function<std::string()> g_summarySource;
std::function<void(bool)> g_visibilityHandler;
bool g_framePresented = false;
}  // namespace

void PageBridge::SetSummarySource(std::function<std::string()> source) {
    g_summarySource = std::move(source);
}

std::string PageBridge::Summary() {
    return g_summarySource ? g_summarySource() : std::string("{}");
}

void PageBridge::FramePresented() {
    if (g_framePresented) return;
    g_framePresented = true;
#if defined(__EMSCRIPTEN__)
    EM_ASM({
        if (Module["onFirstFrame"]) Module["onFirstFrame"]();
    });
#endif
}

void PageBridge::SetVisibilityHandler(std::function<void(bool hidden)> handler) {
    g_visibilityHandler = std::move(handler);
}

void PageBridge::PageVisibility(bool hidden) {
    if (g_visibilityHandler) g_visibilityHandler(hidden);
}

}  // namespace sv

extern "C" SHOPVALE_EXPORT void shopvale_page_visibility(int hidden) {
    sv::PageBridge::PageVisibility(hidden != 0);
}

extern "C" SHOPVALE_EXPORT const char* shopvale_summary() {
    static std::string text;
    text = sv::PageBridge::Summary();
    return text.c_str();
}

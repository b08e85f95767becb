// What the web page around the game can ask for and is told. Natively there is no page: the
// calls are kept (so the program is the same on both targets) and do nothing visible.
//
//   PageBridge::SetSummarySource([&] { return report.ToJson(); });  // window.shopvaleSummary()
//   PageBridge::FramePresented();  // the first one takes the loading screen down
#pragma once

#include <functional>
#include <string>

namespace sv {

class PageBridge {
public:
    // The run's summary as one JSON object, built when the page asks (null: "{}").
    static void SetSummarySource(std::function<std::string()> source);
    static std::string Summary();
    // Called after every presented frame; the page hears of the first one only.
    static void FramePresented();
    // Told when the page is hidden (true) or shown again (false).
    static void SetVisibilityHandler(std::function<void(bool hidden)> handler);
    static void PageVisibility(bool hidden);
};

}  // namespace sv

// For the page's scripts: the summary as JSON text, valid until the next call.
extern "C" const char* shopvale_summary();
// For the page's scripts: the page was hidden (1) or shown again (0).
extern "C" void shopvale_page_visibility(int hidden);

#include "platform/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace sv {
namespace {
std::string* g_capture = nullptr;
Log::Level g_min = Log::Level::Info;

// Diagnostics go to stderr, so a run that prints its summary to stdout ("--summary -") prints
// nothing but the summary there.
spdlog::logger& Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto made = spdlog::stderr_color_mt("shopvale");
        made->set_level(spdlog::level::trace);  // Log's own minimum level decides
        return made;
    }();
    return *logger;
}
}  // namespace

void Log::Write(Level level, std::string_view message) {
    // The save writer thread logs too.
    static std::mutex captureMutex;
    if (std::lock_guard lock(captureMutex); g_capture) {
        g_capture->append(message);
        g_capture->push_back('\n');
    }
    if (level < g_min) return;
    switch (level) {
        case Level::Debug: Logger().debug("{}", message); break;
        case Level::Info: Logger().info("{}", message); break;
        case Level::Warn: Logger().warn("{}", message); break;
        case Level::Error: Logger().error("{}", message); break;
    }
}

void Log::SetCapture(std::string* sink) { g_capture = sink; }
void Log::SetMinLevel(Level level) { g_min = level; }

}  // namespace sv

#include "platform/log.h"

#include <spdlog/spdlog.h>

#include <mutex>

namespace sv {
namespace {
std::string* g_capture = nullptr;
Log::Level g_min = Log::Level::Info;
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
        case Level::Debug: spdlog::debug("{}", message); break;
        case Level::Info: spdlog::info("{}", message); break;
        case Level::Warn: spdlog::warn("{}", message); break;
        case Level::Error: spdlog::error("{}", message); break;
    }
}

void Log::SetCapture(std::string* sink) { g_capture = sink; }
void Log::SetMinLevel(Level level) { g_min = level; }

}  // namespace sv

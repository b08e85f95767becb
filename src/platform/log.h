// Diagnostics log for game and engine code (spdlog underneath). Log lines are never game logic.
//   Log::Info("NavMeshWasUpdated");  Log::Warn("{}: {}", file, why);
#pragma once

#include <string>
#include <string_view>

#include "platform/format.h"

namespace sv {

class Log {
public:
    enum class Level { Debug, Info, Warn, Error };

    static void Write(Level level, std::string_view message);

    template <class... Args>
    static void Debug(fmt::format_string<Args...> f, Args&&... a) {
        Write(Level::Debug, fmt::format(f, std::forward<Args>(a)...));
    }
    template <class... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... a) {
        Write(Level::Info, fmt::format(f, std::forward<Args>(a)...));
    }
    template <class... Args>
    static void Warn(fmt::format_string<Args...> f, Args&&... a) {
        Write(Level::Warn, fmt::format(f, std::forward<Args>(a)...));
    }
    template <class... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... a) {
        Write(Level::Error, fmt::format(f, std::forward<Args>(a)...));
    }

    // Tests capture what was logged to check diagnostics; nullptr stops capturing.
    static void SetCapture(std::string* sink);
    static void SetMinLevel(Level level);
};

}  // namespace sv

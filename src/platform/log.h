// Diagnostics log for game and engine code (spdlog underneath, in log.cpp). Log lines are never
// game logic. The format strings are Format's (format.h), checked when the call compiles.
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
    static void Debug(FormatString<Args...> f, const Args&... a) {
        Write(Level::Debug, Format(f, a...));
    }
    template <class... Args>
    static void Info(FormatString<Args...> f, const Args&... a) {
        Write(Level::Info, Format(f, a...));
    }
    template <class... Args>
    static void Warn(FormatString<Args...> f, const Args&... a) {
        Write(Level::Warn, Format(f, a...));
    }
    template <class... Args>
    static void Error(FormatString<Args...> f, const Args&... a) {
        Write(Level::Error, Format(f, a...));
    }

    // Tests capture what was logged to check diagnostics; nullptr stops capturing.
    static void SetCapture(std::string* sink);
    static void SetMinLevel(Level level);
};

}  // namespace sv

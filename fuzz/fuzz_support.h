// Shared by the fuzz targets: quiet logging, a scratch directory of the process's own for the
// loaders that read real files, and a hard stop for a broken invariant.
//
// What a target keeps for the whole run (assets, a scene, the input system) it makes with `new`
// and never destroys: the engine's object table is itself a static made on first use, after the
// target's own statics, so it would be gone before they were.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/log.h"

namespace fuzz {

// The loaders log every refusal; at tens of thousands of inputs a second that would drown the
// fuzzer's own output. Messages are still formatted, so the formatting of hostile text is fuzzed
// too; only Error lines reach the terminal. SHOPVALE_FUZZ_LOG=1 keeps every line (to see what a
// kept input does: `SHOPVALE_FUZZ_LOG=1 build/fuzz/fuzz_save_file FILE`).
inline void QuietLog() {
    if (const char* keep = std::getenv("SHOPVALE_FUZZ_LOG"); keep && *keep == '1') return;
    sv::Log::SetMinLevel(sv::Log::Level::Error);
}

// A fresh directory for this process, on the RAM disk when there is one; removed at exit.
class ScratchDirectory {
public:
    ScratchDirectory() {
        namespace fs = std::filesystem;
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path_ = (base / ("shopvale-fuzz-" + std::to_string(::getpid()))).string();
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline const std::string& ScratchDir() {
    static const ScratchDirectory dir;
    return dir.path();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void RemoveFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// A broken promise of the code under test: report it and abort, so libFuzzer keeps the input.
[[noreturn]] inline void Fault(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "FAULT: %s\n%.*s\n", what, int(detail.size()), detail.data());
    std::abort();
}

// Setup that cannot go on (a shipped file that does not load): not a finding of the fuzzer.
[[noreturn]] inline void SetupFailed(std::string_view why) {
    std::fprintf(stderr, "fuzz setup failed: %.*s\n", int(why.size()), why.data());
    std::exit(2);
}

}  // namespace fuzz

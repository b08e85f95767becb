// LocaleFiles: a locales folder in the temp directory, written by a test and removed after it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace shopvale {

class LocaleFiles {
public:
    LocaleFiles() {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("shopvale-locales-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~LocaleFiles() { std::filesystem::remove_all(dir_); }
    LocaleFiles(const LocaleFiles&) = delete;
    LocaleFiles& operator=(const LocaleFiles&) = delete;

    // Writes `text` to `relative` ("de/Menu.json"), making its folders.
    void Write(const std::string& relative, const std::string& text) {
        const std::filesystem::path p = dir_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string dir() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
    static inline int counter_ = 0;
};

}  // namespace shopvale

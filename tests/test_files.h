// Files in tests: the bytes of a file ("" when it cannot be read), and of a fixture under
// tests/fixtures/.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace shopvale::test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string ReadFixture(const std::string& name) {
    return ReadFile(std::filesystem::path(SHOPVALE_TEST_DIR) / "fixtures" / name);
}

}  // namespace shopvale::test

// Files the benchmarks read: whole text files and the test fixtures they share with the tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace bench {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// tests/fixtures/<name>, found from this header's own place in the tree.
inline std::string TestFixturePath(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/../tests/fixtures/" + name;
}

}  // namespace bench

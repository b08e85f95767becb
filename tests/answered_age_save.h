// A save in which the first-start age question is already answered, so window tests of the store
// see the store rather than the age panel over it.
#pragma once

#include <filesystem>
#include <fstream>

namespace shopvale::test {

inline void WriteSaveWithAgeAnswered(const std::filesystem::path& saveDir) {
    std::filesystem::create_directories(saveDir);
    std::ofstream out(saveDir / "SaveFile.es3");
    out << R"({"format":"shopvale-save","version":2,"keys":{"AutoSave":)"
        << R"({"YAN":{"YAN":{"_savedAge":{"type":"int","value":30}}}}}})";
}

}  // namespace shopvale::test

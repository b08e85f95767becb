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

// A returning player's save: the age answered and the store's tutorial over (its camera swing
// to the first shelf would otherwise move the view of a fresh store after 0.6 s of play).
inline void WriteSaveOfAReturningPlayer(const std::filesystem::path& saveDir) {
    std::filesystem::create_directories(saveDir);
    std::ofstream out(saveDir / "SaveFile.es3");
    out << R"({"format":"shopvale-save","version":2,"keys":{"AutoSave":{)"
        << R"("YAN":{"YAN":{"_savedAge":{"type":"int","value":30}}},)"
        << R"("Tutorial":{"Tutorial":{"_step":{"type":"enum","value":4}}}}}})";
}

}  // namespace shopvale::test

// Preferences: the engine's persistent preference store — small named settings (ints, floats,
// strings) in their own file ("Preferences.json" in the game's data directory), apart from the
// save file. The game's own rules keep nothing here; the reset deletes it all.
//
// Values change in memory; Save() writes the file atomically (temporary file, flush, rename).
// A damaged file is logged and read as empty. Main thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace sv {

class Preferences {
public:
    static constexpr const char* kFileName = "Preferences.json";

    // Reads `directory`/Preferences.json when it exists.
    explicit Preferences(std::string directory);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The installed store (the latest constructed one still alive), or nullptr.
    static Preferences* Current();

    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0) const;
    std::string GetString(std::string_view key, std::string fallback = {}) const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    size_t size() const { return values_.size(); }

    // Writes the file. False (logged) when it could not be written.
    bool Save();
    // Forgets every value and removes the file.
    bool DeleteAll();

    const std::string& path() const { return path_; }

private:
    using Value = std::variant<int, float, std::string>;
    std::string path_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace sv

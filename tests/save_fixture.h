// Shared set-up for the save tests: a real engine with the automatic-save manager installed on a
// fresh temporary directory (real files on disk), a probe component with a saved field of every
// kind, and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/save/auto_save.h"
#include "test_files.h"

namespace shopvale::savetest {

// A directory of its own per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = (std::filesystem::temp_directory_path() /
                 ("shopvale-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                    .string();
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// The name the save suites use for test_files.h's reader.
inline std::string ReadText(const std::string& path) { return test::ReadFile(path); }

inline void WriteText(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// --- The probe: one saved field of every kind the store keeps --------------------------------

struct ProbeStats {
    int _speedLevel = 0;
    int _capacityLevel = 0;
    bool _stayOnCashbox = false;
    static void Reflect(sv::FieldTable<ProbeStats>& t) {
        t.Field("_speedLevel", &ProbeStats::_speedLevel);
        t.Field("_capacityLevel", &ProbeStats::_capacityLevel);
        t.Field("_stayOnCashbox", &ProbeStats::_stayOnCashbox);
    }
    bool operator==(const ProbeStats&) const = default;
};

enum class ProbeMode : uint8_t { Off, On, Auto };
enum class ProbeKind : int32_t { None = 0, Apple = 501 };

class SaveProbe : public sv::Component {
    SV_COMPONENT(SaveProbe)
public:
    static void Reflect(sv::FieldTable<SaveProbe>& t) {
        t.Field("flag", &SaveProbe::flag).Saved();
        t.Field("count", &SaveProbe::count).Saved();
        t.Field("big", &SaveProbe::big).Saved();
        t.Field("small", &SaveProbe::small).Saved();
        t.Field("ratio", &SaveProbe::ratio).Saved();
        t.Field("seconds", &SaveProbe::seconds).Saved();
        t.Field("label", &SaveProbe::label).Saved();
        t.Field("v2", &SaveProbe::v2).Saved();
        t.Field("v3", &SaveProbe::v3).Saved();
        t.Field("rotation", &SaveProbe::rotation).Saved();
        t.Field("tint", &SaveProbe::tint).Saved();
        t.Enum("mode", &SaveProbe::mode, {"Off", "On", "Auto"}).Saved();
        t.Field("kind", &SaveProbe::kind).Saved();
        t.Field("stats", &SaveProbe::stats).Saved();
        t.Field("grid", &SaveProbe::grid).Saved();
        t.Field("samples", &SaveProbe::samples).Saved();
        t.Field("notSaved", &SaveProbe::notSaved);
    }
    uint8_t Ticks() const override { return 0; }
    // What the start-up steps saw.
    void Awake() override {
        countAtAwake = count;
        ++awakes;
    }
    void OnEnable() override { countAtEnable = count; }

    bool flag = false;
    int32_t count = 0;
    int64_t big = 0;
    uint8_t small = 0;
    float ratio = 0;
    double seconds = 0;
    std::string label;
    sv::Vector2 v2{};
    sv::Vector3 v3{};
    sv::Quaternion rotation{};
    sv::Color tint{};
    ProbeMode mode = ProbeMode::Off;
    ProbeKind kind = ProbeKind::None;
    std::vector<ProbeStats> stats;
    std::vector<std::vector<int>> grid;
    std::vector<float> samples;
    int notSaved = 0;

    int countAtAwake = -1;
    int countAtEnable = -1;
    int awakes = 0;
};

// Same value, telling NaN from NaN and -0 from 0 apart as a byte-exact round trip must.
inline bool SameReal(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// --- The engine with the save manager on a temporary directory ------------------------------

class SaveTest : public ::testing::Test {
protected:
    SaveTest() {
        sv::Log::SetCapture(&log);
        saves = std::make_unique<sv::AutoSave>(dir.path());
        engine.AddSystem(saves.get());
    }
    ~SaveTest() override {
        engine.RemoveSystem(saves.get());
        saves.reset();
        sv::Log::SetCapture(nullptr);
    }

    // Loads a scene from JSON text (the restore runs as part of it).
    void Load(const std::string& json, const std::string& label = "save_test.json") {
        std::string error;
        ASSERT_TRUE(engine.LoadSceneJson(json, label, &error)) << error;
    }
    template <class T>
    T* Find() {
        return engine.scene().FindObjectOfType<T>(true);
    }
    std::string SavePath() const { return dir.File("SaveFile.es3"); }
    std::string BackupPath() const { return dir.File("SaveFile.es3.bak"); }
    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }

    TempDir dir;
    std::string log;
    sv::Engine engine;
    std::unique_ptr<sv::AutoSave> saves;
};

// One tagged object with the probe.
inline const char* kProbeScene = R"({ "objects": [
  { "id": "probe", "persistentId": "probe", "components": [ { "type": "SaveProbe", "fields": { "count": 3 } } ] } ] })";

}  // namespace shopvale::savetest

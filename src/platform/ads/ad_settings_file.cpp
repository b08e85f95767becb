#include "platform/ads/ad_settings_file.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace sv {

namespace {
constexpr size_t kMaxFileBytes = 64 * 1024;  // a settings file is a few lines

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}
}  // namespace

bool ParseAdNetworkSettings(const std::string& text, const std::string& name,
                            AdNetworkSettings& settings, std::string* error) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return Fail(error, name + ": not a JSON object");
    AdNetworkSettings s = settings;
    for (const auto& item : j.items()) {
        // Named, not a structured binding: clang 14 cannot capture those in the lambda below.
        const std::string& key = item.key();
        const nlohmann::json& value = item.value();
        auto number = [&](double low, double high, double& out) {
            if (!value.is_number()) return Fail(error, name + ": \"" + key + "\" must be a number");
            out = value.get<double>();
            if (!std::isfinite(out) || out < low || out > high)
                return Fail(error, name + ": \"" + key + "\" is out of range");
            return true;
        };
        double v = 0;
        if (key == "no_fill_rate") {
            if (!number(0, 1, v)) return false;
            s.fillRate = float(1 - v);
        } else if (key == "load_failure_rate") {
            if (!number(0, 1, v)) return false;
            s.loadFailureRate = float(v);
        } else if (key == "show_failure_rate") {
            if (!number(0, 1, v)) return false;
            s.showFailureRate = float(v);
        } else if (key == "load_latency") {
            if (!number(0, 3600, v)) return false;
            s.loadLatency = float(v);
        } else if (key == "countdown_seconds") {
            if (!number(0, 3600, v)) return false;
            s.countdownSeconds = float(v);
        } else if (key == "reward_amount") {
            if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 1000000)
                return Fail(error, name + ": \"" + key + "\" must be a whole number from 0 to 1000000");
            s.rewardAmount = int(value.get<int64_t>());
        } else {
            return Fail(error, name + ": unknown field \"" + key + "\"");
        }
    }
    settings = std::move(s);
    return true;
}

bool ReadAdNetworkSettings(const std::string& path, AdNetworkSettings& settings, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, path + ": cannot be read");
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    if (text.size() > kMaxFileBytes) return Fail(error, path + ": too big for a settings file");
    return ParseAdNetworkSettings(text, path, settings, error);
}

}  // namespace sv

// A flat JSON report (the headless run's summary): keys in insertion order, numbers, text and
// flags, lists of texts or whole numbers, plus nested reports.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace sv {

class Summary {
public:
    void Set(std::string key, double value);
    void Set(std::string key, int64_t value);
    void Set(std::string key, int value) { Set(std::move(key), int64_t(value)); }
    void Set(std::string key, uint64_t value) { Set(std::move(key), int64_t(value)); }
    void Set(std::string key, bool value);
    void Set(std::string key, std::string value);
    void Set(std::string key, const char* value) { Set(std::move(key), std::string(value)); }
    void Set(std::string key, Summary child);
    void Set(std::string key, std::vector<std::string> texts);  // a JSON list of texts
    void Set(std::string key, std::vector<int64_t> numbers);    // a JSON list of whole numbers
    std::string ToJson(int indent = 2) const;

private:
    using Value = std::variant<double, int64_t, bool, std::string, std::shared_ptr<Summary>,
                               std::vector<std::string>, std::vector<int64_t>>;
    void Put(std::string key, Value v);
    std::vector<std::pair<std::string, Value>> entries_;
};

}  // namespace sv

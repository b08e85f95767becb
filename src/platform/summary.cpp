#include "platform/summary.h"

#include <nlohmann/json.hpp>

namespace sv {

void Summary::Put(std::string key, Value v) {
    for (auto& e : entries_)
        if (e.first == key) {
            e.second = std::move(v);
            return;
        }
    entries_.emplace_back(std::move(key), std::move(v));
}

void Summary::Set(std::string key, double value) { Put(std::move(key), value); }
void Summary::Set(std::string key, int64_t value) { Put(std::move(key), value); }
void Summary::Set(std::string key, bool value) { Put(std::move(key), value); }
void Summary::Set(std::string key, std::string value) { Put(std::move(key), std::move(value)); }
void Summary::Set(std::string key, std::vector<std::string> texts) {
    Put(std::move(key), std::move(texts));
}
void Summary::Set(std::string key, std::vector<int64_t> numbers) {
    Put(std::move(key), std::move(numbers));
}
void Summary::Set(std::string key, Summary child) {
    Put(std::move(key), std::make_shared<Summary>(std::move(child)));
}

std::string Summary::ToJson(int indent) const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& entry : entries_) {
        const std::string& k = entry.first;  // clang 14 lambdas cannot capture bindings
        std::visit(
            [&](auto& x) {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<X, std::shared_ptr<Summary>>)
                    j[k] = nlohmann::ordered_json::parse(x->ToJson(-1));
                else
                    j[k] = x;
            },
            entry.second);
    }
    return j.dump(indent);
}

}  // namespace sv

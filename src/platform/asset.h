// Data assets: product definitions, unlock prices, upgrade levels, clip collections and other
// shared configuration, loaded from JSON files under assets/data/ and referenced by id.
//
// File shape:  { "assets": [ { "type": "CollectibleSO", "id": "apple", "fields": { ... } } ] }
// Asset classes derive from Asset, declare SV_ASSET(Name), a static Reflect, and register with
// SV_REGISTER_ASSET(Name). Field defaults are the C++ default member initialisers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace sv {

class Asset : public Object {
public:
    const std::string& id() const { return id_; }
    void SetId(std::string id) { id_ = std::move(id); }
    virtual std::string_view TypeName() const { return {}; }
    // Runs once after every asset of a load has its fields; may log and fix up bad values.
    virtual void OnLoaded() {}

private:
    std::string id_;
};

class AssetDatabase {
public:
    // Loads every *.json file under `directory` (recursively, sorted by path). All files are
    // read before references are resolved, so assets may refer to each other across files.
    // On error nothing is added and `error` names the file, asset and field.
    bool LoadDirectory(const std::string& directory, std::string* error);
    // Loads one file's text (label is used in error messages).
    bool LoadJson(std::string_view json, std::string_view label, std::string* error);

    Asset* Find(std::string_view id) const;
    template <class T>
    T* Get(std::string_view id) const {
        return dynamic_cast<T*>(Find(id));
    }
    template <class T>
    void All(std::vector<T*>& out) const {
        for (auto& a : assets_)
            if (auto* t = dynamic_cast<T*>(a.get())) out.push_back(t);
    }
    void Add(std::unique_ptr<Asset> asset);
    size_t size() const { return assets_.size(); }
    void Clear() { assets_.clear(); }

private:
    std::vector<std::unique_ptr<Asset>> assets_;
};

}  // namespace sv

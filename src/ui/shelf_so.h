// ShelfSO: the names of a kind of shelf as the shelf panel shows them. The texts are not kept
// here: ShelfKey names the shelf's entry in the "Furniture" string table and ShelfDescriptionKey
// (the key followed by "_description") its description. Data assets under assets/data/
// ("shelves.json").
#pragma once

#include <string>

#include "platform/asset.h"
#include "platform/reflect.h"

namespace shopvale {

class ShelfSO : public sv::Asset {
    SV_ASSET(ShelfSO)
public:
    static void Reflect(sv::FieldTable<ShelfSO>& t) {
        t.Field("_shelfName", &ShelfSO::_shelfName);
        t.Field("_shelfType", &ShelfSO::_shelfType);
        t.Field("_shelfKey", &ShelfSO::_shelfKey);
    }

    const std::string& ShelfName() const { return _shelfName; }
    const std::string& ShelfType() const { return _shelfType; }
    // Key of the name in the "Furniture" table.
    const std::string& ShelfKey() const { return _shelfKey; }
    // Key of the description in the "Furniture" table.
    std::string ShelfDescriptionKey() const { return _shelfKey + "_description"; }

    // Set-up from code (tools, tests); asset files normally configure these.
    void Configure(std::string name, std::string type, std::string key) {
        _shelfName = std::move(name);
        _shelfType = std::move(type);
        _shelfKey = std::move(key);
    }

private:
    std::string _shelfName = "Shelf";
    std::string _shelfType = "Shelf";
    std::string _shelfKey = "Key";
};

}  // namespace shopvale

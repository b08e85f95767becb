// A data-asset file (assets/data/*.json: products, skins, unlockers, shelves, audio ...), loaded
// into a fresh database the way the game loads each of its files. A load is all or nothing: a
// refused file must leave the database empty and say why; an accepted one runs every asset's
// OnLoaded check, which is part of what is fuzzed here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/asset.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sv::AssetDatabase db;
    std::string error;
    if (!db.LoadJson(text, "fuzz.json", &error)) {
        if (db.size() != 0) fuzz::Fault("a refused asset file left assets behind", error);
        if (error.empty()) fuzz::Fault("a refused asset file gives no reason");
        return 0;
    }
    // Every asset of an accepted file can be found by its id.
    std::vector<sv::Asset*> all;
    db.All(all);
    for (sv::Asset* a : all)
        if (db.Find(a->id()) != a)
            fuzz::Fault("an accepted asset cannot be found by its id", a->id());
    return 0;
}

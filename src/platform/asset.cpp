// Data-asset loading. A load is all or nothing: every file of the load is parsed and every asset
// created (pass 1) before any field is read (pass 2), so assets refer to each other across files
// in any order; only when every field of every asset has been read are the assets added, and
// then OnLoaded runs on each in file order.
#include "platform/asset.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "platform/json_fields.h"
#include "platform/log.h"
#include "platform/reflect.h"

namespace sv {

using nlohmann::json;

namespace {

// Must outlive the PendingAssets made from it, since they point into doc.
struct SourceFile {
    std::string label;  // file name as shown in errors
    json doc;
};

// An asset between creation and its hand-over to the database. It is owned here, so a load that
// fails destroys its assets simply by returning.
struct PendingAsset {
    std::unique_ptr<Asset> asset;
    const ClassInfo* info;
    const json* fields;  // null when the entry has none
    std::string where;   // "fruit.json: asset 'apple' (ProductDef)"
};

// Together with std::equal_to<>, is_transparent lets the map be searched with a string_view
// without building a std::string.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Ids of this load first, then what the database already holds. Assets refer to assets only.
class AssetResolver final : public RefResolver {
public:
    AssetResolver(
        const std::unordered_map<std::string, PendingAsset*, StringHash, std::equal_to<>>& fresh,
        const AssetDatabase& db)
        : fresh_(fresh), db_(db) {}
    // The new assets are not in the database until the load has succeeded, so they must be found
    // through fresh_. An id known to neither leaves the pointer null.
    RefLookup Lookup(std::string_view id) override {
        RefLookup hit;
        if (auto it = fresh_.find(id); it != fresh_.end())
            hit.asset = it->second->asset.get();
        else
            hit.asset = db_.Find(id);
        return hit;
    }

private:
    const std::unordered_map<std::string, PendingAsset*, StringHash, std::equal_to<>>& fresh_;
    const AssetDatabase& db_;
};

// Always returns false, so a caller can report and leave in one statement. A null error pointer
// discards the message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Refuses keys outside the list, so a misspelt "feilds" stops the load instead of being ignored.
// The callers make sure obj is an object first, which it.key() needs.
bool CheckKeys(const json& obj, std::initializer_list<std::string_view> allowed,
               const std::string& where, std::string* error) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            return Fail(error, where + ": unknown key '" + it.key() + "'");
    return true;
}

// Every failure returns before the first db.Add, which is what leaves the database unchanged by a
// bad load. Keep new checks above that point.
bool LoadSources(AssetDatabase& db, const std::vector<SourceFile>& files, std::string* error) {
    std::vector<PendingAsset> pending;
    std::unordered_map<std::string, PendingAsset*, StringHash, std::equal_to<>> byId;
    std::unordered_map<std::string, std::string> fileOf;  // id -> label of the file defining it

    // Pass 1: validate the shape of every entry and create the assets with their ids.
    for (const SourceFile& file : files) {
        const json& doc = file.doc;
        if (!doc.is_object())
            return Fail(error, file.label + ": expected an object with \"assets\", got " +
                                   DescribeJson(doc));
        if (!CheckKeys(doc, {"assets", "version"}, file.label, error)) return false;
        // The version may be left out. If present it must be the integer 1; 1.0 and "1" are
        // refused.
        if (auto v = doc.find("version"); v != doc.end() && !(v->is_number_integer() && *v == 1))
            return Fail(error,
                        file.label + ": unsupported version " + DescribeJson(*v) + " (expected 1)");
        auto list = doc.find("assets");
        if (list == doc.end()) return Fail(error, file.label + ": missing \"assets\"");
        if (!list->is_array())
            return Fail(error,
                        file.label + ": \"assets\" must be an array, got " + DescribeJson(*list));
        for (size_t i = 0; i < list->size(); ++i) {
            const json& entry = (*list)[i];
            // Until the id is known, errors name the entry by position, as in "fruit.json:
            // assets[2]"; afterwards by id.
            std::string at = file.label + ": assets[" + std::to_string(i) + "]";
            if (!entry.is_object())
                return Fail(error, at + ": expected an object, got " + DescribeJson(entry));
            auto id = entry.find("id");
            if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
                return Fail(error, at + ": needs a non-empty string \"id\"");
            const std::string& idText = id->get_ref<const std::string&>();
            at = file.label + ": asset '" + idText + "'";
            auto type = entry.find("type");
            if (type == entry.end() || !type->is_string())
                return Fail(error, at + ": needs a string \"type\"");
            const std::string& typeName = type->get_ref<const std::string&>();
            std::string where = at + " (" + typeName + ")";
            if (!CheckKeys(entry, {"type", "id", "fields"}, where, error)) return false;

            // fileOf catches repeats within this load, in the same file or another; the database
            // check after it catches ids from earlier loads.
            if (auto seen = fileOf.find(idText); seen != fileOf.end())
                return Fail(error, where + ": duplicate asset id '" + idText +
                                       "' (first defined in " + seen->second + ")");
            if (db.Find(idText))
                return Fail(error,
                            where + ": duplicate asset id '" + idText + "' (already loaded)");

            const ClassInfo* info = ClassRegistry::Get().Find(typeName);
            if (!info) return Fail(error, at + ": unknown asset type '" + typeName + "'");
            // The registry holds component classes too, so a known name is not enough: the class
            // must also be able to create an asset.
            if (!info->isAsset || !info->createAsset)
                return Fail(error,
                            at + ": '" + typeName + "' is a component type, not an asset type");

            // Stays null when the entry has no "fields"; pass 2 then skips the asset, which keeps
            // the values it was created with.
            const json* fields = nullptr;
            if (auto f = entry.find("fields"); f != entry.end()) {
                if (!f->is_object())
                    return Fail(error,
                                where + ": \"fields\" must be an object, got " + DescribeJson(*f));
                // Points into the parsed document, which stays unmodified in files for the whole
                // load.
                fields = &*f;
            }
            std::unique_ptr<Asset> asset = info->createAsset();
            asset->SetId(idText);
            fileOf.emplace(idText, file.label);
            pending.push_back({std::move(asset), info, fields, std::move(where)});
        }
    }
    // Filled only now that pending has stopped growing: a push_back may move its elements and
    // would leave earlier &p pointers dangling.
    for (PendingAsset& p : pending) byId.emplace(p.asset->id(), &p);

    // Pass 2: fields, now that every id of the load exists.
    AssetResolver resolver(byId, db);
    // A reference may lead to an asset whose own fields are still unread. Only its address is
    // needed here; work that depends on its contents belongs in OnLoaded.
    for (PendingAsset& p : pending) {
        if (!p.fields) continue;
        FieldError fe;
        // Converted to Asset* first, because a void* carries no type and cannot be adjusted later:
        // the address passed on is that of the Asset base.
        Asset* base = p.asset.get();
        if (!ReadFields(*p.info, static_cast<void*>(base), *p.fields, resolver, fe)) {
            // An error without a path is reported against the asset as a whole.
            if (fe.path.empty()) return Fail(error, p.where + ": " + fe.message);
            return Fail(error, p.where + ", field '" + fe.path + "': " + fe.message);
        }
    }

    // Raw pointers are noted because the moves below empty pending. Moving a unique_ptr leaves the
    // asset where it is, so references resolved in pass 2 stay valid.
    std::vector<Asset*> added;
    added.reserve(pending.size());
    for (PendingAsset& p : pending) {
        added.push_back(p.asset.get());
        db.Add(std::move(p.asset));
    }
    // A separate loop, so that the first OnLoaded can already find every asset of this load.
    // Walking added rather than the database's own list also keeps the loop valid if OnLoaded adds
    // assets.
    for (Asset* a : added) a->OnLoaded();
    return true;
}

}  // namespace

// Reads and parses all the files before creating any asset, so one unreadable file fails the whole
// directory.
bool AssetDatabase::LoadDirectory(const std::string& directory, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) return Fail(error, directory + ": not a directory");

    std::vector<fs::path> paths;
    // Errors go into ec instead of being thrown. They end the loop and are reported after it, so a
    // partial listing is not loaded. The extension test is case-sensitive: ".JSON" files are
    // passed over.
    for (fs::recursive_directory_iterator it(directory, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            paths.push_back(it->path());
    if (ec) return Fail(error, directory + ": cannot list the directory: " + ec.message());
    // Directory iteration has no fixed order. Sorting makes the OnLoaded order, and which file a
    // duplicate error calls the first, the same on each run.
    std::sort(paths.begin(), paths.end());

    std::vector<SourceFile> files;
    files.reserve(paths.size());
    for (const fs::path& path : paths) {
        // Relative to the directory with forward slashes: "data/shop/fruit.json" loaded from
        // "data" is labelled "shop/fruit.json".
        std::string label = path.lexically_relative(directory).generic_string();
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fail(error, label + ": cannot open the file");
        std::stringstream text;
        text << in.rdbuf();
        SourceFile file{label, {}};
        std::string why;
        if (!ParseJson(text.str(), &file.doc, &why)) return Fail(error, label + ": " + why);
        files.push_back(std::move(file));
    }
    return LoadSources(*this, files, error);
}

// Runs the text as a load of one file, with the same checks; its assets may refer to ones loaded
// earlier. Inside this function the parameter hides the json type alias.
bool AssetDatabase::LoadJson(std::string_view json, std::string_view label, std::string* error) {
    std::vector<SourceFile> files(1);
    files[0].label = std::string(label);
    std::string why;
    if (!ParseJson(json, &files[0].doc, &why)) return Fail(error, files[0].label + ": " + why);
    return LoadSources(*this, files, error);
}

// A linear scan in the order of adding, so the earliest match wins. An empty id finds nothing,
// even if assets without an id are stored.
Asset* AssetDatabase::Find(std::string_view id) const {
    if (id.empty()) return nullptr;
    for (const auto& a : assets_)
        if (a->id() == id) return a.get();
    return nullptr;
}

// Takes ownership; null is ignored. LoadSources refuses duplicate ids in pass 1, so the duplicate
// case here mainly concerns direct callers.
void AssetDatabase::Add(std::unique_ptr<Asset> asset) {
    if (!asset) return;
    // Keep it even then: the caller may already hold a pointer to it. Find answers the first.
    if (!asset->id().empty() && Find(asset->id()))
        Log::Error("AssetDatabase: asset id '{}' added twice; lookups find the first", asset->id());
    assets_.push_back(std::move(asset));
}

}  // namespace sv

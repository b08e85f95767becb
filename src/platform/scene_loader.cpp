// Scene files -> Scene. Sections: 1. id scopes  2. TreeBuilder (objects and components of one
// scope)  3. JsonPrefab  4. LoadSceneJson / LoadSceneFile
//
// A scope (the scene file, or one prefab instance) is built in three steps, so that references
// and parents may point forward: (a) every object and component is created and its id recorded,
// (b) "parent" links are made, (c) component fields are read. Nothing is woken: the scene is
// loading, or (for an instance in a running scene) the instance root is held inactive.
#include "platform/scene_loader.h"

#include <cassert>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/asset.h"
#include "platform/json_fields.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/scene_template.h"

namespace sv {

using nlohmann::json;

namespace {

// ---------------------------------------------------------------------------------------------
// 1. Id scopes
// ---------------------------------------------------------------------------------------------

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// What one id of a file names. Handles, because prefab instances look ids up long after the
// load, when the object may be gone (a gone object reads as a dangling reference).
struct IdEntry {
    Handle<GameObject> object;
    Handle<Component> component;
    Handle<Prefab> prefab;
};
using IdTable = std::unordered_map<std::string, IdEntry, StringHash, std::equal_to<>>;

RefLookup ToLookup(const IdEntry& e) {
    RefLookup r;
    r.object = e.object.Get();
    r.component = e.component.Get();
    r.prefab = e.prefab.Get();
    return r;
}

// The scene file's ids, shared by the scene's prefabs so their instances can refer to them.
struct SceneIds {
    std::string file;
    IdTable ids;
    const AssetDatabase* assets = nullptr;
};

// Local ids first (the prefab instance being built), then the scene's, then data assets.
class ScopeResolver final : public RefResolver {
public:
    ScopeResolver(const IdTable& local, const IdTable* outer, const AssetDatabase& assets)
        : local_(local), outer_(outer), assets_(assets) {}
    RefLookup Lookup(std::string_view id) override {
        if (auto it = local_.find(id); it != local_.end()) return ToLookup(it->second);
        if (outer_)
            if (auto it = outer_->find(id); it != outer_->end()) return ToLookup(it->second);
        RefLookup r;
        r.asset = assets_.Find(id);
        return r;
    }

private:
    const IdTable& local_;
    const IdTable* outer_;
    const AssetDatabase& assets_;
};

constexpr std::string_view kFileKeys[] = {"scene", "version", "templates", "prefabs", "objects"};
constexpr std::string_view kPrefabKeys[] = {"id", "object"};
constexpr std::string_view kObjectKeys[] = {"id",           "name",       "active",   "parent",
                                            "persistentId", "tag",        "position", "rotation",
                                            "scale",        "components", "children"};
constexpr std::string_view kComponentKeys[] = {"type", "id", "enabled", "fields"};

// The first key of `obj` not in `allowed`, or nullptr.
const std::string* UnknownKey(const json& obj, std::span<const std::string_view> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (std::string_view k : allowed) known = known || it.key() == k;
        if (!known) return &it.key();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// 2. TreeBuilder
// ---------------------------------------------------------------------------------------------

class TreeBuilder {
public:
    // `scope` prefixes every location in messages ("" for the scene, "prefab 'X', " for one).
    // `outer` is the scene's table when building a prefab instance.
    TreeBuilder(Scene& scene, const std::string& file, std::string scope, IdTable& ids,
                const IdTable* outer, const AssetDatabase& assets, std::string* error)
        : scene_(scene),
          file_(file),
          scope_(std::move(scope)),
          ids_(ids),
          outer_(outer),
          assets_(assets),
          error_(error) {}

    // Builds an object and its subtree under `parent`. `label` names it until its name is read.
    // For an instance root pass `instanceRootActive`: the root stays inactive and its authored
    // flag is returned there.
    GameObject* BuildObject(const json& o, Transform* parent, const std::string& label,
                            bool mayNameParent, bool* instanceRootActive);
    bool RegisterId(const std::string& id, const IdEntry& entry, const std::string& where);
    bool LinkParents();
    bool ReadAllFields();
    GameObject* firstCreated() const { return first_.Get(); }

    bool Fail(const std::string& where, const std::string& message) {
        if (error_) *error_ = file_ + ": " + where + ": " + message;
        return false;
    }

private:
    struct PendingFields {
        Component* component;
        const ClassInfo* info;
        const json* fields;
        std::string where;  // "object 'X' (x), component T"
    };
    struct PendingParent {
        GameObject* go;
        std::string parentId;
        std::string where;
    };

    bool BuildComponent(const json& c, GameObject* go, const std::string& owner, size_t index);
    bool OptionalString(const json& o, const char* key, const std::string& where, std::string* out,
                        bool* present);
    bool OptionalBool(const json& o, const char* key, const std::string& where, bool* out);
    template <class V>
    bool OptionalValue(const json& o, const char* key, const std::string& where, V* out);

    Scene& scene_;
    const std::string& file_;
    std::string scope_;
    IdTable& ids_;
    const IdTable* outer_;
    const AssetDatabase& assets_;
    std::string* error_;
    Handle<GameObject> first_;
    std::vector<PendingFields> fields_;
    std::vector<PendingParent> parents_;
    std::unordered_set<std::string> persistentIds_;
};

bool TreeBuilder::OptionalString(const json& o, const char* key, const std::string& where,
                                 std::string* out, bool* present) {
    auto it = o.find(key);
    if (present) *present = it != o.end();
    if (it == o.end()) return true;
    if (!it->is_string())
        return Fail(where, Format("\"{}\" must be a string, got {}", key, DescribeJson(*it)));
    *out = it->get<std::string>();
    if (out->empty()) return Fail(where, Format("\"{}\" must not be empty", key));
    return true;
}

bool TreeBuilder::OptionalBool(const json& o, const char* key, const std::string& where,
                               bool* out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_boolean())
        return Fail(where, Format("\"{}\" must be true or false, got {}", key, DescribeJson(*it)));
    *out = it->get<bool>();
    return true;
}

template <class V>
bool TreeBuilder::OptionalValue(const json& o, const char* key, const std::string& where, V* out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    NoRefResolver none;
    FieldError fe;
    if (!ReadValue(OpsFor<V>(), out, *it, none, key, fe))
        return Fail(where + ", " + fe.path, fe.message);
    return true;
}

bool TreeBuilder::RegisterId(const std::string& id, const IdEntry& entry,
                             const std::string& where) {
    if (ids_.count(id) || (outer_ && outer_->count(id)))
        return Fail(where, "duplicate id '" + id + "'");
    if (assets_.Find(id)) return Fail(where, "id '" + id + "' is already the id of a data asset");
    ids_.emplace(id, entry);
    return true;
}

GameObject* TreeBuilder::BuildObject(const json& o, Transform* parent, const std::string& label,
                                     bool mayNameParent, bool* instanceRootActive) {
    if (!o.is_object()) {
        Fail(scope_ + label, "expected an object, got " + DescribeJson(o));
        return nullptr;
    }
    std::string id, name;
    bool hasName = false;
    if (!OptionalString(o, "id", scope_ + label, &id, nullptr)) return nullptr;
    if (!OptionalString(o, "name", scope_ + label, &name, &hasName)) return nullptr;
    if (!hasName) name = id.empty() ? "GameObject" : id;
    const std::string where =
        scope_ + "object '" + name + "'" + (id.empty() ? "" : " (" + id + ")");
    if (const std::string* k = UnknownKey(o, kObjectKeys)) {
        Fail(where, "unknown key '" + *k + "'");
        return nullptr;
    }

    GameObject* go = scene_.CreateGameObject(name, parent);
    if (!first_) first_ = go;
    // An instance in a running scene is live from here on: hold it inactive until it is complete.
    if (instanceRootActive) go->SetActive(false);
    if (!id.empty() && !RegisterId(id, IdEntry{go, {}, {}}, where)) return nullptr;

    bool active = true;
    if (!OptionalBool(o, "active", where, &active)) return nullptr;
    if (instanceRootActive)
        *instanceRootActive = active;
    else
        go->SetActive(active);  // loading, or under the held instance root: a flag only

    std::string text;
    bool present = false;
    if (!OptionalString(o, "persistentId", where, &text, &present)) return nullptr;
    if (present) {
        if (!persistentIds_.insert(text).second) {
            Fail(where, "duplicate persistentId '" + text + "'");
            return nullptr;
        }
        go->SetPersistentId(text);
    }
    if (!OptionalString(o, "tag", where, &text, &present)) return nullptr;
    if (present) go->SetTag(text);

    Vector3 position = Vector3::zero(), scale = Vector3::one();
    Quaternion rotation = Quaternion::identity();
    if (!OptionalValue(o, "position", where, &position) ||
        !OptionalValue(o, "rotation", where, &rotation) ||
        !OptionalValue(o, "scale", where, &scale))
        return nullptr;
    Transform* t = go->transform();
    t->SetLocalPosition(position);
    t->SetLocalRotation(rotation);
    t->SetLocalScale(scale);

    if (auto p = o.find("parent"); p != o.end()) {
        if (!mayNameParent) {
            Fail(where,
                 "\"parent\" is only for top-level scene objects (this one is placed by its "
                 "container)");
            return nullptr;
        }
        if (!p->is_string() || p->get_ref<const std::string&>().empty()) {
            Fail(where, "\"parent\" must be an object id, got " + DescribeJson(*p));
            return nullptr;
        }
        parents_.push_back({go, p->get<std::string>(), where});
    }

    if (auto list = o.find("components"); list != o.end()) {
        if (!list->is_array()) {
            Fail(where, "\"components\" must be an array, got " + DescribeJson(*list));
            return nullptr;
        }
        for (size_t i = 0; i < list->size(); ++i)
            if (!BuildComponent((*list)[i], go, where, i)) return nullptr;
    }

    if (auto list = o.find("children"); list != o.end()) {
        if (!list->is_array()) {
            Fail(where, "\"children\" must be an array, got " + DescribeJson(*list));
            return nullptr;
        }
        for (size_t i = 0; i < list->size(); ++i) {
            // Children are located under their parent in messages only until their name is read.
            std::string childLabel =
                where.substr(scope_.size()) + ", children[" + std::to_string(i) + "]";
            if (!BuildObject((*list)[i], t, childLabel, false, nullptr)) return nullptr;
        }
    }
    return go;
}

bool TreeBuilder::BuildComponent(const json& c, GameObject* go, const std::string& owner,
                                 size_t index) {
    std::string label = owner + ", components[" + std::to_string(index) + "]";
    if (!c.is_object()) return Fail(label, "expected an object, got " + DescribeJson(c));
    auto type = c.find("type");
    if (type == c.end() || !type->is_string()) return Fail(label, "needs a string \"type\"");
    const std::string& typeName = type->get_ref<const std::string&>();
    std::string where = owner + ", component " + typeName;
    if (const std::string* k = UnknownKey(c, kComponentKeys))
        return Fail(where, "unknown key '" + *k + "'");

    const ClassInfo* info = ClassRegistry::Get().Find(typeName);
    if (!info) return Fail(owner, "unknown component type '" + typeName + "'");
    if (info->isAsset || !info->createComponent)
        return Fail(owner, "'" + typeName + "' is a data asset type, not a component type");

    std::string id;
    bool enabled = true;
    if (!OptionalString(c, "id", where, &id, nullptr) ||
        !OptionalBool(c, "enabled", where, &enabled))
        return false;
    const json* fields = nullptr;
    if (auto f = c.find("fields"); f != c.end()) {
        if (!f->is_object())
            return Fail(where, "\"fields\" must be an object, got " + DescribeJson(*f));
        fields = &*f;
    }

    // The object is not live (loading, or under a held instance root): this wakes nothing.
    Component* comp = go->AttachComponent(info->createComponent());
    if (!enabled) comp->SetEnabled(false);
    if (!id.empty() && !RegisterId(id, IdEntry{{}, comp, {}}, where)) return false;
    if (fields) fields_.push_back({comp, info, fields, std::move(where)});
    return true;
}

bool TreeBuilder::LinkParents() {
    for (const PendingParent& p : parents_) {
        auto it = ids_.find(p.parentId);
        if (it == ids_.end()) return Fail(p.where, "dangling parent '" + p.parentId + "'");
        GameObject* parent = it->second.object.Get();
        if (!parent) return Fail(p.where, "parent '" + p.parentId + "' is not an object");
        Transform* self = p.go->transform();
        if (parent->transform()->IsChildOf(self))
            return Fail(p.where, "parent '" + p.parentId + "' would put the object inside itself");
        self->SetParent(parent->transform(), false);  // the file gives local poses
    }
    return true;
}

bool TreeBuilder::ReadAllFields() {
    ScopeResolver resolver(ids_, outer_, assets_);
    for (const PendingFields& p : fields_) {
        FieldError fe;
        if (!ReadFields(*p.info, static_cast<void*>(p.component), *p.fields, resolver, fe))
            return Fail(fe.path.empty() ? p.where : p.where + ", field '" + fe.path + "'",
                        fe.message);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// 3. JsonPrefab — a prefab declared in a scene file.
// ---------------------------------------------------------------------------------------------

class JsonPrefab final : public Prefab {
public:
    JsonPrefab(std::string id, json object, std::shared_ptr<const SceneIds> sceneIds)
        : object_(std::move(object)), sceneIds_(std::move(sceneIds)) {
        SetId(std::move(id));
    }

    GameObject* Instantiate(Scene& scene, Transform* parent) override {
        std::string error;
        GameObject* go = Build(scene, parent, &error);
        if (!go) Log::Error("Prefab '{}' not instantiated: {}", id(), error);
        return go;
    }

    // Builds one copy in a scratch scene that never wakes, so that a broken template is an error
    // of the scene load rather than of some later spawn.
    bool Check(std::string* error) {
        Scene scratch("prefab check");
        scratch.BeginLoad();
        return Build(scratch, nullptr, error) != nullptr;
    }

private:
    GameObject* Build(Scene& scene, Transform* parent, std::string* error) {
        // The root is created live (in a running scene) and at once set inactive; everything else
        // is built under it, so no Awake or OnEnable can run before every field of the copy is
        // set. The authored flag goes back on at the end and wakes the copy in tree order. While
        // the scene is loading these are flags only and FinishLoad wakes the copy.
        IdTable local;
        TreeBuilder b(scene, sceneIds_->file, "prefab '" + id() + "', ", local, &sceneIds_->ids,
                      *sceneIds_->assets, error);
        bool authoredActive = true;
        GameObject* root = b.BuildObject(object_, parent, "object", false, &authoredActive);
        if (root && b.LinkParents() && b.ReadAllFields()) {
            root->SetActive(authoredActive);
            return root;
        }
        if (GameObject* partial = b.firstCreated()) scene.Destroy(partial);  // never woken
        return nullptr;
    }

    json object_;
    std::shared_ptr<const SceneIds> sceneIds_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// 4. Loading
// ---------------------------------------------------------------------------------------------

bool LoadSceneJson(Scene& scene, std::string_view text, std::string_view fileLabel,
                   AssetDatabase& assets, std::string* error) {
    const std::string file(fileLabel);
    std::string why;
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    if (!scene.loading()) {
        assert(!"LoadSceneJson: call scene.BeginLoad() first");
        return fail(file + ": the scene is not loading (BeginLoad was not called)");
    }

    json doc;
    if (!ParseJson(text, &doc, &why)) return fail(file + ": " + why);
    if (!doc.is_object())
        return fail(file + ": expected an object with \"objects\", got " + DescribeJson(doc));
    if (const std::string* k = UnknownKey(doc, kFileKeys))
        return fail(file + ": unknown key '" + *k + "'");
    if (auto s = doc.find("scene"); s != doc.end() && !s->is_string())
        return fail(file + ": \"scene\" must be a string, got " + DescribeJson(*s));
    if (auto v = doc.find("version");
        v != doc.end() && !(v->is_number_integer() && v->get<int64_t>() == 1))
        return fail(file + ": unsupported version " + DescribeJson(*v) +
                    " (this build reads version 1)");
    // Templates are pure JSON: after this the file holds plain objects only.
    if (!ExpandSceneTemplates(doc, file, &why)) return fail(why);
    static const json kEmpty = json::array();
    const json* prefabs = &kEmpty;
    const json* objects = &kEmpty;
    if (auto p = doc.find("prefabs"); p != doc.end()) prefabs = &*p;
    if (auto o = doc.find("objects"); o != doc.end()) objects = &*o;
    if (!prefabs->is_array())
        return fail(file + ": \"prefabs\" must be an array, got " + DescribeJson(*prefabs));
    if (!objects->is_array())
        return fail(file + ": \"objects\" must be an array, got " + DescribeJson(*objects));

    auto sceneIds = std::make_shared<SceneIds>();
    sceneIds->file = file;
    sceneIds->assets = &assets;
    TreeBuilder builder(scene, sceneIds->file, "", sceneIds->ids, nullptr, assets, &why);

    // Prefabs first, so that objects may refer to them; their contents are checked at the end.
    std::vector<JsonPrefab*> declared;
    for (size_t i = 0; i < prefabs->size(); ++i) {
        const json& entry = (*prefabs)[i];
        std::string at = "prefabs[" + std::to_string(i) + "]";
        if (!entry.is_object())
            return fail(file + ": " + at + ": expected an object, got " + DescribeJson(entry));
        auto id = entry.find("id");
        if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
            return fail(file + ": " + at + ": needs a non-empty string \"id\"");
        std::string where = "prefab '" + id->get<std::string>() + "'";
        if (const std::string* k = UnknownKey(entry, kPrefabKeys))
            return fail(file + ": " + where + ": unknown key '" + *k + "'");
        auto object = entry.find("object");
        if (object == entry.end()) return fail(file + ": " + where + ": needs an \"object\"");
        auto prefab = std::make_unique<JsonPrefab>(id->get<std::string>(), *object, sceneIds);
        JsonPrefab* raw = prefab.get();
        scene.AddPrefab(std::move(prefab));
        if (!builder.RegisterId(raw->id(), IdEntry{{}, {}, raw}, where)) return fail(why);
        declared.push_back(raw);
    }

    for (size_t i = 0; i < objects->size(); ++i)
        if (!builder.BuildObject((*objects)[i], nullptr, "objects[" + std::to_string(i) + "]", true,
                                 nullptr))
            return fail(why);
    if (!builder.LinkParents() || !builder.ReadAllFields()) return fail(why);
    for (JsonPrefab* p : declared)
        if (!p->Check(&why)) return fail(why);
    return true;
}

bool LoadSceneFile(Scene& scene, const std::string& path, AssetDatabase& assets,
                   std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open the scene file";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadSceneJson(scene, text.str(), std::filesystem::path(path).filename().string(), assets,
                         error);
}

}  // namespace sv

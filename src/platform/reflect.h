// Reflection tables: which fields of a component or data asset the scene and asset files may set,
// by name. One table per class serves loading (scene files, data assets, prefabs) and the save
// store. Game classes declare it like this:
//
//   class RandomPointGenerator : public Component {
//       SV_COMPONENT(RandomPointGenerator)
//   public:
//       static void Reflect(FieldTable<RandomPointGenerator>& t) {
//           t.Field("_transforms", &RandomPointGenerator::_transforms);
//           t.Field("_spawnRadius", &RandomPointGenerator::_spawnRadius);
//       }
//   ...
//   };
//   SV_REGISTER_COMPONENT(RandomPointGenerator);   // in the .cpp
//
// A field the player's progress keeps is marked where it is declared, and nowhere else:
//   t.Field("_collectedMoney", &PlayerManager::_collectedMoney).Saved();
// The automatic-save manager (platform/save/auto_save.h) saves the marked fields of every
// component on an object with a persistent id, in declaration order.
//
// Supported field types: bool, integers, float, double, std::string, Vector2, Vector3,
// Quaternion (written as Euler degrees [x, y, z] or [x, y, z, w]), Color, enums (by number or
// by name when names are given), pointers to GameObject, Transform, any Component class, any
// Asset class and Prefab, plain structs with their own static Reflect, and std::vector of any of
// these. References are written as the id of an object, component, asset or prefab.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace sv {

class Asset;
class Prefab;

enum class FieldKind : uint8_t {
    Bool, Int, Float, Double, String, Vector2, Vector3, Quaternion, Color, Enum,
    ObjectRef,  // GameObject*, Transform*, Component subclass*, Asset subclass*, Prefab*
    Struct,
    List,
};

enum class RefTarget : uint8_t { GameObject, Transform, Component, Asset, Prefab };

struct FieldInfo;

// Type-erased description of one field type (shared by every field of that C++ type).
struct TypeOps {
    FieldKind kind;
    size_t size = 0;                          // Int / Enum: bytes of the integer
    bool isSigned = true;                     // Int / Enum
    RefTarget refTarget = RefTarget::Component;
    const char* refTypeName = "";             // for error messages
    // ObjectRef: does the candidate have the right class? assign stores it into the slot.
    bool (*accepts)(const void* candidate) = nullptr;
    void (*assign)(void* slot, void* candidate) = nullptr;
    void* (*read)(const void* slot) = nullptr;  // current pointer value
    // Component refs given an object id pick the object's first component of this class.
    void* (*fromGameObject)(GameObject* go) = nullptr;
    // List: element type and container operations.
    const TypeOps* element = nullptr;
    size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, size_t n) = nullptr;
    void* (*listAt)(void* list, size_t i) = nullptr;
    // Struct: nested fields.
    const std::vector<FieldInfo>* (*fields)() = nullptr;
    // Enum: value names, index = value (empty when numbers only).
    std::vector<std::string> enumNames;
};

struct FieldInfo {
    std::string name;
    const TypeOps* ops;
    // Address of the field inside the object. `object` is the object as the engine holds it:
    // its Component* for a component class, its Asset* for an asset class, and the struct itself
    // for a plain struct (so classes with more than one base work too).
    std::function<void*(void* object)> access;
    // Kept by the save store for tagged objects (declared with .Saved(), see FieldTable).
    bool saved = false;
};

// Marks the field as saved; refuses (logs, asserts) a field that holds references, since a save
// file outlives the objects they name.
void MarkFieldSaved(const std::string& className, FieldInfo& field);

// --- Type traits mapping C++ types to TypeOps -----------------------------------------------

template <class V>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class V, class = void>
struct HasReflect : std::false_type {};
template <class V>
struct FieldTable;
template <class V>
struct HasReflect<V, std::void_t<decltype(V::Reflect(std::declval<FieldTable<V>&>()))>>
    : std::true_type {};

template <class V>
const TypeOps& OpsFor();

template <class V>
const std::vector<FieldInfo>* StructFields();

template <class V>
TypeOps MakeOps() {
    TypeOps o{};
    if constexpr (std::is_same_v<V, bool>) {
        o.kind = FieldKind::Bool;
    } else if constexpr (std::is_enum_v<V>) {
        o.kind = FieldKind::Enum;
        o.size = sizeof(V);
        o.isSigned = std::is_signed_v<std::underlying_type_t<V>>;
    } else if constexpr (std::is_integral_v<V>) {
        o.kind = FieldKind::Int;
        o.size = sizeof(V);
        o.isSigned = std::is_signed_v<V>;
    } else if constexpr (std::is_same_v<V, float>) {
        o.kind = FieldKind::Float;
    } else if constexpr (std::is_same_v<V, double>) {
        o.kind = FieldKind::Double;
    } else if constexpr (std::is_same_v<V, std::string>) {
        o.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<V, Vector2>) {
        o.kind = FieldKind::Vector2;
    } else if constexpr (std::is_same_v<V, Vector3>) {
        o.kind = FieldKind::Vector3;
    } else if constexpr (std::is_same_v<V, Quaternion>) {
        o.kind = FieldKind::Quaternion;
    } else if constexpr (std::is_same_v<V, Color>) {
        o.kind = FieldKind::Color;
    } else if constexpr (std::is_pointer_v<V>) {
        using P = std::remove_cv_t<std::remove_pointer_t<V>>;
        o.kind = FieldKind::ObjectRef;
        if constexpr (std::is_same_v<P, GameObject>) {
            o.refTarget = RefTarget::GameObject;
        } else if constexpr (std::is_same_v<P, Transform>) {
            o.refTarget = RefTarget::Transform;
        } else if constexpr (std::is_same_v<P, Prefab>) {
            o.refTarget = RefTarget::Prefab;
        } else if constexpr (std::is_base_of_v<Asset, P>) {
            o.refTarget = RefTarget::Asset;
            o.accepts = [](const void* c) {
                return dynamic_cast<const P*>(static_cast<const Asset*>(c)) != nullptr;
            };
        } else {
            // Component classes and interfaces implemented by components.
            o.refTarget = RefTarget::Component;
            o.accepts = [](const void* c) {
                return dynamic_cast<const P*>(static_cast<const Component*>(c)) != nullptr;
            };
            o.fromGameObject = [](GameObject* go) -> void* {
                if (P* p = go->GetComponent<P>()) return dynamic_cast<Component*>(p);
                return nullptr;
            };
        }
        o.refTypeName = typeid(P).name();
        o.assign = [](void* slot, void* candidate) {
            P* value = nullptr;
            if (candidate) {
                if constexpr (std::is_same_v<P, GameObject> || std::is_same_v<P, Transform> ||
                              std::is_same_v<P, Prefab>)
                    value = static_cast<P*>(candidate);
                else if constexpr (std::is_base_of_v<Asset, P>)
                    value = dynamic_cast<P*>(static_cast<Asset*>(candidate));
                else
                    value = dynamic_cast<P*>(static_cast<Component*>(candidate));
            }
            *static_cast<P**>(slot) = value;
        };
        o.read = [](const void* slot) -> void* {
            P* p = *static_cast<P* const*>(slot);
            if (!p) return nullptr;
            if constexpr (std::is_same_v<P, GameObject> || std::is_same_v<P, Transform> ||
                          std::is_same_v<P, Prefab>)
                return p;
            else if constexpr (std::is_base_of_v<Asset, P>)
                return static_cast<Asset*>(p);
            else
                return dynamic_cast<Component*>(p);
        };
    } else if constexpr (IsVector<V>::value) {
        using E = typename V::value_type;
        o.kind = FieldKind::List;
        o.element = &OpsFor<E>();
        o.listSize = [](const void* l) { return static_cast<const V*>(l)->size(); };
        o.listResize = [](void* l, size_t n) { static_cast<V*>(l)->resize(n); };
        o.listAt = [](void* l, size_t i) -> void* { return &(*static_cast<V*>(l))[i]; };
    } else if constexpr (HasReflect<V>::value) {
        o.kind = FieldKind::Struct;
        o.fields = &StructFields<V>;
    } else {
        static_assert(sizeof(V) == 0, "field type not supported by the reflection table");
    }
    return o;
}

template <class V>
const TypeOps& OpsFor() {
    static const TypeOps ops = MakeOps<V>();
    return ops;
}

// The object behind a type-erased pointer handed to FieldInfo::access (see there).
template <class T>
T* FromFieldOwner(void* object) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(static_cast<Component*>(object));
    else if constexpr (std::is_base_of_v<Asset, T>)
        return static_cast<T*>(static_cast<Asset*>(object));
    else
        return static_cast<T*>(object);
}

// Builder handed to a class's static Reflect().
template <class T>
struct FieldTable {
    std::vector<FieldInfo>* out;

    // `member` may belong to T or to one of its base classes.
    template <class V, class B>
        requires std::is_base_of_v<B, T>
    FieldTable& Field(std::string name, V B::*member) {
        out->push_back({std::move(name), &OpsFor<V>(),
                        [member](void* obj) -> void* { return &(FromFieldOwner<T>(obj)->*member); }});
        return *this;
    }
    // An enum read from its names as well as its numbers; names[i] is the value i.
    template <class V, class B>
        requires std::is_base_of_v<B, T>
    FieldTable& Enum(std::string name, V B::*member, std::vector<std::string> names) {
        static_assert(std::is_enum_v<V>);
        static TypeOps ops = [&] {
            TypeOps o = MakeOps<V>();
            o.enumNames = names;
            return o;
        }();
        out->push_back({std::move(name), &ops,
                        [member](void* obj) -> void* { return &(FromFieldOwner<T>(obj)->*member); }});
        return *this;
    }
    // The field just declared is also saved with the player's progress when its object is tagged
    // (has a persistent id). Saved fields are written in declaration order:
    //   t.Field("_collectedMoney", &PlayerManager::_collectedMoney).Saved();
    FieldTable& Saved() {
        if (!out->empty()) MarkFieldSaved(std::string(typeid(T).name()), out->back());
        return *this;
    }
};

template <class V>
const std::vector<FieldInfo>* StructFields() {
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> f;
        FieldTable<V> t{&f};
        V::Reflect(t);
        return f;
    }();
    return &fields;
}

// --- Class registry ---------------------------------------------------------------------------

struct ClassInfo {
    std::string name;
    bool isAsset = false;
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::unique_ptr<Asset>()> createAsset;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    bool HasSavedFields() const {
        for (auto& f : fields)
            if (f.saved) return true;
        return false;
    }
};

class ClassRegistry {
public:
    static ClassRegistry& Get();
    void Add(ClassInfo info);
    const ClassInfo* Find(std::string_view name) const;
    const std::vector<std::unique_ptr<ClassInfo>>& all() const { return classes_; }

private:
    std::vector<std::unique_ptr<ClassInfo>> classes_;
};

template <class T>
ClassInfo MakeClassInfo(std::string name) {
    ClassInfo info;
    info.name = std::move(name);
    FieldTable<T> table{&info.fields};
    if constexpr (HasReflect<T>::value) T::Reflect(table);
    if constexpr (std::is_base_of_v<Component, T>) {
        info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    } else {
        info.isAsset = true;
        info.createAsset = [] { return std::unique_ptr<Asset>(new T()); };
    }
    return info;
}

template <class T>
struct ClassRegistrar {
    explicit ClassRegistrar(const char* name) { ClassRegistry::Get().Add(MakeClassInfo<T>(name)); }
};

}  // namespace sv

// Inside a data asset class: its registered name.
#define SV_ASSET(Class)                                                         \
public:                                                                         \
    static constexpr std::string_view kTypeName = #Class;                       \
    std::string_view TypeName() const override { return kTypeName; }            \
                                                                                \
private:

// Inside a component class: its registered name, and which contact callbacks it overrides
// (itself or through a base). A class derived from it without its own SV_COMPONENT is not
// seen through: it counts as hearing every contact callback.
#define SV_COMPONENT(Class)                                                     \
public:                                                                         \
    static constexpr std::string_view kTypeName = #Class;                       \
    std::string_view TypeName() const override { return kTypeName; }            \
    uint8_t ContactsHeard() const override {                                    \
        if (typeid(*this) != typeid(Class)) return kAllContacts;                \
        return ::sv::ContactsOverridden<decltype(&Class::OnTriggerEnter),       \
                                        decltype(&Class::OnTriggerStay),        \
                                        decltype(&Class::OnTriggerExit),        \
                                        decltype(&Class::OnCollisionEnter)>();  \
    }                                                                           \
                                                                                \
private:

// In the class's .cpp: adds it to the registry so files can name it.
#define SV_REGISTER_CLASS(Class) \
    static const ::sv::ClassRegistrar<Class> sv_registrar_##Class { #Class }
#define SV_REGISTER_COMPONENT(Class) SV_REGISTER_CLASS(Class)
#define SV_REGISTER_ASSET(Class) SV_REGISTER_CLASS(Class)

// Reflected fields <-> JSON: the one place that knows how each FieldKind of reflect.h looks in a
// scene file, a data asset, a prefab or the save file. Engine-private (includes nlohmann/json);
// game code never includes this header.
//
//   kind        JSON                                   notes
//   Bool        true / false                           0 and 1 are not booleans
//   Int         integer                                range-checked against the C++ type; 1.5 and
//                                                      2.0 are refused
//   Float       number                                 integers accepted; rounds to a finite float
//   Double      number                                 integers accepted
//   String      "text"
//   Vector2     [x, y]
//   Vector3     [x, y, z]
//   Quaternion  [x, y, z] Euler degrees, or [x, y, z, w]  written as [x, y, z, w]
//   Color       [r, g, b] (alpha 1) or [r, g, b, a]    written with alpha
//   Enum        integer, or a name when names are given  written as the name when it has one
//   Struct      { "field": value, ... }                unknown keys are errors; missing keys keep
//                                                      the C++ default
//   List        [ element, ... ]                       replaces the whole list
//   ObjectRef   "id" or null                           resolved through a RefResolver
//
// Errors name the field path as written in the file: `_levels[2].price: expected a number,
// got "abc"`.
//
// The `object` pointer taken by the field functions is the object as the engine holds it: the
// Component* of a component, the Asset* of an asset, the struct itself for a plain struct.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/reflect.h"

namespace sv {

class Asset;
class Prefab;

// What an id names where a reference is read. At most one member is set; all null: nothing.
struct RefLookup {
    GameObject* object = nullptr;
    Component* component = nullptr;
    Asset* asset = nullptr;
    Prefab* prefab = nullptr;
};

// Answers ids for references. The scene loader, prefab instances and the asset loader each
// bring their own scope; the rules for which id fits which field live in ReadValue:
//   GameObject field  <- an object id
//   Transform field   <- an object id (its transform)
//   Component field   <- a component id whose class fits, or an object id (its first component
//                        of the field's class)
//   Asset field       <- an asset id whose class fits
//   Prefab field      <- a prefab id
class RefResolver {
public:
    virtual ~RefResolver() = default;
    virtual RefLookup Lookup(std::string_view id) = 0;
};

// For values that may hold no references: every id is dangling.
class NoRefResolver final : public RefResolver {
public:
    RefLookup Lookup(std::string_view) override { return {}; }
};

// Names the targets of references when fields are written.
class RefWriter {
public:
    virtual ~RefWriter() = default;
    // The id for a non-null reference. `target` says what `ptr` points to: GameObject,
    // Transform, Component, Asset or Prefab. Return "" when it has no id; it is written as null.
    virtual std::string IdOf(RefTarget target, const void* ptr) = 0;
};

struct FieldError {
    std::string path;     // "_levels[2].price"; "" when the whole value is wrong
    std::string message;  // "expected a number, got \"abc\""
    std::string Text() const { return path.empty() ? message : path + ": " + message; }
};

// --- Reading ---------------------------------------------------------------------------------

// Reads one value of type `ops` into `slot`. `path` names the value in error messages.
bool ReadValue(const TypeOps& ops, void* slot, const nlohmann::json& value, RefResolver& refs,
               const std::string& path, FieldError& error);

// Reads a JSON object of fields by name into `object`. Fields the JSON does not mention keep
// their values; a key that names no field is an error. `pathPrefix` is prepended to field names.
bool ReadFieldList(const std::vector<FieldInfo>& fields, void* object, const nlohmann::json& json,
                   RefResolver& refs, const std::string& pathPrefix, FieldError& error);

bool ReadFields(const ClassInfo& info, void* object, const nlohmann::json& fields,
                RefResolver& refs, FieldError& error);
// The same, with the error as "path: message".
bool ReadFields(const ClassInfo& info, void* object, const nlohmann::json& fields,
                RefResolver& refs, std::string* error);

// --- Writing ---------------------------------------------------------------------------------

nlohmann::json WriteValue(const TypeOps& ops, void* slot, RefWriter& refs);
nlohmann::json WriteField(const FieldInfo& field, void* object, RefWriter& refs);
// Every field of the class, as an object keyed by field name.
nlohmann::json WriteFields(const ClassInfo& info, void* object, RefWriter& refs);

// --- Helpers shared by the loaders -----------------------------------------------------------

// Parses a whole document. Besides syntax errors (reported with line and column) a key that
// appears twice in one JSON object is an error, since the parser would silently keep the last.
// Arrays and objects nested deeper than this are refused before parsing: the parser and the
// document would recurse once per level. Our files nest about ten levels deep.
inline constexpr size_t kMaxJsonNesting = 256;

// True when no array or object in the JSON text is nested deeper than `maxDepth` (strings are
// skipped). Cheap enough to run on every file before it is parsed.
bool JsonNestingWithin(std::string_view text, size_t maxDepth);

bool ParseJson(std::string_view text, nlohmann::json* out, std::string* error);

// A short quote of a value for messages: "abc" with quotes, numbers as written, long values cut.
std::string DescribeJson(const nlohmann::json& value);

// Readable name of a C++ type from typeid().name(), without namespaces: "ShelfData".
std::string ReadableTypeName(const char* mangled);

// The numbers of reflected fields, read the same way from scene files, data assets and save
// files. An integer that fits the C++ integer of `size` bytes gives its two's-complement bits
// (false otherwise, with the reason in *why when it is given); StoreIntegerBits writes them to
// the field. A float is any number that rounds to a finite float.
bool ReadIntegerBits(const nlohmann::json& v, size_t size, bool isSigned, uint64_t* bits,
                     std::string* why = nullptr);
void StoreIntegerBits(void* slot, size_t size, uint64_t bits);
bool ReadFiniteFloat(const nlohmann::json& v, float* out);

}  // namespace sv

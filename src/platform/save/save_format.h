// The save file's encoding: how the saved fields of tagged objects are captured, written as
// text and read back. Engine-private (includes nlohmann/json); game code never includes it.
//
// Sections: 1. the file  2. type tags  3. capture and encoding  4. parsing  5. decoding values
//
// 1. The file (version 2, the current one):
//
//   { "format": "shopvale-save", "version": 2,
//     "keys": {                                        the key-value store
//       "AutoSave": {                                  the auto-save manager's key
//         "PlayerManager": {                           a persistent object id
//           "PlayerManager": {                         a component class ("Class#2" for the
//                                                      second one of a class on the object)
//             "_collectedMoney": { "type": "float", "value": 80 },
//             "_earnedMoney":    { "type": "float", "value": 0 } } } } } }
//
// Version 1 (the first builds) had no "format" and no "keys" wrapper, and untyped values:
//   { "version": 1, "AutoSave": { "<id>": { "<Class>": { "<field>": value } } } }
// It still loads: its values are checked against the fields' current types only.
//
// Values: bool true/false; int and enum as JSON integers (enums by number: the numbers are the
// stable part); float and double as the shortest decimal that reads back exactly, with "nan",
// "inf" and "-inf" as strings; string; vector2/vector3/quaternion/color as arrays of floats
// (quaternion [x, y, z, w], color [r, g, b, a]); struct as an object of its fields; list as an
// array. References are never saved.
//
// A newer build reads an older file: keys, objects, components and fields it does not know are
// ignored (each with a note for the log); fields the file lacks keep their scene values. A value
// that does not fit its field's type makes the whole file unusable, so that a restore is never
// half applied.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json_fields.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace sv {

inline constexpr int kSaveFormatVersion = 2;
inline constexpr const char* kSaveFormatName = "shopvale-save";
// A save file larger than this is refused unread (a store-sized save is a few kilobytes).
inline constexpr size_t kMaxSaveFileBytes = size_t(64) << 20;

// ---------------------------------------------------------------------------------------------
// 2. Type tags
// ---------------------------------------------------------------------------------------------

// "bool", "int", "float", "double", "string", "vector2", "vector3", "quaternion", "color",
// "enum", "struct", "list<element>"; "" for references (never saved).
std::string SaveTypeName(const TypeOps& ops);
// May a value saved under type tag `saved` be read into a field of type tag `current`? Equal
// tags, or a widening: int/enum into int/enum/float/double, float/double into float/double, and
// lists of compatible elements. The value itself is still range-checked when read.
bool SaveTypesCompatible(std::string_view saved, std::string_view current);

// ---------------------------------------------------------------------------------------------
// 3. Capture and encoding
// ---------------------------------------------------------------------------------------------

// What is saved from one scene: every saved field of every component on a tagged object.
// Built on the main thread when the scene loads, then read-only (shared with the writer thread).
struct SavePlan {
    struct Field {
        const FieldInfo* info;
        std::string type;  // SaveTypeName(*info->ops)
    };
    struct Entry {
        std::string objectId;      // the object's persistent id
        std::string componentKey;  // "Class", or "Class#2" for a second one on the object
        Handle<Component> component;
        std::vector<Field> fields;  // the class's saved fields, in declaration order
    };
    std::vector<Entry> entries;  // the entries of one object are next to each other
};

// The values of one save, taken on the main thread. Strings, lists and structs are flattened
// into `values`, so a capture into a reused SaveCapture allocates nothing once its buffers have
// grown to the store's size.
struct SaveCapture {
    std::shared_ptr<const SavePlan> plan;
    std::shared_ptr<const std::string> otherKeys;  // the store's other keys, as JSON members
    std::vector<uint8_t> values;
    std::vector<uint8_t> alive;  // per plan entry: 1 when its component was there to save
    uint64_t sequence = 0;
    std::string text;  // the encoded file
};

// Main thread: copies the saved fields of every live planned component into `out`.
void CaptureSaveValues(const std::shared_ptr<const SavePlan>& plan, SaveCapture& out);
// Any thread: the whole file for `capture`, with the plan's values under `autoSaveKey`.
void EncodeSaveFile(const SaveCapture& capture, std::string_view autoSaveKey, std::string& out);

// JSON text of a string, quoted and escaped; invalid UTF-8 becomes U+FFFD.
void AppendJsonString(std::string& out, std::string_view s);

// ---------------------------------------------------------------------------------------------
// 4. Parsing
// ---------------------------------------------------------------------------------------------

struct SaveFileContents {
    int version = 0;  // the version the file was written with
    std::vector<std::pair<std::string, nlohmann::json>> keys;
    std::vector<std::string> notes;  // what was ignored, for the log
};

// Parses a whole save file. False, with the reason, for an empty, truncated or damaged file, a
// file of another kind or one written by a newer version of the game.
bool ParseSaveFile(std::string_view bytes, SaveFileContents* out, std::string* error);

// One saved field as found in the file: its type tag ("" in version-1 files) and its value.
struct SavedField {
    std::string name;
    std::string type;
    nlohmann::json value;
};
struct SavedComponent {
    std::string key;
    std::vector<SavedField> fields;
};
struct SavedObject {
    std::string id;
    std::vector<SavedComponent> components;
};

// Reads the auto-save manager's key: objects -> components -> fields. False, with the reason,
// when the shape is wrong.
bool DecodeTaggedObjects(const nlohmann::json& value, int fileVersion,
                         std::vector<SavedObject>* out, std::vector<std::string>* notes,
                         std::string* error);

// ---------------------------------------------------------------------------------------------
// 5. Decoding values
// ---------------------------------------------------------------------------------------------

// Reads a saved value into `slot` (a field of type `ops`); with slot == nullptr only checks that
// it would read. Struct members the type does not know are ignored with a note. `path` names the
// value in messages.
bool DecodeSavedValue(const TypeOps& ops, void* slot, const nlohmann::json& value,
                      const std::string& path, std::vector<std::string>* notes, std::string* error);

}  // namespace sv

// Reflected fields <-> JSON. Sections: 1. helpers  2. reading  3. references  4. writing
//   5. parsing
#include "platform/json_fields.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "platform/asset.h"
#include "platform/from_chars.h"
#include "platform/prefab.h"

namespace sv {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// 1. Helpers
// ---------------------------------------------------------------------------------------------

namespace {

// Fills in both parts of the error and returns false, so a reader can fail in one statement with
// `return Fail(...)`. The readers return at once on a failure, so the error describes the first
// problem met.
bool Fail(FieldError& error, const std::string& path, std::string message) {
    error.path = path;
    error.message = std::move(message);
    return false;
}

// The tail of an "expected ..." message. It brings its own comma, so callers append it directly:
// "expected a number" becomes `expected a number, got "abc"`.
std::string Got(const json& v) {
    return ", got " + DescribeJson(v);
}

// Adds a field name to a path. At the top level the path is empty and no dot is written; "price"
// under "_levels[2]" gives "_levels[2].price".
std::string Member(const std::string& path, std::string_view name) {
    return path.empty() ? std::string(name) : path + "." + std::string(name);
}

// Adds a zero-based list index to a path: element 2 of "_levels" is "_levels[2]".
std::string Element(const std::string& path, size_t i) {
    return fmt::format("{}[{}]", path, i);
}

// The limits of an integer type. `min` is signed and `max` unsigned so that one pair can hold both
// the lowest int64_t and the highest uint64_t; no single 64-bit type covers both.
struct IntRange {
    int64_t min;
    uint64_t max;
};

// Works out the limits from the byte count. For size 1, signed gives -(1 << 7) = -128 up to (1 <<
// 7) - 1 = 127, and unsigned gives 0 up to (1 << 8) - 1 = 255.
IntRange RangeOf(size_t size, bool isSigned) {
    unsigned bits = unsigned(size * 8);
    if (isSigned) {
        // Eight-byte types take their limits from numeric_limits, because the shifts below would
        // overflow int64_t here, and shifting by the full 64 bits in the unsigned case is
        // undefined.
        if (bits >= 64)
            return {std::numeric_limits<int64_t>::min(),
                    uint64_t(std::numeric_limits<int64_t>::max())};
        return {-(int64_t(1) << (bits - 1)), (uint64_t(1) << (bits - 1)) - 1};
    }
    if (bits >= 64) return {0, std::numeric_limits<uint64_t>::max()};
    return {0, (uint64_t(1) << bits) - 1};
}

// The name used in range messages: size 2 gives "int16" when signed and "uint16" when not.
std::string IntTypeName(size_t size, bool isSigned) {
    return fmt::format("{}int{}", isSigned ? "" : "u", size * 8);
}

// Copies the bytes rather than writing through a T pointer, since the slot may really hold a
// signed integer or an enum of the same size.
template <class T>
void StoreAs(void* slot, uint64_t bits) {
    T v = T(bits);  // keeps the low bits: two's complement for the signed types
    std::memcpy(slot, &v, sizeof v);
}

// Widens to 64 bits with the signedness of T, which also picks the signed or unsigned JSON form.
// The byte 0xFF becomes -1 as int8_t and 255 as uint8_t, so the caller must name the right type.
template <class T>
json LoadAs(const void* slot) {
    T v;
    std::memcpy(&v, slot, sizeof v);
    if constexpr (std::is_signed_v<T>)
        return int64_t(v);
    else
        return uint64_t(v);
}

// The value of an integer slot as a JSON integer (signed or unsigned as the C++ type is).
json LoadInteger(const void* slot, size_t size, bool isSigned) {
    switch (size) {
        case 1:
            return isSigned ? LoadAs<int8_t>(slot) : LoadAs<uint8_t>(slot);
        case 2:
            return isSigned ? LoadAs<int16_t>(slot) : LoadAs<uint16_t>(slot);
        case 4:
            return isSigned ? LoadAs<int32_t>(slot) : LoadAs<uint32_t>(slot);
        default:
            return isSigned ? LoadAs<int64_t>(slot) : LoadAs<uint64_t>(slot);
    }
}

// Gives enum code one signed type to compare with. An unsigned value above the int64_t maximum
// comes out negative, so the callers' check for values below zero also catches it.
int64_t IntegerAsInt64(const json& v) {
    return v.is_number_unsigned() ? int64_t(v.get<uint64_t>()) : v.get<int64_t>();
}

// Reads [a, b, ...] with a length in [minCount, maxCount]; returns the count or 0.
size_t ReadFloatArray(const json& v, float* out, size_t minCount, size_t maxCount) {
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (!ReadFiniteFloat(v[i], &out[i])) return 0;
    return v.size();
}

// A float as the shortest decimal that reads back to the same float, so files show 0.1 rather
// than 0.10000000149011612.
double FloatForJson(float f) {
    if (!std::isfinite(f)) return double(f);
    char buf[48];
    auto r = fmt::format_to_n(buf, sizeof buf, "{}", f);
    double d = double(f);
    FromChars(buf, buf + r.size, d);
    return d;
}

// The names in index order, joined by commas, for messages that list the allowed values.
std::string EnumChoices(const TypeOps& ops) {
    std::string s;
    for (size_t i = 0; i < ops.enumNames.size(); ++i) {
        if (i) s += ", ";
        s += ops.enumNames[i];
    }
    return s;
}

}  // namespace

bool ReadIntegerBits(const json& v, size_t size, bool isSigned, uint64_t* bits, std::string* why) {
    if (!v.is_number_integer()) {
        if (why) *why = "expected an integer" + Got(v);
        return false;
    }
    IntRange r = RangeOf(size, isSigned);
    bool fits;
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        fits = u <= r.max;
        *bits = u;
    } else {
        int64_t i = v.get<int64_t>();
        fits = i >= r.min && (i < 0 || uint64_t(i) <= r.max);
        *bits = uint64_t(i);
    }
    if (!fits) {
        if (why)
            *why = fmt::format("{} is out of range for {} ({}..{})", v.dump(),
                               IntTypeName(size, isSigned), r.min, r.max);
        return false;
    }
    return true;
}

void StoreIntegerBits(void* slot, size_t size, uint64_t bits) {
    switch (size) {
        case 1:
            return StoreAs<uint8_t>(slot, bits);
        case 2:
            return StoreAs<uint16_t>(slot, bits);
        case 4:
            return StoreAs<uint32_t>(slot, bits);
        default:
            return StoreAs<uint64_t>(slot, bits);
    }
}

bool ReadFiniteFloat(const json& v, float* out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // Everything below FLT_MAX plus half its step rounds to a finite float; the shortest text of
    // FLT_MAX ("3.4028235e+38") reads as a double a little above FLT_MAX and still does.
    constexpr double kFloatLimit = 3.4028235677973366e38;  // 2^128 - 2^103
    if (!std::isfinite(d) || std::fabs(d) >= kFloatLimit) return false;
    *out = float(d);
    return true;
}

// ---------------------------------------------------------------------------------------------
// 2. Reading
// ---------------------------------------------------------------------------------------------

namespace {
// Declared ahead because ReadValue needs it, while its definition sits with the other reference
// code in section 3.
bool ReadRef(const TypeOps& ops, void* slot, const json& value, RefResolver& refs,
             const std::string& path, FieldError& error);
}

bool ReadValue(const TypeOps& ops, void* slot, const json& v, RefResolver& refs,
               const std::string& path, FieldError& error) {
    switch (ops.kind) {
        case FieldKind::Bool:
            if (!v.is_boolean()) return Fail(error, path, "expected true or false" + Got(v));
            *static_cast<bool*>(slot) = v.get<bool>();
            return true;

        case FieldKind::Int: {
            uint64_t bits = 0;
            std::string why;
            if (!ReadIntegerBits(v, ops.size, ops.isSigned, &bits, &why))
                return Fail(error, path, why);
            StoreIntegerBits(slot, ops.size, bits);
            return true;
        }

        case FieldKind::Float: {
            if (!v.is_number()) return Fail(error, path, "expected a number" + Got(v));
            float f;
            if (!ReadFiniteFloat(v, &f))
                return Fail(error, path, v.dump() + " is out of range for a float");
            *static_cast<float*>(slot) = f;
            return true;
        }

        case FieldKind::Double:
            if (!v.is_number()) return Fail(error, path, "expected a number" + Got(v));
            *static_cast<double*>(slot) = v.get<double>();
            return true;

        case FieldKind::String:
            if (!v.is_string()) return Fail(error, path, "expected a string" + Got(v));
            *static_cast<std::string*>(slot) = v.get<std::string>();
            return true;

        case FieldKind::Vector2: {
            float f[2];
            if (!ReadFloatArray(v, f, 2, 2)) return Fail(error, path, "expected [x, y]" + Got(v));
            *static_cast<Vector2*>(slot) = {f[0], f[1]};
            return true;
        }

        case FieldKind::Vector3: {
            float f[3];
            if (!ReadFloatArray(v, f, 3, 3))
                return Fail(error, path, "expected [x, y, z]" + Got(v));
            *static_cast<Vector3*>(slot) = {f[0], f[1], f[2]};
            return true;
        }

        case FieldKind::Quaternion: {
            float f[4];
            size_t n = ReadFloatArray(v, f, 3, 4);
            if (!n)
                return Fail(
                    error, path,
                    "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]" + Got(v));
            Quaternion q;
            if (n == 3) {
                q = Quaternion::Euler(f[0], f[1], f[2]);
            } else {
                q = Quaternion(f[0], f[1], f[2], f[3]);
                float len2 = Quaternion::Dot(q, q);
                if (len2 < 1e-12f) return Fail(error, path, "a rotation quaternion cannot be zero");
                if (std::fabs(len2 - 1.0f) > 1e-4f) q = q.Normalized();
            }
            *static_cast<Quaternion*>(slot) = q;
            return true;
        }

        case FieldKind::Color: {
            float f[4] = {1, 1, 1, 1};
            if (!ReadFloatArray(v, f, 3, 4))
                return Fail(error, path, "expected [r, g, b] or [r, g, b, a]" + Got(v));
            *static_cast<Color*>(slot) = {f[0], f[1], f[2], f[3]};
            return true;
        }

        case FieldKind::Enum: {
            uint64_t bits = 0;
            if (v.is_string()) {
                if (ops.enumNames.empty()) return Fail(error, path, "expected an integer" + Got(v));
                const std::string& name = v.get_ref<const std::string&>();
                for (size_t i = 0; i < ops.enumNames.size(); ++i)
                    if (ops.enumNames[i] == name) {
                        StoreIntegerBits(slot, ops.size, uint64_t(i));
                        return true;
                    }
                return Fail(error, path,
                            fmt::format("unknown value {} (expected one of {})", DescribeJson(v),
                                        EnumChoices(ops)));
            }
            std::string why;
            if (!ReadIntegerBits(v, ops.size, ops.isSigned, &bits, &why)) {
                if (!ops.enumNames.empty() && !v.is_number_integer())
                    why = fmt::format("expected one of {} or a number", EnumChoices(ops)) + Got(v);
                return Fail(error, path, why);
            }
            if (!ops.enumNames.empty()) {
                int64_t value = IntegerAsInt64(v);
                if (value < 0 || uint64_t(value) >= ops.enumNames.size())
                    return Fail(error, path,
                                fmt::format("{} is not a value of the enum (0..{}: {})", v.dump(),
                                            ops.enumNames.size() - 1, EnumChoices(ops)));
            }
            StoreIntegerBits(slot, ops.size, bits);
            return true;
        }

        case FieldKind::Struct:
            if (!v.is_object()) return Fail(error, path, "expected an object" + Got(v));
            return ReadFieldList(*ops.fields(), slot, v, refs, path, error);

        case FieldKind::List: {
            if (!v.is_array()) return Fail(error, path, "expected an array" + Got(v));
            ops.listResize(slot, v.size());
            for (size_t i = 0; i < v.size(); ++i)
                if (!ReadValue(*ops.element, ops.listAt(slot, i), v[i], refs, Element(path, i),
                               error))
                    return false;
            return true;
        }

        case FieldKind::ObjectRef:
            return ReadRef(ops, slot, v, refs, path, error);
    }
    return Fail(error, path, "field type cannot be read");
}

// Walks the JSON keys, not the fields, which is how unknown keys are noticed and unmentioned
// fields stay as they are. nlohmann::json keeps object keys sorted, so fields are set in key order
// rather than file order, and the first error reported follows that order too.
bool ReadFieldList(const std::vector<FieldInfo>& fields, void* object, const json& json,
                   RefResolver& refs, const std::string& pathPrefix, FieldError& error) {
    if (!json.is_object())
        return Fail(error, pathPrefix, "expected an object of fields" + Got(json));
    for (auto it = json.begin(); it != json.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const FieldInfo& f : fields)
            if (f.name == it.key()) {
                field = &f;
                break;
            }
        std::string path = Member(pathPrefix, it.key());
        if (!field) return Fail(error, path, "unknown field");
        if (!ReadValue(*field->ops, field->access(object), it.value(), refs, path, error))
            return false;
    }
    return true;
}

bool ReadFields(const ClassInfo& info, void* object, const json& fields, RefResolver& refs,
                FieldError& error) {
    return ReadFieldList(info.fields, object, fields, refs, "", error);
}

// Wraps the structured version above. `error` may be null, and it is written only on failure.
bool ReadFields(const ClassInfo& info, void* object, const json& fields, RefResolver& refs,
                std::string* error) {
    FieldError e;
    if (ReadFields(info, object, fields, refs, e)) return true;
    if (error) *error = e.Text();
    return false;
}

// ---------------------------------------------------------------------------------------------
// 3. References
// ---------------------------------------------------------------------------------------------

namespace {

// Prefers the name the component reports and falls back to the C++ type name when that is empty.
std::string ClassNameOf(const Component* c) {
    std::string_view n = c->TypeName();
    return n.empty() ? ReadableTypeName(typeid(*c).name()) : std::string(n);
}

std::string ClassNameOf(const Asset* a) {
    std::string_view n = a->TypeName();
    return n.empty() ? ReadableTypeName(typeid(*a).name()) : std::string(n);
}

// Describes what an id turned out to be. It expects a hit with one member set: after the first
// three tests only a prefab is left.
std::string WhatItIs(const RefLookup& hit) {
    if (hit.object) return "an object";
    if (hit.component) return "a " + ClassNameOf(hit.component) + " component";
    if (hit.asset) return "a " + ClassNameOf(hit.asset) + " asset";
    return "a prefab";
}

// The other half of a mismatch message: what the field would have accepted.
std::string WhatIsWanted(const TypeOps& ops) {
    switch (ops.refTarget) {
        case RefTarget::GameObject:
            return "a GameObject (an object id)";
        case RefTarget::Transform:
            return "a Transform (an object id)";
        case RefTarget::Component:
            return "a " + ReadableTypeName(ops.refTypeName) + " component";
        case RefTarget::Asset:
            return "a " + ReadableTypeName(ops.refTypeName) + " asset";
        case RefTarget::Prefab:
            return "a prefab";
    }
    return "?";
}

// Looks up the id, picks the member of the hit that suits the field's target kind, and assigns it.
// Nothing is assigned until the checks are done, so a refused reference leaves the slot as it was.
bool ReadRef(const TypeOps& ops, void* slot, const json& v, RefResolver& refs,
             const std::string& path, FieldError& error) {
    if (v.is_null()) {
        // Null is a valid value that clears the reference; it never reaches the resolver.
        ops.assign(slot, nullptr);
        return true;
    }
    if (!v.is_string()) return Fail(error, path, "expected an id (a string) or null" + Got(v));
    const std::string& id = v.get_ref<const std::string&>();
    RefLookup hit = refs.Lookup(id);
    if (!hit.object && !hit.component && !hit.asset && !hit.prefab)
        return Fail(error, path, fmt::format("dangling reference '{}'", id));

    void* target = nullptr;
    switch (ops.refTarget) {
        case RefTarget::GameObject:
            target = hit.object;
            break;
        case RefTarget::Transform:
            if (hit.object) target = hit.object->transform();
            break;
        case RefTarget::Component:
            if (hit.component) {
                // The class is checked before the pointer turns into a void*, after which its type
                // is lost. The slot then receives the Component pointer itself through `assign`.
                if (!ops.accepts(hit.component))
                    return Fail(error, path,
                                fmt::format("'{}' is a {} component, expected {}", id,
                                            ClassNameOf(hit.component), WhatIsWanted(ops)));
                target = hit.component;
            } else if (hit.object) {
                // An object id is a shorthand for the component on that object. A missing
                // component has its own message here, because "is an object, expected a component"
                // would hide the real cause.
                target = ops.fromGameObject(hit.object);
                if (!target)
                    return Fail(error, path,
                                fmt::format("object '{}' has no {} component", id,
                                            ReadableTypeName(ops.refTypeName)));
            }
            break;
        case RefTarget::Asset:
            if (hit.asset) {
                if (!ops.accepts(hit.asset))
                    return Fail(error, path,
                                fmt::format("'{}' is a {} asset, expected {}", id,
                                            ClassNameOf(hit.asset), WhatIsWanted(ops)));
                target = hit.asset;
            }
            break;
        case RefTarget::Prefab:
            target = hit.prefab;
            break;
    }
    // Still null when the id names the wrong kind of thing. A prefab id in a GameObject field
    // gives "'x' is a prefab, expected a GameObject (an object id)".
    if (!target)
        return Fail(error, path,
                    fmt::format("'{}' is {}, expected {}", id, WhatItIs(hit), WhatIsWanted(ops)));
    ops.assign(slot, target);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 4. Writing
// ---------------------------------------------------------------------------------------------

json WriteValue(const TypeOps& ops, void* slot, RefWriter& refs) {
    // The counterpart of ReadValue: each kind is written in a form that ReadValue takes.
    // Quaternions go out as four components rather than Euler angles, which avoids a conversion on
    // each save.
    switch (ops.kind) {
        case FieldKind::Bool:
            return *static_cast<const bool*>(slot);
        case FieldKind::Int:
            return LoadInteger(slot, ops.size, ops.isSigned);
        case FieldKind::Float:
            return FloatForJson(*static_cast<const float*>(slot));
        case FieldKind::Double:
            return *static_cast<const double*>(slot);
        case FieldKind::String:
            return *static_cast<const std::string*>(slot);
        case FieldKind::Vector2: {
            auto v = *static_cast<const Vector2*>(slot);
            return json::array({FloatForJson(v.x), FloatForJson(v.y)});
        }
        case FieldKind::Vector3: {
            auto v = *static_cast<const Vector3*>(slot);
            return json::array({FloatForJson(v.x), FloatForJson(v.y), FloatForJson(v.z)});
        }
        case FieldKind::Quaternion: {
            auto q = *static_cast<const Quaternion*>(slot);
            return json::array(
                {FloatForJson(q.x), FloatForJson(q.y), FloatForJson(q.z), FloatForJson(q.w)});
        }
        case FieldKind::Color: {
            auto c = *static_cast<const Color*>(slot);
            return json::array(
                {FloatForJson(c.r), FloatForJson(c.g), FloatForJson(c.b), FloatForJson(c.a)});
        }
        case FieldKind::Enum: {
            json n = LoadInteger(slot, ops.size, ops.isSigned);
            int64_t value = IntegerAsInt64(n);
            // A value without a name, or an enum with no names at all, falls through and is
            // written as its number. The test against zero comes first because a negative value
            // cast to uint64_t would become huge.
            if (value >= 0 && uint64_t(value) < ops.enumNames.size())
                return ops.enumNames[size_t(value)];
            return n;
        }
        case FieldKind::Struct: {
            json out = json::object();
            for (const FieldInfo& f : *ops.fields()) out[f.name] = WriteField(f, slot, refs);
            return out;
        }
        case FieldKind::List: {
            json out = json::array();
            size_t n = ops.listSize(slot);
            for (size_t i = 0; i < n; ++i)
                out.push_back(WriteValue(*ops.element, ops.listAt(slot, i), refs));
            return out;
        }
        case FieldKind::ObjectRef: {
            void* target = ops.read(slot);
            if (!target) return nullptr;
            std::string id = refs.IdOf(ops.refTarget, target);
            if (id.empty()) return nullptr;
            return id;
        }
    }
    return nullptr;
}

json WriteField(const FieldInfo& field, void* object, RefWriter& refs) {
    return WriteValue(*field.ops, field.access(object), refs);
}

// Keys are sorted by the JSON object, so the output order does not depend on the order in which
// the fields are declared.
json WriteFields(const ClassInfo& info, void* object, RefWriter& refs) {
    json out = json::object();
    for (const FieldInfo& f : info.fields) out[f.name] = WriteField(f, object, refs);
    return out;
}

// ---------------------------------------------------------------------------------------------
// 5. Parsing and names
// ---------------------------------------------------------------------------------------------

bool JsonNestingWithin(std::string_view text, size_t maxDepth) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string and the brackets after it
            // are still treated as text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Stops at the first bracket that goes too deep, without reading the rest.
            if (++depth > maxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The `depth > 0` test above keeps a stray closing bracket from wrapping the unsigned
            // counter round to a huge value.
            --depth;
        }
    }
    return true;
}

namespace {

// Builds the document from the parser's events, as the library's own builder does, and refuses a
// key that appears twice in one object. The library's callback parser would do the check too, but
// it rescans the parent container every time a value closes: quadratic in the size of a long list.
// Here every event costs one look-up in the object being filled, so reading stays linear.
class DocumentBuilder {
public:
    explicit DocumentBuilder(json& root) : root_(root) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(json::number_integer_t v) { return Put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(v); }
    bool string(json::string_t& v) { return Put(std::move(v)); }
    bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }

    bool start_object(std::size_t) {
        json* made = Put(json::object());
        if (!made) return false;
        open_.push_back(made);
        return true;
    }
    bool key(json::string_t& k) {
        json& object = *open_.back();
        auto [at, fresh] = object.get_ref<json::object_t&>().try_emplace(std::move(k));
        if (!fresh) {
            duplicate = at->first;
            return false;  // stops the parse; ParseJson reports the key
        }
        slot_ = &at->second;
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        json* made = Put(json::array());
        if (!made) return false;
        open_.push_back(made);
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const json::exception& e) {
        message = e.what();
        return false;
    }

    std::string duplicate;  // the key that appeared twice, when that stopped the parse
    std::string message;    // the parser's own message otherwise

private:
    // Places a value where the document expects the next one; nullptr only for a second
    // top-level value, which the parser never produces.
    template <class V>
    json* Put(V&& v) {
        if (open_.empty()) {
            if (placedRoot_) return nullptr;
            placedRoot_ = true;
            root_ = json(std::forward<V>(v));
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<json::array_t&>();
            items.emplace_back(std::forward<V>(v));
            return &items.back();
        }
        *slot_ = json(std::forward<V>(v));
        return slot_;
    }

    json& root_;
    std::vector<json*> open_;  // the arrays and objects being filled, innermost last
    json* slot_ = nullptr;     // the value of the key just read
    bool placedRoot_ = false;
};

}  // namespace

bool ParseJson(std::string_view text, json* out, std::string* error) {
    if (!JsonNestingWithin(text, kMaxJsonNesting)) {
        if (error) *error = fmt::format("values are nested more than {} levels deep", kMaxJsonNesting);
        return false;
    }
    json root;
    DocumentBuilder builder(root);
    bool parsed = false;
    try {
        parsed = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const json::exception& e) {
        // A number too large for a double ("1e400") is an out_of_range error, thrown rather than
        // reported.
        builder.message = e.what();
    }
    if (!builder.duplicate.empty()) {
        if (error)
            *error = fmt::format("invalid JSON: key \"{}\" appears twice in one object",
                                 builder.duplicate);
        return false;
    }
    if (!parsed) {
        // The message is "[json.exception.parse_error.101] parse error at line 3, column 7: ...".
        std::string what = std::move(builder.message);
        if (auto close = what.find("] ");
            what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            what.erase(0, close + 2);
        if (error) *error = "invalid JSON: " + what;
        return false;
    }
    *out = std::move(root);
    return true;
}

std::string DescribeJson(const json& value) {
    // Invalid UTF-8 is replaced instead of throwing, as dump() would by default, so building an
    // error message cannot itself raise an exception.
    std::string s = value.dump(-1, ' ', false, json::error_handler_t::replace);
    constexpr size_t kMax = 48;
    // Text over 48 bytes is cut to 45 plus three dots, which keeps the result at 48.
    if (s.size() > kMax) s = s.substr(0, kMax - 3) + "...";
    return s;
}

// Demangles, then keeps what follows the last "::" outside template brackets: "sv::ShelfData"
// becomes "ShelfData", and "sv::Box<sv::Item>" becomes "Box<sv::Item>". Null or empty input gives
// "?".
std::string ReadableTypeName(const char* mangled) {
    if (!mangled || !*mangled) return "?";
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // If demangling fails, the raw name is still more useful in a message than nothing.
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Drop namespaces (but not template arguments' ones: those are rare in field types).
    size_t cut = std::string::npos;
    int depth = 0;
    // Written as `i + 1 < size` because the loop looks one character ahead, and `size() - 1` would
    // wrap on an empty name.
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>') --depth;
        if (depth == 0 && name[i] == ':' && name[i + 1] == ':') cut = i + 2;
    }
    if (cut != std::string::npos) name.erase(0, cut);
    return name;
}

}  // namespace sv

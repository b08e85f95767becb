// The save file's encoding (see save_format.h). Sections: 1. type tags  2. capture
//   3. encoding  4. parsing  5. decoding values
#include "platform/save/save_format.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "platform/json_fields.h"

namespace sv {

using nlohmann::json;

namespace {

// The result is false on every path, so a failing reader can end with `return Fail(...)`. A null
// `error` drops the message but the failure still comes through.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Builds the dotted path used in messages: "pos" and "x" give "pos.x", while an empty path gives
// plain "x" with no leading dot.
std::string Member(const std::string& path, std::string_view name) {
    return path.empty() ? std::string(name) : path + "." + std::string(name);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 1. Type tags
// ---------------------------------------------------------------------------------------------

std::string SaveTypeName(const TypeOps& ops) {
    // These strings are written into save files and compared by SaveTypesCompatible when reading,
    // so renaming one would stop existing saves from matching their fields.
    switch (ops.kind) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::Double:
            return "double";
        case FieldKind::String:
            return "string";
        case FieldKind::Vector2:
            return "vector2";
        case FieldKind::Vector3:
            return "vector3";
        case FieldKind::Quaternion:
            return "quaternion";
        case FieldKind::Color:
            return "color";
        case FieldKind::Enum:
            return "enum";
        case FieldKind::Struct:
            return "struct";
        case FieldKind::List:
            // Recurses into the element type, so a list of lists of int becomes "list<list<int>>".
            // A list's `element` must therefore be set.
            return "list<" + SaveTypeName(*ops.element) + ">";
        case FieldKind::ObjectRef:
            return "";
    }
    return "";
}

bool SaveTypesCompatible(std::string_view saved, std::string_view current) {
    // Two empty tags are equal but still refused, because the empty tag stands for references,
    // which have no saved form.
    if (saved == current) return !saved.empty();
    auto integral = [](std::string_view t) { return t == "int" || t == "enum"; };
    auto real = [](std::string_view t) { return t == "float" || t == "double"; };
    // The widening goes one way: "int" into "float" passes, "float" into "int" does not, since a
    // fraction has no integer form and ReadIntegerBits would refuse it anyway.
    if (integral(saved)) return integral(current) || real(current);
    if (real(saved)) return real(current);
    constexpr std::string_view kList = "list<";
    // Peels one list layer and compares what is inside: "list<int>" against "list<float>" becomes
    // "int" against "float", which passes. Checking both the prefix and the closing bracket
    // guarantees at least six characters, so the length passed to substr cannot wrap below zero.
    if (saved.starts_with(kList) && current.starts_with(kList) && saved.ends_with('>') &&
        current.ends_with('>'))
        return SaveTypesCompatible(saved.substr(kList.size(), saved.size() - kList.size() - 1),
                                   current.substr(kList.size(), current.size() - kList.size() - 1));
    return false;
}

// ---------------------------------------------------------------------------------------------
// 2. Capture: every value flattened into bytes, in field order.
// ---------------------------------------------------------------------------------------------

namespace {

// Appends the raw bytes of `v` in the machine's own byte order. That is enough because the buffer
// is only read back in memory by Cursor; each Put needs a Get of the same width at the same
// position. Only types that may be copied bytewise belong here.
template <class T>
void Put(std::vector<uint8_t>& out, const T& v) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &v, sizeof(T));
}

void PutBytes(std::vector<uint8_t>& out, const void* p, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    // An empty source may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) std::memcpy(out.data() + at, p, n);
}

// Flattens one value with no tag, name or padding between the parts. EncodeValue walks the same
// TypeOps to find its way through the bytes, so the order and widths of the two switches must stay
// in step; a change to one without the other shifts every value that follows.
void CaptureValue(const TypeOps& ops, void* slot, std::vector<uint8_t>& out) {
    switch (ops.kind) {
        case FieldKind::Bool:
            Put<uint8_t>(out, *static_cast<const bool*>(slot) ? 1 : 0);
            return;
        case FieldKind::Int:
        case FieldKind::Enum:
            // Copies the integer at its native size. AppendInteger reads sizes 1, 2 and 4 as such
            // and anything else as eight bytes, so other sizes would put the reader out of step.
            PutBytes(out, slot, ops.size);
            return;
        case FieldKind::Float:
            Put(out, *static_cast<const float*>(slot));
            return;
        case FieldKind::Double:
            Put(out, *static_cast<const double*>(slot));
            return;
        case FieldKind::String: {
            const auto& s = *static_cast<const std::string*>(slot);
            // The length goes first because nothing marks the end of the text: "abc" takes seven
            // bytes, four for the count and three for the characters.
            Put(out, uint32_t(s.size()));
            PutBytes(out, s.data(), s.size());
            return;
        }
        case FieldKind::Vector2: {
            const auto& v = *static_cast<const Vector2*>(slot);
            Put(out, v.x), Put(out, v.y);
            return;
        }
        case FieldKind::Vector3: {
            const auto& v = *static_cast<const Vector3*>(slot);
            Put(out, v.x), Put(out, v.y), Put(out, v.z);
            return;
        }
        case FieldKind::Quaternion: {
            const auto& q = *static_cast<const Quaternion*>(slot);
            Put(out, q.x), Put(out, q.y), Put(out, q.z), Put(out, q.w);
            return;
        }
        case FieldKind::Color: {
            const auto& c = *static_cast<const Color*>(slot);
            Put(out, c.r), Put(out, c.g), Put(out, c.b), Put(out, c.a);
            return;
        }
        case FieldKind::Struct:
            // No field count is stored; the encoder loops over the same `fields()` list and so
            // knows how many follow.
            for (const FieldInfo& f : *ops.fields()) CaptureValue(*f.ops, f.access(slot), out);
            return;
        case FieldKind::List: {
            // Unlike a struct, a list varies in length per instance, so its count must precede the
            // elements. An empty list is just a zero count.
            const size_t n = ops.listSize(slot);
            Put(out, uint32_t(n));
            for (size_t i = 0; i < n; ++i) CaptureValue(*ops.element, ops.listAt(slot, i), out);
            return;
        }
        case FieldKind::ObjectRef:
            return;  // never planned (MarkFieldSaved refuses them)
    }
}

}  // namespace

void CaptureSaveValues(const std::shared_ptr<const SavePlan>& plan, SaveCapture& out) {
    // Holding the shared plan keeps the field descriptions alive for as long as the capture, which
    // EncodeSaveFile needs in order to make sense of `values`.
    out.plan = plan;
    // Clearing drops the previous save's contents but leaves the vectors' capacity for reuse. With
    // a null plan the capture stays empty, and encoding it gives an empty auto-save object.
    out.values.clear();
    out.alive.clear();
    if (!plan) return;
    for (const SavePlan::Entry& e : plan->entries) {
        Component* c = e.component.Get();
        // A component already marked for destruction counts as gone, even though its handle still
        // resolves.
        const bool alive = c && !c->destroyPending();
        // A flag is stored for dead components too, so that `alive[i]` keeps matching
        // `entries[i]`. Dead ones add nothing to `values`, and the encoder has to skip them
        // without reading.
        out.alive.push_back(alive ? 1 : 0);
        if (!alive) continue;
        for (const SavePlan::Field& f : e.fields)
            CaptureValue(*f.info->ops, f.info->access(c), out.values);
    }
}

// ---------------------------------------------------------------------------------------------
// 3. Encoding
// ---------------------------------------------------------------------------------------------

namespace {

// Walks the captured bytes from front to back. Reads are clamped to `end`: a short buffer yields
// zeros and shortened strings instead of running past the memory.
struct Cursor {
    const uint8_t* p;
    const uint8_t* end;
    template <class T>
    T Get() {
        // With too few bytes left the result stays zero and the cursor moves to the end, so later
        // reads yield zero as well. For example, a four-byte read with two bytes left returns 0
        // and uses up both.
        T v{};
        if (size_t(end - p) >= sizeof(T)) std::memcpy(&v, p, sizeof(T));
        p += std::min(sizeof(T), size_t(end - p));
        return v;
    }
    std::string_view Bytes(size_t n) {
        n = std::min(n, size_t(end - p));
        std::string_view s(reinterpret_cast<const char*>(p), n);
        p += n;
        return s;
    }
};

// JSON has no literals for NaN or the infinities, so they are written as the quoted words that
// ReadReal recognises. Keeping the type F matters: 0.1f prints as 0.1, but widened to double first
// it would print as 0.10000000149011612.
template <class F>
void AppendReal(std::string& out, F v) {
    if (std::isnan(v))
        out += "\"nan\"";
    else if (std::isinf(v))
        out += v > 0 ? "\"inf\"" : "\"-inf\"";
    else if (v == 0 && std::signbit(v))
        out += "-0.0";  // "-0" would read back as the integer 0
    else
        fmt::format_to(std::back_inserter(out), "{}", v);  // shortest text that reads back exactly
}

void AppendInteger(std::string& out, Cursor& in, size_t size, bool isSigned) {
    uint64_t bits = 0;
    switch (size) {
        case 1:
            bits = in.Get<uint8_t>();
            break;
        case 2:
            bits = in.Get<uint16_t>();
            break;
        case 4:
            bits = in.Get<uint32_t>();
            break;
        // Eight-byte integers land here.
        default:
            bits = in.Get<uint64_t>();
            break;
    }
    if (isSigned && size < 8) {
        // Moves the value's sign bit up to bit 63, then shifts back arithmetically. A one-byte
        // 0xFE arrives as 254; shifted left by 56 and back again it becomes -2.
        const unsigned shift = unsigned(64 - size * 8);
        const int64_t v = int64_t(bits << shift) >> shift;  // sign-extend
        fmt::format_to(std::back_inserter(out), "{}", v);
    } else if (isSigned) {
        fmt::format_to(std::back_inserter(out), "{}", int64_t(bits));
    } else {
        fmt::format_to(std::back_inserter(out), "{}", bits);
    }
}

// The components come out in the order CaptureValue stored them, which is also the order in which
// DecodeSavedValue fills the vector, quaternion or color.
void AppendFloats(std::string& out, Cursor& in, int n) {
    out += '[';
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        AppendReal(out, in.Get<float>());
    }
    out += ']';
}

void EncodeValue(const TypeOps& ops, Cursor& in, std::string& out) {
    switch (ops.kind) {
        case FieldKind::Bool:
            out += in.Get<uint8_t>() ? "true" : "false";
            return;
        case FieldKind::Int:
        case FieldKind::Enum:
            AppendInteger(out, in, ops.size, ops.isSigned);
            return;
        case FieldKind::Float:
            AppendReal(out, in.Get<float>());
            return;
        case FieldKind::Double:
            AppendReal(out, in.Get<double>());
            return;
        case FieldKind::String:
            // The inner Get runs first and consumes the length, leaving the cursor on the first
            // character for Bytes.
            AppendJsonString(out, in.Bytes(in.Get<uint32_t>()));
            return;
        case FieldKind::Vector2:
            AppendFloats(out, in, 2);
            return;
        case FieldKind::Vector3:
            AppendFloats(out, in, 3);
            return;
        case FieldKind::Quaternion:
        case FieldKind::Color:
            AppendFloats(out, in, 4);
            return;
        case FieldKind::Struct: {
            out += '{';
            bool first = true;
            // The order must be that of the capture, since the bytes carry no names; the names
            // written here are what lets a reader match members regardless of order.
            for (const FieldInfo& f : *ops.fields()) {
                if (!first) out += ',';
                first = false;
                AppendJsonString(out, f.name);
                out += ':';
                EncodeValue(*f.ops, in, out);
            }
            out += '}';
            return;
        }
        case FieldKind::List: {
            const uint32_t n = in.Get<uint32_t>();
            out += '[';
            // The check on the cursor stops a count larger than the remaining bytes from writing a
            // long run of zero elements.
            for (uint32_t i = 0; i < n && in.p < in.end; ++i) {
                if (i) out += ',';
                EncodeValue(*ops.element, in, out);
            }
            out += ']';
            return;
        }
        case FieldKind::ObjectRef:
            // CaptureValue stores no bytes for a reference, so none are read here and the cursor
            // stays aligned.
            out += "null";
            return;
    }
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    // The lead byte sets the length and gives the top bits of the code point. C0 and C1 are left
    // out because they could only begin overlong two-byte forms, which is why the later overlong
    // test covers just three and four bytes.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the string is invalid, and this must be known before the
    // loop reads its continuation bytes.
    if (i + n > s.size()) return 0;
    // Each continuation byte must look like 10xxxxxx and adds six bits. For E2 82 AC the code
    // point goes from 0x2 to 0x82 to 0x20AC, and the result is 3.
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

// Works byte by byte for quotes, backslashes and control characters, and by whole sequences for
// the rest, so valid non-ASCII text is copied unchanged rather than escaped.
void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++i;
        } else if (c < 0x20) {
            fmt::format_to(std::back_inserter(out), "\\u{:04x}", unsigned(c));
            ++i;
        } else if (size_t n = Utf8Length(s, i)) {
            out.append(s.data() + i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD: the parser would refuse the whole file otherwise
            // Only one byte is skipped, so a valid character right after a bad byte survives: E2
            // followed by 41 becomes U+FFFD and then "A".
            ++i;
        }
    }
    out += '"';
}

// Writes the JSON text directly, without building a tree, by walking the plan and the captured
// bytes side by side. The commas and braces are thus kept right by hand, and `out` is overwritten.
void EncodeSaveFile(const SaveCapture& capture, std::string_view autoSaveKey, std::string& out) {
    out.clear();
    fmt::format_to(std::back_inserter(out), "{{\"format\":\"{}\",\"version\":{},\"keys\":{{\n",
                   kSaveFormatName, kSaveFormatVersion);
    // The other keys are already JSON members with no trailing comma. Adding one here is valid
    // because the auto-save key always follows, even when it has nothing to hold.
    if (capture.otherKeys && !capture.otherKeys->empty()) {
        out += *capture.otherKeys;
        out += ",\n";
    }
    AppendJsonString(out, autoSaveKey);
    out += ":{";
    // One cursor serves the whole file; its position is right only while entries, fields and
    // nested values are visited exactly as CaptureSaveValues visited them.
    Cursor in{capture.values.data(), capture.values.data() + capture.values.size()};
    const std::string* openObject = nullptr;
    if (capture.plan) {
        const auto& entries = capture.plan->entries;
        for (size_t i = 0; i < entries.size() && i < capture.alive.size(); ++i) {
            // Skipping before any read is right because a dead component left no bytes. An object
            // whose components are all gone does not appear in the file.
            if (!capture.alive[i]) continue;
            const SavePlan::Entry& e = entries[i];
            // A new object is opened whenever the id changes. Entries A/X, A/Y, B/X give
            // "A":{"X":{},"Y":{}},"B":{"X":{}} with the fields left out. Were one object's entries
            // not adjacent, its id would be written twice as a duplicate member.
            if (!openObject || *openObject != e.objectId) {
                if (openObject) out += "},";
                out += '\n';
                AppendJsonString(out, e.objectId);
                out += ":{";
                // The pointer refers into the plan, which the capture keeps alive, so no id is
                // copied.
                openObject = &e.objectId;
            } else {
                out += ',';
            }
            AppendJsonString(out, e.componentKey);
            out += ":{";
            for (size_t k = 0; k < e.fields.size(); ++k) {
                if (k) out += ',';
                AppendJsonString(out, e.fields[k].info->name);
                out += ":{\"type\":";
                AppendJsonString(out, e.fields[k].type);
                out += ",\"value\":";
                EncodeValue(*e.fields[k].info->ops, in, out);
                out += '}';
            }
            out += '}';
        }
    }
    // Closes the last object, if one was opened. The three braces after it close the auto-save
    // key, "keys" and the file.
    if (openObject) out += '}';
    out += "}}}\n";
}

// ---------------------------------------------------------------------------------------------
// 4. Parsing
// ---------------------------------------------------------------------------------------------

bool ParseSaveFile(std::string_view bytes, SaveFileContents* out, std::string* error) {
    *out = SaveFileContents{};
    // The cheap checks come first: size and nesting are tested on the raw text, so an oversized or
    // very deep file is turned away before a tree is built from it.
    if (bytes.empty()) return Fail(error, "the file is empty");
    if (bytes.size() > kMaxSaveFileBytes)
        return Fail(error, fmt::format("the file is {} bytes, more than a save can be ({})",
                                       bytes.size(), kMaxSaveFileBytes));
    if (!JsonNestingWithin(bytes, kMaxJsonNesting))
        return Fail(error,
                    fmt::format("values are nested more than {} levels deep", kMaxJsonNesting));
    json root;
    std::string why;
    if (!ParseJson(bytes, &root, &why)) return Fail(error, why);  // truncated files end up here
    if (!root.is_object()) return Fail(error, "expected a JSON object, got " + DescribeJson(root));

    // The version is read before "format" because version 1 files have no "format" to check.
    auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer())
        return Fail(error, "the file has no format version");
    // An unsigned number too big for int64_t would turn negative when cast. Capping it at 2^30
    // keeps it large, so 18446744073709551615 is reported as a newer format rather than as version
    // -1.
    const int64_t v = version->is_number_unsigned()
                          ? int64_t(std::min<uint64_t>(version->get<uint64_t>(), 1u << 30))
                          : version->get<int64_t>();
    if (v < 1) return Fail(error, fmt::format("format version {} does not exist", v));
    if (v > kSaveFormatVersion)
        return Fail(
            error,
            fmt::format(
                "written by a newer version of the game (format {}; this build reads up to {})", v,
                kSaveFormatVersion));
    // The narrowing loses nothing, as `v` is now between 1 and kSaveFormatVersion. Later checks
    // can still fail, so a filled-in version does not mean the parse succeeded.
    out->version = int(v);

    if (v == 1) {
        // The first builds kept the store's keys at the top of the file.
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "version") out->keys.emplace_back(it.key(), it.value());
        return true;
    }

    auto format = root.find("format");
    if (format == root.end() || !format->is_string() ||
        format->get_ref<const std::string&>() != kSaveFormatName)
        return Fail(error, "not a save file of this game (no \"format\": \"" +
                               std::string(kSaveFormatName) + "\")");
    auto keys = root.find("keys");
    if (keys == root.end() || !keys->is_object())
        return Fail(error, "the file has no \"keys\" object");
    for (auto it = keys->begin(); it != keys->end(); ++it)
        out->keys.emplace_back(it.key(), it.value());
    // Extra members at the top do not fail the load; they are only noted.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "format" && it.key() != "version" && it.key() != "keys")
            out->notes.push_back("unknown member '" + it.key() +
                                 "' at the top of the file ignored");
    return true;
}

bool DecodeTaggedObjects(const json& value, int fileVersion, std::vector<SavedObject>* out,
                         std::vector<std::string>* notes, std::string* error) {
    // Checks the shape alone; whether a value fits its field is left to DecodeSavedValue. After a
    // failure `out` may still hold the objects read before the bad one, so it is meaningful only
    // when the result is true.
    out->clear();
    if (!value.is_object()) return Fail(error, "the saved objects are not a JSON object");
    for (auto o = value.begin(); o != value.end(); ++o) {
        if (!o->is_object())
            return Fail(error, "object '" + o.key() + "': expected an object of components");
        SavedObject obj{o.key(), {}};
        for (auto c = o->begin(); c != o->end(); ++c) {
            const std::string where = "object '" + o.key() + "', component " + c.key();
            if (!c->is_object()) return Fail(error, where + ": expected an object of fields");
            SavedComponent comp{c.key(), {}};
            for (auto f = c->begin(); f != c->end(); ++f) {
                // In version 1 the member's value is the saved value itself, even when it is an
                // object, so it is taken whole with an empty type tag.
                if (fileVersion == 1) {
                    comp.fields.push_back({f.key(), "", f.value()});
                    continue;
                }
                const std::string field = where + ", field '" + f.key() + "'";
                if (!f->is_object()) return Fail(error, field + ": expected {\"type\", \"value\"}");
                auto type = f->find("type");
                auto val = f->find("value");
                // An empty tag is refused here because in SavedField it marks a version 1 value,
                // which has no type to compare.
                if (type == f->end() || !type->is_string() ||
                    type->get_ref<const std::string&>().empty())
                    return Fail(error, field + ": no type");
                if (val == f->end()) return Fail(error, field + ": no value");
                for (auto m = f->begin(); m != f->end(); ++m)
                    if (m.key() != "type" && m.key() != "value" && notes)
                        notes->push_back(field + ": unknown member '" + m.key() + "' ignored");
                comp.fields.push_back({f.key(), type->get<std::string>(), *val});
            }
            obj.components.push_back(std::move(comp));
        }
        out->push_back(std::move(obj));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// 5. Decoding values
// ---------------------------------------------------------------------------------------------

namespace {

template <class F>
bool ReadReal(const json& v, F* out) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s == "nan") return *out = std::numeric_limits<F>::quiet_NaN(), true;
        if (s == "inf") return *out = std::numeric_limits<F>::infinity(), true;
        if (s == "-inf") return *out = -std::numeric_limits<F>::infinity(), true;
        return false;
    }
    if constexpr (std::is_same_v<F, float>) {
        return ReadFiniteFloat(v, out);  // as scene files read them
    } else {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        if (!std::isfinite(d)) return false;
        *out = d;
        return true;
    }
}

// The array must have exactly `n` elements. A failure midway can leave `out` partly written, so
// callers read into a local array and touch the real field only on success.
bool ReadFloats(const json& v, float* out, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!ReadReal(v[i], &out[i])) return false;
    return true;
}

bool Wrong(std::string* error, const std::string& path, std::string_view expected, const json& v) {
    return Fail(error, (path.empty() ? std::string() : path + ": ") + "expected " +
                           std::string(expected) + ", got " + DescribeJson(v));
}

}  // namespace

bool DecodeSavedValue(const TypeOps& ops, void* slot, const json& v, const std::string& path,
                      std::vector<std::string>* notes, std::string* error) {
    switch (ops.kind) {
        case FieldKind::Bool:
            if (!v.is_boolean()) return Wrong(error, path, "true or false", v);
            if (slot) *static_cast<bool*>(slot) = v.get<bool>();
            return true;
        case FieldKind::Int:
        case FieldKind::Enum: {
            uint64_t bits = 0;
            if (!ReadIntegerBits(v, ops.size, ops.isSigned, &bits))
                return Wrong(error, path,
                             fmt::format("an integer that fits {}int{}", ops.isSigned ? "" : "u",
                                         ops.size * 8),
                             v);
            if (ops.kind == FieldKind::Enum && !ops.enumNames.empty() &&
                bits >= ops.enumNames.size())
                return Wrong(error, path,
                             fmt::format("an enum value 0..{}", ops.enumNames.size() - 1), v);
            if (slot) StoreIntegerBits(slot, ops.size, bits);
            return true;
        }
        case FieldKind::Float: {
            float f;
            if (!ReadReal(v, &f)) return Wrong(error, path, "a float", v);
            if (slot) *static_cast<float*>(slot) = f;
            return true;
        }
        case FieldKind::Double: {
            double d;
            if (!ReadReal(v, &d)) return Wrong(error, path, "a number", v);
            if (slot) *static_cast<double*>(slot) = d;
            return true;
        }
        case FieldKind::String:
            if (!v.is_string()) return Wrong(error, path, "a string", v);
            if (slot) *static_cast<std::string*>(slot) = v.get<std::string>();
            return true;
        case FieldKind::Vector2: {
            float f[2];
            if (!ReadFloats(v, f, 2)) return Wrong(error, path, "[x, y]", v);
            if (slot) *static_cast<Vector2*>(slot) = {f[0], f[1]};
            return true;
        }
        case FieldKind::Vector3: {
            float f[3];
            if (!ReadFloats(v, f, 3)) return Wrong(error, path, "[x, y, z]", v);
            if (slot) *static_cast<Vector3*>(slot) = {f[0], f[1], f[2]};
            return true;
        }
        case FieldKind::Quaternion: {
            float f[4];
            if (!ReadFloats(v, f, 4)) return Wrong(error, path, "[x, y, z, w]", v);
            if (slot) *static_cast<Quaternion*>(slot) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case FieldKind::Color: {
            float f[4];
            if (!ReadFloats(v, f, 4)) return Wrong(error, path, "[r, g, b, a]", v);
            if (slot) *static_cast<Color*>(slot) = {f[0], f[1], f[2], f[3]};
            return true;
        }
        case FieldKind::Struct: {
            if (!v.is_object()) return Wrong(error, path, "an object", v);
            for (auto it = v.begin(); it != v.end(); ++it) {
                const FieldInfo* field = nullptr;
                for (const FieldInfo& f : *ops.fields())
                    if (f.name == it.key()) field = &f;
                const std::string at = Member(path, it.key());
                if (!field) {
                    if (notes) notes->push_back(at + ": unknown member ignored");
                    continue;
                }
                if (!DecodeSavedValue(*field->ops, slot ? field->access(slot) : nullptr, it.value(),
                                      at, notes, error))
                    return false;
            }
            return true;
        }
        case FieldKind::List: {
            if (!v.is_array()) return Wrong(error, path, "an array", v);
            if (slot) ops.listResize(slot, v.size());
            for (size_t i = 0; i < v.size(); ++i)
                if (!DecodeSavedValue(*ops.element, slot ? ops.listAt(slot, i) : nullptr, v[i],
                                      fmt::format("{}[{}]", path, i), notes, error))
                    return false;
            return true;
        }
        case FieldKind::ObjectRef:
            return Fail(error, path + ": references are not saved");
    }
    return Fail(error, path + ": field type cannot be read");
}

}  // namespace sv

// Scene templates -> plain scene objects, on the JSON (see scene_template.h).
#include "platform/scene_template.h"

#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <utility>

#include "platform/json_fields.h"

namespace sv {

using nlohmann::json;

namespace {

// Bounds how many expansions may lie on one path down the tree. Depths 0 to 15 expand and a use
// met at depth 16 fails, so a template that reaches itself ends in an error instead of endless
// recursion.
constexpr int kMaxDepth = 16;

constexpr std::string_view kTemplateKeys[] = {"id", "params", "object"};
// Must also hold the keys of kReplacedKeys and kAppendedKeys. A key added only there is rejected
// as unknown before the merge, and one added only here is accepted but has no effect.
constexpr std::string_view kUseKeys[] = {
    "use",      "id",       "name",  "active",     "parent",   "persistentId", "tag",
    "position", "rotation", "scale", "components", "children", "with"};
// Keys of a use that replace the template root's own.
constexpr std::string_view kReplacedKeys[] = {"name", "active",   "parent",   "persistentId",
                                              "tag",  "position", "rotation", "scale"};
// Keys of a use whose lists are appended to the template root's.
constexpr std::string_view kAppendedKeys[] = {"components", "children"};

bool Known(std::string_view key, std::span<const std::string_view> allowed) {
    for (std::string_view k : allowed)
        if (k == key) return true;
    return false;
}

// An ASCII letter or '_' first, then also digits; empty is refused. Rewrite uses the same test to
// tell "$product" from plain text such as "$5".
bool IsIdentifier(std::string_view s) {
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (i > 0 && digit))) return false;
    }
    return true;
}

// Both parts are copies, so they stay valid after ExpandSceneTemplates erases "templates" from the
// document.
struct Template {
    json params;  // name -> default (null = required)
    json object;
};

// ReadTemplates must run before the expansion calls, since Instantiate looks names up in
// templates_. The first failure stops the work, and its false is passed up through each caller.
class Expander {
public:
    Expander(const std::string& file, std::string* error) : file_(file), error_(error) {}

    // Always returns false, so a caller can write "return Fail(...)". With a null error_ the text
    // is dropped but the failure still counts.
    bool Fail(const std::string& message) {
        if (error_) *error_ = file_ + ": " + message;
        return false;
    }

    bool ReadTemplates(const json& list) {
        if (!list.is_array())
            return Fail("\"templates\" must be an array, got " + DescribeJson(list));
        for (size_t i = 0; i < list.size(); ++i) {
            const json& t = list[i];
            const std::string at = "templates[" + std::to_string(i) + "]";
            if (!t.is_object()) return Fail(at + ": expected an object, got " + DescribeJson(t));
            auto id = t.find("id");
            // The id is checked before the other keys because later messages name the template by
            // it; until then only the array index can identify the entry.
            if (id == t.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
                return Fail(at + ": needs a non-empty string \"id\"");
            const std::string name = id->get<std::string>();
            const std::string where = "template '" + name + "'";
            for (auto it = t.begin(); it != t.end(); ++it)
                if (!Known(it.key(), kTemplateKeys))
                    return Fail(where + ": unknown key '" + it.key() + "'");
            Template tpl;
            tpl.params = json::object();
            if (auto p = t.find("params"); p != t.end()) {
                if (!p->is_object())
                    return Fail(where + ": \"params\" must be an object, got " + DescribeJson(*p));
                // A parameter must be writable as "$name", so a name that IsIdentifier refuses
                // could never be matched in that form.
                for (auto it = p->begin(); it != p->end(); ++it)
                    if (!IsIdentifier(it.key()))
                        return Fail(where + ": parameter name '" + it.key() +
                                    "' must be letters, digits and '_'");
                tpl.params = *p;
            }
            auto object = t.find("object");
            if (object == t.end() || !object->is_object())
                return Fail(where + ": needs an \"object\"");
            // Instantiate sets the root's id from the use.
            if (object->contains("id"))
                return Fail(where +
                            ": the object takes its id from each use; leave \"id\" out of it");
            tpl.object = *object;
            if (!templates_.emplace(name, std::move(tpl)).second)
                return Fail("duplicate template id '" + name + "'");
        }
        return true;
    }

    // Expands the uses in an array of objects, in place.
    bool ExpandList(json& list, int depth) {
        // Returning true here means "nothing to expand", not "valid".
        if (!list.is_array()) return true;  // the loader reports the shape
        for (json& o : list)
            if (!ExpandObject(o, depth)) return false;
        return true;
    }

    // Replaces a use by its expansion, then expands the uses below.
    bool ExpandObject(json& o, int depth) {
        if (!o.is_object()) return true;
        // Control goes use, Instantiate, then the result again at depth + 1, because a template's
        // root may itself be a use and its children may hold more. Plain nesting through
        // "children" keeps the same depth, so only expansions count towards kMaxDepth.
        if (o.contains("use")) {
            if (depth >= kMaxDepth)
                return Fail("uses of templates nest more than " + std::to_string(kMaxDepth) +
                            " deep (a template that uses itself?) at '" + UseLabel(o) + "'");
            // Built apart from o, because Instantiate still reads the use from o while it writes
            // the result.
            json expanded;
            if (!Instantiate(o, &expanded)) return false;
            o = std::move(expanded);
            return ExpandObject(o, depth + 1);
        }
        if (auto c = o.find("children"); c != o.end()) return ExpandList(*c, depth);
        return true;
    }

private:
    // Runs before Instantiate has checked the use, so the id may be absent or not a string; "?"
    // stands in for it then.
    static std::string UseLabel(const json& use) {
        auto id = use.find("id");
        return id != use.end() && id->is_string() ? id->get<std::string>() : std::string("?");
    }

    // The caller must have checked that "use" exists: operator[] on a const json may not be given
    // an absent key. `out` must not be the use itself.
    bool Instantiate(const json& use, json* out) {
        const json& name = use["use"];
        if (!name.is_string() || name.get_ref<const std::string&>().empty())
            return Fail("\"use\" must name a template, got " + DescribeJson(name));
        const std::string tplName = name.get<std::string>();
        auto idIt = use.find("id");
        if (idIt == use.end() || !idIt->is_string() || idIt->get_ref<const std::string&>().empty())
            return Fail("use of template '" + tplName + "' needs a non-empty string \"id\"");
        const std::string id = idIt->get<std::string>();
        const std::string where = "use of template '" + tplName + "' (" + id + ")";
        for (auto it = use.begin(); it != use.end(); ++it)
            if (!Known(it.key(), kUseKeys)) return Fail(where + ": unknown key '" + it.key() + "'");

        auto found = templates_.find(tplName);
        if (found == templates_.end()) return Fail(where + ": unknown template '" + tplName + "'");
        const Template& tpl = found->second;

        static const json kNoValues = json::object();
        const json* with = &kNoValues;
        if (auto w = use.find("with"); w != use.end()) {
            if (!w->is_object())
                return Fail(where + ": \"with\" must be an object, got " + DescribeJson(*w));
            with = &*w;
        }
        // Names are checked against the template's params first, so a misspelt parameter is
        // reported as unknown even if that also leaves a required one without a value.
        for (auto it = with->begin(); it != with->end(); ++it)
            if (!tpl.params.contains(it.key()))
                return Fail(where + ": unknown parameter '" + it.key() + "' (the template takes " +
                            ParamList(tpl) + ")");
        // Ends up with one entry per declared parameter, so a failed lookup in Rewrite means an
        // undeclared name. A null given explicitly in "with" is accepted; only a null default with
        // nothing given is an error.
        json values = json::object();
        for (auto it = tpl.params.begin(); it != tpl.params.end(); ++it) {
            auto given = with->find(it.key());
            if (given != with->end())
                values[it.key()] = *given;
            else if (it->is_null())
                return Fail(where + ": missing parameter '" + it.key() + "'");
            else
                values[it.key()] = *it;
        }

        *out = tpl.object;
        // Rewriting comes before the use's own keys are merged, so this template's parameters and
        // "~" ids do not reach into them. Those strings belong to whatever encloses the use: with
        // a use "~top" inside a template used as "rack", the outer pass has already made the id
        // "rack.top", and "~board1" here becomes "rack.top.board1".
        if (!Rewrite(*out, id, values, tpl, where)) return false;
        (*out)["id"] = id;
        // "use", "id" and "with" are in neither list and are skipped. If the template's root is
        // itself a use, the merged keys land on that inner use and are carried on by the next
        // expansion.
        for (auto it = use.begin(); it != use.end(); ++it) {
            if (Known(it.key(), kReplacedKeys)) {
                (*out)[it.key()] = *it;
            } else if (Known(it.key(), kAppendedKeys)) {
                if (!it->is_array())
                    return Fail(where + ": \"" + it.key() + "\" must be an array, got " +
                                DescribeJson(*it));
                // operator[] adds a null when the template has no such key, and the next line
                // turns it into an empty array. The template's items stay first and the use's
                // follow.
                json& list = (*out)[it.key()];
                if (list.is_null()) list = json::array();
                if (!list.is_array())
                    return Fail(where + ": the template's \"" + it.key() + "\" is not an array");
                for (const json& item : *it) list.push_back(item);
            }
        }
        return true;
    }

    static std::string ParamList(const Template& tpl) {
        if (tpl.params.empty()) return "no parameters";
        std::string s;
        for (auto it = tpl.params.begin(); it != tpl.params.end(); ++it)
            s += (s.empty() ? "" : ", ") + it.key();
        return s;
    }

    // Every string value below `v`: locals first, then parameters.
    bool Rewrite(json& v, const std::string& id, const json& values, const Template& tpl,
                 const std::string& where) {
        // Only values are rewritten, object keys stay as they are. The "use", "id" and "with" of a
        // nested use are covered too, so a template can pass its parameters on.
        if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it)
                if (!Rewrite(it.value(), id, values, tpl, where)) return false;
            return true;
        }
        if (v.is_array()) {
            for (json& item : v)
                if (!Rewrite(item, id, values, tpl, where)) return false;
            return true;
        }
        if (!v.is_string()) return true;
        const std::string& s = v.get_ref<const std::string&>();
        // A lone "~" is the use's id itself: in "appleShelf", "~" gives "appleShelf" and "~board1"
        // gives "appleShelf.board1". `s` refers into v, so it must not be read after v is
        // assigned.
        if (!s.empty() && s[0] == '~') {
            v = s.size() == 1 ? id : id + "." + s.substr(1);
            return true;
        }
        // The whole string is the parameter, so the value keeps its JSON type: "$boards" with 3
        // becomes the number 3, not "3". The inserted value is not scanned again, so a "$" or "~"
        // inside it stays as written.
        if (s.size() > 1 && s[0] == '$' && IsIdentifier(std::string_view(s).substr(1))) {
            auto value = values.find(s.substr(1));
            if (value == values.end())
                return Fail(where + ": '" + s + "' names no parameter (the template takes " +
                            ParamList(tpl) + ")");
            v = *value;
            return true;
        }
        if (s.find("${") == std::string::npos) return true;
        std::string text;
        // For "p.${product}.x" with product "apple", open is 2 and close is 11, so the name is the
        // 7 characters from 4; at moves to 12 and the tail ".x" completes "p.apple.x".
        for (size_t at = 0; at < s.size();) {
            const size_t open = s.find("${", at);
            if (open == std::string::npos) {
                text += s.substr(at);
                break;
            }
            const size_t close = s.find('}', open);
            if (close == std::string::npos) return Fail(where + ": unclosed '${' in \"" + s + "\"");
            text += s.substr(at, open - at);
            const std::string name = s.substr(open + 2, close - open - 2);
            auto value = values.find(name);
            if (value == values.end())
                return Fail(where + ": '${" + name + "}' names no parameter (the template takes " +
                            ParamList(tpl) + ")");
            // Strings go in without quotes; other values go in as JSON text, so 3 gives "3" and
            // true gives "true".
            text += value->is_string() ? value->get<std::string>() : value->dump();
            at = close + 1;
        }
        v = std::move(text);
        return true;
    }

    // Held by reference: the label passed to the constructor must outlive the Expander.
    const std::string& file_;
    std::string* error_;
    std::map<std::string, Template, std::less<>> templates_;
};

}  // namespace

// Works in place, so a failure can leave doc partly expanded. Templates are read first and their
// key removed, then prefabs and objects are expanded, each starting at depth 0.
bool ExpandSceneTemplates(json& doc, const std::string& fileLabel, std::string* error) {
    if (!doc.is_object()) return true;  // the loader reports the shape
    Expander expander(fileLabel, error);
    if (auto t = doc.find("templates"); t != doc.end()) {
        if (!expander.ReadTemplates(*t)) return false;
        doc.erase(t);
    }
    // Entries of the wrong shape are passed over unchanged, without an error from here.
    if (auto p = doc.find("prefabs"); p != doc.end() && p->is_array())
        for (json& entry : *p)
            if (entry.is_object())
                if (auto o = entry.find("object"); o != entry.end())
                    if (!expander.ExpandObject(*o, 0)) return false;
    if (auto o = doc.find("objects"); o != doc.end())
        if (!expander.ExpandList(*o, 0)) return false;
    return true;
}

}  // namespace sv

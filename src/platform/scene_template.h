// Scene templates: a scene file may declare object templates once and place copies of them, so a
// store of many alike shelves is a list of one-line uses rather than pages of near-copies. The
// expansion happens on the JSON, before the scene is built: the loader then sees plain objects.
//
//   "templates": [
//     { "id": "shelf",                         unique among the templates
//       "params": { "product": null,           null = must be given by every use
//                   "boards": 3 },             any other JSON = the default
//       "object": { ...object... } } ]         as in "objects"; may itself contain uses
//
//   use (wherever an object may stand: "objects", "children", a prefab's object):
//     { "use": "shelf", "id": "appleShelf",    the id is required; it becomes the root's id
//       "name": ..., "active": ..., "parent": ..., "persistentId": ..., "tag": ...,
//       "position": ..., "rotation": ..., "scale": ...,      replace the template root's
//       "components": [...], "children": [...],              appended to the root's
//       "with": { "product": "product.apple" } }
//
// Inside a template's object:
//   "$name"      a string that is exactly a parameter reference becomes the parameter's JSON value
//                (a number, a list, an object, a string ...)
//   "${name}"    inside a longer string is replaced by the value's text (a string as it is, any
//                other value as JSON): "Shelf ${product}"
//   "~local"     a local id: becomes "<instanceId>.local" wherever it is written (declaration
//                and references alike), so two copies never share an id; "~" alone is the
//                instance's own id (its root object). Locals are rewritten before the parameters
//                are put in, so a value given in "with" always means the caller's id.
//
// A use inside a template is expanded after the outer one, so it may take the outer parameters
// and locals: { "use": "board", "id": "~board1", "with": { "shelf": "~shelf" } } gives ids like
// "appleShelf.board1.space". Uses nest at most 16 deep (a template that uses itself fails).
//
// Errors name the file, the template and the instance:
//   Shopvale.json: use of template 'shelf' (appleShelf): missing parameter 'product'
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace sv {

// Expands every use in `doc` (a whole scene file) and removes its "templates". A file without
// templates or uses is left as it is. False, with the reason in `error`, on a bad template or use.
bool ExpandSceneTemplates(nlohmann::json& doc, const std::string& fileLabel, std::string* error);

}  // namespace sv

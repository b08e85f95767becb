// Scene files: builds a Scene's objects, components and prefabs from JSON.
//
// The caller has called scene.BeginLoad() on a fresh Scene. On success it calls FinishLoad(),
// which wakes everything in execution order; on failure it discards the Scene: the loader wakes
// nothing, so no component callback has run.
//
// File shape (every key not listed here is an error):
//
//   { "scene": "Shopvale",            name, for people reading the file (optional)
//     "version": 1,                   optional; only 1 is understood
//     "templates": [                  optional; expanded before anything is built
//       { "id": "shelf", "params": { "product": null, "boards": 3 }, "object": { ...object... } } ],
//     "prefabs": [                    optional
//       { "id": "CustomerPrefab", "object": { ...object... } } ],
//     "objects": [ { ...object... } ] }
//
//   object:
//     { "id": "bootstrap",            optional; needed to be referred to
//       "name": "Bootstrap",          default: the id, else "GameObject"
//       "active": true,               default true
//       "parent": "someObjectId",     top-level objects only: any object id of the file,
//                                     earlier or later (the local pose is kept)
//       "persistentId": "save-id",    optional, unique in the scene (the save store's key)
//       "tag": "Player",              optional
//       "position": [0, 0, 0],        local, metres
//       "rotation": [0, 90, 0],       local, Euler degrees (or a quaternion [x, y, z, w])
//       "scale": [1, 1, 1],           local
//       "components": [
//         { "type": "BootstrapManager",   a registered component class (not an asset class)
//           "id": "bootMgr",              optional
//           "enabled": true,              default true
//           "fields": { "_initList": ["gmComp", "soundsObj"] } } ],   see json_fields.h
//       "children": [ ...objects... ] }
//
// Ids: one namespace for the objects, components and prefabs of the file, and they may not
// repeat a data-asset id either. A reference (see json_fields.h) may name any id of the file,
// earlier or later, or a data asset; a prefab id gives the scene's Prefab.
//
// Prefabs: the "object" is a template with its own ids (they may not repeat the file's ids; two
// prefabs may use the same ones). Each Instantiate builds a new copy in which the prefab's ids
// name the parts of that copy, while other ids name the scene's objects and components, assets
// and prefabs. Prefabs are built once at load, unwoken, so their errors are load errors too.
//
// Templates (scene_template.h): wherever an object may stand, a use
//     { "use": "shelf", "id": "appleShelf", "position": [...], "with": { "product": "p.apple" } }
// becomes a copy of the template's object with the id "appleShelf": "$product" strings take the
// given JSON value (or the default; a null default must be given), "${product}" inside longer
// strings takes its text, and the template's local ids "~board1" become "appleShelf.board1" in
// declarations and references alike. The use's name/active/parent/persistentId/tag/position/
// rotation/scale replace the root's, its components and children are appended. Uses nest.
//
// Errors name the file, the object, the component and the field:
//   Shopvale.json: object 'Bootstrap' (bootstrap), component BootstrapManager,
//   field '_initList[1]': dangling reference 'nope'
#pragma once

#include <string>
#include <string_view>

namespace sv {

class AssetDatabase;
class Scene;

// `fileLabel` names the file in error messages ("Shopvale.json"). The scene keeps a reference to
// `assets` for its prefabs: the database must outlive the scene.
bool LoadSceneJson(Scene& scene, std::string_view json, std::string_view fileLabel,
                   AssetDatabase& assets, std::string* error);

// Reads the file and loads it as LoadSceneJson does; errors are labelled with the file name.
bool LoadSceneFile(Scene& scene, const std::string& path, AssetDatabase& assets,
                   std::string* error);

}  // namespace sv

// CollectibleSO: the immutable definition of one product kind (a data asset under assets/data/).
//
// A definition names the kind by its code, gives the size, price and weight of one copy, its
// categories, how a copy may be turned when it is placed, and the meshes of a copy. Nothing in it
// changes at run time.
//
// Item template. Data assets load before any scene, so a definition cannot point at a scene
// prefab. Instead each definition owns a code-built template (an sv::CodePrefab, created on the
// first call of Collectible() and kept for the life of the definition) that builds:
//
//   root "<TextName>"        Collectible (_colSO = this definition)
//                            BoxCollider, size = Size(), centre (0, Size().y / 2, 0), disabled
//                            Rigidbody, kinematic, no gravity
//     child "Renderer"       at local (0, Size().y / 2, 0): MeshRenderer with Mesh() and the
//                            clean material of CollectiblesManager (when one is registered)
//
// so the item's origin is the centre of the bottom face of its size box and containers can stack
// items by their bottoms. Copies come from the object pool: Spawn() takes one.
//
// File fields (all optional except _name; defaults below):
//   _name (code, number)   _textName   _langKey   _types (list of category numbers)
//   _size [x, y, z]        _price      _weight    _yAngleRange (degrees, 0..180)
//   _axis ("No" | "TwoWay" | "FourWay")           _mesh (Mesh id)   _meshCollider (Mesh id)
// OnLoaded fills an empty _textName from the code, an empty _meshCollider from _mesh, and logs
// (and repairs) an unknown code, a negative size, price or weight, or an angle range outside
// 0..180.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/math.h"
#include "platform/prefab.h"
#include "platform/reflect.h"
#include "products/collectible_types.h"

namespace sv {
class Mesh;
class Transform;
}  // namespace sv

namespace shopvale {

class Collectible;

class CollectibleSO : public sv::Asset {
    SV_ASSET(CollectibleSO)
public:
    CollectibleSO();
    ~CollectibleSO() override;

    static void Reflect(sv::FieldTable<CollectibleSO>& t);
    void OnLoaded() override;

    // The template copies are made from (built on first use, see above). Never nullptr.
    sv::Prefab* Collectible();
    CollectibleName Name() const { return _name; }
    const std::string& TextName() const { return _textName; }
    const std::string& LangKey() const { return _langKey; }
    const std::vector<CollectibleType>& Types() const { return _types; }
    // Extent of one copy in world units: x = width, y = height, z = depth.
    sv::Vector3 Size() const { return _size; }
    float Price() const { return _price; }
    float Weight() const { return _weight; }
    // Half-width in degrees of the random yaw added to each placed copy [0, 180].
    float YAngleRange() const { return _yAngleRange; }
    CollectibleRotateAxis Axis() const { return _axis; }
    sv::Mesh* Mesh() const { return _mesh; }
    sv::Mesh* MeshCollider() const { return _meshCollider; }
    // size.x * size.y * size.z, cubic world units.
    float Volume() const { return _size.x * _size.y * _size.z; }

    // Fills an empty _textName with the code's name ("Croissant"); keeps a set one.
    void SetName();

    // Takes a copy from the object pool at a world pose, under `parent` (scene root when
    // nullptr). The pool cleans it (OnTakenFromPool). nullptr when no pool/scene is running.
    shopvale::Collectible* Spawn(sv::Vector3 position, sv::Quaternion rotation,
                                 sv::Transform* parent = nullptr);

private:
    // Builds one instance of the template (the CodePrefab's builder).
    sv::GameObject* BuildInstance(sv::Scene& scene, sv::Transform* parent);

    std::unique_ptr<sv::CodePrefab> _collectible;  // the template, created on first use
    CollectibleName _name = CollectibleName::Default;
    std::string _textName;
    std::string _langKey;
    std::vector<CollectibleType> _types;
    sv::Vector3 _size{0, 0, 0};
    float _price = 0;
    float _weight = 0;
    float _yAngleRange = 0;
    CollectibleRotateAxis _axis = CollectibleRotateAxis::No;
    sv::Mesh* _mesh = nullptr;
    sv::Mesh* _meshCollider = nullptr;
};

}  // namespace shopvale

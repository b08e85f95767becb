// Display shelves: a container whose capacity is a set of places cut from its boards for the size
// of its current product. Each board (ShelfSpace) is split into a grid of equal cells, one place
// (ShelfPlace) per cell, and every item sits on its own place. Switching the product rebuilds the
// places, so the same shelf holds many small items or a few large ones. Places are ordered so the
// shelf fills from the far side: the place farthest from the interaction point fills first.
//
// Sections: 1. ShelfPlace  2. ShelfSpace  3. Shelf  4. marker requests
//
// Places are pooled objects. A board takes them from its `_shelfPlacePrefab` (a prefab of the scene
// file with a ShelfPlace on its root), or, when the scene names none, from the built-in place
// template (ShelfPlace::DefaultPrefab: an empty object carrying a ShelfPlace).
//
// A shelf is also unlockable: locked, its component and collider are disabled, so it is neither
// registered with the LevelManager nor ticked; Unlock(true) switches both on and asks for a marker.
#pragma once

#include <string_view>
#include <vector>

#include "core/interfaces.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "products/collector.h"

namespace sv {
class Collider;
class Prefab;
class Scene;
}  // namespace sv

namespace shopvale {

class Shelf;

// ---------------------------------------------------------------------------------------------
// 1. ShelfPlace — one slot of a shelf, on a pooled object. Remembers the item resting on it; the
// item is parented under the place and animated to the place's origin.
// ---------------------------------------------------------------------------------------------
class ShelfPlace : public sv::Component {
    SV_COMPONENT(ShelfPlace)
public:
    // Id of the built-in place template in the scene's prefab list.
    static constexpr std::string_view kDefaultPrefabId = "shopvale.ShelfPlace";

    uint8_t Ticks() const override { return 0; }
    // Room for the one item it will hold, made when the place is built rather than when the
    // first item lands on it (in the middle of play).
    void Awake() override { transform()->ReserveChildren(transform()->childCount() + 1); }
    // Pool notifications: a place handed out or parked again holds nothing.
    void OnTakenFromPool() override { _storedItem.Reset(); }
    void OnReturnedToPool() override { _storedItem.Reset(); }

    // Stores `item` and parents it under this place, keeping its world pose. Returns it.
    Collectible* AddItem(Collectible* item);
    // Forgets the stored item and returns it (nullptr when there was none).
    Collectible* RemoveItem();

    // The stored item, or nullptr when there is none or it no longer exists.
    Collectible* StoredItem() const;
    // True when the stored item is missing (none, destroyed or being destroyed).
    bool IsEmpty() const { return StoredItem() == nullptr; }

    // The scene's built-in place template, added to the scene on first use.
    static sv::Prefab* DefaultPrefab(sv::Scene& scene);

private:
    sv::Handle<Collectible> _storedItem;
};

// ---------------------------------------------------------------------------------------------
// 2. ShelfSpace — one board of a shelf. Its origin is the centre of the board's bottom face.
// ---------------------------------------------------------------------------------------------
class ShelfSpace : public sv::Component {
    SV_COMPONENT(ShelfSpace)
public:
    // File fields: _spaceSize, _shelfPlacePrefab, _maxItemsX.
    static void Reflect(sv::FieldTable<ShelfSpace>& t);

    uint8_t Ticks() const override { return 0; }

    void SetShelf(Shelf* shelf) { _shelf = shelf; }
    // Cuts the board into places for items of `size`: nx = floor(width / size.x) (at most
    // _maxItemsX when that is >= 1), nz = floor(depth / size.z); one layer, height ignored.
    // With `generate`, takes nx x nz places from the pool under this board, each centred in its
    // equal cell, and appends them to `shelf` (x outer, z inner). Returns nx x nz either way.
    // A size that is not positive in x or z gives no places.
    int GenerateShelfPlaces(sv::Vector3 size, Shelf* shelf, bool generate);

    Shelf* OwnerShelf() const { return _shelf; }
    sv::Vector3 SpaceSize() const { return _spaceSize; }
    int MaxItemsX() const { return _maxItemsX; }
    sv::Prefab* ShelfPlacePrefab() const { return _shelfPlacePrefab; }

    // Set-up from code (tools, tests); the scene file normally configures these.
    void Configure(sv::Vector3 spaceSize, int maxItemsX, sv::Prefab* placePrefab = nullptr) {
        _spaceSize = spaceSize;
        _maxItemsX = maxItemsX;
        _shelfPlacePrefab = placePrefab;
    }

private:
    // Board extent, local units: x = width, y = height (unused), z = depth [Limit: >= 0].
    sv::Vector3 _spaceSize{0, 0, 0};
    // Template of one place; nullptr = the built-in one.
    sv::Prefab* _shelfPlacePrefab = nullptr;
    Shelf* _shelf = nullptr;
    // Most places across the width; 0 or less = no maximum.
    int _maxItemsX = 0;
};

// ---------------------------------------------------------------------------------------------
// 3. Shelf
// ---------------------------------------------------------------------------------------------
class Shelf : public Collector, public IUnlockable {
    SV_COMPONENT(Shelf)
public:
    // File fields: the container fields of Collector, plus shelfPlaces, _shelfSpaces, _collider,
    // _interactionMagnet, _center.
    static void Reflect(sv::FieldTable<Shelf>& t);

    // Binds the boards to this shelf, builds the places for the product, moves the magnet zone
    // to the interaction point; then the container's own set-up. Runs for locked shelves too.
    void Awake() override;

    // --- Collector overrides -------------------------------------------------------------------
    int Limit() const override { return static_cast<int>(shelfPlaces.size()); }
    int DisplayValue() const override { return Count(); }
    // The first empty place takes the item (parented under it, world pose kept). Should there be
    // none (an add past the limit), the item rests on the shelf itself.
    void AddCollectibleToHierarchy(Collectible* item) override;
    // The place holding the item forgets it.
    void RemoveCollectibleFromHierarchy(Collectible* item) override;
    // Every item is animated to its own place's origin: the cursor stays at zero and the item's
    // animation window is not refreshed.
    void GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) override;
    // Rebuilds the places for the current product (see shelf.cpp). No boards: places kept.
    void RecalculateShelfPlaces() override;
    // Places an item of this size would get over all boards; nothing is built.
    int CalculateShelfPlacesCount(const Collectible* item) const override;
    void SetCollectorGUI(ICollectorMarker* gui) override { _colGUI = gui; }

    // --- IHoverable / IUnlockable --------------------------------------------------------------
    sv::Transform* GetTransform() const override { return transform(); }
    sv::Transform* Center() const override { return _center ? _center : transform(); }
    sv::GameObject* GetGameObject() const override { return gameObject(); }
    bool IsEnabled() const override { return enabled(); }
    void SetEnabled(bool value) override { sv::Component::SetEnabled(value); }
    // Collider and component enabled = value (registers or unregisters the shelf); when
    // unlocking, asks for a world marker with the current product.
    void Unlock(bool value) override;

    // --- Places ---------------------------------------------------------------------------------
    // The first place in fill order that holds nothing, or nullptr.
    ShelfPlace* GetEmptyShelfPlace() const;
    void AddShelfPlace(ShelfPlace* place) { shelfPlaces.push_back(place); }
    // The place an item rests on, or nullptr.
    ShelfPlace* PlaceOf(const Collectible* item) const;

    const std::vector<ShelfPlace*>& ShelfPlaces() const { return shelfPlaces; }
    const std::vector<ShelfSpace*>& ShelfSpaces() const { return _shelfSpaces; }
    sv::Collider* Collider() const { return _collider; }
    sv::Transform* InteractionMagnet() const { return _interactionMagnet; }

    // Set-up from code (tools, tests); the scene file normally configures these.
    std::vector<ShelfSpace*>& MutableShelfSpaces() { return _shelfSpaces; }
    void SetCollider(sv::Collider* collider) { _collider = collider; }
    void SetInteractionPoint(sv::Vector3 local) { _localInteractionPoint = local; }

    // The places, in fill order (farthest from the interaction point first).
    std::vector<ShelfPlace*> shelfPlaces;

private:
    std::vector<ShelfSpace*> _shelfSpaces;
    sv::Collider* _collider = nullptr;
    sv::Transform* _interactionMagnet = nullptr;
    sv::Transform* _center = nullptr;
};

// ---------------------------------------------------------------------------------------------
// 4. Marker requests. Unlocking a shelf or a generator asks the world-marker manager for a marker
// over the container, showing the container's product. The marker manager subscribes here; with
// nobody listening, no marker appears. (Listeners: (container, product or nullptr).)
// ---------------------------------------------------------------------------------------------
sv::Event<Collector*, CollectibleSO*>& DisplayUIRequested();

}  // namespace shopvale

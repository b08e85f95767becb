#include "products/shelf.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/pool.h"
#include "platform/prefab.h"
#include "platform/scene.h"
#include "products/collectible.h"
#include "products/collectible_so.h"

namespace shopvale {

SV_REGISTER_COMPONENT(ShelfPlace);
SV_REGISTER_COMPONENT(ShelfSpace);
SV_REGISTER_COMPONENT(Shelf);

sv::Event<Collector*, CollectibleSO*>& DisplayUIRequested() {
    static sv::Event<Collector*, CollectibleSO*> requests;
    return requests;
}

// ---------------------------------------------------------------------------------------------
// ShelfPlace
// ---------------------------------------------------------------------------------------------

Collectible* ShelfPlace::AddItem(Collectible* item) {
    _storedItem = item;
    if (item) item->transform()->SetParent(transform(), true);
    return item;
}

Collectible* ShelfPlace::RemoveItem() {
    Collectible* item = StoredItem();
    _storedItem.Reset();
    return item;
}

Collectible* ShelfPlace::StoredItem() const {
    Collectible* item = _storedItem.Get();
    if (!item || item->destroyPending() || item->gameObject()->destroyPending()) return nullptr;
    return item;
}

sv::Prefab* ShelfPlace::DefaultPrefab(sv::Scene& scene) {
    if (sv::Prefab* existing = scene.FindPrefab(kDefaultPrefabId)) return existing;
    auto prefab = std::make_unique<sv::CodePrefab>(
        std::string(kDefaultPrefabId), [](sv::Scene& s, sv::Transform* parent) {
            sv::GameObject* go = s.CreateGameObject("ShelfPlace", parent);
            go->AddComponent<ShelfPlace>();
            return go;
        });
    return scene.AddPrefab(std::move(prefab));
}

// ---------------------------------------------------------------------------------------------
// ShelfSpace
// ---------------------------------------------------------------------------------------------

void ShelfSpace::Reflect(sv::FieldTable<ShelfSpace>& t) {
    t.Field("_spaceSize", &ShelfSpace::_spaceSize);
    t.Field("_shelfPlacePrefab", &ShelfSpace::_shelfPlacePrefab);
    t.Field("_maxItemsX", &ShelfSpace::_maxItemsX);
}

namespace {

// floor(extent / step) as a place count; a non-positive step or extent (or a result that is not
// a finite number) gives none.
int CellsAlong(float extent, float step) {
    if (!(step > 0) || !(extent > 0)) return 0;
    const float cells = std::floor(extent / step);
    if (!std::isfinite(cells) || cells < 1) return 0;
    // A board holds at most a few hundred items; the clamp only keeps the cast defined.
    return static_cast<int>(std::min(cells, 1.0e6f));
}

}  // namespace

int ShelfSpace::GenerateShelfPlaces(sv::Vector3 size, Shelf* shelf, bool generate) {
    _shelf = shelf;
    int nx = CellsAlong(_spaceSize.x, size.x);
    if (_maxItemsX >= 1) nx = std::min(nx, _maxItemsX);
    const int nz = CellsAlong(_spaceSize.z, size.z);
    const int count = nx * nz;
    if (count < 1 || !generate || nx < 1 || !shelf) return count;

    sv::Prefab* prefab = _shelfPlacePrefab ? _shelfPlacePrefab : ShelfPlace::DefaultPrefab(*scene());
    const float cellX = _spaceSize.x / static_cast<float>(nx);
    const float cellZ = _spaceSize.z / static_cast<float>(nz);
    sv::ObjectPool& pool = sv::ObjectPool::Get();
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < nz; ++j) {
            sv::GameObject* go = pool.Take(prefab, transform());
            if (!go) {
                sv::Log::Warn("ShelfSpace '{}': the place template could not be built", gameObject()->name());
                return count;
            }
            auto* place = go->GetComponent<ShelfPlace>();
            if (!place) {
                // A template without a place component still works; the object keeps the one
                // added here for every later use.
                sv::Log::Warn("ShelfSpace '{}': place template '{}' has no ShelfPlace; adding one",
                              gameObject()->name(), prefab->id());
                place = go->AddComponent<ShelfPlace>();
            }
            go->transform()->SetLocalPosition({cellX * (static_cast<float>(i) + 0.5f) - _spaceSize.x / 2, 0,
                                               cellZ * (static_cast<float>(j) + 0.5f) - _spaceSize.z / 2});
            shelf->AddShelfPlace(place);
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Shelf
// ---------------------------------------------------------------------------------------------

void Shelf::Reflect(sv::FieldTable<Shelf>& t) {
    ReflectCollector(t);
    t.Field("shelfPlaces", &Shelf::shelfPlaces);
    t.Field("_shelfSpaces", &Shelf::_shelfSpaces);
    t.Field("_collider", &Shelf::_collider);
    t.Field("_interactionMagnet", &Shelf::_interactionMagnet);
    t.Field("_center", &Shelf::_center);
}

void Shelf::Awake() {
    for (ShelfSpace* space : _shelfSpaces)
        if (space) space->SetShelf(this);
    RecalculateShelfPlaces();
    if (_interactionMagnet) _interactionMagnet->SetPosition(IntPoint());
    Collector::Awake();
}

void Shelf::AddCollectibleToHierarchy(Collectible* item) {
    if (ShelfPlace* place = GetEmptyShelfPlace()) {
        place->AddItem(item);
        return;
    }
    Collector::AddCollectibleToHierarchy(item);
}

void Shelf::RemoveCollectibleFromHierarchy(Collectible* item) {
    if (ShelfPlace* place = PlaceOf(item)) place->RemoveItem();
}

void Shelf::GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) {}

// Rebuild, in this order:
//   1. no boards: stop (the configured places stay);
//   2. every current place forgets its item and goes back to the pool;
//   3. the list is cleared;
//   4. no product: stop (no places, so the shelf counts as full);
//   5. every board generates its places for the product's size;
//   6. the places are ordered by world distance to the interaction point, farthest first (stable:
//      equal distances keep their generation order).
// Items still held while the places change (a product switch moves them out right after) are
// first parented to the shelf, so that parking a place never takes an item with it, and are then
// seated again on the new places in list order.
void Shelf::RecalculateShelfPlaces() {
    if (_shelfSpaces.empty()) return;

    for (ShelfPlace* place : shelfPlaces) {
        if (!place) continue;
        if (Collectible* item = place->RemoveItem()) item->transform()->SetParent(transform(), true);
        sv::ObjectPool::Get().Return(place->gameObject());
    }
    shelfPlaces.clear();
    if (!_mainCollectible) return;

    const sv::Vector3 size = _mainCollectible->Size();
    for (ShelfSpace* space : _shelfSpaces)
        if (space) space->GenerateShelfPlaces(size, this, true);

    const sv::Vector3 point = IntPoint();
    std::vector<std::pair<float, ShelfPlace*>> byDistance;
    byDistance.reserve(shelfPlaces.size());
    for (ShelfPlace* place : shelfPlaces)
        byDistance.emplace_back(sv::Vector3::Distance(place->transform()->position(), point), place);
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < byDistance.size(); ++i) shelfPlaces[i] = byDistance[i].second;

    // Room for a full shelf, so that filling it does not allocate.
    _objects.reserve(shelfPlaces.size());
    _projObjects.reserve(shelfPlaces.size());
    for (Collectible* item : _objects)
        if (ShelfPlace* place = GetEmptyShelfPlace()) place->AddItem(item);
}

int Shelf::CalculateShelfPlacesCount(const Collectible* item) const {
    if (!item) return 0;
    int total = 0;
    for (ShelfSpace* space : _shelfSpaces)
        if (space) total += space->GenerateShelfPlaces(item->Size(), const_cast<Shelf*>(this), false);
    return total;
}

void Shelf::Unlock(bool value) {
    if (_collider) _collider->SetEnabled(value);
    SetEnabled(value);
    if (value) DisplayUIRequested().Invoke(this, _mainCollectible);
}

ShelfPlace* Shelf::GetEmptyShelfPlace() const {
    for (ShelfPlace* place : shelfPlaces)
        if (place && place->IsEmpty()) return place;
    return nullptr;
}

ShelfPlace* Shelf::PlaceOf(const Collectible* item) const {
    if (!item) return nullptr;
    for (ShelfPlace* place : shelfPlaces)
        if (place && place->StoredItem() == item) return place;
    return nullptr;
}

}  // namespace shopvale

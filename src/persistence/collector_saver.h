// CollectorSaver: keeps a container's product kind and item count in two saved fields, and
// rebuilds the items from them when the scene loads (or when the stage holding the container
// opens).
//
//   countedCollectibles   mirrors the container's Count (its OnObjectsChange event)
//   _collectibleName      mirrors its main product (MainCollectibleChanged), as the kind's code
//
// Restore, on the first enable with a container: a known saved kind becomes the container's main
// product and min(Limit, countedCollectibles) items of it are taken from the pool and added, then
// laid out at once. The shoppers' product counter follows the additions by itself (the
// LevelManager counts a shopper-facing container's ObjectAdded), so it stays exact. A kind the
// catalogue does not know restores nothing. Put this component after its container on the object.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"
#include "products/collectible_types.h"

namespace shopvale {

class Collector;
class CollectibleSO;

class CollectorSaver : public sv::Component {
    SV_COMPONENT(CollectorSaver)
public:
    static void Reflect(sv::FieldTable<CollectorSaver>& t) {
        t.Field("_collector", &CollectorSaver::_collector);
        t.Field("countedCollectibles", &CollectorSaver::countedCollectibles).Saved();
        t.Field("_collectibleName", &CollectorSaver::_collectibleName).Saved();
    }

    // After the containers (which register with the LevelManager in their OnEnable).
    int ExecutionOrder() const override { return 100; }
    uint8_t Ticks() const override { return 0; }
    // Takes the Collector on the same object when none is set.
    void Awake() override;
    // Restores once, then mirrors the container. Without a container, removes its own object.
    void OnEnable() override;
    // Restores here instead when the container had not woken yet at OnEnable.
    void Start() override;
    void OnDestroy() override;

    // Listeners of the container's events.
    void ObjectsChanged(int value, int display);
    void CollectibleChanged(CollectibleSO* collectible);

    Collector* TargetCollector() const { return _collector; }
    CollectibleName SavedCollectibleName() const { return _collectibleName; }

    int countedCollectibles = 0;

private:
    void Restore();
    void Subscribe();

    Collector* _collector = nullptr;
    CollectibleName _collectibleName = CollectibleName::Default;
    bool _restored = false;
    sv::Handle<Collector> _subscribedTo;
};

}  // namespace shopvale

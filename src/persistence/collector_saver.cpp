#include "persistence/collector_saver.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/pool.h"
#include "platform/scene.h"
#include "products/collectible.h"
#include "products/collectible_so.h"
#include "products/collectibles_manager.h"
#include "products/collector.h"

namespace shopvale {

SV_REGISTER_COMPONENT(CollectorSaver);

void CollectorSaver::Awake() {
    if (!_collector) _collector = GetComponent<Collector>();
}

void CollectorSaver::OnEnable() {
    if (!_collector) {
        scene()->Destroy(gameObject());
        return;
    }
    // A container listed after this component has not built its places yet; wait for Start.
    if (!_restored && _collector->awake()) Restore();
    Subscribe();
}

void CollectorSaver::Start() {
    if (!_restored && _collector && _collector->awake()) Restore();
}

void CollectorSaver::OnDestroy() {
    // The handle is asked instead of _collector because the container may be destroyed first; it
    // then gives null and there is nothing left to unsubscribe from.
    if (Collector* c = _subscribedTo.Get()) {
        c->OnObjectsChange.RemoveListener(this, &CollectorSaver::ObjectsChanged);
        c->MainCollectibleChanged.RemoveListener(this, &CollectorSaver::CollectibleChanged);
    }
    _subscribedTo.Reset();
}

void CollectorSaver::Subscribe() {
    // Once: a listener added twice would run twice.
    if (_subscribedTo.Is(_collector)) return;
    _collector->OnObjectsChange.AddListener(this, &CollectorSaver::ObjectsChanged);
    _collector->MainCollectibleChanged.AddListener(this, &CollectorSaver::CollectibleChanged);
    _subscribedTo = _collector;
}

void CollectorSaver::ObjectsChanged(int value, int) {
    countedCollectibles = value;
}

void CollectorSaver::CollectibleChanged(CollectibleSO* collectible) {
    // A null product leaves the last known kind in the field.
    if (collectible) _collectibleName = collectible->Name();
}

void CollectorSaver::Restore() {
    // Once per life: enabling again (a stage closed and reopened) must not add the items twice.
    _restored = true;
    if (_collectibleName != CollectibleName::Default) {
        CollectiblesManager* catalogue = CollectiblesManager::I();
        CollectibleSO* definition =
            catalogue ? catalogue->GetCollectible(_collectibleName) : nullptr;
        if (!definition) {
            sv::Log::Warn(
                "CollectorSaver '{}': saved product {} is not in the catalogue; nothing restored",
                gameObject()->name(), static_cast<int32_t>(_collectibleName));
        } else if (!_collector->SetMainCollectible(definition, true)) {
            sv::Log::Warn(
                "CollectorSaver '{}': the container does not take saved product {}; nothing "
                "restored",
                gameObject()->name(), static_cast<int32_t>(_collectibleName));
        } else {
            const int n = std::min(_collector->Limit(), countedCollectibles);
            sv::Transform* parent = _collector->transform();
            for (int i = 0; i < n; ++i) {
                Collectible* item =
                    definition->Spawn(parent->position(), parent->rotation(), parent);
                if (!item) break;
                if (!_collector->AddCollectible(item, /*force=*/true, /*playSound=*/false,
                                                /*ignoreLimits=*/false)) {
                    // Refused (full by weight, say): the copy goes back rather than lying about.
                    sv::ObjectPool::Get().Return(item->gameObject());
                    break;
                }
            }
            _collector->UpdateCollectiblesPosition(true);
        }
    }
    if (CollectibleSO* main = _collector->MainCollectible()) _collectibleName = main->Name();
}

}  // namespace shopvale

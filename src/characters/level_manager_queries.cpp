// The registry's answers to "where next?" for workers, shoppers and thieves. The rules and scores
// are listed with the declarations in level_manager.h.
#include <algorithm>

#include "products/level_manager.h"
#include "characters/upgrade_levels.h"
#include "checkout/cashbox.h"
#include "core/extensions.h"
#include "platform/random.h"
#include "products/collectible.h"
#include "products/collector.h"

namespace shopvale {

namespace {

// The lists of a store stay small; reserving once keeps the queries from allocating later.
constexpr size_t kScratchCapacity = 64;

// Reserving only ever raises the capacity, and clear() keeps it, so later calls find the room
// ready. A list that outgrows 64 entries still works: the vector grows by itself and keeps the
// larger buffer.
template <class T>
void Warm(std::vector<T>& list) {
    if (list.capacity() < kScratchCapacity) list.reserve(kScratchCapacity);
}

// Appends in ascending score; equal scores keep the order they came in (a stable insertion sort
// that needs no buffer, unlike std::stable_sort).
template <class Scored>
void InsertSorted(std::vector<Scored>& list, Scored entry) {
    // The push only makes room at the end; entry is a by-value copy, so it survives while the
    // shift below overwrites slots.
    list.push_back(entry);
    size_t i = list.size() - 1;
    // The strict comparison stops behind an equal score, which is what keeps ties in arrival
    // order: 2 inserted into 1, 2, 3 lands after the existing 2.
    while (i > 0 && entry.score < list[i - 1].score) {
        list[i] = list[i - 1];
        --i;
    }
    list[i] = entry;
}

// Compares kinds by scanning the items held, so an empty container answers false.
bool Holds(const Collector* c, CollectibleName kind) {
    for (const Collectible* item : c->Objects())
        if (item->Name() == kind) return true;
    return false;
}

}  // namespace

// Works in two passes: rank the shelves, then walk them best first until one has a source holding
// a kind it accepts. Both outputs are written together just before the true return, so a caller
// never sees only one set.
bool LevelManager::GetWorkerTaskCollectors(sv::Vector3 position, Collector*& input,
                                           Collector*& output) {
    input = nullptr;
    output = nullptr;
    Warm(_taskOutputs);
    Warm(_taskInputs);

    _taskOutputs.clear();
    for (Collector* shelf : _requiredFullShelfs) {
        // Both tests must hold to skip. A shelf that passes only one stays a candidate, ranked by
        // its projected fill.
        if (shelf->WillBeFull() && shelf->IsFull()) continue;
        const float fill =
            static_cast<float>(shelf->ProjCount()) / static_cast<float>(shelf->Limit());
        // With both multipliers at 1, a shelf projected at 3 of 10 with one assigned worker, 2
        // units away, scores 0.3 + 1 + 2 = 3.3. Distance is in world units, so it easily outweighs
        // the fill.
        const float score =
            fill + AssignerWorkerMultiplier * static_cast<float>(shelf->AssignedWorkers().size()) +
            AssignerDistanceMultiplier * sv::Vector3::Distance(shelf->WorkerIntPoint(), position);
        InsertSorted(_taskOutputs, ScoredCollector{score, shelf});
    }

    for (const ScoredCollector& out : _taskOutputs) {
        const sv::Vector3 target = out.collector->WorkerIntPoint();
        // Kinds are tried in the shelf's own order, and the first that has a source wins. A closer
        // source for a later kind is not considered.
        for (CollectibleName kind : out.collector->DefinedAcceptedCollectibles()) {
            _taskInputs.clear();
            for (Collector* source : _workersCanTake) {
                if (source->IsEmpty() || !source->CanInteractWithCollectibleName(kind)) continue;
                const sv::Vector3 from = source->WorkerIntPoint();
                // A source 3 units from the worker and 4 from the shelf scores 7.
                const float trip =
                    sv::Vector3::Distance(from, target) + sv::Vector3::Distance(from, position);
                InsertSorted(_taskInputs, ScoredCollector{trip, source});
            }
            for (const ScoredCollector& in : _taskInputs) {
                // What the source holds now; items on their way to it do not count.
                if (!Holds(in.collector, kind)) continue;
                input = in.collector;
                output = out.collector;
                return true;
            }
        }
    }
    return false;
}

Collector* LevelManager::GetWorkerCollectorFor(const Collectible* collectible,
                                               const sv::Transform* worker) const {
    // No item at all is treated like a fallen one and leads to a trash can.
    if (!collectible || collectible->Fallen()) return GetWorkerTrashCan(worker);
    const sv::Vector3 at = worker ? worker->position() : sv::Vector3::zero();
    Collector* best = nullptr;
    float bestDistance = 0;
    for (Collector* shelf : _requiredFullShelfs) {
        // Projected fullness alone rules a shelf out here, unlike in the task search, because the
        // item must still fit on arrival.
        if (!shelf->CanInteractWithCollectible(collectible) || shelf->WillBeFull()) continue;
        const float d = sv::Vector3::Distance(shelf->WorkerIntPoint(), at);
        // Testing best first lets the first candidate in whatever its distance, since bestDistance
        // starts at 0. On a tie the earlier shelf stays.
        if (!best || d < bestDistance) {
            best = shelf;
            bestDistance = d;
        }
    }
    return best ? best : GetWorkerTrashCan(worker);
}

Collector* LevelManager::GetWorkerTrashCan(const sv::Transform* from) const {
    // Without a transform, distances are measured from the world origin, so a trash can is still
    // found.
    const sv::Vector3 at = from ? from->position() : sv::Vector3::zero();
    Collector* best = nullptr;
    float bestDistance = 0;
    for (Collector* can : _trashCans) {
        const float d = sv::Vector3::Distance(can->IntPoint(), at);
        if (!best || d < bestDistance) {
            best = can;
            bestDistance = d;
        }
    }
    return best;
}

std::vector<CollectibleName> LevelManager::GetVisitorRandomAvailableCollectibles(int count) const {
    std::vector<CollectibleName> list;
    GetVisitorRandomAvailableCollectibles(count, list);
    return list;
}

void LevelManager::GetVisitorRandomAvailableCollectibles(int count,
                                                         std::vector<CollectibleName>& list) const {
    list.clear();
    if (count <= 0 || _availableCollectibles.empty()) return;
    const int kinds = static_cast<int>(_availableCollectibles.size());
    // The upper bound has to be exclusive: an index equal to kinds would read past the end.
    for (int i = 0; i < count; ++i)
        list.push_back(_availableCollectibles[static_cast<size_t>(sv::Random::Range(0, kinds))]);
}

Collector* LevelManager::VisitorGetCollectorToCollect(const std::vector<CollectibleName>& names) {
    if (names.empty()) return nullptr;
    Warm(_wantedKinds);
    _wantedKinds.clear();
    // Repeats are dropped so that a kind listed twice gets no better chance of being tried first
    // and is not searched twice.
    for (CollectibleName kind : names)
        if (std::find(_wantedKinds.begin(), _wantedKinds.end(), kind) == _wantedKinds.end())
            _wantedKinds.push_back(kind);
    ListExtensions::Shuffle(_wantedKinds);
    for (CollectibleName kind : _wantedKinds) {
        // This reorders the member list itself, so do not call this function while iterating
        // VisitorsCanTake(). The product counter does not depend on the order.
        ListExtensions::Shuffle(_visitorsCanTake);
        for (Collector* shelf : _visitorsCanTake)
            if (shelf->CanInteractWithCollectibleName(kind) && !shelf->IsEmpty()) return shelf;
    }
    return nullptr;
}

Cashbox* LevelManager::VisitorGetCashbox(sv::Vector3 position) const {
    Cashbox* best = nullptr;
    float bestScore = 0;
    for (Cashbox* cb : _cashboxes) {
        const float waiting =
            static_cast<float>(cb->VisitorsQueue().size() + cb->ProjVisitors().size());
        // A serving cashbox 200 units away with 3 shoppers scores 2 + 3 - 4 = 1 and beats an idle
        // one 50 units away with 1 shopper, at 0.5 + 1 = 1.5.
        const float score = sv::Vector3::Distance(position, cb->transform()->position()) / 100.0f +
                            waiting - (cb->CanServe() ? 4.0f : 0.0f);
        if (!best || score < bestScore) {
            best = cb;
            bestScore = score;
        }
    }
    return best;
}

Cashbox* LevelManager::WorkerGetCashbox(const WorkerStats& workerStats) const {
    for (Cashbox* cb : _cashboxes) {
        // Checked before the shoppers, so even a cashbox-only worker is not sent where no cashier
        // is needed.
        if (!cb->NeedServant()) continue;
        const bool shoppers = !cb->VisitorsQueue().empty() || !cb->ProjVisitors().empty();
        if (shoppers || workerStats._stayOnCashbox) return cb;
    }
    return nullptr;
}

}  // namespace shopvale

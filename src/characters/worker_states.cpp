#include "characters/worker_states.h"

#include <algorithm>

#include "products/level_manager.h"
#include "characters/workers_manager.h"
#include "checkout/cashbox.h"
#include "platform/time.h"
#include "products/collectible.h"
#include "products/collector.h"
#include "products/collider_triggerer.h"
#include "products/hands_collector.h"

namespace shopvale {

namespace {

sv::Vector3 Position(const AIPerson* bot) {
    return bot->transform()->position();
}

float DistanceTo(const AIPerson& bot, sv::Vector3 point) {
    return sv::Vector3::Distance(Position(&bot), point);
}

}  // namespace

// --- Tasks -----------------------------------------------------------------------------------

void WorkerGetTask::OnEnter() {
    // Goes first because it needs the output that it then clears. With input and cashbox cleared
    // too, TaskAborted holds until a Tick finds a job.
    bot->RemoveFromOutputCollectorWorkers();
    bot->SetInput(nullptr);
    bot->SetCashbox(nullptr);
    nextTime = sv::Time::time();
    WorkersManager* manager = WorkersManager::I();
    // Surplus staff leave when they come for a new task: with a maximum of 2 and 3 employed, the
    // worker entering here goes back to the pool, its links already released.
    if (manager && manager->BotsMaxCount() < manager->BotsCount()) {
        bot->SetBotActive(false);
        manager->DequeueBot(bot);
    }
}

void WorkerGetTask::Tick() {
    // A worker that just left the store takes no task (its tick still finishes this frame).
    if (!bot->InStore()) return;
    const double now = sv::Time::time();
    if (now < nextTime) return;
    nextTime = now + kSearchPeriod;
    LevelManager* registry = LevelManager::I();
    if (!registry) return;
    // A cashbox in need comes before restocking, and the return keeps a worker from holding both
    // jobs.
    if (Cashbox* cb = registry->WorkerGetCashbox(bot->Stats())) {
        // Both sides are set: the transitions read the worker's cashbox, while
        // WorkerMoveToCashbox::OnExit compares the cashbox's worker.
        cb->AssignWorker(bot);
        bot->SetCashbox(cb);
        return;
    }
    Collector* input = nullptr;
    Collector* output = nullptr;
    if (registry->GetWorkerTaskCollectors(Position(bot), input, output)) {
        bot->SetInput(input);
        bot->SetOutput(output);
        // Taken back by RemoveFromOutputCollectorWorkers, which therefore has to run before output
        // is replaced or cleared.
        output->AssignedWorkers().push_back(bot);
    }
}

// --- Restocking ------------------------------------------------------------------------------

void MoveToInputCollector::OnEnter() {
    if (Collector* source = _bot->Input()) _bot->SetDestination(source->WorkerIntPoint());
}

void CollectResources::OnEnter() {
    bot->ReachedDestination();
}

void CollectResources::Tick() {
    Collector* input = bot->Input();
    Collector* output = bot->Output();
    if (!input || !output) {
        bot->SetInput(nullptr);
        bot->SetOutput(nullptr);
        return;
    }
    // Enough is already on its way to the shelf. The call clears output as well, so with input
    // gone and no cashbox TaskAborted holds.
    if (output->WillBeFull()) {
        bot->RemoveFromOutputCollectorWorkers();
        bot->SetInput(nullptr);
        return;
    }
    HandsCollector* hands = bot->Col();
    if (!hands) return;
    // Each item is announced as it is picked up, so the shelf's expected stock grows with the load
    // and not all at once at the end.
    if (Collectible* moved = hands->MoveFrom(input, false, true, false))
        output->MutableProjObjects().push_back(moved);
}

void MoveToOutputCollector::OnEnter() {
    if (Collector* shelf = bot->Output()) bot->SetDestination(shelf->WorkerIntPoint());
}

// Withdraws the announcements just before PlaceResources moves the items, so that none counts both
// as incoming and as on the shelf. Output and the assignment stay, since placing still needs them.
void MoveToOutputCollector::OnExit() {
    Collector* shelf = bot->Output();
    HandsCollector* hands = bot->Col();
    if (!shelf || !hands) return;
    std::vector<Collectible*>& incoming = shelf->MutableProjObjects();
    for (Collectible* item : hands->Objects()) {
        auto it = std::find(incoming.begin(), incoming.end(), item);
        if (it != incoming.end()) incoming.erase(it);
    }
}

void PlaceResources::OnEnter() {
    bot->ReachedDestination();
}

void PlaceResources::Tick() {
    Collector* shelf = bot->Output();
    HandsCollector* hands = bot->Col();
    // The shelf pulls from the hands, one call per tick, until a condition ends the state.
    if (shelf && hands) shelf->MoveFrom(hands, false, true, false);
}

void PlaceResources::OnExit() {
    // The shelf is released even if items are left in the hands.
    bot->RemoveFromOutputCollectorWorkers();
    bot->SetInput(nullptr);
    timer = 0;
}

void WorkerFindShelfToDumpItems::OnEnter() {
    bot->RemoveFromOutputCollectorWorkers();
    // Due at once; later searches wait out kSearchPeriod.
    nextTime = sv::Time::time();
}

void WorkerFindShelfToDumpItems::Tick() {
    const double now = sv::Time::time();
    if (now < nextTime) return;
    nextTime = now + kSearchPeriod;
    HandsCollector* hands = bot->Col();
    if (!hands || hands->Objects().empty()) return;
    LevelManager* registry = LevelManager::I();
    // The first item in the hands decides the shelf for the whole load.
    Collector* place =
        registry ? registry->GetWorkerCollectorFor(hands->Objects().front(), bot->transform())
                 : nullptr;
    // The search repeats while the worker walks, and each answer replaces the last. A null result
    // clears the target, so ReachedOutputShelf cannot hold.
    bot->SetOutput(place);
    if (place) bot->SetDestination(place->WorkerIntPoint());
}

// --- Cashier ---------------------------------------------------------------------------------

void WorkerMoveToCashbox::OnEnter() {
    bot->RemoveFromOutputCollectorWorkers();
    Cashbox* cb = bot->GetCashbox();
    if (cb && cb->Checker()) bot->SetDestination(cb->Checker()->WorkerIntPoint());
}

void WorkerMoveToCashbox::Tick() {
    Cashbox* cb = bot->GetCashbox();
    if (!cb || !cb->Checker()) return;
    // The body is turned only near the post; further away its rotation is left alone.
    if (DistanceTo(*bot, cb->Checker()->WorkerIntPoint()) >= kTurnDistance) return;
    const sv::Transform* facing = cb->Triggerer() ? cb->Triggerer()->transform() : cb->transform();
    sv::Transform* body = bot->transform();
    const sv::Quaternion target =
        sv::Quaternion::LookRotation(facing->forward(), sv::Vector3::up());
    // Each tick covers a share of the turn that remains, so it slows towards the end: a product of
    // 0.1 closes about a tenth of the gap.
    body->SetRotation(
        sv::Quaternion::Nlerp(body->rotation(), target, sv::Time::deltaTime() * kTurnRate));
}

void WorkerMoveToCashbox::OnExit() {
    Cashbox* cb = bot->GetCashbox();
    if (!cb) return;
    // Only its own post: a counter already handed to someone else keeps its cashier.
    if (cb->Worker() == bot)
        cb->RemoveAssignedWorker();
    else
        bot->SetCashbox(nullptr);
}

// --- Conditions ------------------------------------------------------------------------------

namespace WorkerConditions {

bool Activated(const Worker& w) {
    return w.BotActivated();
}

bool HandsNotEmpty(const Worker& w) {
    return w.HandsCount() > 0;
}

bool HasCashboxDestination(const Worker& w) {
    return w.GetCashbox() != nullptr;
}

bool HasDestination(const Worker& w) {
    return w.Input() && w.Output();
}

bool TaskAborted(const Worker& w) {
    return !w.Input() && !w.Output() && !w.GetCashbox();
}

bool InputCollectorIsEmpty(const Worker& w) {
    return w.Input() && w.Input()->IsEmpty();
}

bool ReachedInputCollector(const Worker& w) {
    return w.Input() && DistanceTo(w, w.Input()->WorkerIntPoint()) < kReachedCollector;
}

// Any one reason is enough: full hands, an empty source, or a shelf that what is already on its
// way will fill. The hands may be empty in the last two cases.
bool CollectedEnoughResources(const Worker& w) {
    const HandsCollector* hands = w.Col();
    return (hands && hands->IsFull()) || (w.Input() && w.Input()->IsEmpty()) ||
           (w.Output() && w.Output()->WillBeFull());
}

bool ReachedOutputShelf(const Worker& w) {
    return w.Output() && DistanceTo(w, w.Output()->WorkerIntPoint()) < kReachedCollector;
}

// Also true with items in hand when the shelf has filled up meanwhile, as the walk no longer
// serves a purpose.
bool EmptyHands(const Worker& w) {
    return w.HandsCount() == 0 || (w.Output() && w.Output()->IsFull());
}

// Unlike RefillDone, this also catches a shelf with room that does not accept the first item in
// the hands.
bool RefillDoneNotEmptyHands(const Worker& w) {
    const Collector* shelf = w.Output();
    const HandsCollector* hands = w.Col();
    if (!shelf || !hands || hands->IsEmpty()) return false;
    return shelf->IsFull() || !shelf->CanInteractWithCollectible(hands->Objects().front());
}

bool RefillDone(const Worker& w) {
    return w.Output() && (w.Output()->IsFull() || w.HandsCount() == 0);
}

// Shoppers still on their way count too: with an empty queue and one approaching, the cashier
// stays. A cashbox-only worker never leaves by this condition.
bool QueueEmpty(const Worker& w) {
    const Cashbox* cb = w.GetCashbox();
    return cb && cb->VisitorsQueue().empty() && cb->ProjVisitors().empty() && !w.CashboxOnly();
}

}  // namespace WorkerConditions

}  // namespace shopvale

// Dirty items in the shipped store: a shopper who gives up while being served leaves its items
// fallen by the counter, dirty, and the rating's trash factor drops. The player who walks over
// them picks them up and bins them; a worker who comes to man the counter does the same and
// takes them to the nearest trash can on its own. Once they are binned the trash factor is
// back to 1.
#include <gtest/gtest.h>

#include "characters/visitor.h"
#include "characters/visitor_manager.h"
#include "characters/thief_manager.h"
#include "characters/worker.h"
#include "characters/workers_manager.h"
#include "products/level_manager.h"
#include "checkout/cashbox.h"
#include "economy/rating_manager.h"
#include "products/collectible.h"
#include "products/collectibles_manager.h"
#include "products/shelf.h"
#include "products/trash_can.h"
#include "shipped_store_session.h"

namespace shopvale {
namespace {

using shipped::Find;

class ShippedStoreCleaning : public shipped::ShippedStore {
protected:
    void SetUp() override {
        ShippedStore::SetUp();
        StartStore();
        ThiefManager::I()->gameObject()->SetActive(false);  // shoppers only
        Frames(30);
        Buy({"AppleShelf", "AppleCrate", "Cashbox"});
        cashbox = Find<Cashbox>(scene(), "Cashbox");
        trash = Find<TrashCan>(scene(), "TrashCan");
        ASSERT_NE(cashbox, nullptr);
        ASSERT_NE(trash, nullptr);
        Stock(Find<Shelf>(scene(), "AppleShelf"));
    }

    int Dirty() const { return int(CollectiblesManager::I()->DirtyCollectibles().size()); }
    float TrashFactor() const { return RatingManager::I()->TrashEffector(); }
    int FallenIn(const Collector& c) const {
        int n = 0;
        for (const Collectible* item : c.Objects()) n += item->Fallen() ? 1 : 0;
        return n;
    }
    bool BeltsEmpty() const {
        return cashbox->Input()->IsEmpty() && cashbox->Checker()->IsEmpty() &&
               cashbox->Output()->IsEmpty();
    }

    // A shopper with three apples heads for the counter; the player serves it and steps away
    // the moment its first apple is on the belt. Left alone at an unmanned counter the shopper
    // gives up, and the belts drop everything.
    void AShopperGivesUpWhileBeingServed() {
        ASSERT_TRUE(Until([&] { return !cashbox->ProjVisitors().empty(); }, 120))
            << "no shopper came to the counter";
        Visitor* shopper = cashbox->ProjVisitors().front();
        CollectibleSO* apple = Find<Shelf>(scene(), "AppleShelf")->MainCollectible();
        while (shopper->Col()->Count() < 3)
            ASSERT_NE(shopper->Col()->AddCollectible(
                          apple->Spawn(shopper->transform()->position(), sv::Quaternion::identity(),
                                       nullptr),
                          /*force=*/true, /*playSound=*/false, /*ignoreLimits=*/true),
                      nullptr);
        const sv::Vector3 serve = cashbox->Triggerer()->transform()->position();
        ASSERT_TRUE(WalkTo({serve.x, 0, serve.z})) << "stuck at " << At().x << ", " << At().z;
        auto halfLaid = [&] {
            const auto& queue = cashbox->VisitorsQueue();
            return !queue.empty() && queue.front() == shopper && !cashbox->Input()->IsEmpty() &&
                   !shopper->Col()->IsEmpty();
        };
        ASSERT_TRUE(Until(halfLaid, 60)) << "the shopper did not lay out its apples";
        const sv::Vector3 outward = (At() - cashbox->transform()->position()).Normalized();
        sv::NavMeshHit hit;
        ASSERT_TRUE(sv::NavMesh::SamplePosition(At() + outward * 3.0f, &hit, 2, sv::NavMesh::AllAreas));
        player->transform()->SetPosition(hit.position);
        Frames(3);
        ASSERT_FALSE(cashbox->CanServe());
        ASSERT_TRUE(Until([&] { return Dirty() > 0; }, 30)) << "the shopper never gave up";
        Seconds(2);  // the items land
        dropped = Dirty();
    }

    Cashbox* cashbox = nullptr;
    TrashCan* trash = nullptr;
    int dropped = 0;
};

TEST_F(ShippedStoreCleaning, ThePlayerPicksUpTheDroppedItemsAndBinsThem) {
    AShopperGivesUpWhileBeingServed();
    ASSERT_GT(dropped, 0);
    EXPECT_TRUE(BeltsEmpty()) << "everything on the belts fell";
    EXPECT_LT(TrashFactor(), 1.0f) << "dirty items lower the rating";
    const float lowered = RatingManager::I()->Rating();

    // Back to the counter: the player's hands take the fallen items the player touches.
    const sv::Vector3 serve = cashbox->Triggerer()->transform()->position();
    ASSERT_TRUE(WalkTo({serve.x, 0, serve.z}));
    EXPECT_TRUE(Until([&] { return FallenIn(*hands) == dropped; }, 5))
        << FallenIn(*hands) << " of " << dropped << " picked up";

    // To the trash can: they go in, and a second later they are gone and the rating is whole.
    ASSERT_TRUE(WalkTo(trash->IntPoint()));
    EXPECT_TRUE(Until([&] { return FallenIn(*hands) == 0; }, 10)) << FallenIn(*hands) << " still carried";
    EXPECT_TRUE(Until([&] { return Dirty() == 0; }, 3)) << Dirty() << " still dirty";
    EXPECT_FLOAT_EQ(TrashFactor(), 1.0f);
    EXPECT_GE(RatingManager::I()->Rating(), lowered);
}

TEST_F(ShippedStoreCleaning, AWorkerAtTheCounterTakesThemToTheNearestTrashCan) {
    AShopperGivesUpWhileBeingServed();
    ASSERT_GT(dropped, 0);
    // No more shoppers: once the queue is served the worker is free to take the trash out.
    VisitorManager::I()->SetSpawner(nullptr);
    PlayerManager::I()->AddMoney(WorkersManager::I()->Price(), sv::Vector3::zero(),
                                 /*showNotification=*/false, /*earned=*/false);
    ASSERT_TRUE(WorkersManager::I()->IncreasePopulation());
    ASSERT_TRUE(Until([&] { return WorkersManager::I()->BotsCount() == 1; }, 5));
    Worker* worker = WorkersManager::I()->Bots().front();

    int carried = 0;
    EXPECT_TRUE(Until([&] {
        carried = std::max(carried, FallenIn(*worker->Col()));
        return Dirty() == 0;
    }, 240)) << Dirty() << " still dirty; the worker carried " << carried << " at most";
    EXPECT_EQ(carried, dropped) << "the worker picked them all up";
    EXPECT_FLOAT_EQ(TrashFactor(), 1.0f);
    EXPECT_EQ(LevelManager::I()->GetWorkerTrashCan(worker->transform()), trash)
        << "the counter's nearest trash can";
}

}  // namespace
}  // namespace shopvale

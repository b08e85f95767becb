// StoreExpander: the fully expanded store, for measuring it where a player sees it (the
// window, the page): every unlocker bought as a player would buy it, every stage open, and the
// full crowd (the benchmarks' 100 shoppers, 10 workers, 5 guards and 10 thieves) walking.
//
// It works a little each game second while the game plays, so the window keeps drawing: every
// few seconds it buys what is for sale (the price is added to the balance and paid from it, the
// wait taken off as watched advertisements take it off); when nothing is for sale and a stage
// is still closed (a chain the scene does not close), that stage is opened directly and
// counted. Once everything is open the crowd comes in, and after a settling spell the store
// counts as expanded.
#pragma once

#include "platform/engine.h"
#include "platform/summary.h"

namespace shopvale {

class StoreExpander {
public:
    static constexpr int kShoppers = 100, kWorkers = 10, kGuards = 5, kThieves = 10;
    static constexpr double kRoundSeconds = 3.0;     // between two rounds of buying
    static constexpr double kSettleSeconds = 30.0;   // from the crowd's arrival to "expanded"

    explicit StoreExpander(sv::Engine& engine) : engine_(engine) {}

    // After every engine step.
    void Tick();
    bool expanded() const { return expanded_; }
    // "expanded", "stages_open", "stages_total", "unlockers_bought", "stages_forced".
    sv::Summary ToSummary() const;

private:
    int BuyEverything();
    bool OpenNextStage();
    void KeepCrowd();
    void CountStages(int& open, int& total) const;

    sv::Engine& engine_;
    double nextRound_ = kRoundSeconds;
    double crowdSince_ = -1;  // game time the crowd came in; < 0 before
    int unlockersBought_ = 0;
    int stagesForced_ = 0;
    bool expanded_ = false;
};

}  // namespace shopvale

#include "economy/bank.h"

#include <cmath>
#include <limits>

#include "economy/player_manager.h"
#include "platform/format.h"
#include "platform/pool.h"
#include "products/collectible.h"

namespace shopvale {

SV_REGISTER_COMPONENT(Bank);

int Bank::DisplayValue() const {
    PlayerManager* money = PlayerManager::I();
    if (!money) return 0;
    // The range tests below are negated so that a NaN, which fails every comparison, leaves at the
    // first one and never reaches the cast.
    const float shown = std::trunc(money->CollectedMoneyVisualValue());
    // Beyond the int range the label shows the range's end rather than an undefined number.
    if (!(shown < 2147483647.0f)) return std::numeric_limits<int32_t>::max();
    if (!(shown > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int>(shown);
}

void Bank::LateUpdate() {
    const int value = DisplayValue();
    // Without a label _shownValue stays untouched, so a label assigned later still gets its first
    // text.
    if (!_colGUI || value == _shownValue) return;
    _shownValue = value;
    char text[32];
    _colGUI->SetText({text, sv::FormatN0To(text, sizeof(text), value)});
}

void Bank::GetNextItemPosition(Collectible* item, sv::Vector3& cursor, bool instant) {
    if (!instant) item->RefreshPositionsUpdater(Collectible::_defaultRefreshTime);
    cursor = _offsetPoint;
}

void Bank::SpecialActionOnAdd(Collectible* item) {
    if (PlayerManager* money = PlayerManager::I())
        money->AddMoney(item->Price(), transform()->position(), /*showNotification=*/false,
                        /*earned=*/true);
    sv::StartRoutine(nullptr, PayRoutine(this, item));
}

sv::Routine Bank::PayRoutine(sv::Handle<Bank> bank, sv::Handle<Collectible> item) {
    co_await sv::WaitSeconds(kPayDelay);
    Bank* self = bank.Get();
    Collectible* held = item.Get();
    if (self && held && self->RemoveCollectible(held))
        sv::ObjectPool::Get().Return(held->gameObject());
}

}  // namespace shopvale

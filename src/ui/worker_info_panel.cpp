#include "ui/worker_info_panel.h"

#include <cmath>

#include "characters/player_control.h"
#include "characters/security_manager.h"
#include "characters/workers_manager.h"
#include "services/camera_manager.h"
#include "economy/player_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "ui/text_keys.h"

namespace shopvale {

SV_REGISTER_COMPONENT(WorkerInfoPanel);

namespace {

using HideOnMove = void (WorkerInfoPanel::*)(sv::Vector3);
using HideNow = void (WorkerInfoPanel::*)();

// A missing manager counts as no bots, so its upgrade pages drop out of the carousel while its
// hire page stays.
int WorkersCount() {
    WorkersManager* m = WorkersManager::I();
    return m ? m->BotsCount() : 0;
}

int GuardsCount() {
    SecurityManager* m = SecurityManager::I();
    return m ? m->BotsCount() : 0;
}

std::string Price(float value) {
    return sv::FormatN0(value) + WorkerInfoPanel::kCoin;
}

}  // namespace

void WorkerInfoPanel::Reflect(sv::FieldTable<WorkerInfoPanel>& t) {
    t.Field("_buttonLeft", &WorkerInfoPanel::_buttonLeft);
    t.Field("_buttonRight", &WorkerInfoPanel::_buttonRight);
    t.Field("_buttonShow", &WorkerInfoPanel::_buttonShow);
    t.Field("_buttonClose", &WorkerInfoPanel::_buttonClose);
    t.Field("_workerTitle", &WorkerInfoPanel::_workerTitle);
    t.Field("_description", &WorkerInfoPanel::_description);
    t.Field("_buttonPay", &WorkerInfoPanel::_buttonPay);
    t.Field("_panelBuy", &WorkerInfoPanel::_panelBuy);
    t.Field("_panelUpgrade", &WorkerInfoPanel::_panelUpgrade);
    t.Field("_rowCapacity", &WorkerInfoPanel::_rowCapacity);
    t.Field("_rowSpeed", &WorkerInfoPanel::_rowSpeed);
    t.Field("_cashboxRow", &WorkerInfoPanel::_cashboxRow);
    t.Field("_cashboxOnlyToggle", &WorkerInfoPanel::_cashboxOnlyToggle);
    t.Field("_selection", &WorkerInfoPanel::_selection);
}

void WorkerInfoPanel::InitializeStartup() {
    Singleton<WorkerInfoPanel>::InitializeStartup();
    // A second start-up call must not add the listeners again: with two on the right arrow, one
    // press would move two pages.
    if (!_wired) {
        _wired = true;
        if (_buttonShow) _buttonShow->onClick.AddListener(this, &WorkerInfoPanel::Show);
        if (_buttonClose)
            _buttonClose->OnButtonPressed.AddListener(this,
                                                      static_cast<HideNow>(&WorkerInfoPanel::Hide));
        if (_buttonLeft) _buttonLeft->onClick.AddListener(this, &WorkerInfoPanel::SwitchLeft);
        if (_buttonRight) _buttonRight->onClick.AddListener(this, &WorkerInfoPanel::SwitchRight);
        if (_buttonPay) _buttonPay->OnButtonPressed.AddListener(this, &WorkerInfoPanel::Pay);
        if (_cashboxOnlyToggle)
            _cashboxOnlyToggle->onValueChanged.AddListener(this, &WorkerInfoPanel::SetCashboxOnly);
        if (_rowCapacity && _rowCapacity->PayButton())
            _rowCapacity->PayButton()->OnButtonPressed.AddListener(
                this, &WorkerInfoPanel::WorkerUpgradeCapacity);
        if (_rowSpeed && _rowSpeed->PayButton())
            _rowSpeed->PayButton()->OnButtonPressed.AddListener(
                this, &WorkerInfoPanel::WorkerUpgradeSpeed);
    }
    // Runs even when the wiring was done before, so start-up leaves the panel closed whatever
    // state the scene had it in.
    Hide(false);
}

// The flag tells whether a movement listener is still registered, as it is when the panel is
// destroyed while open.
void WorkerInfoPanel::OnDestroy() {
    if (_listensToMovement)
        if (PlayerControl* control = PlayerControl::I())
            control->move.RemoveListener(this, static_cast<HideOnMove>(&WorkerInfoPanel::Hide));
    _listensToMovement = false;
}

// --- Showing and hiding ----------------------------------------------------------------------

void WorkerInfoPanel::Show() {
    gameObject()->SetActive(true);
    // Opening an open panel does not listen twice (one close would leave a listener behind).
    if (PlayerControl* control = PlayerControl::I(); control && !_listensToMovement) {
        control->move.AddListener(this, static_cast<HideOnMove>(&WorkerInfoPanel::Hide));
        _listensToMovement = true;
    }
    // Counts the bots afresh, so the page kept from the last opening is brought into the present
    // range first.
    ShowWorker();
}

void WorkerInfoPanel::Hide(bool moveCamera) {
    gameObject()->SetActive(false);
    // A listener left on after closing would call Hide(true) on later movement and keep forcing
    // the main camera.
    if (PlayerControl* control = PlayerControl::I(); control && _listensToMovement) {
        control->move.RemoveListener(this, static_cast<HideOnMove>(&WorkerInfoPanel::Hide));
        _listensToMovement = false;
    }
    if (moveCamera) CameraTo(int(CameraManager::CameraState::Main), nullptr);
}

void WorkerInfoPanel::SwitchLeft() {
    --_selection;
    ShowWorker();
}

void WorkerInfoPanel::SwitchRight() {
    ++_selection;
    ShowWorker();
}

// The two hire pages are there even with no bots, so the count used as a divisor in ShowWorker
// does not drop to zero.
int WorkerInfoPanel::PageCount() const {
    return WorkersCount() + GuardsCount() + 2;
}

void WorkerInfoPanel::ShowWorker() {
    const int workers = WorkersCount();
    const int n = PageCount();
    // The % operator keeps the sign of its left side, hence the second step. With 7 pages, going
    // left from page 0 gives -1, then -1 + 7 = 6, the last page; going right from page 6 gives 7,
    // which wraps to 0.
    _selection = ((_selection % n) + n) % n;
    const int workerSelection = _selection - 1;
    // Both indexes are zero-based positions in a manager's list, and just the one for the current
    // mode is meaningful. With 3 workers and 2 guards, page 2 is worker index 1, page 4 hires a
    // guard, and page 5 gives 5 - 3 - 2 = 0, the first guard.
    const int securitySelection = _selection - workers - 2;
    const bool hireFace = _selection == 0 || _selection == workers + 1;
    workersMode = _selection < workers + 1;
    SetPanelBuyMode(hireFace);

    if (hireFace) {
        // With no bot selected, the upgrade methods, SetCashboxOnly and any capacity or speed text
        // that arrives late return without acting.
        _selectedWorker = nullptr;
        CameraTo(int(CameraManager::CameraState::Focus), nullptr);
        RequestText(workersMode ? TextKeys::kHireWorkerTitle : TextKeys::kHireSecurityTitle,
                    &WorkerInfoPanel::WriteTitle);
        RequestText(workersMode ? TextKeys::kWorkerDescription : TextKeys::kSecurityDescription,
                    &WorkerInfoPanel::WriteDescription);
        UpdateText();
        return;
    }

    // The managers are used without a null check because an upgrade page exists only when its
    // manager reported at least one bot. The index relies on Bots() holding as many entries as
    // BotsCount() says.
    if (workersMode) {
        WorkersManager* m = WorkersManager::I();
        _selectedWorker = m->Bots()[size_t(workerSelection)];
    } else {
        SecurityManager* m = SecurityManager::I();
        _selectedWorker = m->Bots()[size_t(securitySelection)];
    }
    if (_cashboxRow) _cashboxRow->SetActive(workersMode);
    CameraTo(int(CameraManager::CameraState::FocusNotPlayer), _selectedWorker);
    UpdateCapacityInfo(_selectedWorker);
    UpdateSpeedInfo(_selectedWorker);
    if (_cashboxOnlyToggle) {
        _cashboxOnlyToggle->gameObject()->SetActive(workersMode);
        // Setting the switch with notification would call SetCashboxOnly and update the worker's
        // stats merely because the page was shown.
        if (workersMode) _cashboxOnlyToggle->SetIsOnWithoutNotify(_selectedWorker->CashboxOnly());
    }
    // Stored before the request because WriteWorkerTitle reads it when the text arrives. The index
    // counts from 0 and the title from 1, so index 0 is shown as 01.
    _shownNumber = (workersMode ? workerSelection : securitySelection) + 1;
    RequestText(workersMode ? TextKeys::kWorkerTitle : TextKeys::kSecurityTitle,
                &WorkerInfoPanel::WriteWorkerTitle);
}

void WorkerInfoPanel::SetPanelBuyMode(bool value) {
    if (_panelBuy) _panelBuy->SetActive(value);
    if (_panelUpgrade) _panelUpgrade->SetActive(!value);
}

void WorkerInfoPanel::UpdateText() {
    float price = 0;
    if (workersMode) {
        if (WorkersManager* m = WorkersManager::I()) price = m->Price();
    } else if (SecurityManager* m = SecurityManager::I()) {
        price = m->Price();
    }
    if (_buttonPay) _buttonPay->SetMainText(Price(price));
}

// No money is removed here, unlike in the upgrade methods; the manager's result alone tells
// whether someone was hired. A refusal leaves the page as it is.
void WorkerInfoPanel::Pay() {
    bool hired = false;
    if (workersMode) {
        if (WorkersManager* m = WorkersManager::I()) hired = m->IncreasePopulation();
    } else if (SecurityManager* m = SecurityManager::I()) {
        hired = m->IncreasePopulation();
    }
    if (!hired) return;
    UpdateText();
    // The hire page stays open, since its number does not depend on the list that grew: page 0 is
    // fixed, and a new guard adds a page after W + 1. A new worker moves the guard pages up by
    // one.
    ShowWorker();
}

// --- Upgrades --------------------------------------------------------------------------------

void WorkerInfoPanel::UpdateCapacityInfo(Worker* worker) {
    if (!worker) return;
    RequestText(TextKeys::kCapacity, &WorkerInfoPanel::WriteCapacity);
}

void WorkerInfoPanel::UpdateSpeedInfo(Worker* worker) {
    if (!worker) return;
    RequestText(TextKeys::kSpeed, &WorkerInfoPanel::WriteSpeed);
}

void WorkerInfoPanel::WriteCapacity(const std::string& text) {
    // The bot is read when the text arrives, not when it was requested, so a late answer describes
    // the bot selected by then.
    Worker* worker = _selectedWorker;
    if (!worker) return;
    const int level = worker->Stats()._capacityLevel;
    CapacityLevelSO* current = nullptr;
    if (workersMode) {
        if (WorkersManager* m = WorkersManager::I()) current = m->GetCapacityLevelSO(level);
    } else if (SecurityManager* m = SecurityManager::I()) {
        current = m->GetCapacityLevelSO(level);
    }
    _currentCapacityLevel = current;
    if (!current) return;
    _nextCapacityLevel = current->Next();
    std::string row = text + sv::Format(": {}", current->value);
    std::string button = "MAX";
    if (_nextCapacityLevel) {
        // The row shows the step, not the next total: with value 5 now and 8 next, the text is
        // followed by ": 5/+3".
        row += sv::Format("/+{}", _nextCapacityLevel->value - current->value);
        button = Price(_nextCapacityLevel->Price());
    }
    // The level fields are set above this check, so upgrading works from the right levels even
    // without a row to draw.
    if (!_rowCapacity) return;
    if (_rowCapacity->Text()) _rowCapacity->Text()->SetText(row);
    if (PayButtonSmall* pay = _rowCapacity->PayButton()) {
        pay->SetMainText(button);
        pay->SetInteractable(_nextCapacityLevel != nullptr);
    }
}

void WorkerInfoPanel::WriteSpeed(const std::string& text) {
    Worker* worker = _selectedWorker;
    if (!worker) return;
    const int level = worker->Stats()._speedLevel;
    SpeedLevelSO* current = nullptr;
    if (workersMode) {
        if (WorkersManager* m = WorkersManager::I()) current = m->GetSpeedLevelSO(level);
    } else if (SecurityManager* m = SecurityManager::I()) {
        current = m->GetSpeedLevelSO(level);
    }
    _currentSpeedLevel = current;
    if (!current) return;
    _nextSpeedLevel = current->Next();
    // The bot's additive goes into the current speed only; it would cancel out of the increase.
    // With level value 2, additive 0.5 and next value 2.25, the text is followed by ": 2.5/+.25".
    std::string row = text + sv::Format(": {}", current->value + worker->SpeedAdditive());
    if (_nextSpeedLevel) row += "/+" + SpeedIncreaseText(_nextSpeedLevel->value - current->value);
    if (!_rowSpeed) return;
    if (_rowSpeed->Text()) _rowSpeed->Text()->SetText(row);
    if (PayButtonSmall* pay = _rowSpeed->PayButton()) {
        // At the top level the button keeps its last price; it only stops being pressable.
        if (_nextSpeedLevel) pay->SetMainText(Price(_nextSpeedLevel->Price()));
        pay->SetInteractable(_nextSpeedLevel != nullptr);
    }
}

std::string WorkerInfoPanel::SpeedIncreaseText(float increase) {
    // Rounding comes before the zero is cut, so 0.999 becomes "1.00" and stays whole. The searches
    // below match at the start only, which leaves "10.25" untouched.
    std::string s = sv::Format("{:.2f}", increase);
    // ".00" keeps no zero before the point: "0.25" -> ".25", "-0.25" -> "-.25".
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return s;
}

void WorkerInfoPanel::WorkerUpgradeCapacity() {
    Worker* worker = _selectedWorker;
    // A null next level means the top is reached, or that no level has been loaded yet.
    if (!worker || !_nextCapacityLevel) return;
    PlayerManager* money = PlayerManager::I();
    // Payment comes first: when it is refused, neither the level nor the stats change.
    if (!money || !money->RemoveMoney(_nextCapacityLevel->Price(), sv::Vector3::zero(), false))
        return;
    worker->ApplyCapacityLevel(_nextCapacityLevel);
    worker->UpdateStats();
    // Besides redrawing the row, this reloads the current and next level, so the following
    // purchase is offered from the level just bought.
    UpdateCapacityInfo(worker);
}

void WorkerInfoPanel::WorkerUpgradeSpeed() {
    Worker* worker = _selectedWorker;
    if (!worker || !_nextSpeedLevel) return;
    PlayerManager* money = PlayerManager::I();
    // As with capacity, the level is applied only once the price has been taken.
    if (!money || !money->RemoveMoney(_nextSpeedLevel->Price(), sv::Vector3::zero(), false)) return;
    worker->ApplySpeedLevel(_nextSpeedLevel);
    worker->UpdateStats();
    UpdateSpeedInfo(worker);
}

void WorkerInfoPanel::SetCashboxOnly(bool value) {
    // The hire pages have no selected bot, so a change of the switch there has nothing to act on.
    if (!_selectedWorker) return;
    _selectedWorker->SetCashboxOnly(value);
    _selectedWorker->UpdateStats();
}

// --- Texts and camera ------------------------------------------------------------------------

void WorkerInfoPanel::RequestText(const char* key,
                                  void (WorkerInfoPanel::*apply)(const std::string&)) {
    sv::Engine* engine = sv::Engine::Current();
    if (!engine) return;
    engine->localization().GetLocalizedString(
        kTable, key, [this, apply](const std::string& text) { (this->*apply)(text); }, this);
}

void WorkerInfoPanel::WriteTitle(const std::string& text) {
    if (_workerTitle) _workerTitle->SetText(text);
}

void WorkerInfoPanel::WriteDescription(const std::string& text) {
    if (_description) _description->SetText(text);
}

void WorkerInfoPanel::WriteWorkerTitle(const std::string& text) {
    if (_workerTitle) _workerTitle->SetText(text + sv::Format(" {:02}", _shownNumber));
}

// The state is passed as an int, which spares the header from including the camera manager for its
// nested enum.
void WorkerInfoPanel::CameraTo(int state, Worker* follow) {
    CameraManager* camera = CameraManager::I();
    if (!camera) return;
    const auto s = CameraManager::CameraState(state);
    camera->SetActiveCamera(s);
    // Other states ignore the follow argument, so the nullptr passed for them does not clear the
    // object the camera followed before.
    if (s == CameraManager::CameraState::FocusNotPlayer) camera->SetCameraFollowObject(follow);
}

}  // namespace shopvale

// WorkerInfoPanel: the staff screen. A carousel with left and right arrows pages through
//
//   page 0                     hire a worker             (workersMode true)
//   pages 1 .. W               worker 01 .. W            upgrade face
//   page W + 1                 hire a security guard     (workersMode false)
//   pages W + 2 .. W + S + 1   guard 01 .. S             upgrade face
//
// with W and S the spawned workers and guards. The hire face shows the price of the next hire
// ("N0" and the coin); the upgrade face a capacity row and a speed row, each with the current
// value, the increase of the next level and its price ("MAX" for capacity at the top level), and
// for workers the cashbox-only switch. While a bot is shown the camera follows it; on the hire
// faces it takes a close look at the player. Moving the character or the close button hides the
// panel and puts the camera back; the page is kept for the next opening.
//
// Texts come from the "SVL_TranslationsTable" string table and arrive a frame later; the level
// fields are set when they arrive, so a press before that acts on the previous page's levels.
//
// Scene fields, in order: _buttonLeft, _buttonRight, _buttonShow, _buttonClose, _workerTitle,
// _description, _buttonPay, _panelBuy, _panelUpgrade, _rowCapacity, _rowSpeed, _cashboxRow,
// _cashboxOnlyToggle, _selection. The panel shows and hides its own object.
#pragma once

#include <string>

#include "characters/upgrade_levels.h"
#include "core/singleton.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/ui_toggle.h"
#include "ui/close_button.h"
#include "ui/pay_button.h"
#include "ui/row_with_pay_button.h"

namespace shopvale {

class Worker;

class WorkerInfoPanel : public Singleton<WorkerInfoPanel> {
    SV_COMPONENT(WorkerInfoPanel)
public:
    static constexpr const char* kTable = "SVL_TranslationsTable";
    static constexpr const char* kCoin = "<sprite=0>";

    static void Reflect(sv::FieldTable<WorkerInfoPanel>& t);

    // Update: the buy buttons look disabled while the player cannot afford them.
    uint8_t Ticks() const override { return kUpdate; }
    void Update() override { RefreshAffordability(); }
    void RefreshAffordability();
    // Wires the buttons, the switch and the rows, then hides without touching the camera.
    void InitializeStartup() override;
    void OnDestroy() override;

    void Show();
    void Hide() { Hide(true); }
    void Hide(bool moveCamera);
    // Listener of the player's movement.
    void Hide(sv::Vector3 movement) { Hide(true); }

    void SwitchLeft();
    void SwitchRight();
    // Brings the page into range and shows it.
    void ShowWorker();
    void SetPanelBuyMode(bool value);
    // The hire button's price.
    void UpdateText();
    // Hires through the worker or the guard manager.
    void Pay();

    void UpdateCapacityInfo(Worker* worker);
    void UpdateSpeedInfo(Worker* worker);
    void WorkerUpgradeCapacity();
    void WorkerUpgradeSpeed();
    void SetCashboxOnly(bool value);

    // "/+" increase text of the speed row: two decimals, no digit before the point below 1
    // (0.25 -> ".25", 1.5 -> "1.50").
    static std::string SpeedIncreaseText(float increase);

    // --- State (tests, the debug overlay) ------------------------------------------------------
    int Selection() const { return _selection; }
    bool WorkersMode() const { return workersMode; }
    Worker* SelectedWorker() const { return _selectedWorker; }
    CapacityLevelSO* CurrentCapacityLevel() const { return _currentCapacityLevel; }
    CapacityLevelSO* NextCapacityLevel() const { return _nextCapacityLevel; }
    SpeedLevelSO* CurrentSpeedLevel() const { return _currentSpeedLevel; }
    SpeedLevelSO* NextSpeedLevel() const { return _nextSpeedLevel; }
    // Pages of the carousel now: workers + guards + 2.
    int PageCount() const;
    // The panel's controls as the scene wired them (the autopilot presses them on the screen).
    sv::UiButton* ButtonShow() const { return _buttonShow; }
    sv::UiButton* ButtonLeft() const { return _buttonLeft; }
    sv::UiButton* ButtonRight() const { return _buttonRight; }
    CloseButton* ButtonClose() const { return _buttonClose; }
    PayButton* ButtonPay() const { return _buttonPay; }
    RowWithPayButton* RowCapacity() const { return _rowCapacity; }
    RowWithPayButton* RowSpeed() const { return _rowSpeed; }

private:
    void RequestText(const char* key, void (WorkerInfoPanel::*apply)(const std::string&));
    void WriteTitle(const std::string& text);
    void WriteDescription(const std::string& text);
    void WriteWorkerTitle(const std::string& text);
    void WriteCapacity(const std::string& text);
    void WriteSpeed(const std::string& text);
    void CameraTo(int state, Worker* follow);

    sv::UiButton* _buttonLeft = nullptr;
    sv::UiButton* _buttonRight = nullptr;
    sv::UiButton* _buttonShow = nullptr;
    CloseButton* _buttonClose = nullptr;
    sv::UiText* _workerTitle = nullptr;
    sv::UiText* _description = nullptr;
    PayButton* _buttonPay = nullptr;
    sv::GameObject* _panelBuy = nullptr;
    sv::GameObject* _panelUpgrade = nullptr;
    RowWithPayButton* _rowCapacity = nullptr;
    RowWithPayButton* _rowSpeed = nullptr;
    sv::GameObject* _cashboxRow = nullptr;
    sv::UiToggle* _cashboxOnlyToggle = nullptr;
    int _selection = 0;
    Worker* _selectedWorker = nullptr;
    CapacityLevelSO* _currentCapacityLevel = nullptr;
    CapacityLevelSO* _nextCapacityLevel = nullptr;
    SpeedLevelSO* _currentSpeedLevel = nullptr;
    SpeedLevelSO* _nextSpeedLevel = nullptr;
    bool workersMode = false;

    // The bot number of the upgrade page being titled (01, 02, ...).
    int _shownNumber = 0;
    // What InitializeStartup listened to, and whether the movement listener is on.
    bool _wired = false;
    bool _listensToMovement = false;
};

}  // namespace shopvale

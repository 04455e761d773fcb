// SPDX-License-Identifier: MIT
#pragma once

#include "commands/command_set.h"
#include "commands/operator_values.h"
#include "commands/printer_queries.h"
#include "ports/dispatch.h"
#include "ports/failure_detail.h"
#include "ports/serial/serial_port.h"
#include "window/action_runner.h"
#include "window/port_box.h"
#include "window/status_text.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DeviceMap;
class InputBlocker;
class MessageBoxes;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The program's one window. It lays out the controls, keeps the two enabling rules and wires
// each button to its action; the actions themselves live in CommandSet and the port classes.
// Each control's object name ("dk", "Button1", ...) is its automation and accessibility name.
//
// An action runs on a thread of its own: meanwhile the window paints and answers, drops the
// operator's clicks and keys, shows a busy cursor and, after half a second, its progress in
// the status line with a Cancel button beside it. Closing the window, Escape or that button
// cancel the action at once; the status line then says how many bytes had gone out.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // `scale`: the layout scale; by default the measured window font height over 20.
    // `fontFamily`: the sans font of the controls; by default Arial's stand-in.
    MainWindow(const DeviceMap& devices, MessageBoxes& boxes,
               std::optional<double> scale = std::nullopt, const QString& fontFamily = {});
    ~MainWindow() override;

    SerialPort serialPort;
    PortBox* portBox;
    QLabel* portLabel;
    QLabel* baudLabel;
    QComboBox* baudBox;
    QPushButton* exitButton;
    QPushButton* printButton;
    QPushButton* drawerButton;
    QPushButton* cutButton;
    QCheckBox* setTBox; // unlocks Print H, Set T and the T value
    QPushButton* printHButton;
    QPushButton* setTButton;
    QLineEdit* tValueEdit;
    QCheckBox* defaultTBox; // unlocks the chart, Set t and the t value
    QPushButton* codePageButton;
    QPushButton* setDefaultTButton;
    QLineEdit* defaultTValueEdit;
    QCheckBox* additionalCommandBox;
    QLabel* tRangeLabel;
    QLabel* statusLine;
    QPushButton* cancelButton; // shown beside the progress of a send under way
    QPushButton* statusButton; // asks the printer its status
    QPushButton* findButton;   // finds the speed a serial printer answers at

    // Centres the window on its screen; the program calls it once before the first show.
    void CenterOnScreen();
    // True while an action runs.
    bool Busy() const { return runner_.Running(); }
    // Waits, at most `limit`, for an action cancelled by closing the window to end; false if
    // it is still inside a driver.
    bool WaitForAction(std::chrono::milliseconds limit) { return runner_.WaitFor(limit); }

signals:
    // Emitted once the window has shown what an action ended with.
    void ActionEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void SetTexts();
    void PlaceControls(const QString& fontFamily);
    void SetTabOrder();
    void ConnectControls();
    void UpdateTRow();
    void UpdateDefaultTRow();
    void ApplyBaudBox();
    InputValues ReadInputs() const;
    // Starts an action on the action thread, unless one is running.
    void Run(void (CommandSet::*action)());
    // Starts a question on the action thread, unless an action is running; `ask` sets what
    // the answer shows.
    void RunQuery(std::function<void(ActionOutcome& answer)> ask);
    void AskStatus();
    void FindBaud();
    // Reads the inputs and readies the window for an action; false when none may start.
    bool BeginAction(FailureContext::Value value);
    // How `run`, the action under way or a stand-in for it, ended.
    ActionOutcome OutcomeOf(const std::function<void()>& run) const;
    // Gives up an action stuck inside a driver, and shows it as its time-out would end.
    bool GiveUpIfStuck();
    // What an action started while a given-up one is still inside its driver ends with.
    ActionOutcome RefusedWhileStuck() const;
    void ShowOutcome(const ActionOutcome& outcome);
    void ShowProgress();
    void ShowResult(const QString& line);
    // Cancels the action under way, as closing the window does, but keeps the window.
    void CancelAction();
    // The status line's text for an action that ended after it was cancelled.
    std::string CancelledResult() const;
    void ShowBusyCursor(bool busy);

    MessageBoxes& boxes_;
    const DeviceMap& devices_;
    double scale_;
    InputValues inputs_;                    // what the running action reads
    FailureContext context_;                // what the running action is known to work on
    std::optional<PortTarget> stuckTarget_; // where a given-up action is still inside a driver
    RecordedNotice notice_;
    SendProgress progress_;
    PortDispatch dispatch_;
    CommandSet actions_;
    PrinterQueries queries_;
    ActionRunner runner_;
    std::unique_ptr<InputBlocker> inputBlocker_;
    QTimer progressTimer_;
    SteadyClock::time_point actionStart_;
    bool closing_ = false;   // an action that ends after the window was closed shows nothing
    bool cancelled_ = false; // the operator cancelled the action under way
    bool asking_ = false;    // the action under way asks the printer instead of sending
    bool busyCursor_ = false;
    ResultStamp resultStamp_;
};

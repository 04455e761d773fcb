#pragma once

#include "commands/command_set.h"
#include "ports/dispatch.h"
#include "ports/serial_port.h"

#include <QWidget>

#include <optional>

class DeviceMap;
class MessageBoxes;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The program's one window. It lays out the controls, keeps the two enabling rules and wires
// each button to its action; the actions themselves live in CommandSet and the port classes.
// Each control's object name ("dk", "Button1", ...) is its automation and accessibility name.
class MainWindow : public QWidget, private OperatorInputs, private NoticeBox {
    Q_OBJECT

public:
    // `scale`: the layout scale; by default the measured window font height over 20.
    MainWindow(const DeviceMap& devices, MessageBoxes& boxes,
               std::optional<double> scale = std::nullopt);
    ~MainWindow() override;

    SerialPort serialPort;
    QComboBox* portBox;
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

    // Centres the window on its screen; the program calls it once before the first show.
    void CenterOnScreen();

private:
    std::string PortText() const override;
    std::string BaudText() const override;
    std::string TValueText() const override;
    std::string DefaultTValueText() const override;
    bool AdditionalCommandTicked() const override;
    void ShowNotice(const std::string& text) override;

    void CreateControls();
    void SetTexts();
    void PlaceControls();
    void SetTabOrder();
    void ConnectControls();
    void UpdateTRow();
    void UpdateDefaultTRow();
    // Every action runs through here: a busy cursor while it runs, and a failure that escapes
    // it is shown in the error box, after which the window goes on as before.
    void Run(void (CommandSet::*action)());

    MessageBoxes& boxes_;
    const DeviceMap& devices_;
    double scale_;
    PortDispatch dispatch_;
    CommandSet actions_;
};

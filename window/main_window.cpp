#include "window/main_window.h"

#include "commands/errors.h"
#include "ports/device_map.h"
#include "window/layout.h"
#include "window/message_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// Restores the cursor however the action ends.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

template <typename T> T* Make(QWidget* parent, const char* objectName) {
    auto* widget = new T(parent);
    widget->setObjectName(objectName);
    return widget;
}

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A check box's row: its buttons and edit box are usable exactly while it is ticked.
void EnableRow(const QCheckBox* box, std::initializer_list<QWidget*> governed) {
    for (QWidget* control : governed) {
        control->setEnabled(box->isChecked());
    }
}

} // namespace

MainWindow::MainWindow(const DeviceMap& devices, MessageBoxes& boxes, std::optional<double> scale)
    : serialPort(devices), boxes_(boxes), devices_(devices),
      scale_(scale.value_or(MeasuredLayoutScale())), dispatch_(*this, *this, devices, serialPort),
      actions_(*this, *this, dispatch_) {
    setObjectName("Form1");
    setWindowTitle(Text(kWindowCaption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(MakeFont(kWindowFont, scale_));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    CreateControls();
    SetTexts();
    PlaceControls();
    SetTabOrder();
    ConnectControls();
}

MainWindow::~MainWindow() = default;

// Each member with its object name, in the order the controls are declared.
void MainWindow::CreateControls() {
    portBox = Make<QComboBox>(this, "dk");
    portLabel = Make<QLabel>(this, "Label1");
    baudLabel = Make<QLabel>(this, "Label4");
    baudBox = Make<QComboBox>(this, "sd");
    exitButton = Make<QPushButton>(this, "QButton");
    printButton = Make<QPushButton>(this, "Button1");
    drawerButton = Make<QPushButton>(this, "Open");
    cutButton = Make<QPushButton>(this, "cut");
    setTBox = Make<QCheckBox>(this, "szt");
    printHButton = Make<QPushButton>(this, "ph");
    setTButton = Make<QPushButton>(this, "st");
    tValueEdit = Make<QLineEdit>(this, "cs");
    defaultTBox = Make<QCheckBox>(this, "szt0");
    codePageButton = Make<QPushButton>(this, "pt");
    setDefaultTButton = Make<QPushButton>(this, "st0");
    defaultTValueEdit = Make<QLineEdit>(this, "cst");
    additionalCommandBox = Make<QCheckBox>(this, "ad");
    tRangeLabel = Make<QLabel>(this, "Label5");
}

void MainWindow::SetTexts() {
    portLabel->setText(Text("Select Printer port:"));
    baudLabel->setText(Text("Select Baudrate:"));
    tRangeLabel->setText(Text("00 H <=T<=0F H(Hexadicimal)"));
    portBox->setEditable(true);
    portBox->addItems({"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4"});
    portBox->setCurrentIndex(-1);
    portBox->setEditText(QString());
    baudBox->setEditable(true);
    baudBox->addItems({"4800", "9600", "19200", "38400", "115200", ""});
    baudBox->setCurrentIndex(2);
    for (QComboBox* box : {portBox, baudBox}) {
        box->setInsertPolicy(QComboBox::NoInsert); // typing never adds entries
    }
    exitButton->setText(Text("&Exit"));
    printButton->setText(Text("&Print"));
    drawerButton->setText(Text("Cash &Draweer"));
    cutButton->setText(Text("&Cut Paper"));
    setTBox->setText(Text("Set T Parameter"));
    printHButton->setText(Text("Print H"));
    setTButton->setText(Text("Set  T ="));
    tValueEdit->setText(Text("5"));
    defaultTBox->setText(Text("Set Default t"));
    codePageButton->setText(Text("Print CodePage"));
    setDefaultTButton->setText(Text("Set  t ="));
    defaultTValueEdit->setText(Text("0"));
    additionalCommandBox->setText(Text("Additional Command"));
    UpdateTRow(); // neither box is ticked: the rules start both rows disabled
    UpdateDefaultTRow();
    QStringList mapping;
    for (const PortName& port : kPortNames) {
        mapping << QString("%1 → %2").arg(port.name,
                                          QString::fromStdString(devices_.DeviceFor(port.name)));
    }
    portBox->setToolTip(mapping.join('\n'));
}

void MainWindow::PlaceControls() {
    for (const ControlPlace& place : kLayout) {
        auto* control = findChild<QWidget*>(place.name, Qt::FindDirectChildrenOnly);
        control->setGeometry(Scaled(place.rect, scale_));
        control->setFont(MakeFont(place.font, scale_));
    }
    resize(Scaled(kClientArea, scale_));
}

void MainWindow::SetTabOrder() {
    QWidget* order[] = {
        portBox,     baudBox,        exitButton,        printButton,       drawerButton,
        cutButton,   setTBox,        printHButton,      setTButton,        tValueEdit,
        defaultTBox, codePageButton, setDefaultTButton, defaultTValueEdit, additionalCommandBox};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    for (QLabel* label : {portLabel, baudLabel, tRangeLabel}) {
        label->setFocusPolicy(Qt::NoFocus);
    }
}

void MainWindow::ConnectControls() {
    const std::pair<QPushButton*, void (CommandSet::*)()> actionButtons[] = {
        {printButton, &CommandSet::PrintTestPage},
        {drawerButton, &CommandSet::PulseDrawer},
        {cutButton, &CommandSet::CutPaper},
        {printHButton, &CommandSet::PrintH},
        {setTButton, &CommandSet::SetT},
        {setDefaultTButton, &CommandSet::SetDefaultT},
        {codePageButton, &CommandSet::PrintCodePage}};
    for (auto [button, action] : actionButtons) {
        connect(button, &QPushButton::clicked, this, [this, action] { Run(action); });
    }
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(setTBox, &QCheckBox::toggled, this, &MainWindow::UpdateTRow);
    connect(defaultTBox, &QCheckBox::toggled, this, &MainWindow::UpdateDefaultTRow);
    connect(baudBox, &QComboBox::editTextChanged, this, [this] {
        try {
            ApplyBaudText(serialPort, BaudText());
        } catch (const ActionError& failure) {
            boxes_.ShowError(failure.Message());
        }
    });
}

void MainWindow::Run(void (CommandSet::*action)()) {
    try {
        BusyCursor busy;
        (actions_.*action)();
    } catch (const ActionError& failure) {
        boxes_.ShowError(failure.Message());
    } catch (const std::exception& failure) {
        boxes_.ShowError(failure.what());
    }
}

void MainWindow::CenterOnScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::UpdateTRow() {
    EnableRow(setTBox, {printHButton, setTButton, tValueEdit});
}

void MainWindow::UpdateDefaultTRow() {
    EnableRow(defaultTBox, {codePageButton, setDefaultTButton, defaultTValueEdit});
}

std::string MainWindow::PortText() const {
    return portBox->currentText().toStdString();
}
std::string MainWindow::BaudText() const {
    return baudBox->currentText().toStdString();
}
std::string MainWindow::TValueText() const {
    return tValueEdit->text().toStdString();
}
std::string MainWindow::DefaultTValueText() const {
    return defaultTValueEdit->text().toStdString();
}
bool MainWindow::AdditionalCommandTicked() const {
    return additionalCommandBox->isChecked();
}
void MainWindow::ShowNotice(const std::string& text) {
    boxes_.ShowNotice(text);
}

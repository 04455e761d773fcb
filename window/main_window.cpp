// SPDX-License-Identifier: MIT
#include "window/main_window.h"

#include "commands/errors.h"
#include "ports/device_map.h"
#include "ports/failure_detail.h"
#include "ports/given_up_send.h"
#include "ports/send_summary.h"
#include "window/input_blocker.h"
#include "window/layout.h"
#include "window/message_boxes.h"
#include "window/port_box.h"
#include "window/query_outcome.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTime>

namespace {

using namespace std::chrono_literals;

// A send shorter than these changes neither the cursor nor the status line, so that short
// sends (a cut takes microseconds) do not flicker.
constexpr auto kBusyCursorAfter = 100ms;
constexpr auto kQuietStart = 500ms;
constexpr auto kProgressInterval = 50ms;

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

MainWindow::MainWindow(const DeviceMap& devices, MessageBoxes& boxes, std::optional<double> scale,
                       const QString& fontFamily)
    : serialPort(devices), boxes_(boxes), devices_(devices),
      scale_(scale.value_or(MeasuredLayoutScale())),
      dispatch_(inputs_, notice_, devices, serialPort), actions_(inputs_, notice_, dispatch_),
      queries_(dispatch_) {
    setObjectName("Form1");
    setWindowTitle(Text(kWindowCaption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(MakeFont(kWindowFont, scale_, fontFamily));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    {
        const DefaultFontWhileBuilding building(font());
        CreateControls();
        // Each control has its place and font before its text: a font that changes after the
        // text is set makes the control measure and lay out its text again.
        PlaceControls(fontFamily);
        SetTexts();
    }
    FitCaptions(*this);
    SetTabOrder();
    ConnectControls();
    dispatch_.ReportProgressTo(&progress_);
    progressTimer_.setInterval(kProgressInterval);
    connect(&progressTimer_, &QTimer::timeout, this, &MainWindow::ShowProgress);
    connect(&runner_, &ActionRunner::Finished, this, &MainWindow::ShowOutcome);
}

// The runner, declared after the port and the dispatch, is destroyed first: it ends and joins
// the action thread while everything that thread uses still exists.
MainWindow::~MainWindow() = default;

// Each member with its object name, in the order the controls are declared.
void MainWindow::CreateControls() {
    portBox = Make<PortBox>(this, "dk");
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
    statusLine = Make<QLabel>(this, "status");
    cancelButton = Make<QPushButton>(this, kCancelPlace.name);
    statusButton = Make<QPushButton>(this, "ask");
    findButton = Make<QPushButton>(this, "find");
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
    for (QComboBox* box : std::initializer_list<QComboBox*>{portBox, baudBox}) {
        box->setInsertPolicy(QComboBox::NoInsert); // typing never adds entries
        // What the box shows is what is matched: "com1" typed by hand must stay "com1", not
        // become the entry "COM1" when the box loses focus or Enter is pressed.
        box->completer()->setCaseSensitivity(Qt::CaseSensitive);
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
    cancelButton->setText(Text("Cancel"));
    cancelButton->setToolTip(Text("Stop this send now (Esc)"));
    statusButton->setText(Text("Printer &Status"));
    findButton->setText(Text("&Find"));
    findButton->setToolTip(Text("Find the speed the serial printer answers at"));
    UpdateTRow(); // neither box is ticked: the rules start both rows disabled
    UpdateDefaultTRow();
    QStringList mapping;
    for (const PortName& port : kPortNames) {
        mapping << QString("%1 → %2").arg(port.name,
                                          QString::fromStdString(devices_.DeviceFor(port.name)));
    }
    mapping << QString::fromUtf8(
        "Or a device path (/dev/usb/lp0, /dev/ttyUSB0), a network printer "
        "(192.168.1.50, [fe80::1%eth0]:9100, tcp://printer.local:9100), or a "
        "connected device from the list.");
    portBox->setToolTip(mapping.join('\n'));
}

void MainWindow::PlaceControls(const QString& fontFamily) {
    for (const ControlPlace& place : kLayout) {
        auto* control = findChild<QWidget*>(place.name, Qt::FindDirectChildrenOnly);
        control->setGeometry(Scaled(place.rect, scale_));
        control->setFont(MakeFont(place.font, scale_, fontFamily));
    }
    // The layout is absolute: the window keeps the size its scale gives it.
    setFixedSize(Scaled(kClientArea, scale_));
    cancelButton->setGeometry(Scaled(kCancelPlace.rect, scale_));
    cancelButton->setFont(MakeFont(kCancelPlace.font, scale_, fontFamily));
    cancelButton->setFocusPolicy(Qt::NoFocus); // Escape cancels from the keyboard
    cancelButton->hide();
}

void MainWindow::SetTabOrder() {
    QWidget* order[] = {portBox,
                        baudBox,
                        findButton,
                        exitButton,
                        printButton,
                        drawerButton,
                        cutButton,
                        statusButton,
                        setTBox,
                        printHButton,
                        setTButton,
                        tValueEdit,
                        defaultTBox,
                        codePageButton,
                        setDefaultTButton,
                        defaultTValueEdit,
                        additionalCommandBox};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    for (QLabel* label : {portLabel, baudLabel, tRangeLabel, statusLine}) {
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
    for (const auto& [button, action] : actionButtons) {
        connect(button, &QPushButton::clicked, this, [this, run = action] { Run(run); });
    }
    connect(statusButton, &QPushButton::clicked, this, &MainWindow::AskStatus);
    connect(findButton, &QPushButton::clicked, this, &MainWindow::FindBaud);
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(cancelButton, &QPushButton::clicked, this, &MainWindow::CancelAction);
    connect(setTBox, &QCheckBox::toggled, this, &MainWindow::UpdateTRow);
    connect(defaultTBox, &QCheckBox::toggled, this, &MainWindow::UpdateDefaultTRow);
    connect(baudBox, &QComboBox::editTextChanged, this, &MainWindow::ApplyBaudBox);
}

// A new speed is stored for the next send, or handed to a port that a failure left open. While
// an action runs the port is its own; the action takes the speed it was started with.
void MainWindow::ApplyBaudBox() {
    if (runner_.Running() || runner_.Stuck()) {
        return;
    }
    try {
        ApplyBaudText(serialPort, baudBox->currentText().toStdString());
    } catch (const ActionError& failure) {
        boxes_.ShowError(failure.Message());
    }
}

InputValues MainWindow::ReadInputs() const {
    InputValues values;
    values.port = portBox->currentText().toStdString();
    values.baud = baudBox->currentText().toStdString();
    values.tValue = tValueEdit->text().toStdString();
    values.defaultTValue = defaultTValueEdit->text().toStdString();
    values.additionalCommand = additionalCommandBox->isChecked();
    return values;
}

bool MainWindow::BeginAction(FailureContext::Value value) {
    if (runner_.Running()) {
        return false;
    }
    cancelled_ = false;
    if (runner_.Stuck()) { // its thread still uses the port and the inputs
        ShowOutcome(RefusedWhileStuck());
        return false;
    }
    inputs_ = ReadInputs();
    notice_.text.reset();
    progress_.Reset();
    context_ = ContextOf(inputs_, devices_, value);
    actionStart_ = SteadyClock::now();
    inputBlocker_ = std::make_unique<InputBlocker>(this, cancelButton, [this] { CancelAction(); });
    progressTimer_.start();
    return true;
}

void MainWindow::Run(void (CommandSet::*action)()) {
    const FailureContext::Value value = action == &CommandSet::SetT ? FailureContext::Value::T
                                        : action == &CommandSet::SetDefaultT
                                            ? FailureContext::Value::DefaultT
                                            : FailureContext::Value::None;
    if (!BeginAction(value)) {
        return;
    }
    asking_ = false;
    runner_.Start([this, action] { return OutcomeOf([this, action] { (actions_.*action)(); }); });
}

// The answer replaces what OutcomeOf would show for a send; a failure or the notice stays.
void MainWindow::RunQuery(std::function<void(ActionOutcome& answer)> ask) {
    if (!BeginAction(FailureContext::Value::None)) {
        return;
    }
    asking_ = true;
    runner_.Start([this, ask = std::move(ask)] {
        ActionOutcome answer;
        const ActionOutcome outcome = OutcomeOf([&] { ask(answer); });
        return outcome.error || outcome.notice ? outcome : answer;
    });
}

void MainWindow::AskStatus() {
    RunQuery([this](ActionOutcome& answer) {
        if (const std::optional<StatusReport> report = queries_.Status()) {
            answer = StatusOutcome(*report, *context_.target);
        }
    });
}

void MainWindow::FindBaud() {
    RunQuery([this](ActionOutcome& answer) {
        if (const std::optional<SpeedSearch> search = queries_.FindBaud()) {
            answer = SpeedSearchOutcome(*search, *context_.target);
        }
    });
}

ActionOutcome MainWindow::OutcomeOf(const std::function<void()>& run) const {
    ActionOutcome outcome;
    try {
        run();
    } catch (const ActionError& failure) {
        outcome.error = failure.Message();
        outcome.detail = DescribeFailure(failure, context_).Text();
        // A value that is no number ends the action before any port is touched.
        const bool portTouched = dynamic_cast<const ConversionError*>(&failure) == nullptr;
        outcome.resultLine = FailedLine(portTouched ? context_.target : std::nullopt,
                                        failure.Message(), failure.PrinterReport());
    } catch (const std::exception& failure) {
        outcome.error = failure.what();
        outcome.resultLine = FailedLine(context_.target, failure.what());
    }
    outcome.notice = notice_.text;
    if (outcome.notice) {
        outcome.detail = DescribeNotice(inputs_.port).Text();
        outcome.resultLine = NotSentLine(inputs_.port);
    } else if (!outcome.error) {
        outcome.resultLine =
            SentLine(*context_.target, progress_.bytesWritten, progress_.piecesWritten,
                     BaudRateValue(BaudRateFromText(inputs_.baud)));
    }
    return outcome;
}

bool MainWindow::GiveUpIfStuck() {
    if (!context_.target || !runner_.GiveUpIfStuck(kGiveUpAfter)) {
        return false;
    }
    stuckTarget_ = context_.target;
    // A question's answer is lost with its thread, even when it was stuck closing the port.
    const SendPhase phase = progress_.phase.load();
    const bool answerLost = asking_ && phase == SendPhase::Closing;
    ShowOutcome(OutcomeOf([this, phase, answerLost] {
        ThrowGivenUpFailure(*context_.target, answerLost ? SendPhase::Writing : phase,
                            dispatch_.StallLimit());
    }));
    return true;
}

ActionOutcome MainWindow::RefusedWhileStuck() const {
    ActionOutcome outcome;
    try {
        ThrowStuckDriverBusy(*stuckTarget_);
    } catch (const ActionError& failure) {
        outcome.error = failure.Message();
        outcome.resultLine = FailedLine(stuckTarget_, failure.Message());
    }
    outcome.detail = DescribeStuckDriver(*stuckTarget_).Text();
    return outcome;
}

// The notice is part of the action, shown under its busy cursor; a failure is shown after it.
// The status line keeps what happened until the next action.
void MainWindow::ShowOutcome(const ActionOutcome& outcome) {
    progressTimer_.stop();
    inputBlocker_.reset();
    cancelButton->hide();
    // A send that fails once cancelled failed because it was: that is what the line says.
    const bool cancelledHere = cancelled_ && outcome.error && !outcome.notice;
    ShowResult(QString::fromStdString(cancelledHere ? CancelledResult() : outcome.resultLine));
    if (outcome.notice && !closing_) {
        ShowBusyCursor(true); // the notice is part of the action
        boxes_.ShowNotice(*outcome.notice, outcome.detail);
    }
    ShowBusyCursor(false);
    if (outcome.error && !closing_ && !cancelledHere) {
        boxes_.ShowError(*outcome.error, outcome.detail);
    }
    if (outcome.foundBaud && !closing_) {
        baudBox->setEditText(QString::fromStdString(*outcome.foundBaud));
    }
    if (outcome.report && !closing_) {
        boxes_.ShowAnswer(*outcome.report, outcome.reportDetail);
    }
    emit ActionEnded();
}

void MainWindow::CancelAction() {
    if (!runner_.Running() || cancelled_) {
        return;
    }
    cancelled_ = true;
    cancelButton->hide();
    runner_.Cancel(); // the same path as closing the window
    ShowProgress();
}

std::string MainWindow::CancelledResult() const {
    return CancelledLine(context_.target, progress_.bytesWritten.load(),
                         progress_.piecesWritten.load());
}

// The whole line stays readable as the label's tooltip and accessible description when it is
// too long to show.
void MainWindow::ShowResult(const QString& line) {
    const QString stamped = resultStamp_.Mark(line, QTime::currentTime().toString("HH:mm:ss"));
    statusLine->setText(
        statusLine->fontMetrics().elidedText(stamped, Qt::ElideRight, statusLine->width()));
    statusLine->setToolTip(stamped);
    statusLine->setAccessibleDescription(stamped);
}

void MainWindow::ShowBusyCursor(bool busy) {
    if (busy && !busyCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (!busy && busyCursor_) {
        QApplication::restoreOverrideCursor();
    }
    busyCursor_ = busy;
}

void MainWindow::ShowProgress() {
    if (GiveUpIfStuck()) {
        return;
    }
    const auto now = SteadyClock::now();
    if (now - actionStart_ >= kBusyCursorAfter) {
        ShowBusyCursor(true);
    }
    if (now - actionStart_ < kQuietStart && !cancelled_) {
        return;
    }
    SendingState state{QString::fromStdString(inputs_.port),
                       progress_.piecesWritten.load(),
                       CommandSet::kCodePageWrites,
                       std::nullopt,
                       cancelled_,
                       asking_};
    if (const auto deadline = runner_.CurrentDeadline()) {
        state.secondsLeft = std::chrono::duration<double>(*deadline - now).count();
    }
    cancelButton->setVisible(!cancelled_);
    const int room = cancelled_ ? statusLine->width()
                                : cancelButton->x() - statusLine->x() - cancelButton->height() / 4;
    statusLine->setText(ProgressLine(state, statusLine->fontMetrics(), room));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    closing_ = true;
    runner_.Cancel(); // an action under way ends at once, its port released
    event->accept();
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

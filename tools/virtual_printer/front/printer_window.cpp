// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/printer_window.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The fixed width of the control panel, also used for the window's starting width.
constexpr int kPanelWidth = 240;
constexpr int kFollowSlack = 4; // pixels from the bottom that still count as at the bottom

// Joins the reasons in a fixed order, for example paper out with the cover open gives "paper out,
// cover open". It is empty when none of the three holds.
QString OfflineCauses(const Physical& p) {
    QStringList causes;
    if (p.paper == PaperLevel::Out) {
        causes << "paper out";
    }
    if (p.coverOpen) {
        causes << "cover open";
    }
    if (p.cutterError) {
        causes << "autocutter error";
    }
    return causes.join(", ");
}

} // namespace

// roll_ and area_ start without a parent. setWidget and the layout reparent them, so they are
// deleted with the window.
PrinterWindow::PrinterWindow(ControlQueue& controls, RollFeed& feed, const QString& where)
    : controls_(controls), feed_(feed), roll_(new RollWidget), area_(new QScrollArea) {
    setWindowTitle("virtual-printer " + where);
    area_->setWidget(roll_);
    // The desk goes on below a short roll.
    QPalette desk = area_->viewport()->palette();
    desk.setColor(area_->viewport()->backgroundRole(), RollWidget::kDesk);
    area_->viewport()->setPalette(desk);
    area_->viewport()->setAutoFillBackground(true);
    area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Wide enough for the roll's preferred width plus a vertical scroll bar and 4 pixels, so the
    // roll is not clipped sideways.
    area_->setMinimumWidth(roll_->sizeHint().width() +
                           area_->verticalScrollBar()->sizeHint().width() + 4);
    QScrollBar* bar = area_->verticalScrollBar();
    // Recomputed on every scroll. With a maximum of 1000, a value of 996 or more counts as at the
    // bottom.
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { following_ = value >= bar->maximum() - kFollowSlack; });
    // The range grows when the roll does. FollowNewest moves to the new bottom only if the user
    // was already there, and the resulting valueChanged keeps following_ true.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { FollowNewest(); });
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(area_, 1);
    layout->addWidget(BuildPanel(where));
    // The roll area plus the panel plus 40 pixels for layout margins, 720 pixels tall.
    resize(area_->minimumWidth() + kPanelWidth + 40, 720);
    connect(new QShortcut(QKeySequence::Quit, this), &QShortcut::activated, this, &QWidget::close);
}

QWidget* PrinterWindow::BuildPanel(const QString& where) {
    auto* panel = new QWidget;
    panel->setFixedWidth(kPanelWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    // Each group pulls its choices from kStateChoices by this exact name. A name with no entries
    // still gets an empty box.
    for (const char* group : {"Paper", "Cover", "Drawer", "Cutter"}) {
        AddGroup(column, group);
    }
    auto* status = new QGroupBox("Printer");
    auto* lines = new QVBoxLayout(status);
    lines->addWidget(new QLabel(where));
    state_ = new QLabel;
    receipts_ = new QLabel("receipts: 0");
    note_ = new QLabel;
    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The state, receipt count and latest note sit under the printer's link or address, in this
    // order.
    for (QLabel* label : {state_, receipts_, note_}) {
        lines->addWidget(label);
    }
    column->addWidget(status);
    column->addStretch(1);
    return panel;
}

// A box of choices for one part of the printer, with what it reports of that part beneath.
void PrinterWindow::AddGroup(QVBoxLayout* panel, const char* group) {
    auto* box = new QGroupBox(group);
    auto* lines = new QVBoxLayout(box);
    auto* exclusive = new QButtonGroup(box);
    // Matched by string comparison, so these group names must equal the group fields in
    // kStateChoices.
    for (const StateChoice& choice : kStateChoices) {
        if (std::strcmp(choice.group, group) != 0) {
            continue;
        }
        auto* button = new QRadioButton(choice.label);
        exclusive->addButton(button);
        lines->addWidget(button);
        // clicked fires only on a user action or click(), not on setChecked, so ShowStatus can
        // update buttons without posting controls.
        connect(button, &QAbstractButton::clicked, this,
                [this, &choice] { controls_.Post(choice.control); });
        // Kept so that ShowStatus and Choice() can map between buttons and choices.
        choices_.push_back({button, &choice});
    }
    // drawer_, recover_ and cutter_ are created only in these groups. ShowStatus uses all three,
    // which BuildPanel's fixed list of groups provides.
    if (std::strcmp(group, "Drawer") == 0) {
        drawer_ = new QLabel;
        lines->addWidget(drawer_);
    } else if (std::strcmp(group, "Cutter") == 0) {
        recover_ = new QPushButton(kRecoverLabel);
        connect(recover_, &QAbstractButton::clicked, this,
                [this] { controls_.Post(Control::Recover); });
        cutter_ = new QLabel;
        cutter_->setWordWrap(true);
        lines->addWidget(recover_);
        lines->addWidget(cutter_);
    }
    panel->addWidget(box);
}

// A linear search that returns the first button whose choice posts `control`, or nullptr if none
// does.
QAbstractButton* PrinterWindow::Choice(Control control) const {
    for (const ChoiceButton& entry : choices_) {
        if (entry.choice->control == control) {
            return entry.button;
        }
    }
    return nullptr;
}

// One Take empties the feed. The dropped count is added before the receipts that followed it, and
// the receipt count is refreshed on every call, even when nothing arrived.
void PrinterWindow::TakeNews() {
    RollFeed::News news = feed_.Take();
    if (news.dropped > 0) {
        roll_->AddDropped(news.dropped);
    }
    for (const QImage& receipt : news.finished) {
        roll_->AddReceipt(receipt);
    }
    if (news.inProgress) {
        roll_->SetInProgress(*news.inProgress);
    }
    receipts_->setText(QString("receipts: %1").arg(roll_->ReceiptsShown()));
    if (news.status) {
        ShowStatus(*news.status);
    }
    if (news.note) {
        note_->setText(QString::fromStdString(*news.note));
    }
}

void PrinterWindow::ShowStatus(const PrinterView::Status& status) {
    const Physical& p = status.physical;
    for (const ChoiceButton& entry : choices_) {
        if (entry.choice->current(p)) {
            // The exclusive group unchecks the others. A group whose choices all report false
            // keeps its previous check.
            entry.button->setChecked(true); // no click: nothing is posted
        }
    }
    // For example, a drawer opened by a pulse after 3 pulses reads "opened by a pulse; pulses: 3".
    // A closed drawer with 2 pulses reads "pulses: 2".
    QString drawer = p.drawerOpen ? (status.drawerByPulse ? "opened by a pulse" : "open") : "";
    if (status.pulses > 0) {
        drawer += QString(drawer.isEmpty() ? "" : "; ") + QString("pulses: %1").arg(status.pulses);
    }
    drawer_->setText(drawer);
    // Recovery is offered only while the cutter is jammed or in error.
    recover_->setEnabled(p.cutterJammed || p.cutterError);
    cutter_->setText(p.cutterError ? "autocutter error: a cut failed; the printer waits for "
                                     "recovery"
                                   : "");
    // Bytes held back are shown on a second line whether the printer is online or offline.
    QString state = status.online ? "online" : "offline: " + OfflineCauses(p);
    if (status.heldBytes > 0) {
        state += QString("\n%1 bytes wait to print").arg(status.heldBytes);
    }
    state_->setText(state);
}

// Jumps to the bottom only while following_. Otherwise the user's scroll position is left alone.
void PrinterWindow::FollowNewest() {
    if (following_) {
        QScrollBar* bar = area_->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

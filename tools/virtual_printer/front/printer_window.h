// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/front/control_queue.h"
#include "tools/virtual_printer/front/roll_feed.h"
#include "tools/virtual_printer/front/roll_widget.h"
#include "tools/virtual_printer/front/state_choices.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <vector>

class QVBoxLayout;

// The virtual printer's window: the receipt roll as it prints (following the newest receipt
// unless the user has scrolled up) and a control for each state (see state_choices.h). A
// control posts its word to `controls`, which the printer takes as a line typed on standard
// input; the controls show the state the printer reports through `feed`, whatever changed it.
// It draws nothing of its own: TakeNews() shows what the feed holds.
class PrinterWindow : public QWidget {
public:
    // `where`: the printer's link or listening address as the command line gave it
    // ("--link /tmp/printer"), for the title and the status box.
    PrinterWindow(ControlQueue& controls, RollFeed& feed, const QString& where);
    // Shows what the printer has reported since the last call; on the window's thread.
    void TakeNews();

    RollWidget* Roll() const { return roll_; }
    QScrollArea* RollArea() const { return area_; }
    // The choice that posts `control` (the cutter's "ok" for Recover).
    QAbstractButton* Choice(Control control) const;
    QAbstractButton* RecoverButton() const { return recover_; }
    QString StateText() const { return state_->text(); }
    QString DrawerText() const { return drawer_->text(); }
    QString CutterText() const { return cutter_->text(); }

private:
    struct ChoiceButton {
        QAbstractButton* button;
        const StateChoice* choice;
    };

    QWidget* BuildPanel(const QString& where);
    void AddGroup(QVBoxLayout* panel, const char* group);
    void ShowStatus(const PrinterView::Status& status);
    void FollowNewest();

    ControlQueue& controls_;
    RollFeed& feed_;
    RollWidget* roll_;
    QScrollArea* area_;
    std::vector<ChoiceButton> choices_;
    QAbstractButton* recover_ = nullptr;
    QLabel* drawer_ = nullptr;
    QLabel* cutter_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* receipts_ = nullptr;
    QLabel* note_ = nullptr;
    bool following_ = true; // the view stays at the newest receipt
};

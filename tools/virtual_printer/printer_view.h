// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/model/printer_state.h"

#include <QImage>

#include <cstddef>
#include <string>

// What a live view of the printer (a window) is told, on the printer's thread, as it happens.
// Each call returns at once: a view hands the news on and never makes the printer wait for
// painting.
class PrinterView {
public:
    struct Status {
        Physical physical;
        bool online = true;
        bool drawerByPulse = false; // the drawer was last opened by a pulse command
        long long pulses = 0;       // drawer pulses carried out since the start
        size_t heldBytes = 0;       // received, not printed yet
        bool operator==(const Status&) const = default;
    };

    virtual ~PrinterView() = default;
    // A receipt is finished (cut, or its connection ended): it joins the roll, and the paper in
    // progress is blank again.
    virtual void Finished(const QImage& receipt) = 0;
    // The paper since the last cut as it stands; a null image when it is blank again (what it
    // held was not a receipt).
    virtual void InProgress(const QImage& paper) = 0;
    virtual void StatusChanged(const Status& status) = 0;
    // One of the printer's notes, as written to standard output without its "# ".
    virtual void Noted(const std::string& note) = 0;
};

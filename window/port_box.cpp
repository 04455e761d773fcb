// SPDX-License-Identifier: MIT
#include "window/port_box.h"

#include "ports/device_map.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws an entry's description after its text, dimmed, in the open list.
class DescribedItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base delegate first draws the entry as usual, and the description is then drawn over it.
    // It starts three "M" widths past the end of the entry's text and stops one "M" width short of
    // the right edge, in the disabled text colour. Entries without a description get only the base
    // drawing.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString description = index.data(PortBox::kDescriptionRole).toString();
        if (description.isEmpty()) {
            return;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        const int gap = option.fontMetrics.horizontalAdvance("M");
        // If the text is too wide, the area can end up zero or negative in width, and elidedText
        // then leaves little or nothing of the description.
        QRect area =
            option.rect.adjusted(option.fontMetrics.horizontalAdvance(text) + 3 * gap, 0, -gap, 0);
        // Saving and restoring the painter keeps the dimmed pen from carrying over into later
        // items.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(description, Qt::ElideRight, area.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString description = index.data(PortBox::kDescriptionRole).toString();
        if (!description.isEmpty()) {
            // The width of "MMM" covers the three-gap offset that paint uses, so the list asks for
            // room for both the text and the description.
            size.rwidth() += option.fontMetrics.horizontalAdvance("MMM" + description);
        }
        return size;
    }
};

} // namespace

// The default detector is DetectDevices; SetDetector can replace it.
PortBox::PortBox(QWidget* parent) : QComboBox(parent), detector_([] { return DetectDevices(); }) {
    setItemDelegate(new DescribedItemDelegate(this));
}

void PortBox::RefreshDevices() {
    const QString typed = currentText();
    // Signals stay blocked while items are removed, added and reselected, so none of these steps
    // reports a selection or text change.
    const bool blocked = blockSignals(true);
    // Only entries past the first kPortNames.size() are removed, from the end, so that many
    // leading entries survive every refresh.
    while (count() > static_cast<int>(kPortNames.size())) {
        removeItem(count() - 1);
    }
    int widest = 0;
    for (const DetectedDevice& device : detector_()) {
        const QString description = QString::fromStdString(device.description);
        addItem(QString::fromStdString(device.path));
        setItemData(count() - 1, description, kDescriptionRole);
        setItemData(count() - 1, description, Qt::ToolTipRole);
        widest = std::max(
            widest, fontMetrics().horizontalAdvance(itemText(count() - 1) + "MMM" + description));
    }
    // Clearing the index and then restoring the typed text leaves the box showing what it showed
    // before the refresh, not a newly added device.
    setCurrentIndex(-1);
    setEditText(typed);
    blockSignals(blocked);
    // For example, with widest 300, "M" 10 and a box 100 wide, the minimum width is min(320, 800)
    // = 320. If the box is only 30 wide, the cap gives 240.
    view()->setMinimumWidth(
        std::min(widest + 2 * fontMetrics().horizontalAdvance("M"), 8 * width()));
}

void PortBox::showPopup() {
    // Devices are read again just before the list opens, so newly connected ones appear in it.
    RefreshDevices();
    QComboBox::showPopup();
}

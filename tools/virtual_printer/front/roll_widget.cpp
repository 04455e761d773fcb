// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/front/roll_widget.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int kPaperWidth = 640;
constexpr int kCaptionHeight = 14;
const QColor kCaption(200, 200, 200);

// Draws the part of `image` (placed at `where`) that is in `exposed`: only that part is
// converted for the screen, however long the receipt.
void DrawVisible(QPainter& painter, const QRect& where, const QImage& image, const QRect& exposed) {
    const QRect visible = where.intersected(exposed);
    if (!visible.isEmpty()) {
        painter.drawImage(visible, image, visible.translated(-where.topLeft()));
    }
}

} // namespace

RollWidget::RollWidget(QWidget* parent) : QWidget(parent) {
    // With this attribute Qt does not clear the background before painting, so paintEvent must
    // cover every exposed pixel, which it does by filling the exposed area with kDesk first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Relayout();
}

void RollWidget::AddReceipt(const QImage& receipt) {
    // Numbers go on from the dropped and kept receipts together, so they survive drops: with 3
    // dropped and 2 kept the new one is receipt 6.
    const long long number = ReceiptsShown() + 1;
    receipts_.push_back({receipt, 0, number});
    rows_ += receipt.height();
    // The newest receipt is always kept, even if it alone is over kMaxRows; each oldest one
    // removed moves into dropped_, so ReceiptsShown() does not change.
    while (rows_ > kMaxRows && receipts_.size() > 1) {
        rows_ -= receipts_.front().image.height();
        receipts_.pop_front();
        ++dropped_;
    }
    // Dropping from the front moves every later receipt up, so all tops are worked out again.
    Relayout();
}

void RollWidget::SetInProgress(const QImage& paper) {
    inProgress_ = paper;
    Relayout();
}

void RollWidget::AddDropped(long long receipts) {
    dropped_ += receipts; // the numbers of those that come next go on after them
    // Only the caption at the top changes, so the layout stays as it is.
    update();
}

// Each receipt under a gap of its own; the paper in progress under the last gap.
void RollWidget::Relayout() {
    // The first receipt also starts one gap down; the band from 0 to kGap holds the caption about
    // dropped receipts or the empty roll.
    int top = kGap;
    for (Strip& strip : receipts_) {
        strip.top = top;
        top += strip.image.height() + kGap;
    }
    // The widget is exactly as tall as its content: two receipts of 100 rows and no paper in
    // progress give 28+100+28+100+28 = 284 rows, and the width is 640 + 2*16 = 672.
    setFixedSize(kPaperWidth + 2 * kSide, ContentHeight());
    update();
}

int RollWidget::ContentHeight() const {
    // With no receipts and no paper in progress this is just kGap, 28.
    const int below =
        receipts_.empty() ? kGap : receipts_.back().top + receipts_.back().image.height() + kGap;
    return below + (inProgress_.isNull() ? 0 : inProgress_.height() + kGap);
}

QRect RollWidget::ReceiptRect(int index) const {
    const Strip& strip = receipts_.at(static_cast<size_t>(index));
    return {kSide, strip.top, strip.image.width(), strip.image.height()};
}

QRect RollWidget::InProgressRect() const {
    if (inProgress_.isNull()) {
        return {};
    }
    // This is the same sum as in ContentHeight, so the paper in progress sits one gap under the
    // last receipt.
    const int top =
        receipts_.empty() ? kGap : receipts_.back().top + receipts_.back().image.height() + kGap;
    return {kSide, top, inProgress_.width(), inProgress_.height()};
}

QSize RollWidget::sizeHint() const {
    return {kPaperWidth + 2 * kSide, ContentHeight()};
}

void RollWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, kDesk);
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    painter.setPen(kCaption);
    // Both captions go in the first gap, above the oldest kept receipt.
    if (dropped_ > 0) {
        painter.drawText(QRect(kSide, 0, kPaperWidth, kGap), Qt::AlignCenter,
                         QString("%1 receipts are no longer shown").arg(dropped_));
    } else if (receipts_.empty() && inProgress_.isNull()) {
        painter.drawText(QRect(kSide, 0, kPaperWidth, kGap), Qt::AlignCenter,
                         "nothing printed yet: receipts show here as they print");
    }
    for (const Strip& strip : receipts_) {
        const QRect where(kSide, strip.top, strip.image.width(), strip.image.height());
        // The rectangle is stretched up by one gap, so the caption in the gap above is drawn again
        // when only that gap is exposed; it spans from top-18 to top-4, inside the 28-row gap.
        if (where.adjusted(0, -kGap, 0, 0).intersects(exposed)) {
            painter.drawText(
                QRect(kSide, strip.top - kCaptionHeight - 4, kPaperWidth, kCaptionHeight),
                Qt::AlignLeft | Qt::AlignBottom, QString("receipt %1").arg(strip.number));
            DrawVisible(painter, where, strip.image, exposed);
        }
    }
    if (const QRect where = InProgressRect(); !where.isNull()) {
        painter.drawText(
            QRect(kSide, where.top() - kCaptionHeight - 4, kPaperWidth, kCaptionHeight),
            Qt::AlignLeft | Qt::AlignBottom, "printing: not cut yet");
        DrawVisible(painter, where, inProgress_, exposed);
        // The printer's mouth: the paper is still in it.
        painter.fillRect(QRect(0, where.bottom() + 1, width(), 6), QColor(30, 30, 30));
    }
}

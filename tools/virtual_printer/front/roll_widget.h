// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <deque>

// The receipt roll as it prints: the receipts one under the other, the newest at the bottom,
// each apart from the next by a gap where the cut separated them, and under them the paper in
// progress (not cut yet). Dots are pixels, as in the previews. It keeps the receipts as the
// previews' 1-bit images and draws only what is in view; at most kMaxRows rows of them (about
// 16 MB): older ones go, and how many receipts are not shown is said at the top.
class RollWidget : public QWidget {
public:
    static constexpr int kGap = 28;  // between receipts, for the cut
    static constexpr int kSide = 16; // the desk on either side of the paper
    static constexpr long long kMaxRows = 200000;
    static constexpr QColor kDesk{74, 74, 74};

    explicit RollWidget(QWidget* parent = nullptr);
    void AddReceipt(const QImage& receipt);
    // The paper in progress; a null image when there is none.
    void SetInProgress(const QImage& paper);
    // Receipts that came but are not shown, because the roll would have grown too long.
    void AddDropped(long long receipts);

    int ReceiptCount() const { return static_cast<int>(receipts_.size()); }
    long long ReceiptsShown() const { return dropped_ + static_cast<long long>(receipts_.size()); }
    // Where receipt `index` (0: the oldest kept) is drawn; and the paper in progress (empty
    // when there is none).
    QRect ReceiptRect(int index) const;
    QRect InProgressRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Strip {
        QImage image;
        int top = 0;
        long long number = 0; // counted from the first receipt of the run
    };

    void Relayout();
    int ContentHeight() const;

    std::deque<Strip> receipts_;
    long long rows_ = 0;
    long long dropped_ = 0;
    QImage inProgress_;
};

// SPDX-License-Identifier: MIT
#include "window/layout.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>

#include <cmath>

namespace {

int Scale(int value, double scale) {
    return static_cast<int>(std::lround(value * scale));
}

// The first installed family of `wanted`: the font Qt would choose, without the search for
// stand-ins of each family that is missing (that search asks fontconfig for a sorted list of
// every font, a millisecond or so each time). One family alone, so that two faces served by the
// same family at the same size share one loaded font; characters it lacks come from the
// system's stand-ins either way.
QStringList FromFirstInstalled(const QStringList& wanted) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            return {family};
        }
    }
    return wanted; // none installed: Qt finds the nearest
}

} // namespace

QFont MakeFont(const FontSpec& wanted, double scale, const QString& family) {
    QFont font;
    if (!family.isEmpty()) {
        font.setFamilies({family});
    } else if (wanted.face == Face::Arial) {
        font.setFamilies(FromFirstInstalled({"Arial", "Liberation Sans"}));
    } else {
        font.setFamilies(FromFirstInstalled({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}));
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, Scale(wanted.pixels, scale)));
    font.setBold(wanted.bold);
    return font;
}

// QGuiApplication's, not QApplication's: the latter also drops the fonts the desktop gave kinds
// of controls (menus, tool buttons). Widgets made meanwhile take their fonts from the window.
DefaultFontWhileBuilding::DefaultFontWhileBuilding(const QFont& font)
    : saved_(QGuiApplication::font()) {
    QGuiApplication::setFont(font);
}

DefaultFontWhileBuilding::~DefaultFontWhileBuilding() {
    QGuiApplication::setFont(saved_);
}

double MeasuredLayoutScale() {
    return QFontMetrics(MakeFont(kWindowFont, 1.0)).height() /
           static_cast<double>(kDesignCellHeight);
}

QRect Scaled(const QRect& rect, double scale) {
    return {Scale(rect.left(), scale), Scale(rect.top(), scale), Scale(rect.width(), scale),
            Scale(rect.height(), scale)};
}

QSize Scaled(const QSize& size, double scale) {
    return {Scale(size.width(), scale), Scale(size.height(), scale)};
}

int VisibleWidth(const QWidget& control) {
    const QRect own = control.geometry();
    int right = own.right() + 1;
    if (const QWidget* parent = control.parentWidget()) {
        right = std::min(right, parent->width());
        for (const QObject* object : parent->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(object);
            if (sibling == nullptr || sibling == &control || !sibling->isVisibleTo(parent)) {
                continue;
            }
            const QRect other = sibling->geometry();
            const bool overlapsRows = other.top() < own.bottom() && other.bottom() > own.top();
            if (overlapsRows && other.left() > own.left() && other.left() < right) {
                right = other.left();
            }
        }
    }
    return right - own.left();
}

namespace {

bool HasCaption(const QWidget& control) {
    return qobject_cast<const QAbstractButton*>(&control) != nullptr ||
           qobject_cast<const QLabel*>(&control) != nullptr;
}

QString ShownText(const QWidget& control) {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        text = button->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        text = label->text();
    }
    return text.remove('&'); // the accelerator mark is not drawn
}

// The width the caption needs as the style draws it. A push button's size hint is not used: it
// asks for 80 pixels whatever its caption.
int NeededWidth(const QWidget& control) {
    const int textWidth = QFontMetrics(control.font()).horizontalAdvance(ShownText(control));
    const QStyle* style = control.style();
    if (qobject_cast<const QPushButton*>(&control) != nullptr) {
        return textWidth + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &control) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &control);
    }
    if (qobject_cast<const QCheckBox*>(&control) != nullptr) {
        return control.sizeHint().width();
    }
    const auto& label = static_cast<const QLabel&>(control);
    return textWidth + 2 * label.margin() + 2 * label.frameWidth();
}

bool Fits(const QWidget& control) {
    return NeededWidth(control) <= VisibleWidth(control) &&
           QFontMetrics(control.font()).height() <= control.height();
}

} // namespace

void FitCaptions(QWidget& window) {
    for (const ControlPlace& place : kLayout) {
        auto* control = window.findChild<QWidget*>(place.name, Qt::FindDirectChildrenOnly);
        if (control == nullptr || !HasCaption(*control)) {
            continue;
        }
        QFont font = control->font();
        while (!Fits(*control) && font.pixelSize() > 6) {
            font.setPixelSize(font.pixelSize() - 1);
            control->setFont(font);
        }
    }
}

// SPDX-License-Identifier: MIT
#include "window/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// The box is owned by the returned pointer, not by `parent`; its single OK is both the default and
// the escape button, so Enter and Esc both close it.
std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const QString& text, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(icon, QString::fromUtf8(kApplicationTitle), text,
                                             QMessageBox::Ok, parent);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    // Application-modal, so no other window takes input while the box is open.
    box->setWindowModality(Qt::ApplicationModal);
    // Plain text keeps characters like "<" or "&" in a message or port name shown as typed rather
    // than read as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> MakeNoticeBox(const QString& text, QWidget* parent) {
    return MakeBox(QMessageBox::NoIcon, text, parent);
}

std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message, QWidget* parent) {
    return MakeBox(QMessageBox::Critical, QString::fromUtf8(ErrorBoxText(message)), parent);
}

std::unique_ptr<QMessageBox> MakeAnswerBox(const std::string& text, const std::string& detail,
                                           QWidget* parent) {
    auto box = MakeBox(QMessageBox::Information, QString::fromUtf8(text), parent);
    box->setInformativeText(QString::fromUtf8(detail));
    return box;
}

// `parent_` may still be null if SetParent has not run; exec blocks until OK, and the box is
// destroyed on return.
void ModalMessageBoxes::ShowNotice(const std::string& text, const std::string& detail) {
    auto box = MakeNoticeBox(QString::fromUtf8(text), parent_);
    box->setInformativeText(QString::fromUtf8(detail));
    box->exec();
}

void ModalMessageBoxes::ShowError(const std::string& message, const std::string& detail) {
    auto box = MakeErrorBox(message, parent_);
    box->setInformativeText(QString::fromUtf8(detail));
    box->exec();
}

// The answer box takes its detail inside MakeAnswerBox.
void ModalMessageBoxes::ShowAnswer(const std::string& text, const std::string& detail) {
    MakeAnswerBox(text, detail, parent_)->exec();
}

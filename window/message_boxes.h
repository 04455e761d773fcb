// SPDX-License-Identifier: MIT
#pragma once

#include "commands/failure_text.h"

#include <QString>

#include <memory>
#include <string>

class QMessageBox;
class QWidget;

// The application title: the caption of both boxes (two blanks before "V1.01").
inline constexpr const char* kApplicationTitle = "Printer Test Program  V1.01";
// The main window's caption (one blank).
inline constexpr const char* kWindowCaption = "Printer Test Program V1.01";

// The notice box: the title, the text, no icon, one "OK" that Enter and Esc close; modal.
std::unique_ptr<QMessageBox> MakeNoticeBox(const QString& text, QWidget* parent);
// The error box: the title, a stop icon, the text of ErrorBoxText, one "OK"; modal.
std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message, QWidget* parent);
// The answer box: the title, an information icon, the answer and beneath it every line of it,
// one "OK"; modal.
std::unique_ptr<QMessageBox> MakeAnswerBox(const std::string& text, const std::string& detail,
                                           QWidget* parent);

// How the window shows its boxes; a test puts a recorder in its place.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // `detail`: shown beneath the text (where, why, what to do next); empty for none.
    virtual void ShowNotice(const std::string& text, const std::string& detail = {}) = 0;
    virtual void ShowError(const std::string& message, const std::string& detail = {}) = 0;
    // What the printer answered: a sentence, and beneath it the answer item by item.
    virtual void ShowAnswer(const std::string& text, const std::string& detail) = 0;
};

// Shows the real boxes, modal, and returns when the operator has closed them.
class ModalMessageBoxes : public MessageBoxes {
public:
    explicit ModalMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void ShowNotice(const std::string& text, const std::string& detail = {}) override;
    void ShowError(const std::string& message, const std::string& detail = {}) override;
    void ShowAnswer(const std::string& text, const std::string& detail) override;

private:
    QWidget* parent_;
};

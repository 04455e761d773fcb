// SPDX-License-Identifier: MIT
#pragma once

#include "tools/virtual_printer/model/printer_model.h"
#include "tools/virtual_printer/render/receipt_renderer.h"

#include <optional>

// A printer model and a renderer wired as the virtual printer wires them, without its I/O
// and its offline hold: each event is applied to the model, then drawn with the modes the
// model has afterwards, unless the model says the command did nothing. Answers are dropped.
class ModelledRenderer {
public:
    explicit ModelledRenderer(int maxHeight = ReceiptRenderer::kDefaultMaxHeight,
                              const PaperSize& paper = kPaperSizes[0])
        : model_(Identity{}, paper.printDots), renderer_(maxHeight, paper), paper_(paper) {}

    std::optional<Receipt> Apply(const Event& event) {
        const PrinterModel::Effect effect = model_.Apply(event);
        model_.TakeAnswers();
        if (!effect.carryOut) {
            return std::nullopt;
        }
        return renderer_.Apply(event, model_.CurrentModes());
    }
    std::optional<Receipt> TakeUnfinished() { return renderer_.TakeUnfinished(); }
    // Power off and on: default modes, blank paper.
    void Reset() {
        model_ = PrinterModel(Identity{}, paper_.printDots);
        renderer_.Reset();
    }
    const PrinterModel& Model() const { return model_; }
    size_t MemoryBytes() const { return renderer_.MemoryBytes(); }

private:
    PrinterModel model_;
    ReceiptRenderer renderer_;
    PaperSize paper_;
};

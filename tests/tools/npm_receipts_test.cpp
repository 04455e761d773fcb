// SPDX-License-Identifier: MIT
// Receipts made by client libraries from npm that no one here wrote (receiptline's escpos and
// generic targets, @point-of-sale/receipt-printer-encoder), printed as the virtual printer
// prints them: no command unknown or cut short, no parameter byte taken for text, the styles
// where the receipt asks for them, and the euro sign and the accents right in the text the
// printer makes of the bytes and in the dots it draws. Skipped, with npm's reason, where
// Node.js or the libraries are not at hand (scripts/run-tests.sh installs them).
#include "tests/tools/child_process.h"
#include "tests/tools/receipt_raster.h"
#include "tools/virtual_printer/escpos/character_tables.h"
#include "tools/virtual_printer/escpos/trace_format.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace std::chrono_literals;

namespace {

const std::string kNode = NODE_EXECUTABLE_PATH;
const std::string kNpmDir = NPM_DIR;

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What the printer made of a stream: its text (LF as a line break), the commands it could not
// take, the modes in force where each fragment of text was printed, and the receipts.
struct Printed {
    std::string text;
    std::vector<std::string> faults;
    std::vector<std::pair<std::string, Modes>> runs;
    std::vector<QImage> receipts;
};

Printed Print(const Bytes& stream) {
    Printed printed;
    ModelledRenderer printer;
    for (const Event& event : DecodeStream(stream)) {
        const bool odd = event.kind == Kind::Unknown || event.kind == Kind::UnknownFunction ||
                         event.kind == Kind::Truncated || event.flaw != Flaw::None;
        if (odd) {
            printed.faults.push_back(TraceLine(event));
        }
        if (std::optional<Receipt> receipt = printer.Apply(event)) {
            printed.receipts.push_back(receipt->image);
        }
        const Modes& modes = printer.Model().CurrentModes();
        if (event.kind == Kind::Text) {
            const std::string text = PrintedText(event.bytes, modes.codePage, modes.international);
            printed.text += text;
            printed.runs.push_back({text, modes});
        } else if (event.kind == Kind::LineFeed) {
            printed.text += "\n";
        }
    }
    if (std::optional<Receipt> rest = printer.TakeUnfinished()) {
        printed.receipts.push_back(rest->image);
    }
    return printed;
}

// The text without blanks and without the rule's line characters.
std::string Visible(const std::string& text) {
    std::string visible;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\u2500") == 0) {
            i += 2;
        } else if (text[i] != ' ' && text[i] != '\n') {
            visible += text[i];
        }
    }
    return visible;
}

// How many times the glyph's exact dots appear in the image.
int Occurrences(const QImage& image, const Glyph& glyph) {
    int found = 0;
    for (int y = 0; y + glyph.height <= image.height(); ++y) {
        for (int x = 0; x + glyph.width <= image.width(); ++x) {
            found += ShowsGlyph(image, x, y, glyph);
        }
    }
    return found;
}

struct StyleCheck {
    std::string fragment;
    std::function<bool(const Modes&)> holds;
    std::string what;
};

struct ReceiptCase {
    std::string name;
    std::string file;
    std::string visible; // the receipt's text without blanks
    std::vector<StyleCheck> styles;
    bool rule;
    friend void PrintTo(const ReceiptCase& c, std::ostream* os) { *os << c.name; }
};

class NpmReceiptTest : public testing::TestWithParam<ReceiptCase> {
protected:
    static void SetUpTestSuite() {
        if (kNode.empty()) {
            skip_ = "Node.js was not found when the build was configured";
            return;
        }
        ChildProcess node({.args = {kNode, std::string(TESTS_DIR) + "/npm_receipts.js",
                                    kNpmDir + "/node_modules", dir_.path().toStdString()}});
        const int status = node.Wait(60s);
        if (status == 77) {
            skip_ = node.Stdout() + "npm: " + FileText(kNpmDir + "/receipts-install.log");
        } else if (status != 0) {
            failure_ = node.Stdout() + node.Stderr();
        }
    }
    static inline QTemporaryDir dir_;
    static inline std::string skip_;
    static inline std::string failure_;
};

const auto kBold = [](const Modes& m) { return m.emphasis; };
const auto kUnderlined = [](const Modes& m) { return m.underline > 0; };
const auto kReversed = [](const Modes& m) { return m.reverse; };
const auto kDoubled = [](const Modes& m) { return m.widthTimes == 2 && m.heightTimes == 2; };
const auto kWide = [](const Modes& m) { return m.widthTimes == 2 && m.heightTimes == 1; };
const auto kTall = [](const Modes& m) { return m.widthTimes == 1 && m.heightTimes == 2; };
const auto kPlain = [](const Modes& m) {
    return !m.emphasis && m.underline == 0 && !m.reverse && m.widthTimes == 1;
};

TEST_P(NpmReceiptTest, PrintsAsTheReceiptItIs) {
    if (!skip_.empty()) {
        GTEST_SKIP() << skip_;
    }
    ASSERT_TRUE(failure_.empty()) << failure_;
    const ReceiptCase& c = GetParam();
    const Bytes stream = FileText(dir_.filePath(QString::fromStdString(c.file)).toStdString());
    ASSERT_FALSE(stream.empty());
    const Printed printed = Print(stream);
    EXPECT_TRUE(printed.faults.empty()) << printed.faults.front();
    EXPECT_EQ(Visible(printed.text), c.visible) << printed.text;
    for (const StyleCheck& check : c.styles) {
        bool seen = false;
        for (const auto& [text, modes] : printed.runs) {
            if (text.find(check.fragment) != std::string::npos) {
                seen = true;
                EXPECT_TRUE(check.holds(modes)) << check.fragment << " is not " << check.what;
            }
        }
        EXPECT_TRUE(seen) << check.fragment;
    }
    ASSERT_FALSE(printed.receipts.empty());
    const QImage& receipt = printed.receipts.front();
    GlyphCache glyphs;
    for (char32_t c32 : {U'€', U'è', U'û', U'ö', U'ß', U'Æ', U'Ø', U'é'}) {
        EXPECT_GE(Occurrences(receipt, glyphs.Get(c32, GlyphStyle{})), 1)
            << QString::fromUcs4(&c32, 1).toStdString() << " is not drawn";
    }
    EXPECT_EQ(Occurrences(receipt, glyphs.Get(U'¥', GlyphStyle{})), 0) << "not on the receipt";
    // The title is centred; the last line is right-aligned.
    const InkBox title = InkIn(receipt, 0, 0, receipt.width(), 48);
    EXPECT_LE(std::abs(title.left - (receipt.width() - 1 - title.right)), 24);
    if (c.rule) {
        bool unbroken = false;
        for (int y = 0; y < receipt.height() && !unbroken; ++y) {
            const auto runs = InkRuns(receipt, y);
            unbroken = runs.size() == 1 && runs[0].second - runs[0].first + 1 >= 576;
        }
        EXPECT_TRUE(unbroken) << "the rule is not one line across the print area";
    }
    RecordProperty("text", printed.text);
}

std::vector<StyleCheck> CommonStyles() {
    return {{"CAF", kDoubled, "double size"},
            {"Bold", kBold, "bold"},
            {"underline", kUnderlined, "underlined"},
            {"reverse", kReversed, "reversed"},
            {"brûlée", kPlain, "plain"}};
}

std::vector<StyleCheck> ReceiptlineStyles() {
    std::vector<StyleCheck> styles = CommonStyles();
    styles.push_back({"Wide", kWide, "double width"});
    styles.push_back({"Tall", kTall, "double height"});
    return styles;
}

const std::string kReceiptlineText =
    "CAFÉÜBERBoldunderlinereverseWideTallCrèmebrûlée4,50€GrößeÆgirØl12,00€TOTAL16,50€"
    "rightaligned";

INSTANTIATE_TEST_SUITE_P(
    Clients, NpmReceiptTest,
    testing::Values(ReceiptCase{"ReceiptlineEscpos", "receiptline-escpos.bin", kReceiptlineText,
                                ReceiptlineStyles(), true},
                    ReceiptCase{"ReceiptlineGeneric", "receiptline-generic.bin", kReceiptlineText,
                                ReceiptlineStyles(), true},
                    ReceiptCase{"ReceiptPrinterEncoder", "encoder.bin",
                                "CAFÉÜBERBoldunderlinereverseCrèmebrûlée4,50€GrößeÆgirØl12,00€"
                                "rightaligned",
                                CommonStyles(), false}),
    [](const auto& info) { return info.param.name; });

} // namespace

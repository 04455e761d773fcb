// SPDX-License-Identifier: MIT
// Every barcode and 2D symbol in a preview is read back by zxing-cpp and must give exactly the
// data sent, at two module widths; the drawing follows GS w, GS h, GS H and the module sizes.
#include "tests/support/fake_operator.h"
#include "tests/tools/code_reader.h"
#include "tests/tools/graphics_test_support.h"
#include "tests/tools/printer_fixture.h"
#include "tools/virtual_printer/escpos/trace_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct BarcodeCase {
    std::string name;
    Bytes command; // GS k with its data
    std::string format;
    std::string expected;
    friend void PrintTo(const BarcodeCase& c, std::ostream* os) { *os << c.name; }
};

// Function B: GS k m n data.
Bytes FunctionB(int m, const Bytes& data) {
    return B({0x1D, 'k', m, static_cast<int>(data.size())}) + data;
}
// Function A: GS k m data NUL.
Bytes FunctionA(int m, const std::string& data) {
    return B({0x1D, 'k', m}) + data + Bytes(1, '\0');
}

Bytes BarcodeStream(const Bytes& command, int module, int textPosition) {
    return B({0x1D, 'w', module, 0x1D, 'h', 80, 0x1D, 'H', textPosition}) + command +
           B({0x1B, 'd', 2});
}

class BarcodeReadTest : public testing::TestWithParam<std::tuple<BarcodeCase, int>> {};

TEST_P(BarcodeReadTest, ReadsBackExactlyTheDataSent) {
    const auto& [c, module] = GetParam();
    const QImage image = RenderOne(BarcodeStream(c.command, module, 2));
    const std::vector<ReadCode> codes = ReadCodes(image, c.format);
    ASSERT_EQ(codes.size(), 1u) << c.name << " at module " << module;
    EXPECT_EQ(codes[0].bytes, c.expected) << ToHex(codes[0].bytes);
}

const std::string kGs = "\x1D";

INSTANTIATE_TEST_SUITE_P(
    Barcodes, BarcodeReadTest,
    testing::Combine(
        testing::Values(
            BarcodeCase{"UpcA", FunctionB(65, "01234567890"), "UPCA", "012345678905"},
            BarcodeCase{"UpcAFunctionA", FunctionA(0, "01234567890"), "UPCA", "012345678905"},
            BarcodeCase{"UpcE", FunctionB(66, "0123456"), "UPCE", "01234565"},
            // UPC-E in its UPC-A form: the zeros are suppressed (01200000345 -> 0123450).
            BarcodeCase{"UpcEFromUpcA", FunctionB(66, "01200000345"), "UPCE", "01234505"},
            BarcodeCase{"UpcEFromUpcAItemDigit", FunctionA(1, "012345000058"), "UPCE", "01234558"},
            BarcodeCase{"Ean13", FunctionB(67, "400638133393"), "EAN13", "4006381333931"},
            BarcodeCase{"Ean13WithCheck", FunctionA(2, "4006381333931"), "EAN13", "4006381333931"},
            BarcodeCase{"Ean8", FunctionB(68, "9638507"), "EAN8", "96385074"},
            BarcodeCase{"Code39", FunctionB(69, "CODE-39 TEST"), "Code39", "CODE-39 TEST"},
            BarcodeCase{"Code39FunctionA", FunctionA(4, "A1$/+%"), "Code39", "A1$/+%"},
            BarcodeCase{"Itf", FunctionB(70, "12345678"), "ITF", "12345678"},
            BarcodeCase{"Codabar", FunctionB(71, "A40156B"), "Codabar", "A40156B"},
            BarcodeCase{"Code93", FunctionB(72, "Code93 Test"), "Code93", "Code93 Test"},
            BarcodeCase{"Code128B", FunctionB(73, "{BRCPT-2024-00042"), "Code128",
                        "RCPT-2024-00042"},
            BarcodeCase{"Code128C", FunctionB(73, B({'{', 'C', 12, 34, 56, 78})), "Code128",
                        "12345678"},
            BarcodeCase{"Code128BThenC", FunctionB(73, B({'{', 'B', 'N', 'o', '{', 'C', 20, 24})),
                        "Code128", "No2024"},
            BarcodeCase{"Code128AWithControlAndShift",
                        FunctionB(73, B({'{', 'A', 'A', 0x09, 'B', '{', 'S', 'b', 'C'})), "Code128",
                        "A\tBbC"},
            BarcodeCase{"Code128Fnc4", FunctionB(73, B({'{', 'B', 'x', '{', '4', 'A'})), "Code128",
                        "x\xC1"},
            BarcodeCase{"Code128LiteralBrace", FunctionB(73, B({'{', 'B', 'a', '{', '{', 'b'})),
                        "Code128", "a{b"},
            BarcodeCase{"Code128Fnc1First", FunctionB(73, "{A{110ABC{121XYZ"), "Code128",
                        "10ABC" + kGs + "21XYZ"},
            BarcodeCase{"Gs1Parentheses", FunctionB(74, "(01)09501101530003(10)A1"), "Code128",
                        "010950110153000310A1"},
            BarcodeCase{"Gs1Separators", FunctionB(74, "10AB{121S1"), "Code128",
                        "10AB" + kGs + "21S1"},
            BarcodeCase{"Code128Auto", FunctionB(79, "RCPT-2024-00042"), "Code128",
                        "RCPT-2024-00042"}),
        testing::Values(2, 3)),
    [](const auto& info) {
        return std::get<0>(info.param).name + "Module" + std::to_string(std::get<1>(info.param));
    });

// The bars are GS h dots high and GS w dots a module: three dots a module make the same
// symbol half as wide again as two.
TEST(BarcodeDrawingTest, HeightAndModuleWidthAreThoseAsked) {
    for (const Bytes& command : {FunctionB(73, "{BRCPT-2024-00042"), FunctionB(67, "400638133393"),
                                 FunctionB(69, "CODE39"), FunctionB(70, "123456")}) {
        const InkBox two = InkBounds(RenderOne(BarcodeStream(command, 2, 0)));
        const InkBox three = InkBounds(RenderOne(BarcodeStream(command, 3, 0)));
        EXPECT_EQ(two.Height(), 80) << ToHex(command);
        EXPECT_EQ(three.Width() * 2, two.Width() * 3) << ToHex(command);
    }
}

// GS H: the readable text above, below, both or neither; GS f font B is smaller than A.
TEST(BarcodeDrawingTest, ReadableTextGoesWhereGsHSays) {
    const Bytes code = FunctionB(73, "{B12345");
    const InkBox none = InkBounds(RenderOne(BarcodeStream(code, 2, 0)));
    const InkBox above = InkBounds(RenderOne(BarcodeStream(code, 2, 1)));
    const InkBox below = InkBounds(RenderOne(BarcodeStream(code, 2, 2)));
    const InkBox both = InkBounds(RenderOne(BarcodeStream(code, 2, 3)));
    const InkBox fontB = InkBounds(RenderOne(B({0x1D, 'f', 1}) + BarcodeStream(code, 2, 2)));
    EXPECT_EQ(none.Height(), 80);
    EXPECT_GT(above.Height(), 80 + 12);
    EXPECT_EQ(above.Height(), below.Height());
    EXPECT_GT(both.Height(), above.Height() + 12);
    EXPECT_LT(fontB.Height(), below.Height());
    EXPECT_GT(fontB.Height(), none.Height());
    // Above: the text comes first, so the bars start lower than without text.
    const QImage image = RenderOne(BarcodeStream(code, 2, 1));
    int firstFullRow = 0;
    while (firstFullRow < image.height() && !InkAt(image, none.left, firstFullRow)) {
        ++firstFullRow;
    }
    EXPECT_GT(firstFullRow, 12);
}

// Data a symbology cannot hold prints no bars: a mark says why.
TEST(BarcodeDrawingTest, DataTheSymbologyCannotHoldLeavesAMark) {
    for (const Bytes& command :
         {FunctionB(67, "4006381333932"), FunctionB(65, "12AB"), FunctionB(73, "RCPT"),
          FunctionB(73, B({'{', 'C', 120})), FunctionB(74, "(0X)12")}) {
        const QImage image = RenderOne(BarcodeStream(command, 2, 2));
        EXPECT_TRUE(ReadCodes(image).empty()) << ToHex(command);
        EXPECT_LE(InkBounds(image).Height(), 22) << ToHex(command);
    }
}

TEST(BarcodeDrawingTest, ABarcodeWiderThanThePrintAreaIsNotPrinted) {
    const Bytes wide = FunctionB(69, std::string(40, 'W'));
    const QImage image = RenderOne(BarcodeStream(wide, 6, 0));
    EXPECT_TRUE(ReadCodes(image).empty());
    EXPECT_LE(InkBounds(image).Height(), 22);
}

// GS ( k
Bytes Symbol(int cn, std::initializer_list<int> body) {
    return GsParen('k', B({cn}) + B(body));
}
Bytes QrStream(const std::string& data, int module, int level) {
    return Symbol(49, {65, 50, 0}) + Symbol(49, {67, module}) + Symbol(49, {69, 48 + level}) +
           GsParen('k', B({49, 80, 48}) + data) + Symbol(49, {81, 48}) + B({0x1B, 'd', 1});
}
Bytes Pdf417Stream(const std::string& data, int module, int columns) {
    return Symbol(48, {65, columns}) + Symbol(48, {67, module}) + Symbol(48, {68, 3}) +
           Symbol(48, {69, 48, 2}) + GsParen('k', B({48, 80, 48}) + data) + Symbol(48, {81, 48}) +
           B({0x1B, 'd', 1});
}
// GS Z n, then ESC Z m n k dL dH data; after a feed, as on a receipt (a symbol needs white
// around it to be found).
Bytes EscZStream(int type, int m, int n, int k, const std::string& data) {
    return B({0x1B, 'd', 1, 0x1D, 'Z', type, 0x1B, 'Z', m, n, k,
              static_cast<int>(data.size() & 0xFF), static_cast<int>(data.size() >> 8)}) +
           data + B({0x1B, 'd', 1});
}

const std::string kInvoice = "https://example.com/r/2024/00042?total=12.50";

struct SymbolCase {
    std::string name;
    Bytes stream;
    std::string format;
    std::string expected;
    friend void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.name; }
};

class SymbolReadTest : public testing::TestWithParam<SymbolCase> {};

TEST_P(SymbolReadTest, ReadsBackExactlyTheDataSent) {
    const SymbolCase& c = GetParam();
    const std::vector<ReadCode> codes = ReadCodes(RenderOne(c.stream), c.format);
    ASSERT_EQ(codes.size(), 1u) << c.name;
    EXPECT_EQ(codes[0].bytes, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, SymbolReadTest,
    testing::Values(SymbolCase{"QrModule3LevelL", QrStream(kInvoice, 3, 0), "QRCode", kInvoice},
                    SymbolCase{"QrModule6LevelM", QrStream(kInvoice, 6, 1), "QRCode", kInvoice},
                    SymbolCase{"QrModule4LevelQ", QrStream("RCPT-2024-00042", 4, 2), "QRCode",
                               "RCPT-2024-00042"},
                    SymbolCase{"QrModule8LevelH", QrStream("12345", 8, 3), "QRCode", "12345"},
                    SymbolCase{"QrBinary", QrStream(std::string("\x01\x80\xFFz", 4), 5, 1),
                               "QRCode", std::string("\x01\x80\xFFz", 4)},
                    SymbolCase{"Pdf417Module2", Pdf417Stream(kInvoice, 2, 4), "PDF417", kInvoice},
                    SymbolCase{"Pdf417Module3", Pdf417Stream(kInvoice, 3, 0), "PDF417", kInvoice},
                    SymbolCase{"EscZQr", EscZStream(2, 0, 'M', 5, kInvoice), "QRCode", kInvoice},
                    SymbolCase{"EscZPdf417", EscZStream(0, 3, 2, 3, kInvoice), "PDF417", kInvoice},
                    SymbolCase{"EscZDataMatrix", EscZStream(1, 0, 0, 5, "RCPT-2024-00042"),
                               "DataMatrix", "RCPT-2024-00042"}),
    [](const auto& info) { return info.param.name; });

// A QR code's module is the dots GS ( k function 67 asks for: twice the dots, twice the size.
TEST(SymbolDrawingTest, QrModuleSizeIsThatAsked) {
    const InkBox three = InkBounds(RenderOne(QrStream(kInvoice, 3, 1)));
    const InkBox six = InkBounds(RenderOne(QrStream(kInvoice, 6, 1)));
    EXPECT_EQ(three.Width(), three.Height());
    EXPECT_EQ(six.Width(), 2 * three.Width());
    EXPECT_EQ(three.Width() % 3, 0);
    EXPECT_EQ((three.Width() / 3 - 17) % 4, 0) << "a QR code is 17 + 4 v modules wide";
}

// A print without stored data, or with more data than the symbol holds, leaves a mark.
TEST(SymbolDrawingTest, NothingToPrintLeavesAMark) {
    for (const Bytes& stream :
         {Symbol(49, {81, 48}), Symbol(48, {81, 48}), QrStream(std::string(3000, 'x'), 1, 3)}) {
        const QImage image = RenderOne(stream);
        EXPECT_TRUE(ReadCodes(image).empty());
        EXPECT_LE(InkBounds(image).Height(), 22 + 24);
        EXPECT_GT(InkBounds(image).Width(), 400);
    }
}

} // namespace

namespace {

struct TraceCase {
    Bytes stream;
    std::string expected; // command and meaning as the trace line has them
};

// The trace names each picture and code by what it prints.
TEST(GraphicsTraceTest, NamesEachPictureAndCode) {
    const std::vector<TraceCase> cases = {
        {B({0x1D, 'v', '0', 0, 25, 0, 64, 0}) + Bytes(25 * 64, '\0'),
         "GS v 0          raster image 200\u00d764 dots, normal"},
        {FunctionB(73, "{BRCPT-2024-00042"), "GS k CODE128    \"RCPT-2024-00042\""},
        {FunctionB(73, B({'{', 'C', 20, 24, '{', 'B', '-', 'A'})), "GS k CODE128    \"2024-A\""},
        {FunctionB(74, "0109501101530003{110A1"), "GS k GS1-128    \"(01)09501101530003(10)A1\""},
        {FunctionA(2, "400638133393"), "GS k EAN-13     \"400638133393\""},
        {FunctionB(73, "RCPT"),
         "GS k CODE128    \"RCPT\" (not printed: CODE128 data begins with {A, {B or {C)"},
    };
    for (const TraceCase& c : cases) {
        const std::vector<Event> events = DecodeStream(c.stream);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(TraceLine(events[0]).substr(52), c.expected);
    }
}

} // namespace

namespace {

// A symbol's print line says what the stored settings and data make of it.
TEST(GraphicsTraceTest, SymbolPrintsNameTheirSettings) {
    PrinterModel model(Identity{}, 576);
    const std::string data = "https://example.com/r/00042"; // 27 bytes
    std::vector<Event> events = DecodeStream(QrStream(data, 6, 1));
    std::string note;
    for (const Event& event : events) {
        model.Apply(event);
        note += SymbolNote(event, model.Symbols());
    }
    EXPECT_EQ(note, " (model 2, level M, module 6, 27 bytes)");
    note.clear();
    for (const Event& event : DecodeStream(Pdf417Stream(data, 2, 4))) {
        model.Apply(event);
        note += SymbolNote(event, model.Symbols());
    }
    EXPECT_EQ(note, " (columns 4, module 2, 27 bytes)");
}

} // namespace

namespace {

// Through the real program: the printer model applies each command and the renderer draws
// from it; the trace names the codes and the preview's codes read back.
TEST(GraphicsThroughThePrinterTest, AReceiptWithALogoAndCodesPrintsAndReads) {
    std::ifstream file(std::string(TESTS_DIR) + "/escpos_corpus/receipt_logo_codes",
                       std::ios::binary);
    const Bytes receipt((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(receipt.size(), 14400u);
    VirtualPrinter printer({"--trace", "--png", ""});
    const int fd = OpenPort(printer.Link());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAllTo(fd, receipt));
    EXPECT_NE(printer.Process().WaitForLine("# preview: " + printer.PngDir() + "/job-001", 20s),
              "");
    close(fd);
    const std::string trace = printer.Stop();
    EXPECT_NE(trace.find("GS k EAN-13     \"400638133393\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("GS k CODE128    \"RCPT-2024-00042\""), std::string::npos);
    EXPECT_NE(trace.find("QR code: print (model 2, level M, module 6, 32 bytes)"),
              std::string::npos);
    EXPECT_NE(trace.find("raster image 576\u00d7200 dots, normal"), std::string::npos);
    std::map<std::string, std::string> read;
    for (const ReadCode& code :
         ReadCodes(QImage(QString::fromStdString(printer.PngDir() + "/job-001.png")))) {
        read[code.format] = code.bytes;
    }
    EXPECT_EQ(read["EAN-13"], "4006381333931");
    EXPECT_EQ(read["Code128"], "RCPT-2024-00042");
    EXPECT_EQ(read["QRCode"], "https://example.com/r/2024/00042");
}

} // namespace

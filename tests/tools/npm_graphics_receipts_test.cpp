// SPDX-License-Identifier: MIT
// Receipts made by client libraries from npm that no one here wrote (receiptline's escpos
// target and @point-of-sale/receipt-printer-encoder), each with a logo, an EAN-13, a CODE128,
// a QR code, a drawer pulse and a cut: every command is known, the codes read back, and the
// receipt is the size of a receipt. Skipped, with npm's reason, where Node.js or the libraries
// are not at hand (scripts/run-tests.sh installs them).
#include "tests/tools/child_process.h"
#include "tests/tools/code_reader.h"
#include "tests/tools/graphics_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

const std::string kNode = NODE_EXECUTABLE_PATH;
const std::string kNpmDir = NPM_DIR;

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class NpmGraphicsReceiptTest : public testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        if (kNode.empty()) {
            skip_ = "Node.js was not found when the build was configured";
            return;
        }
        dir_ =
            std::filesystem::temp_directory_path() / ("npm-receipts-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        ChildProcess node({.args = {kNode, std::string(TESTS_DIR) + "/npm_graphics_receipts.js",
                                    kNpmDir + "/node_modules",
                                    std::string(TESTS_DIR) + "/client_logo.png", dir_.string()}});
        const int status = node.Wait(60s);
        if (status == 77) {
            const std::string log = FileText(kNpmDir + "/receipts-install.log");
            skip_ =
                node.Stdout() + "npm: " + (log.empty() ? "no reason recorded" : log.substr(0, 600));
        } else if (status != 0) {
            failure_ = node.Stdout() + node.Stderr();
        }
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    static std::filesystem::path dir_;
    static std::string skip_, failure_;
};

std::filesystem::path NpmGraphicsReceiptTest::dir_;
std::string NpmGraphicsReceiptTest::skip_;
std::string NpmGraphicsReceiptTest::failure_;

TEST_P(NpmGraphicsReceiptTest, LooksLikeAReceiptWithCodesThatRead) {
    if (!skip_.empty()) {
        GTEST_SKIP() << skip_;
    }
    ASSERT_TRUE(failure_.empty()) << failure_;
    const Bytes stream = FileText(dir_ / (GetParam() + ".bin"));
    ASSERT_FALSE(stream.empty());
    bool pulse = false;
    for (const Event& event : DecodeStream(stream)) {
        EXPECT_NE(event.kind, Kind::Unknown) << "at " << event.offset;
        EXPECT_NE(event.kind, Kind::UnknownFunction) << "at " << event.offset;
        EXPECT_NE(event.kind, Kind::Truncated) << "at " << event.offset;
        pulse = pulse || event.kind == Kind::DrawerPulse;
    }
    EXPECT_TRUE(pulse);
    const std::vector<Receipt> receipts = RenderAll(stream);
    ASSERT_EQ(receipts.size(), 1u) << "one receipt, ended by its cut";
    const QImage& image = receipts[0].image;
    EXPECT_FALSE(receipts[0].cutShort);
    EXPECT_GT(image.height(), 500);
    EXPECT_LT(image.height(), 1500) << "a receipt of a dozen lines and three codes";
    std::map<std::string, std::string> read;
    for (const ReadCode& code : ReadCodes(image)) {
        read[code.format] = code.bytes;
    }
    EXPECT_EQ(read["EAN-13"], "4006381333931");
    EXPECT_EQ(read["Code128"], "RCPT-2024-00042");
    EXPECT_EQ(read["QRCode"], "https://example.com/r/2024/00042");
    EXPECT_EQ(read.size(), 3u);
    // The logo (200 x 64, a frame round the name) is the first band of ink, centred.
    const InkBox top = InkBounds(image);
    int bottom = top.top;
    while (bottom < image.height() &&
           InkBounds(image.copy(0, bottom, image.width(), 1)).Width() > 0) {
        ++bottom;
    }
    const InkBox logo = InkBounds(image.copy(0, 0, image.width(), bottom));
    EXPECT_NEAR(logo.Width(), 196, 4);
    EXPECT_NEAR(logo.Height(), 60, 4);
    EXPECT_NEAR((logo.left + logo.right) / 2, image.width() / 2, 4);
}

INSTANTIATE_TEST_SUITE_P(Clients, NpmGraphicsReceiptTest, testing::Values("receiptline", "encoder"),
                         [](const auto& info) { return info.param; });

} // namespace

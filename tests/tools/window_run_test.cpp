// SPDX-License-Identifier: MIT
// virtual-printer --window as a program (headless here: the tests run on Qt's offscreen
// platform): the printer behind the window answers, prints and takes typed lines on both
// transports, and ends on a signal; without a display it says so.
#include "tests/support/fake_operator.h"
#include "tests/tools/far_end.h"
#include "tests/tools/printer_fixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Transport = FarEnd::Transport;

class WindowRunTest : public testing::TestWithParam<Transport> {};

TEST_P(WindowRunTest, ThePrinterBehindTheWindowWorks) {
    VirtualPrinter printer({.args = {"--window", "--png", "", "--trace"},
                            .network = GetParam() == Transport::Network,
                            .controls = true});
    FarEnd far(printer, GetParam());
    ASSERT_TRUE(far.Opened()) << printer.Errors();
    ASSERT_EQ(far.Send("Hello\n" + Hex("1D 56 01 10 04 01")), 12u);
    EXPECT_EQ(ToHex(far.Read(1)), "12");
    const std::string preview = "# preview: " + printer.PngDir() + "/job-001.png";
    EXPECT_NE(printer.Process().WaitForLine(preview, 10s), "");
    EXPECT_EQ(printer.Say("paper out").rfind("# state: offline, paper out", 0), 0u);
    ASSERT_EQ(far.Send(Hex("10 04 04")), 3u);
    EXPECT_EQ(ToHex(far.Read(1)), "7E");
    printer.Stop();
    EXPECT_EQ(printer.exitStatus, 0) << printer.Errors();
    EXPECT_TRUE(fs::exists(fs::path(printer.PngDir()) / "job-001.png"));
}

INSTANTIATE_TEST_SUITE_P(Transports, WindowRunTest,
                         testing::Values(Transport::PseudoTerminal, Transport::Network),
                         [](const auto& info) { return std::string(TransportName(info.param)); });

TEST(WindowRunTest, WithoutADisplayItSaysSo) {
    VirtualPrinter printer(
        {.args = {"--window"},
         .prefix = {"env", "-u", "QT_QPA_PLATFORM", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"}});
    EXPECT_EQ(printer.Wait(), 1);
    EXPECT_EQ(printer.Errors(), "virtual-printer: --window needs a display, and neither DISPLAY "
                                "nor WAYLAND_DISPLAY is set\n");
    EXPECT_FALSE(fs::exists(printer.Link()));
}

} // namespace

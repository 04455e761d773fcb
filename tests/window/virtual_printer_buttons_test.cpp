// SPDX-License-Identifier: MIT
// Printer Status, Find and a failed cut through the real window against the real
// virtual-printer, in each of its states, on its pseudo-terminal and over TCP.
#include "tests/tools/far_end.h"
#include "tests/tools/printer_fixture.h"
#include "tests/window/window_fixture.h"

#include <QComboBox>
#include <QPushButton>

#include <chrono>

using namespace std::chrono_literals;
using Transport = FarEnd::Transport;

namespace {

struct StateCase {
    std::string name;
    std::vector<std::string> options; // at start
    std::vector<std::string> lines;   // typed on its standard input
    bool cutFirst;                    // Cut is pressed before Printer Status
    std::string summary;              // after "Printer on PORT: " in the status line
    std::string detailLine;           // one line of the box's detail
};

const StateCase kStates[] = {
    {"Ready", {}, {}, false, "ready", "Model: virtual-printer"},
    {"PaperNearEnd",
     {"--paper", "low"},
     {},
     false,
     "ready, paper near its end",
     "Paper: near its end"},
    {"PaperOut", {"--paper", "out"}, {}, false, "out of paper, offline", "Paper: out"},
    {"PaperOutTyped", {}, {"paper out"}, false, "out of paper, offline", "Paper: out"},
    {"CoverOpen", {"--cover", "open"}, {}, false, "cover open, offline", "Cover: open"},
    {"DrawerOpen",
     {"--drawer", "open"},
     {},
     false,
     "ready",
     "Drawer sensor: high (\"open\" on most drawers)"},
    {"CutterJammed",
     {"--cutter", "jammed"},
     {},
     true,
     "offline, waiting for recovery (press FEED), cutter error, an error occurred",
     "Cutter: cutter error"},
    {"Silent", {"--silent"}, {}, false, "no answer", "Paper: not reported"},
};

// The window with COM1 leading to a running virtual-printer, or its port box holding the
// printer's network address.
class AgainstVirtualPrinter : public WindowTest {
protected:
    std::unique_ptr<VirtualPrinter> printer;
    std::string shown; // how the status line names the port, at 19200 baud for a serial one

    void Start(Transport transport, std::vector<std::string> options,
               const std::vector<std::string>& lines = {}) {
        printer = std::make_unique<VirtualPrinter>(
            VirtualPrinter::Setup{.args = std::move(options),
                                  .network = transport == Transport::Network,
                                  .controls = true});
        ASSERT_FALSE(printer->Port().empty()) << printer->Errors();
        for (const std::string& line : lines) {
            ASSERT_EQ(printer->Say(line).rfind("# state: ", 0), 0u) << line;
        }
        if (transport == Transport::PseudoTerminal) {
            devices.Set("COM1", printer->Link());
            window->portBox->setEditText("COM1");
            shown = "COM1 (" + printer->Link() + ", 19200 baud)";
        } else {
            shown = "127.0.0.1:" + std::to_string(printer->TcpPort());
            window->portBox->setEditText(QString::fromStdString(shown));
        }
    }
};

struct StateParam {
    Transport transport;
    StateCase state;
};

void PrintTo(const StateParam& p, std::ostream* out) {
    *out << TransportName(p.transport) << " " << p.state.name;
}

class StatusButtonTest : public AgainstVirtualPrinter,
                         public testing::WithParamInterface<StateParam> {};

TEST_P(StatusButtonTest, TheStatusLineAndTheBoxSayWhatThePrinterSays) {
    const StateCase& c = GetParam().state;
    Start(GetParam().transport, c.options, c.lines);
    if (c.cutFirst) {
        Click(window->cutButton);
        ASSERT_TRUE(boxes.errors.empty()) << "the printer takes the cut and then fails at it";
        ASSERT_NE(printer->Process().WaitForLine("# cut not made", 10s), "");
    }
    const auto start = std::chrono::steady_clock::now();
    Click(window->statusButton);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms) << "the whole status is bounded";
    EXPECT_EQ(StatusResult(), "Printer on " + shown + ": " + c.summary);
    ASSERT_EQ(boxes.answers.size(), 1u);
    EXPECT_EQ(boxes.answers[0], c.summary == "no answer" ? "No answer from the printer"
                                                         : "The printer reports: " + c.summary);
    const std::string& detail = boxes.details.back();
    EXPECT_EQ(detail.rfind("Port: " + shown + "\n", 0), 0u) << detail;
    EXPECT_NE(detail.find("\n" + c.detailLine + "\n"), std::string::npos) << detail;
    EXPECT_TRUE(boxes.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(States, StatusButtonTest,
                         testing::ValuesIn(OnBothTransports<StateParam>(kStates)),
                         [](const auto& info) {
                             return std::string(TransportName(info.param.transport)) + "_" +
                                    info.param.state.name;
                         });

struct FindCase {
    std::string name;
    std::vector<std::string> options;
    std::string words; // the box's text
    std::string baud;  // the baud box afterwards
};

void PrintTo(const FindCase& c, std::ostream* out) {
    *out << c.name;
}

class FindButtonTest : public AgainstVirtualPrinter,
                       public testing::WithParamInterface<FindCase> {};

// A pseudo-terminal has no line speed of its own: the printer answers at the first speed tried.
TEST_P(FindButtonTest, SetsTheBaudBoxToTheSpeedFound) {
    Start(Transport::PseudoTerminal, GetParam().options);
    Click(window->findButton);
    ASSERT_EQ(boxes.answers.size(), 1u);
    EXPECT_EQ(boxes.answers[0], GetParam().words);
    EXPECT_EQ(window->baudBox->currentText().toStdString(), GetParam().baud);
    std::string line = GetParam().words;
    line[0] = static_cast<char>(line[0] - 'A' + 'a');
    EXPECT_EQ(StatusResult(), "COM1 (" + printer->Link() + "): " + line);
}

INSTANTIATE_TEST_SUITE_P(
    States, FindButtonTest,
    testing::Values(FindCase{"Ready", {}, "The printer answers at 9600 baud", "9600"},
                    FindCase{
                        "PaperOut", {"--paper", "out"}, "The printer answers at 9600 baud", "9600"},
                    FindCase{"Silent",
                             {"--silent"},
                             "No answer at any speed (the printer may be set to send nothing "
                             "back, be switched off, or its cable may lack the line that carries "
                             "replies)",
                             "19200"}),
    [](const auto& info) { return info.param.name; });

TEST_F(AgainstVirtualPrinter, FindOnANetworkPrinterIsAnError) {
    Start(Transport::Network, {});
    Click(window->findButton);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(ErrorBoxText(boxes.errors[0]), "Only a serial port has a speed to find.");
    EXPECT_NE(boxes.details.back().find("Reason: A network printer has no line speed"),
              std::string::npos)
        << boxes.details.back();
    EXPECT_EQ(window->baudBox->currentText(), "19200");
}

// Cut to a printer out of paper: the port holds XOFF, the send fails as it always has, and the
// error box and the status line say what the printer reports, within the cut's write limit
// (100 ms a byte and a second) and the second the question may add.
TEST_F(AgainstVirtualPrinter, ACutWhileOutOfPaperSaysSo) {
    Start(Transport::PseudoTerminal, {}, {"paper out"});
    ASSERT_TRUE(WaitUntilPortHeld(printer->Link()));
    const auto start = std::chrono::steady_clock::now();
    Click(window->cutButton);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms + 1s + 300ms);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], "WriteFile function failed (win error code: 110)");
    EXPECT_NE(boxes.details.back().find("\nThe printer reports: out of paper.\n"),
              std::string::npos)
        << boxes.details.back();
    EXPECT_EQ(StatusResult(), "Failed on COM1 (" + printer->Link() +
                                  "): WriteFile function failed (win error code: 110) \u2014 The "
                                  "printer reports: out of paper");
    // With the paper back the printer takes the next cut.
    ASSERT_EQ(printer->Say("paper ok").rfind("# state: ", 0), 0u);
    Click(window->cutButton);
    EXPECT_EQ(boxes.errors.size(), 1u) << boxes.errors.back();
    EXPECT_EQ(StatusResult(), "Sent 4 bytes to COM1 (" + printer->Link() + ", 19200 baud)");
}

} // namespace

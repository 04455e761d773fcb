// SPDX-License-Identifier: MIT
// What a status report says in words: the summary, the readiness and the lines, from the
// replies and the port's status lines.
#include "commands/printer_status.h"
#include "tests/support/fake_operator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Builds a report in which each of the four status queries, in this order, got a one-byte reply
// within a 500 ms wait; tests rely on index 2 being ErrorCause and index 3 being RollPaper.
StatusReport Answered(uint8_t r1, uint8_t r2, uint8_t r3, uint8_t r4) {
    StatusReport report;
    const Query queries[] = {Query::PrinterStatus, Query::OfflineCause, Query::ErrorCause,
                             Query::RollPaper};
    const uint8_t replies[] = {r1, r2, r3, r4};
    for (int i = 0; i < 4; ++i) {
        report.asked.push_back({queries[i], Bytes(1, static_cast<char>(replies[i])), 500ms});
    }
    return report;
}

// Matches a whole line exactly, not part of one.
bool HasLine(const StatusReport& report, const std::string& line) {
    const std::vector<std::string> lines = StatusLines(report);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Joins every line, each ended by a newline, for failure messages.
std::string Lines(const StatusReport& report) {
    std::string text;
    for (const std::string& line : StatusLines(report)) {
        text += line + "\n";
    }
    return text;
}

// The summary lists every fault found in the fixed order out of paper, cover open, offline, cutter
// error, and the status line repeats that list in brackets.
TEST(StatusWords, SeveralFaultsAreNamedInOrder) {
    const StatusReport report = Answered(0x1A, 0x36, 0x1A, 0x72);
    EXPECT_EQ(ReadinessOf(report), Readiness::NotReady);
    EXPECT_EQ(StatusSummary(report), "out of paper, cover open, offline, cutter error");
    EXPECT_TRUE(HasLine(report, "Status: not ready (out of paper, cover open, offline, cutter "
                                "error)"))
        << Lines(report);
}

// Paper near its end is reported next to "ready" but does not lower readiness.
TEST(StatusWords, PaperNearItsEndLeavesThePrinterReady) {
    const StatusReport report = Answered(0x12, 0x12, 0x12, 0x1E);
    EXPECT_EQ(ReadinessOf(report), Readiness::Ready);
    EXPECT_EQ(StatusSummary(report), "ready, paper near its end");
    EXPECT_TRUE(HasLine(report, "Paper: near its end"));
}

// A high drawer sensor gets its own line but adds nothing to the summary.
TEST(StatusWords, TheDrawerSensorIsToldWithItsCaveatAndIsNoFault) {
    const StatusReport report = Answered(0x16, 0x12, 0x12, 0x12);
    EXPECT_EQ(StatusSummary(report), "ready");
    EXPECT_TRUE(HasLine(report, "Drawer sensor: high (\"open\" on most drawers)")) << Lines(report);
}

TEST(StatusWords, WhatWasNotAskedOrAnsweredIsNotReported) {
    StatusReport report = Answered(0x12, 0x12, 0x12, 0x12);
    // Dropping the reply at index 2 makes its line say there was no reply within 0.5 s, which
    // comes from the 500 ms wait; shrinking to three entries removes the RollPaper query
    // altogether.
    report.asked[2].reply.reset(); // DLE EOT 3 went unanswered
    report.asked.resize(3);        // DLE EOT 4 was not asked
    EXPECT_EQ(ReadinessOf(report), Readiness::Ready);
    // The paper, cutter and maker lines say not reported, while the cover is still told from the
    // replies that did come.
    for (const char* line : {"Paper: not reported", "Cutter: not reported", "Maker: not reported",
                             "DLE EOT 3: no reply within 0.5 s", "Cover: closed"}) {
        EXPECT_TRUE(HasLine(report, line)) << line << "\n" << Lines(report);
    }
}

TEST(StatusWords, APrinterThatAnswersNothingIsNoAnswerNeverOutOfPaper) {
    // For each link kind, queries that all went unanswered give NoAnswer, and the paper line stays
    // not reported rather than out of paper.
    for (const PrinterLink::Kind kind :
         {PrinterLink::Kind::Serial, PrinterLink::Kind::Device, PrinterLink::Kind::Network}) {
        StatusReport report;
        report.kind = kind;
        report.asked = {{Query::PrinterStatus, std::nullopt, 500ms},
                        {Query::OfflineCause, std::nullopt, 500ms}};
        EXPECT_EQ(ReadinessOf(report), Readiness::NoAnswer);
        EXPECT_EQ(StatusSummary(report), "no answer");
        EXPECT_TRUE(HasLine(report, "Paper: not reported"));
        EXPECT_EQ(StatusLines(report).front(),
                  "Status: no answer (" + NoAnswerReasons(report) + ")");
    }
    // The reasons for a default-constructed report mention another speed; once canReply is false
    // they mention "one way" instead.
    StatusReport serial;
    EXPECT_NE(NoAnswerReasons(serial).find("another speed"), std::string::npos);
    serial.canReply = false;
    EXPECT_NE(NoAnswerReasons(serial).find("one way"), std::string::npos);
}

struct LinesCase {
    std::string name;
    PortLines lines;
    std::string summary;
    std::vector<std::string> shown;
};

void PrintTo(const LinesCase& c, std::ostream* out) {
    *out << c.name;
}

class PortLinesTest : public testing::TestWithParam<LinesCase> {};

// A printer port's status lines tell paper, online and error without any reply.
TEST_P(PortLinesTest, AreToldInWords) {
    StatusReport report;
    report.kind = PrinterLink::Kind::Device;
    report.canReply = false;
    report.portLines = GetParam().lines;
    EXPECT_EQ(StatusSummary(report), GetParam().summary);
    for (const std::string& line : GetParam().shown) {
        EXPECT_TRUE(HasLine(report, line)) << line << "\n" << Lines(report);
    }
}

using K = PortLines::Kind;
// Pairs show which bit each line follows: USB 0x18 and 0x38 differ in 0x20 and give paper out, USB
// 0x18 and 0x08 differ in 0x10 and give offline, parallel 0x98 and 0x18 differ in 0x80 and give
// busy.
INSTANTIATE_TEST_SUITE_P(
    UsbAndParallel, PortLinesTest,
    testing::Values(
        LinesCase{"UsbReady", {K::Usb, 0x18}, "ready", {"Paper: present", "Online: online"}},
        LinesCase{"UsbPaperEmpty", {K::Usb, 0x38}, "out of paper", {"Paper: out"}},
        LinesCase{"UsbNotSelected", {K::Usb, 0x08}, "offline", {"Online: offline"}},
        LinesCase{"UsbError", {K::Usb, 0x10}, "an error occurred", {"Error: an error occurred"}},
        LinesCase{"ParallelReadyIdle", {K::Parallel, 0x98}, "ready", {"Busy: no"}},
        LinesCase{"ParallelBusy", {K::Parallel, 0x18}, "ready", {"Busy: busy"}},
        LinesCase{"ParallelPaperOut",
                  {K::Parallel, 0xB8},
                  "out of paper",
                  {"Paper: out", "Parallel port status: B8"}},
        LinesCase{"ParallelOffline", {K::Parallel, 0x88}, "offline", {"Online: offline"}}),
    [](const auto& info) { return info.param.name; });

// All-clear replies together with a USB paper-out status give "out of paper", so the port lines
// can outweigh the replies.
TEST(StatusWords, PortLinesAndRepliesTogetherShowTheWorse) {
    StatusReport report = Answered(0x12, 0x12, 0x12, 0x12);
    report.kind = PrinterLink::Kind::Device;
    report.portLines = PortLines{K::Usb, 0x38};
    EXPECT_EQ(StatusSummary(report), "out of paper");
}

// The model comes from the Model reply without its 5F and 00 frame, even though the port names
// another model; the maker comes from the port's names since no maker reply exists; the autocutter
// comes from TypeId 02; firmware stays empty because it was not asked.
TEST(Identity, ComesFromTheRepliesElseFromThePort) {
    StatusReport report = Answered(0x12, 0x12, 0x12, 0x12);
    report.portNames = DeviceNames{"EPSON", "TM-T20II"};
    report.asked.push_back({Query::Model, Hex("5F 54 4D 2D 54 38 38 00"), 500ms});
    report.asked.push_back({Query::TypeId, Hex("02"), 500ms});
    const Identity identity = IdentityOf(report);
    EXPECT_EQ(identity.model, "TM-T88");
    EXPECT_EQ(identity.maker, "EPSON");
    EXPECT_EQ(identity.autocutter, true);
    EXPECT_FALSE(identity.firmware.has_value());
    EXPECT_TRUE(HasLine(report, "Type ID: 02 (with autocutter)")) << Lines(report);
}

} // namespace

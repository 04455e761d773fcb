// SPDX-License-Identifier: MIT
// status and find-baud as scripts run them: the real program against a printer on a
// pseudo-terminal that this test answers for.
#include "tests/cli/status_json.h"
#include "tests/support/answering_printer.h"
#include "tests/support/pty_printer.h"
#include "tests/support/subprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Names handed to RunProgram after the added environment. Every run of the program in this file
// passes this same list.
const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Runs the built program at PRINTER_TEST_PATH with the given arguments and any extra environment
// pairs. It returns the ProgramRun whose status, out and err the tests check. Most tests pass no
// environment; the COM3 cases pass one.
ProgramRun PrinterTest(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return RunProgram(PRINTER_TEST_PATH, args, env, kNoDisplay);
}

// One printer behaviour for the status command. It is run twice, once for the text output and once
// for --json, and both runs must end with the same exitStatus.
struct StatusCase {
    std::string name;
    // Query bytes mapped to reply bytes, handed to AnswerFrom. The NoAnswer case leaves the map
    // empty and expects exit 1 and "no answer".
    std::map<Bytes, Bytes> replies;
    int exitStatus;
    // Matched as a whole line anywhere after the port line, because the search is for a newline on
    // each side of it; it need not be the second line.
    std::string firstLine; // after the port line
    std::string status;    // the JSON "status"
    // The NoAnswer case uses an empty string here, and the test then requires paper to be JSON
    // null rather than any string.
    std::string paper;     // the JSON "paper"; empty: null
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class StatusCommandTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusCommandTest, ExitStatusWordsAndJson) {
    const StatusCase& c = GetParam();
    // The program talks to the slave side of this pseudo-terminal. The server reads the master
    // side and answers each query from c.replies.
    PtyPrinter printer;
    QueryServer server(printer.MasterFd(), AnswerFrom(c.replies));
    // The PRINTER_TEST_COM3 variable points the name COM3 at the slave path. That is why the first
    // text line must read "Port: COM3 (<slave path>, 9600 baud)".
    const std::vector<std::pair<std::string, std::string>> env{
        {"PRINTER_TEST_COM3", printer.SlavePath()}};
    const ProgramRun text = PrinterTest({"status", "--port", "COM3", "--baud", "9600"}, env);
    EXPECT_EQ(text.status, c.exitStatus) << text.err;
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              "Port: COM3 (" + printer.SlavePath() + ", 9600 baud)");
    EXPECT_NE(text.out.find("\n" + c.firstLine + "\n"), std::string::npos) << text.out;

    // The JSON run leaves out --baud, so the 19200 checked below is the speed the program reports
    // when none is given. It differs from the 9600 the text run asked for.
    const ProgramRun json = PrinterTest({"status", "--port", "COM3", "--json"}, env);
    EXPECT_EQ(json.status, c.exitStatus);
    const QJsonObject object = JsonOf(json);
    ExpectStatusKeys(object, json.out);
    EXPECT_EQ(object["status"].toString().toStdString(), c.status);
    EXPECT_EQ(object["kind"].toString(), "serial");
    EXPECT_EQ(object["baud"].toInt(), 19200);
    // An expected paper of "" stands for null. Any other value must match as a string.
    if (c.paper.empty()) {
        EXPECT_TRUE(object["paper"].isNull());
    } else {
        EXPECT_EQ(object["paper"].toString().toStdString(), c.paper);
    }
    EXPECT_TRUE(object["seconds"].isDouble());
    EXPECT_TRUE(object["replies"].isObject());
}

// Exit statuses: 0 is ready, 3 is not ready, 1 is no answer. OutOfPaper starts from the healthy
// replies and changes only the reply to the query 10 04 04, to 72.
INSTANTIATE_TEST_SUITE_P(
    Printers, StatusCommandTest,
    testing::Values(StatusCase{"Ready", HealthyReplies(), 0, "Status: ready", "ready", "present"},
                    StatusCase{"OutOfPaper", With(HealthyReplies(), "10 04 04", "72"), 3,
                               "Status: not ready (out of paper)", "not ready", "out"},
                    StatusCase{"NoAnswer", {}, 1, "Paper: not reported", "no answer", ""}),
    [](const auto& info) { return info.param.name; });

// The port is given as the slave path itself, so no environment mapping is needed. Replies holds
// each reply's raw bytes in hex, next to the fields the program read from them.
TEST(StatusCommand, JsonGivesEveryReplyAndTheIdentity) {
    PtyPrinter printer;
    QueryServer server(printer.MasterFd(), AnswerFrom(HealthyReplies()));
    const QJsonObject object =
        JsonOf(PrinterTest({"status", "--port", printer.SlavePath(), "--json"}));
    EXPECT_EQ(object["maker"].toString(), "EPSON");
    EXPECT_EQ(object["serial_number"].toString(), "X5KE012345");
    EXPECT_EQ(object["cover"].toString(), "closed");
    EXPECT_EQ(object["drawer_pin3"].toString(), "low");
    // A default of true makes a missing or non-boolean offline fail this check, instead of passing
    // as false.
    EXPECT_EQ(object["offline"].toBool(true), false);
    const QJsonObject replies = object["replies"].toObject();
    EXPECT_EQ(replies["DLE EOT 1"].toString(), "12");
    EXPECT_EQ(replies["GS I 66"].toString(), "5F 45 50 53 4F 4E 00");
}

// COM1 is mapped to a path that does not exist. The open fails, but --json still prints a full
// object with exit 1: no answer, null paper, and the same message that goes to standard error.
TEST(StatusCommand, APortThatFailsIsExitOneWithItsMessage) {
    const ProgramRun run = PrinterTest({"status", "--port", "COM1", "--json"},
                                       {{"PRINTER_TEST_COM1", "/dev/printer-test-missing"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Unable to open com port (win error code: 2)\n");
    const QJsonObject object = JsonOf(run);
    EXPECT_EQ(object["status"].toString(), "no answer");
    EXPECT_TRUE(object["paper"].isNull());
    EXPECT_EQ(object["message"].toString(), "Unable to open com port (win error code: 2)");
}

struct UsageCase {
    std::string name;
    std::vector<std::string> args;
    std::string error;
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class QueryUsageTest : public testing::TestWithParam<UsageCase> {};

// No environment is given and COM1 is not mapped to anything, so each case must fail on its
// arguments alone. It exits 2, and the first line of standard error starts with "printer-test: ".
TEST_P(QueryUsageTest, IsExitTwo) {
    const ProgramRun run = PrinterTest(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "printer-test: " + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Usage, QueryUsageTest,
    testing::Values(UsageCase{"StatusWithoutPort", {"status"}, "status needs --port"},
                    UsageCase{"StatusDryRun",
                              {"status", "--port", "COM1", "--dry-run"},
                              "status takes no --dry-run"},
                    UsageCase{"FindBaudWithBaud",
                              {"find-baud", "--port", "COM1", "--baud", "9600"},
                              "find-baud takes no --baud: it tries every speed"},
                    UsageCase{"FindBaudWithValue",
                              {"find-baud", "--port", "COM1", "--value", "3"},
                              "find-baud takes no --value"}),
    [](const auto& info) { return info.param.name; });

TEST(FindBaudCommand, NamesTheSpeedAndExitsZero) {
    PtyPrinter printer;
    const int master = printer.MasterFd();
    // The server checks the line speed the program has set on the pseudo-terminal. It replies only
    // when that speed is 38400 and sends nothing at any other speed, so 38400 is the only speed
    // the search can find.
    QueryServer server(master, [master](const Bytes&) {
        return ReadLineSettings(master).speed == 38400 ? Reply(Hex("12")) : Answer{};
    });
    const ProgramRun text = PrinterTest({"find-baud", "--port", printer.SlavePath()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "The printer answers at 38400 baud\n");
    const ProgramRun json = PrinterTest({"find-baud", "--port", printer.SlavePath(), "--json"});
    const QJsonObject object = JsonOf(json);
    EXPECT_EQ(object["baud"].toInt(), 38400);
    // Three entries in tried, counting the speed that finally got an answer.
    EXPECT_EQ(object["tried"].toArray().size(), 3);
    EXPECT_TRUE(object["seconds"].isDouble());
}

TEST(FindBaudCommand, NoAnswerAtAnySpeedIsExitOne) {
    PtyPrinter printer;
    // Every query goes unanswered. The search must still end with exit 1 and a null baud, and the
    // whole search must take under six seconds.
    QueryServer server(printer.MasterFd(), [](const Bytes&) { return Answer{}; });
    const ProgramRun run = PrinterTest({"find-baud", "--port", printer.SlavePath(), "--json"});
    EXPECT_EQ(run.status, 1);
    const QJsonObject object = JsonOf(run);
    EXPECT_TRUE(object["baud"].isNull());
    EXPECT_LT(object["seconds"].toDouble(), 6.0);
}

TEST(FindBaudCommand, OnAPortWithoutASpeedIsExitOne) {
    // The process id in the file name keeps concurrent runs from sharing the file. It is a regular
    // file, so it has no line speed, and the program must refuse with exit 1.
    const std::string file = testing::TempDir() + "pt-find-baud-" + std::to_string(getpid());
    std::ofstream(file) << "";
    const ProgramRun run = PrinterTest({"find-baud", "--port", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Only a serial port has a speed to find.\n");
    // Reached even when the checks above fail, because EXPECT does not stop the test.
    std::filesystem::remove(file);
}

} // namespace

// SPDX-License-Identifier: MIT
// What the command line tells a script about a send: nothing on success unless asked, the whole
// detail of a failure on standard error, one JSON object whatever went wrong, and a status
// instead of a signal when its output cannot be written.
#include "tests/support/loopback_printer.h"
#include "tests/support/pty_printer.h"
#include "tests/support/subprocess.h"
#include "tests/support/test_names.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

ProgramRun PrinterTest(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return RunProgram(PRINTER_TEST_PATH, args, env, kNoDisplay);
}

// The one JSON object that `out` must be; an empty object (and a failure) if it is not.
QJsonObject JsonOf(const std::string& out) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
    EXPECT_TRUE(document.isObject()) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    return document.object();
}

std::string Text(const QJsonValue& value) {
    return value.toString().toStdString();
}

// A capture file of this test's own, removed afterwards.
struct CaptureFile {
    fs::path path = fs::path(testing::TempDir()) / ("pt-result-" + std::to_string(getpid()));
    ~CaptureFile() { fs::remove(path); }
};

TEST(CommandLineResultTest, ASuccessfulSendSaysNothingUnlessAsked) {
    PtyPrinter printer;
    const std::vector<std::pair<std::string, std::string>> env{
        {"PRINTER_TEST_COM2", printer.SlavePath()}};
    const ProgramRun quiet = PrinterTest({"cut", "--port", "COM2"}, env);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out + quiet.err, "");
    const ProgramRun verbose = PrinterTest({"cut", "--port", "COM2", "--verbose"}, env);
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(verbose.out, "");
    EXPECT_EQ(verbose.err, "Sent 4 bytes to COM2 (" + printer.SlavePath() + ", 19200 baud)\n");
    EXPECT_EQ(printer.Read(8).size(), 8u);

    const ProgramRun dry = PrinterTest({"chart", "--dry-run", "--port", "LPT2", "--verbose"});
    EXPECT_EQ(dry.out.size(), 540u);
    EXPECT_EQ(dry.err, "Dry run: 540 bytes in 522 writes to standard output, not to LPT2\n");
}

// Standard error is where a script's log collects it: the detail goes there whether or not a
// person reads it at a terminal.
TEST(CommandLineResultTest, AFailureGivesItsWholeDetailOnStandardError) {
    const ProgramRun run =
        PrinterTest({"cut", "--port", "LPT2"}, {{"PRINTER_TEST_LPT2", "/dev/printer-test-none"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "File not found.\nPort: LPT2 (/dev/printer-test-none)\nReason: No such file "
                       "or directory\nSet PRINTER_TEST_LPT2 to the printer's device, or choose a "
                       "connected device from the list.\n");
}

struct DestinationCase {
    std::string name;
    std::string port; // mapped to the case's device
    std::string kind;
    bool hasBaud;
};

void PrintTo(const DestinationCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineDestinationTest : public testing::TestWithParam<DestinationCase> {};

// The JSON names where the bytes went, in a user's words, and the speed of a serial line.
TEST_P(CommandLineDestinationTest, TheJsonNamesTheDeviceItsKindAndSpeed) {
    PtyPrinter pty;
    CaptureFile capture;
    LoopbackPrinter network([](int& fd) { ReadUntilEnd(fd); });
    const std::string device = GetParam().kind == "serial"   ? pty.SlavePath()
                               : GetParam().kind == "device" ? capture.path.string()
                                                             : network.Address().Text();
    const std::string port = GetParam().port;
    const ProgramRun run = PrinterTest({"drawer", "--port", port, "--baud", "4800", "--json"},
                                       {{"PRINTER_TEST_" + port, device}});
    EXPECT_EQ(run.status, 0) << run.err;
    const QJsonObject json = JsonOf(run.out);
    EXPECT_EQ(Text(json["port"]), port);
    EXPECT_EQ(Text(json["device"]), device);
    EXPECT_EQ(Text(json["kind"]), GetParam().kind);
    EXPECT_EQ(json.contains("baud"), GetParam().hasBaud) << run.out;
    if (GetParam().hasBaud) {
        EXPECT_EQ(json["baud"].toInt(), 4800);
    }
    EXPECT_EQ(Text(json["result"]), "sent");
    EXPECT_EQ(json["bytes"].toInt(), 6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommandLineDestinationTest,
                         testing::Values(DestinationCase{"Terminal", "COM1", "serial", true},
                                         DestinationCase{"File", "LPT1", "device", false},
                                         DestinationCase{"Network", "LPT2", "network", false}),
                         ByName());

struct UnexpectedCase {
    std::string name;
    std::string failingThread; // which thread start fails: 1 the send's, 2 the watchdog's
    bool json;
};

void PrintTo(const UnexpectedCase& c, std::ostream* out) {
    *out << c.name;
}

class UnexpectedFailureTest : public testing::TestWithParam<UnexpectedCase> {};

// A failure of no kind of the program's own (here: no thread can be started) ends the run with
// status 1 and a message, and with --json its one object, never with an abort.
TEST_P(UnexpectedFailureTest, EndsAsAFailedAction) {
    CaptureFile capture;
    std::vector<std::string> args{"cut", "--port", capture.path.string()};
    if (GetParam().json) {
        args.push_back("--json");
    }
    const ProgramRun run = PrinterTest(args, {{"LD_PRELOAD", THREAD_START_SHIM_PATH},
                                              {"THREAD_START_FAILS_AT", GetParam().failingThread}});
    EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Unexpected failure: Resource temporarily unavailable\nPort: ", 0), 0u)
        << run.err;
    if (GetParam().json) {
        const QJsonObject json = JsonOf(run.out);
        EXPECT_EQ(Text(json["result"]), "failed");
        EXPECT_EQ(Text(json["message"]), "Unexpected failure: Resource temporarily unavailable");
    } else {
        EXPECT_EQ(run.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, UnexpectedFailureTest,
                         testing::Values(UnexpectedCase{"SendThread", "1", false},
                                         UnexpectedCase{"SendThreadWithJson", "1", true},
                                         UnexpectedCase{"WatchdogThread", "2", false},
                                         UnexpectedCase{"WatchdogThreadWithJson", "2", true}),
                         ByName());

// Runs the program with standard output a pipe whose reader has already gone, and SIGPIPE at
// its default (which ends a process that writes there), standard error collected.
ProgramRun RunIntoAClosedPipe(const std::vector<std::string>& args) {
    std::vector<std::string> texts{PRINTER_TEST_PATH};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    int out[2], err[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    close(out[0]); // the reader is gone before the program starts
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    close(err[1]);
    ProgramRun run;
    char buffer[4096];
    pollfd entry{err[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + 30s;
    bool ended = spawned != 0;
    while (!ended && std::chrono::steady_clock::now() < end) {
        if (poll(&entry, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        ended = n <= 0;
        run.err.append(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    }
    if (!ended) {
        kill(pid, SIGKILL);
    }
    close(err[0]);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid) {
        run.exited = WIFEXITED(status);
        run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    return run;
}

struct PipeCase {
    std::string name;
    std::vector<std::string> args; // "FILE" stands for a capture file
};

void PrintTo(const PipeCase& c, std::ostream* out) {
    *out << c.name;
}

class ClosedPipeTest : public testing::TestWithParam<PipeCase> {};

TEST_P(ClosedPipeTest, StatusOneAndTheReasonInsteadOfASignal) {
    CaptureFile capture;
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        args.push_back(arg == "FILE" ? capture.path.string() : arg);
    }
    const ProgramRun run = RunIntoAClosedPipe(args);
    EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "printer-test: cannot write to standard output: Broken pipe\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ClosedPipeTest,
    testing::Values(PipeCase{"HexDump", {"chart", "--dry-run", "--hex"}},
                    PipeCase{"ResultOfASend", {"cut", "--port", "FILE", "--json"}},
                    PipeCase{"PortList", {"--list-ports"}}, PipeCase{"Help", {"--help"}},
                    PipeCase{"HelpAll", {"--help-all"}}),
    ByName());

} // namespace

// SPDX-License-Identifier: MIT
// What other processes, dead or alive, can do to a send: a FIFO reader that goes away, a port
// that another program holds exclusively, a sender killed in the middle of a send; and where a
// capture file may be created.
#include "commands/errors.h"
#include "ports/device/device_channel.h"
#include "tests/support/port_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

struct ProcessResult {
    bool exited = false; // false: ended by a signal
    int status = -1;     // the exit status, or the signal's number
    std::string output;
};

pid_t Spawn(const std::vector<std::string>& args, int outputFd) {
    std::vector<char*> argv{const_cast<char*>(SEND_ONCE_PATH)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

ProcessResult Finish(pid_t pid, int outputFd) {
    ProcessResult result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    char buffer[4096];
    ssize_t n;
    while ((n = read(outputFd, buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(outputFd);
    return result;
}

// Runs send_once with `args` to its end.
ProcessResult SendOnce(const std::vector<std::string>& args) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t pid = Spawn(args, pipeFds[1]);
    close(pipeFds[1]);
    return Finish(pid, pipeFds[0]);
}

bool Root() {
    return geteuid() == 0;
}

std::string UniqueName(const std::string& what) {
    return "printer-test-" + std::to_string(getpid()) + "-" + what;
}

// A FIFO whose reader has gone: the write fails with EPIPE (32) and the program goes on, with
// SIGPIPE at its default disposition, which would otherwise end it.
TEST(ProcessSafetyTest, AFifoReaderThatGoesAwayFailsTheSendAndNothingElse) {
    const fs::path fifo = fs::path(testing::TempDir()) / UniqueName("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct sigaction byDefault {
    }, saved{};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &byDefault, &saved);
    for (int run = 0; run < 2; ++run) { // the second finds no signal left over from the first
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        DeviceChannel channel = DeviceChannel::OpenForOutput(fifo.string());
        channel.Write("\x1D\x56\x42\x18");
        close(reader); // the reader goes away before the bytes are passed on
        try {
            channel.Close();
            ADD_FAILURE() << "a write to a FIFO without reader went through";
        } catch (const DeviceError& error) {
            EXPECT_EQ(error.Message(), "I/O error 32");
        }
    }
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "a SIGPIPE is left pending";
    sigaction(SIGPIPE, &saved, nullptr);
    fs::remove(fifo);
}

struct SpellingCase {
    std::string name;
    std::string (*path)(const std::string& devName); // how the path is spelled
};

void PrintTo(const SpellingCase& c, std::ostream* out) {
    *out << c.name;
}

const SpellingCase kSpellings[] = {
    {"DoubleSlash", [](const std::string& n) { return "//dev/" + n; }},
    {"DotSegment", [](const std::string& n) { return "/./dev/" + n; }},
    {"DotDot", [](const std::string& n) { return "/tmp/../dev/" + n; }},
    {"Relative", [](const std::string& n) { return "dev/" + n; }}, // run from /
    {"LinkInto",
     [](const std::string& n) {
         const fs::path link = fs::path(testing::TempDir()) / UniqueName("link");
         fs::remove(link);
         fs::create_symlink("/dev/" + n, link);
         return link.string();
     }},
    {"LinkedFolder",
     [](const std::string& n) {
         const fs::path link = fs::path(testing::TempDir()) / UniqueName("devlink");
         fs::remove(link);
         fs::create_directory_symlink("/dev", link);
         return (link / n).string();
     }},
};

class DevSpellingTest : public testing::TestWithParam<SpellingCase> {};

// However a path to a new file under /dev is spelled, nothing is created there.
TEST_P(DevSpellingTest, NothingIsCreatedWhereDevicesLive) {
    const std::string devName = UniqueName(GetParam().name);
    const fs::path cwd = fs::current_path();
    fs::current_path("/");
    PortRig rig;
    rig.Use("LPT1", GetParam().path(devName));
    std::string message;
    try {
        rig.actions.PrintTestPage();
    } catch (const DeviceError& error) {
        message = error.Message();
    }
    fs::current_path(cwd);
    for (const char* link : {"link", "devlink"}) {
        fs::remove(fs::path(testing::TempDir()) / UniqueName(link));
    }
    EXPECT_EQ(message, "File not found");
    EXPECT_FALSE(fs::exists(fs::symlink_status("/dev/" + devName))) << "created in /dev";
    fs::remove("/dev/" + devName);
}

INSTANTIATE_TEST_SUITE_P(Paths, DevSpellingTest, testing::ValuesIn(kSpellings),
                         [](const auto& info) { return info.param.name; });

// /dev mounted a second time elsewhere (a bind mount, or devtmpfs mounted again) is the same
// place under another name: nothing is created there either. Run in a child process with a
// mount namespace of its own, so that no mount is seen outside it.
TEST(ProcessSafetyTest, NothingIsCreatedInDevMountedElsewhere) {
    if (!Root()) {
        GTEST_SKIP() << "needs root to mount";
    }
    const fs::path mountPoint = fs::path(testing::TempDir()) / UniqueName("devmount");
    fs::create_directories(mountPoint);
    const std::string devName = UniqueName("mounted");
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("/dev", mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            _exit(77);
        }
        PortRig rig;
        rig.Use("LPT1", (mountPoint / devName).string());
        try {
            rig.actions.CutPaper();
        } catch (const DeviceError& error) {
            _exit(error.Message() == "File not found" ? 0 : 2);
        }
        _exit(1); // the cut went out: a file was created
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::remove(mountPoint);
    const bool created = fs::exists(fs::symlink_status("/dev/" + devName));
    fs::remove("/dev/" + devName);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_FALSE(created) << "created in /dev through " << mountPoint;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// An existing regular file is emptied before the stream wherever it lies, /dev/shm included.
TEST(ProcessSafetyTest, AStaleCaptureUnderDevShmIsEmptied) {
    const fs::path capture = fs::path("/dev/shm") / UniqueName("capture");
    std::ofstream(capture) << std::string(540, 'x');
    PortRig rig;
    rig.Use("LPT1", capture.string());
    rig.actions.CutPaper();
    std::ifstream in(capture, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    fs::remove(capture);
    EXPECT_EQ(ToHex(content), "1D 56 42 18");
}

// Another program's TIOCEXCL makes the port busy for us too, root or not, and we leave its flag
// as we found it.
TEST(ProcessSafetyTest, APortHeldExclusivelyByAnotherProgramIsBusy) {
    PtyPrinter printer;
    const int other = open(printer.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
    PortRig rig;
    rig.Use("COM1", printer.SlavePath());
    std::string message;
    try {
        rig.actions.CutPaper();
    } catch (const SerialPortError& error) {
        message = error.Message();
    }
    EXPECT_EQ(message, "Unable to open com port (win error code: 16)");
    if (Root()) {
        chmod(printer.SlavePath().c_str(), 0666);
        const ProcessResult asUser = SendOnce({"--as-nobody", "COM1", printer.SlavePath()});
        EXPECT_EQ(asUser.output, "Unable to open com port (win error code: 16)\n");
    }
    int exclusive = 0;
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "the other program's exclusive flag was cleared";
    close(other);
}

// A sender killed in the middle of a send leaves nothing that blocks the next one.
TEST(ProcessSafetyTest, ASenderKilledMidSendLeavesThePortUsable) {
    if (!Root()) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    PtyPrinter printer;
    printer.EnableOutputFlowControl();
    printer.Send("\x13"); // the first sender's write stalls
    chmod(printer.SlavePath().c_str(), 0666);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t first = Spawn({"--as-nobody", "COM1", printer.SlavePath()}, pipeFds[1]);
    close(pipeFds[1]);
    std::this_thread::sleep_for(400ms);
    kill(first, SIGKILL);
    const ProcessResult killed = Finish(first, pipeFds[0]);
    EXPECT_FALSE(killed.exited);
    printer.Send("\x11");
    const ProcessResult next = SendOnce({"--as-nobody", "COM1", printer.SlavePath()});
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(next.exited);
}

// A process that sent and then stayed idle long enough for the watchdog to go to sleep still
// ends when main returns: the window program's Exit and SIGTERM go this way.
TEST(ProcessSafetyTest, TheProcessEndsAfterTheWatchdogHasGoneToSleep) {
    const fs::path capture = fs::path(testing::TempDir()) / UniqueName("idle-exit");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = Spawn({"--linger-ms", "4000", "LPT1", capture.string()}, pipeFds[1]);
    close(pipeFds[1]);
    int status = 0;
    pid_t ended = 0;
    for (const auto until = std::chrono::steady_clock::now() + 16s;
         ended == 0 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(50ms);
        ended = waitpid(pid, &status, WNOHANG);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(pipeFds[0]);
    fs::remove(capture);
    EXPECT_EQ(ended, pid) << "the process did not end within 12 s of main's return";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

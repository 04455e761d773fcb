// SPDX-License-Identifier: MIT
// One sender at a time per device, whichever port name, path or leg reaches it: a second send
// that starts while the first is writing is told the port is busy, and what the first sends
// arrives whole. The second send is started from inside the first one's write, through the
// system-call seam, so that the overlap happens on every run.
#include "commands/errors.h"
#include "ports/device/device_channel.h"
#include "tests/support/action_cases.h"
#include "tests/support/port_fixture.h"
#include "tests/support/syscall_override.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A folder of this test's own, removed with everything in it at the end.
struct ScratchFolder {
    fs::path path =
        fs::temp_directory_path() / ("printer-test-lock-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    ScratchFolder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string FailureOf(const std::function<void()>& send) {
    try {
        send();
    } catch (const ActionError& error) {
        return error.Message();
    }
    return "";
}

// The second sender, run once from inside the first sender's second write call, after its
// first call has put one byte out.
struct Interloper {
    std::function<void()> send;
    int writeCalls = 0;
    std::string message = "(never ran)";
};
Interloper* gInterloper = nullptr;

ssize_t WriteWithInterloper(int fd, const void* data, size_t size) {
    Interloper& other = *gInterloper;
    const int call = other.writeCalls++;
    if (call == 0) {
        return RealSysCalls().write(fd, data, 1);
    }
    if (call == 1) {
        other.message = FailureOf(other.send);
    }
    return RealSysCalls().write(fd, data, size);
}

enum class Device { Terminal, File, Fifo };

struct SameDeviceCase {
    std::string name;
    Device device;
    std::string first, second; // port texts; "PATH" stands for the device's own path
    std::string secondMessage;
};

void PrintTo(const SameDeviceCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr const char* kDeviceBusy = "I/O error 11";
constexpr const char* kSerialBusy = "Unable to open com port (win error code: 11)";

// The device under test with every name leading to it: LPT1 and COM1 to its path, LPT2 and COM2
// to a link to it.
struct SharedDevice {
    explicit SharedDevice(Device kind) : kind(kind) {
        switch (kind) {
        case Device::Terminal:
            printer = std::make_unique<PtyPrinter>();
            path = printer->SlavePath();
            break;
        case Device::File:
            path = (folder.path / "capture.bin").string();
            std::ofstream(path) << "what an earlier send left";
            break;
        case Device::Fifo:
            path = (folder.path / "fifo").string();
            mkfifo(path.c_str(), 0600);
            reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            break;
        }
        fs::create_symlink(path, folder.path / "link");
    }
    ~SharedDevice() {
        if (reader >= 0) {
            close(reader);
        }
    }
    void MapAll(DeviceMap& devices) const {
        const std::string link = (folder.path / "link").string();
        for (const auto& [name, target] : {std::pair{"LPT1", path}, std::pair{"COM1", path},
                                           std::pair{"LPT2", link}, std::pair{"COM2", link}}) {
            devices.Set(name, target);
        }
    }
    std::string Arrived() {
        if (kind == Device::Terminal) {
            return ToHex(printer->ReadFor(100ms));
        }
        if (kind == Device::File) {
            return ToHex(Slurp(path));
        }
        char buffer[256];
        const ssize_t n = read(reader, buffer, sizeof buffer);
        return ToHex(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0));
    }

    Device kind;
    ScratchFolder folder;
    std::unique_ptr<PtyPrinter> printer;
    std::string path;
    int reader = -1;
};

class SameDeviceTest : public testing::TestWithParam<SameDeviceCase> {};

TEST_P(SameDeviceTest, TheSecondSenderIsToldTheDeviceIsBusy) {
    const SameDeviceCase& c = GetParam();
    SharedDevice device(c.device);
    PortRig first, second;
    device.MapAll(first.devices);
    device.MapAll(second.devices);
    first.inputs.port = c.first == "PATH" ? device.path : c.first;
    second.inputs.port = c.second == "PATH" ? device.path : c.second;
    Interloper interloper{[&] { second.actions.CutPaper(); }};
    std::string firstMessage;
    {
        SysCallOverride restore;
        gInterloper = &interloper;
        sys().write = WriteWithInterloper;
        firstMessage = FailureOf([&] { first.actions.PrintH(); });
        gInterloper = nullptr;
    }
    EXPECT_EQ(firstMessage, "");
    EXPECT_EQ(interloper.message, c.secondMessage);
    EXPECT_EQ(device.Arrived(), "02 03 80 1B 64 06") << "the two sends' bytes were mixed";
    EXPECT_FALSE(second.serialPort.IsOpen());

    // Once the first has finished, the device is free again for anyone.
    second.actions.CutPaper();
    EXPECT_EQ(device.Arrived(), "1D 56 42 18");
}

INSTANTIATE_TEST_SUITE_P(
    Legs, SameDeviceTest,
    testing::Values(
        SameDeviceCase{"ParallelThenParallel", Device::Terminal, "LPT1", "LPT2", kDeviceBusy},
        SameDeviceCase{"ParallelThenSerial", Device::Terminal, "LPT1", "COM1", kSerialBusy},
        SameDeviceCase{"ParallelThenTypedPath", Device::Terminal, "LPT2", "PATH", kSerialBusy},
        SameDeviceCase{"SerialThenParallel", Device::Terminal, "COM1", "LPT2", kDeviceBusy},
        SameDeviceCase{"SerialThenSerial", Device::Terminal, "COM2", "COM1", kSerialBusy},
        SameDeviceCase{"CaptureFileTwice", Device::File, "LPT1", "LPT2", kDeviceBusy},
        SameDeviceCase{"CaptureFileByPath", Device::File, "PATH", "LPT1", kDeviceBusy},
        SameDeviceCase{"FifoTwice", Device::Fifo, "LPT2", "LPT1", kDeviceBusy}),
    [](const auto& info) { return info.param.name; });

// A capture file that another program is writing is neither emptied nor written to.
TEST(CaptureFileLockTest, AFileHeldByAnotherProgramIsLeftAsItIs) {
    ScratchFolder folder;
    const fs::path file = folder.path / "capture.bin";
    std::ofstream(file) << "being written";
    const int other = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    PortRig rig;
    rig.Use("LPT1", file.string());
    EXPECT_EQ(FailureOf([&] { rig.actions.CutPaper(); }), kDeviceBusy);
    EXPECT_EQ(Slurp(file), "being written");
    close(other);
    rig.actions.CutPaper();
    EXPECT_EQ(ToHex(Slurp(file)), "1D 56 42 18");
}

// Devices that keep nothing (/dev/null, /dev/full) are shared: nothing sent there can mix.
TEST(DeviceLockTest, DevicesThatKeepNothingAreShared) {
    DeviceChannel first = DeviceChannel::OpenForOutput("/dev/null");
    DeviceChannel second = DeviceChannel::OpenForOutput("/dev/null");
    second.Write("x");
    second.Close();
    first.Close();
}

// Two sends create the same new capture file: the one whose create finds the file already
// there opens it as it would any existing file.
struct CreateRaceCase {
    std::string name;
    bool otherHoldsIt; // the sender that created the file is still writing it
    std::string message;
    std::string content; // of the file afterwards, as hex
};

void PrintTo(const CreateRaceCase& c, std::ostream* out) {
    *out << c.name;
}

std::string gRacePath;
int gRaceHolder = -1;
bool gRaceHeld = false;

int OpenAfterAnotherCreated(const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) != 0 && gRaceHolder < 0) {
        gRaceHolder = RealSysCalls().open(gRacePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (gRaceHeld) {
            flock(gRaceHolder, LOCK_EX | LOCK_NB);
            RealSysCalls().write(gRaceHolder, "other", 5);
        }
    }
    return RealSysCalls().open(path, flags, mode);
}

class CreateRaceTest : public testing::TestWithParam<CreateRaceCase> {};

TEST_P(CreateRaceTest, TheLoserOpensTheFileThatNowExists) {
    ScratchFolder folder;
    gRacePath = (folder.path / "new.bin").string();
    gRaceHolder = -1;
    gRaceHeld = GetParam().otherHoldsIt;
    PortRig rig;
    rig.Use("LPT2", gRacePath);
    std::string message;
    {
        SysCallOverride restore;
        sys().open = OpenAfterAnotherCreated;
        message = FailureOf([&] { rig.actions.CutPaper(); });
    }
    close(gRaceHolder);
    EXPECT_GE(gRaceHolder, 0) << "the race was not staged";
    EXPECT_EQ(message, GetParam().message);
    EXPECT_EQ(ToHex(Slurp(gRacePath)), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Races, CreateRaceTest,
    testing::Values(CreateRaceCase{"CreatedMeanwhile", false, "", "1D 56 42 18"},
                    CreateRaceCase{"CreatedAndBeingWritten", true, kDeviceBusy, "6F 74 68 65 72"}),
    [](const auto& info) { return info.param.name; });

} // namespace

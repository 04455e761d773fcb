// SPDX-License-Identifier: MIT
#include "tests/tools/printer_fixture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Together with the process id, this counter gives each VirtualPrinter its own directory, even
// when one test starts several of them.
std::atomic<int> gCounter{0};

} // namespace

VirtualPrinter::VirtualPrinter(Setup setup) {
    dir_ = fs::temp_directory_path() /
           ("vp-test-" + std::to_string(getpid()) + "-" + std::to_string(gCounter++));
    fs::create_directories(dir_);
    std::vector<std::string>& args = setup.args;
    // A "--png" followed by an empty argument is swapped for this printer's PngDir(), so tests can
    // write {"--png", ""} without knowing the directory; the scan starts at 1 to look at each
    // pair.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i - 1] == "--png" && args[i].empty()) {
            args[i] = PngDir();
        }
    }
    std::vector<std::string> command = setup.prefix;
    command.push_back(VIRTUAL_PRINTER_PATH);
    // A network setup takes precedence over a link, and only one of the two options is added.
    if (setup.network) {
        command.insert(command.end(), {"--listen", "127.0.0.1:0"});
    } else if (setup.link) {
        command.insert(command.end(), {"--link", Link()});
    }
    if (setup.raw) {
        command.insert(command.end(), {"--raw", RawPath()});
    }
    command.insert(command.end(), args.begin(), args.end());
    process_ = std::make_unique<ChildProcess>(
        ChildProcess::Setup{.args = command, .pipeStdin = setup.controls});
    // A network printer is also detected from a "--listen" among the test's own arguments. If the
    // matching announcement does not come within 10 s, port_ stays empty and tcpPort_ is not set.
    const bool network =
        setup.network || std::find(args.begin(), args.end(), "--listen") != args.end();
    const std::string announcement = network ? "# listening on " : "# port: ";
    const std::string ready = process_->WaitForLine(announcement, 10s);
    if (!ready.empty()) {
        port_ = ready.substr(announcement.size());
    }
    if (!ready.empty() && network) {
        tcpPort_ = std::stoi(port_.substr(port_.rfind(':') + 1));
    }
}

VirtualPrinter::~VirtualPrinter() {
    // The process is released before its directory is removed. Removal errors go to the error
    // code, so the destructor does not throw.
    process_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

Bytes VirtualPrinter::Raw() const {
    std::ifstream in(RawPath(), std::ios::binary);
    // A missing raw file yields empty Bytes.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string VirtualPrinter::Say(const std::string& line) {
    if (!process_->WriteStdin(line + "\n")) {
        return {};
    }
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        // Other "# " notes are skipped. Only a state note or a not-a-control note ends the wait,
        // and a failed write or 10 s without either returns an empty string.
        const std::string note = process_->WaitForLine("# ", 100ms);
        if (note.rfind("# state: ", 0) == 0 || note.rfind("# not a control: ", 0) == 0) {
            return note;
        }
    }
    return {};
}

std::string VirtualPrinter::Stop(int signal) {
    // Output still arriving is read before the signal, so the trace returned includes it.
    process_->ReadUntilQuiet(400ms, 20s); // let it read and trace what is in flight
    process_->Signal(signal);
    exitStatus = process_->Wait();
    return process_->Stdout();
}

int VirtualPrinter::Wait() {
    exitStatus = process_->Wait();
    return exitStatus;
}

int OpenPort(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    return fd;
}

bool WaitUntilPortHeld(const std::string& path, std::chrono::milliseconds wait) {
    // The port is held while poll with no timeout finds it not writable. The result is false if it
    // cannot be opened or never becomes held within the wait.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + wait;
    bool held = false;
    while (!held && std::chrono::steady_clock::now() < end) {
        pollfd entry{fd, POLLOUT, 0};
        held = poll(&entry, 1, 0) == 0;
        if (!held) {
            std::this_thread::sleep_for(5ms);
        }
    }
    close(fd);
    return held;
}

bool WriteAllTo(int fd, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // Partial writes are resumed at the offset already written and EINTR is retried. An error
        // or a zero-byte write gives false.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

size_t SendWhileReading(VirtualPrinter& printer, int fd, const Bytes& bytes,
                        std::chrono::milliseconds wait) {
    std::atomic<bool> done{false};
    std::atomic<size_t> sent{0};
    const auto end = std::chrono::steady_clock::now() + wait;
    std::thread writer([&] {
        while (sent < bytes.size() && std::chrono::steady_clock::now() < end) {
            // Pieces are at most 64 KiB, so 100,000 bytes go as 65,536 and then 34,464.
            const size_t piece = std::min<size_t>(bytes.size() - sent, 65536);
            const ssize_t n = write(fd, bytes.data() + sent, piece);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            sent += static_cast<size_t>(n);
        }
        done = true;
    });
    // The printer's output is read every 20 ms while the writer thread may be blocked.
    while (!done) {
        printer.Process().ReadFor(20ms);
    }
    writer.join();
    return sent;
}

long PeakMemoryKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // std::stol skips the spaces after "VmHWM:" and stops at " kB". The result is -1 if
            // the line or file is missing.
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// SPDX-License-Identifier: MIT
#pragma once

#include "commands/bytes.h"
#include "tests/tools/child_process.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// virtual-printer run as a child, with a folder of its own for its link, raw file and previews
// (removed afterwards). Unless told otherwise it gets "--link DIR/printer --raw DIR/raw.bin";
// an argument "" after "--png" stands for DIR/png. The constructor returns once the printer has
// announced its port (or its listening address), or has ended.
class VirtualPrinter {
public:
    struct Setup {
        std::vector<std::string> args{};
        std::vector<std::string> prefix{}; // a program to run it under, e.g. prlimit
        bool network = false;              // "--listen 127.0.0.1:0" (unless args has --listen)
        bool link = true;                  // "--link DIR/printer" (pseudo-terminal only)
        bool raw = true;
        bool controls = false; // standard input a pipe for Say(); else /dev/null
    };
    explicit VirtualPrinter(Setup setup);
    explicit VirtualPrinter(std::vector<std::string> args)
        : VirtualPrinter(Setup{.args = std::move(args)}) {}
    ~VirtualPrinter();

    const std::filesystem::path& Dir() const { return dir_; }
    std::string Link() const { return (dir_ / "printer").string(); }
    std::string RawPath() const { return (dir_ / "raw.bin").string(); }
    std::string PngDir() const { return (dir_ / "png").string(); }
    Bytes Raw() const;
    // The announced pseudo-terminal ("/dev/pts/N") or TCP port; empty / 0 if none.
    const std::string& Port() const { return port_; }
    int TcpPort() const { return tcpPort_; }

    // Types `line` on its standard input (Setup::controls) and waits for the note it answers
    // with ("# state: ..." or "# not a control: ..."); returns that note, "" if none came.
    std::string Say(const std::string& line);
    // Lets it read and trace what is in flight, ends it with `signal`, waits for it and
    // returns its standard output.
    std::string Stop(int signal = 15);
    // Waits for it to end by itself; returns the exit status.
    int Wait();
    ChildProcess& Process() { return *process_; }
    const std::string& Output() const { return process_->Stdout(); }
    const std::string& Errors() const { return process_->Stderr(); }
    int exitStatus = -1;

private:
    std::filesystem::path dir_;
    std::unique_ptr<ChildProcess> process_;
    std::string port_;
    int tcpPort_ = 0;
};

// Opens `path` (the printer's link) for writing as a program would, without making it the
// controlling terminal. Returns the descriptor; throws if it cannot.
int OpenPort(const std::string& path);
// Waits until an XOFF from the printer holds its port (`path`, the printer's link), looking
// through a descriptor of its own that leaves the port's settings as they are. False if the
// port still takes bytes after `wait`.
bool WaitUntilPortHeld(const std::string& path,
                       std::chrono::milliseconds wait = std::chrono::seconds(2));
// Writes all of `bytes`; false if a write failed.
bool WriteAllTo(int fd, const Bytes& bytes);

// Writes `bytes` to `fd` from a thread of its own while the printer's output is read, so that
// neither side waits for the other; gives up after `wait`. Returns the bytes written.
size_t SendWhileReading(VirtualPrinter& printer, int fd, const Bytes& bytes,
                        std::chrono::milliseconds wait = std::chrono::seconds(60));

// The peak resident memory of a running process in kB (VmHWM), -1 if unknown.
long PeakMemoryKb(pid_t pid);

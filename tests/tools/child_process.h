// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// A program run as a child with its standard output and error read through pipes, for tests
// that drive the real virtual-printer binary. The destructor kills a child still running.
class ChildProcess {
public:
    struct Setup {
        std::vector<std::string> args{}; // args[0] is the program's path
        bool keepStdin = false;          // else standard input is /dev/null
        bool pipeStdin = false;          // standard input is a pipe written by WriteStdin()
    };
    explicit ChildProcess(const Setup& setup);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Reads output until a line of standard output starts with `prefix` (returns that line)
    // or `wait` passes or the output ends (returns ""). Each call looks at the lines after those
    // an earlier call has looked at.
    std::string WaitForLine(const std::string& prefix, std::chrono::milliseconds wait);
    // Reads whatever output arrives within `wait`.
    void ReadFor(std::chrono::milliseconds wait);
    // Reads output until none has come for `quiet`, or `wait` has passed.
    void ReadUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds wait);
    void Signal(int signal) const;
    // Waits for the child to end, reading its output meanwhile; after `wait` it is killed and
    // Exit() says so. Returns Exit().
    int Wait(std::chrono::milliseconds wait = std::chrono::seconds(30));
    // Closes the test's end of the child's standard output (the reader goes away).
    void CloseStdout();
    // With pipeStdin: writes `text` to the child's standard input; false if it cannot.
    bool WriteStdin(const std::string& text);
    // Closes the pipe: the child's standard input ends.
    void CloseStdin();

    // The exit status, 128 + signal for a child killed by a signal, -1 while it runs, -2 if
    // it had to be killed because it did not end in time.
    int Exit() const { return exit_; }
    const std::string& Stdout() const { return out_; }
    const std::string& Stderr() const { return err_; }

private:
    // Reads what is ready on the pipes within `waitMs`; false when both have ended.
    bool Pump(int waitMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    int inFd_ = -1;
    int exit_ = -1;
    std::string out_;
    std::string err_;
    size_t searched_ = 0; // where WaitForLine goes on from
};

// Lines of `text` that contain `needle`.
int CountLines(const std::string& text, const std::string& needle);

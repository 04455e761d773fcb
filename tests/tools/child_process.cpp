// SPDX-License-Identifier: MIT
#include "tests/tools/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Handed unchanged to the child as its environment.
extern char** environ;

// Standard input is a pipe when pipeStdin is set, which wins over keepStdin; it is inherited when
// only keepStdin is set; otherwise it is /dev/null. Throws when a pipe cannot be made or the
// program cannot start.
ChildProcess::ChildProcess(const Setup& setup) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    int in[2] = {-1, -1};
    if (setup.pipeStdin) {
        if (pipe2(in, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    } else if (!setup.keepStdin) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // A copy, because argv needs non-const char*; the copies must live until posix_spawnp returns.
    std::vector<std::string> args = setup.args;
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The child starts with the default disposition of SIGPIPE, whatever the tests set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // posix_spawnp searches PATH for argv[0] when it has no slash.
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the read ends, so the pipes reach end of file once the child and its
    // descendants close them.
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    if (setup.pipeStdin) {
        close(in[0]);
        inFd_ = in[1];
    }
    // pid_ -1 marks that no child exists.
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + setup.args.at(0));
    }
}

// A child not yet reaped by Wait is killed and reaped here, so none outlives the object.
ChildProcess::~ChildProcess() {
    if (exit_ == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {outFd_, errFd_, inFd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

// Loops over partial writes and retries on EINTR. Returns false if stdin is not piped, is already
// closed, or a write fails.
bool ChildProcess::WriteStdin(const std::string& text) {
    size_t done = 0;
    while (inFd_ >= 0 && done < text.size()) {
        const ssize_t n = write(inFd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return inFd_ >= 0;
}

// The child then reads end of file; calling this again does nothing.
void ChildProcess::CloseStdin() {
    if (inFd_ >= 0) {
        close(inFd_);
        inFd_ = -1;
    }
}

// Returns false only when both pipes are closed; a timeout still returns true. Each call reads up
// to 64 KiB from each ready pipe, and end of file or any error but EINTR retires that pipe.
bool ChildProcess::Pump(int waitMs) {
    pollfd entries[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) {
        return false;
    }
    if (poll(entries, 2, waitMs) <= 0) {
        return true;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        int& fd = i == 0 ? outFd_ : errFd_;
        if (fd < 0 || entries[i].revents == 0) {
            continue;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            close(fd);
            fd = -1;
        }
    }
    return true;
}

// searched_ carries over between calls, so each stdout line is examined once. A non-matching line
// is used up, and a later call never finds it. A line without '\n' yet waits for more. Returns ""
// on timeout or when both pipes are closed.
std::string ChildProcess::WaitForLine(const std::string& prefix, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (true) {
        for (size_t eol; (eol = out_.find('\n', searched_)) != std::string::npos;) {
            const std::string line = out_.substr(searched_, eol - searched_);
            searched_ = eol + 1;
            if (line.rfind(prefix, 0) == 0) {
                return line;
            }
        }
        if (std::chrono::steady_clock::now() >= end || !Pump(20)) {
            return {};
        }
    }
}

void ChildProcess::ReadFor(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end && Pump(10)) {
    }
}

// Stops once neither stream has grown for `quiet`, once `wait` has passed, or once both pipes are
// closed.
void ChildProcess::ReadUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    auto lastOutput = std::chrono::steady_clock::now();
    size_t seen = out_.size() + err_.size();
    while (std::chrono::steady_clock::now() < end &&
           std::chrono::steady_clock::now() - lastOutput < quiet && Pump(10)) {
        if (out_.size() + err_.size() != seen) {
            seen = out_.size() + err_.size();
            lastOutput = std::chrono::steady_clock::now();
        }
    }
}

// Does nothing once an exit is recorded, so a reaped pid is never signalled.
void ChildProcess::Signal(int signal) const {
    if (exit_ == -1) {
        kill(pid_, signal);
    }
}

// Gives the exit code, 128 + the signal number (SIGTERM 15 gives 143), or -2 if the deadline
// forced a SIGKILL. Pumping while waiting keeps the child from blocking on a full pipe. Later
// calls return the stored value.
int ChildProcess::Wait(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (exit_ == -1) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (std::chrono::steady_clock::now() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exit_ = -2;
        } else if (!Pump(10)) {
            // With both pipes closed, Pump cannot wait, so this sleep keeps the loop from
            // spinning.
            usleep(2000);
        }
    }
    // Drains output left after the exit: reading continues while either pipe is open, until 200 ms
    // pass with nothing to read.
    while (Pump(0) && (outFd_ >= 0 || errFd_ >= 0)) {
        pollfd entries[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        if (poll(entries, 2, 200) <= 0) {
            break;
        }
    }
    return exit_;
}

// With no reader left, a later write by the child to standard output raises SIGPIPE, which the
// child has at its default.
void ChildProcess::CloseStdout() {
    if (outFd_ >= 0) {
        close(outFd_);
        outFd_ = -1;
    }
}

// Counts lines that contain `needle` anywhere, including a last line with no newline.
int CountLines(const std::string& text, const std::string& needle) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        count += line.find(needle) != std::string::npos;
    }
    return count;
}

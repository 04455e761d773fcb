// SPDX-License-Identifier: MIT
#include "tests/support/subprocess.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Each entry is handed to Environment below, which builds the spawned program's environment from
// this process's own.
extern char** environ;

namespace {

// A name in `set` is dropped from the copy and appended again, so it replaces rather than
// duplicates. For example, with PATH=/bin and LANG=C here, set {LANG, fr} and unset {PATH} give
// just "LANG=fr". An entry without '=' counts as a name in full, since find gives npos and substr
// then takes the whole text.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& set,
                                     const std::vector<std::string>& unset) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const std::string& gone : unset) {
            dropped = dropped || name == gone;
        }
        for (const auto& [setName, value] : set) {
            dropped = dropped || name == setName;
        }
        if (!dropped) {
            env.push_back(text);
        }
    }
    for (const auto& [name, value] : set) {
        env.push_back(name + "=" + value);
    }
    return env;
}

// The pointers aim into the strings' own buffers, so `texts` must outlive the result and not
// change size. posix_spawn needs the closing nullptr to find the end of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both pipes until both end or the time is up; true if they ended.
bool Collect(int outFd, int errFd, ProgramRun& run, int limitSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < end) {
        // The 100 ms timeout makes the deadline be checked again even while the child writes
        // nothing; a poll error simply loops as well.
        if (poll(fds, 2, 100) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // revents also reports hang-up and error, not only data; a read of 0 or -1 then
            // retires that pipe, and poll skips entries whose fd is negative.
            if (fds[i].fd >= 0 && fds[i].revents != 0) {
                char buffer[4096];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(n));
                } else {
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    return open == 0;
}

} // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& set,
                      const std::vector<std::string>& unset, int limitSeconds) {
    // argv[0] is the program path itself.
    std::vector<std::string> argvTexts{program};
    argvTexts.insert(argvTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = Environment(set, unset);
    std::vector<char*> argv = Pointers(argvTexts);
    std::vector<char*> env = Pointers(envTexts);
    int out[2], err[2];
    // The parent's pipe ends close on exec; dup2 in the child clears that flag only on the copies
    // at descriptors 1 and 2.
    pipe2(out, O_CLOEXEC);
    pipe2(err, O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so `program` must be a path.
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without these closes the parent would keep a writer open, the pipes would never reach end of
    // file, and Collect would run to the deadline.
    close(out[1]);
    close(err[1]);
    ProgramRun run;
    // The child is killed only when the deadline passed with a pipe still open; waitpid below then
    // reaps it, and status is SIGKILL's number.
    if (spawned == 0 && !Collect(out[0], err[0], run, limitSeconds)) {
        kill(pid, SIGKILL);
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    // If the spawn failed, `run` keeps exited false and status -1.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid) {
        run.exited = WIFEXITED(status);
        run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    return run;
}

// SPDX-License-Identifier: MIT
// Times one start of a windowed program to its window being mapped, from the X server's own
// event rather than by polling: listens for MapNotify on the root window, starts PROGRAM, and
// stops the clock at the first top-level window whose title contains TITLE that the server
// maps. Then waits for the first paint to settle, reads the program's resident memory, ends it
// and prints
//   <milliseconds to mapped, one decimal> <resident KiB>
// Exit status 1 (and a line on standard error) when the program cannot start, ends first, or
// its window is not mapped within 20 s. Run it on an X server without a window manager (as
// bench/startup.sh does under Xvfb): a manager that puts windows in frames maps the untitled
// frame instead.
//   map_watch PROGRAM TITLE
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUpAfter = std::chrono::seconds(20);
constexpr auto kSettle = std::chrono::milliseconds(300);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

std::string WindowTitle(xcb_connection_t* x, xcb_window_t window) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(x, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    const XcbReply<xcb_get_property_reply_t> reply{xcb_get_property_reply(x, cookie, nullptr)};
    if (!reply) {
        return {};
    }
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<size_t>(xcb_get_property_value_length(reply.get()))};
}

// The program, its output to /dev/null; -1 when no process could be made.
pid_t Start(const char* program) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// True once the program has ended (its status in `status`), without waiting.
bool Ended(pid_t pid, int& status) {
    return waitpid(pid, &status, WNOHANG) == pid;
}

struct Watch {
    std::optional<Clock::time_point> mapped; // when the event came in
    std::optional<int> endedWith;            // the program ended first, with this wait status
};

// Waits for the server to map a window whose title contains `title`, for the program to end,
// for the deadline or for the server to be lost, whichever comes first.
Watch WaitForMap(xcb_connection_t* x, pid_t pid, const std::string& title,
                 Clock::time_point deadline) {
    const int fd = xcb_get_file_descriptor(x);
    Watch watch;
    while (Clock::now() < deadline && xcb_connection_has_error(x) == 0) {
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(x)}) {
            const Clock::time_point received = Clock::now();
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                continue;
            }
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (!map->override_redirect &&
                WindowTitle(x, map->window).find(title) != std::string::npos) {
                watch.mapped = received;
                return watch;
            }
        }
        if (int status = 0; Ended(pid, status)) {
            watch.endedWith = status;
            return watch;
        }
        pollfd readable{fd, POLLIN, 0};
        poll(&readable, 1, 10);
    }
    return watch;
}

// Asks the program to end, and makes it end if it has not within two seconds.
void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    for (int status = 0; Clock::now() < deadline;) {
        if (Ended(pid, status)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: map_watch PROGRAM TITLE\n");
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "map_watch: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the server has the mask before the program starts.
    if (XcbReply<xcb_generic_error_t> error{xcb_request_check(
            x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask))}) {
        std::fprintf(stderr, "map_watch: cannot watch the root window\n");
        return 1;
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(argv[1]);
    if (pid < 0) {
        std::fprintf(stderr, "map_watch: cannot start %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const Watch watch = WaitForMap(x, pid, argv[2], start + kGiveUpAfter);
    if (watch.endedWith) {
        xcb_disconnect(x);
        const int status = *watch.endedWith;
        std::fprintf(stderr, "map_watch: %s ended (%s %d) before its window was mapped\n", argv[1],
                     WIFEXITED(status) ? "status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return 1;
    }
    if (watch.mapped) {
        std::this_thread::sleep_for(kSettle);
    }
    const long rss = ResidentKib(pid);
    Stop(pid);
    xcb_disconnect(x);
    if (!watch.mapped) {
        std::fprintf(stderr, "map_watch: no window with \"%s\" in its title within 20 s\n",
                     argv[2]);
        return 1;
    }
    const std::chrono::duration<double, std::milli> elapsed = *watch.mapped - start;
    std::printf("%.1f %ld\n", elapsed.count(), rss);
    return 0;
}

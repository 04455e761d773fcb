// SPDX-License-Identifier: MIT
// Times one start of a windowed program to its window being mapped, from the X server's own
// event rather than by polling: listens for MapNotify on the root window, starts PROGRAM, and
// stops the clock at the first top-level window whose title contains TITLE that the server
// maps. Then waits
// for the first paint to settle, reads the program's resident memory, ends it and prints
//   <milliseconds to mapped, one decimal> <resident KiB>
// Exit status 1 (and a line on standard error) when the window is not mapped within 20 s.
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

pid_t Start(const char* program) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for the server to map a window whose title contains `title` and returns when its event came
// in; nothing on time-out or a lost server.
std::optional<Clock::time_point> WaitForMap(xcb_connection_t* x, const std::string& title,
                                            Clock::time_point deadline) {
    const int fd = xcb_get_file_descriptor(x);
    while (Clock::now() < deadline) {
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(x)}) {
            const Clock::time_point received = Clock::now();
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                continue;
            }
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (!map->override_redirect &&
                WindowTitle(x, map->window).find(title) != std::string::npos) {
                return received;
            }
        }
        if (xcb_connection_has_error(x) != 0) {
            return std::nullopt;
        }
        pollfd readable{fd, POLLIN, 0};
        poll(&readable, 1, 50);
    }
    return std::nullopt;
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
    const std::optional<Clock::time_point> mapped = WaitForMap(x, argv[2], start + kGiveUpAfter);
    if (mapped) {
        std::this_thread::sleep_for(kSettle);
    }
    const long rss = ResidentKib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(x);
    if (!mapped) {
        std::fprintf(stderr, "map_watch: no window with \"%s\" in its title within 20 s\n",
                     argv[2]);
        return 1;
    }
    const std::chrono::duration<double, std::milli> elapsed = *mapped - start;
    std::printf("%.1f %ld\n", elapsed.count(), rss);
    return 0;
}

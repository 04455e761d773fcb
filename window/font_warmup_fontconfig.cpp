// SPDX-License-Identifier: MIT
#include "window/font_warmup.h"

#include <fontconfig/fontconfig.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int kLowestPriority = 19;
} // namespace

// FcInit loads the configuration once per process and may be called from any thread; Qt's own
// call finds it loaded, or loads it too and keeps whichever is ready first.
std::jthread WarmUpFontConfiguration() {
    return std::jthread([] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestPriority);
        FcInit();
    });
}

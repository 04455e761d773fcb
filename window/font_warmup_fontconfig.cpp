// SPDX-License-Identifier: MIT
#include "window/font_warmup.h"

#include <fontconfig/fontconfig.h>

// FcInit loads the configuration once per process and is safe from any thread; Qt's own call
// finds it loaded.
std::jthread WarmUpFontConfiguration() {
    return std::jthread([] { FcInit(); });
}

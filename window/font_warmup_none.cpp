// SPDX-License-Identifier: MIT
#include "window/font_warmup.h"

// An empty jthread owns no thread, so its join does nothing.
std::jthread WarmUpFontConfiguration() {
    return {};
}

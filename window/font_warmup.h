// SPDX-License-Identifier: MIT
#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own, so that the work is done while
// the application connects to the display instead of when the window asks for its first font.
// The returned thread ends once the configuration is read; join it (or let it go out of scope)
// before the first font is used, so that the window never reads the configuration a second
// time beside it. Where fonts come from somewhere else, nothing is started.
std::jthread WarmUpFontConfiguration();

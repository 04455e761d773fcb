// SPDX-License-Identifier: MIT
#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own while the application connects
// to the display, so that the window finds it read when it asks for its first font. The thread
// runs at the lowest priority: the start-up work it runs beside (this process's and the display
// server's) always comes first. Nothing waits for it: should the window need fonts before it is
// done, the configuration is read for the window as it would have been without it (reading it
// is safe from any number of threads; one result is kept). The returned thread is joined when it
// goes out of scope. Where fonts come from somewhere else, nothing is started.
std::jthread WarmUpFontConfiguration();

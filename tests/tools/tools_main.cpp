// SPDX-License-Identifier: MIT
// The previews are drawn with QPainter, which needs a GUI application (offscreen is enough).
#include "tools/virtual_printer/render/quiet_gui.h"

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
    // A write to a printer that went away fails with EPIPE instead of ending the tests.
    std::signal(SIGPIPE, SIG_IGN);
    const std::unique_ptr<QGuiApplication> application = MakeQuietGuiApplication(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

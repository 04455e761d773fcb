// SPDX-License-Identifier: MIT
#pragma once

#include <QGuiApplication>

#include <memory>

// A QGuiApplication for drawing into images: the offscreen platform unless QT_QPA_PLATFORM
// says otherwise, and without Qt's complaint about an unset XDG_RUNTIME_DIR (a folder the
// printer never uses). Qt's other messages still reach standard error.
std::unique_ptr<QGuiApplication> MakeQuietGuiApplication(int& argc, char** argv);
// Drops that complaint from here on, for an application made elsewhere (a window's).
void QuietenRuntimeDirectoryWarning();

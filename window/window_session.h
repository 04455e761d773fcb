// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include <memory>

// Qt keeps its runtime files in a private folder that a desktop session names in
// XDG_RUNTIME_DIR. Where none is set (root on a console, ssh, a container), this provides the
// folder Qt would fall back to, TMPDIR/runtime-USER, so that Qt need not warn at every start:
// made with mode 0700 if missing, or taken if it is a folder (not a link) that this user owns
// (its mode then set to 0700). Anything else leaves the variable unset, for Qt to judge.
void ProvideRuntimeDirectory();

// Creates the application object of the window program. Where no display can be opened, Qt
// would print advice to reinstall and abort; this ends the process instead with status 1 and
// one line on standard error: no display, and that the actions run from the command line.
std::unique_ptr<QApplication> OpenApplicationOrExit(int& argc, char** argv);

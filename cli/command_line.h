// SPDX-License-Identifier: MIT
#pragma once

// The command-line front end: runs one action, or lists the ports, without a window or a
// display, and returns the exit status: 0 when the bytes went out (or the list was printed),
// 1 when the action failed (its message and detail on standard error, as the error box shows
// them), when anything else failed, or when standard output could not take what was to be
// printed there; 2 for a usage error. No failure ends the process by a signal or an abort. The
// questions have statuses of their own (cli/query_command.h).
//
//   printer-test ACTION [--port TEXT] [--baud RATE] [--value TEXT] [--additional]
//                       [--dry-run [--hex]] [--json] [--verbose]
//   printer-test status --port TEXT [--baud RATE] [--json]
//   printer-test find-baud --port TEXT [--json]
//   printer-test --list-ports [--json]
int RunCommandLine(int argc, char** argv);

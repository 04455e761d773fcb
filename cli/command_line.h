// SPDX-License-Identifier: MIT
#pragma once

// The command-line front end: runs one action, or lists the ports, without a window or a
// display, and returns the exit status: 0 when the bytes went out (or the list was printed),
// 1 when the action failed (its message on standard error, as the error box shows it), 2 for
// a usage error. The questions have statuses of their own (cli/query_command.h).
//
//   printer-test ACTION [--port TEXT] [--baud TEXT] [--value TEXT] [--additional]
//                       [--dry-run] [--hex] [--json]
//   printer-test status --port TEXT [--baud TEXT] [--json]
//   printer-test find-baud --port TEXT [--json]
//   printer-test --list-ports [--json]
int RunCommandLine(int argc, char** argv);

// SPDX-License-Identifier: MIT
#pragma once

// The endings a program can catch. SIGINT, SIGTERM, SIGHUP and SIGQUIT ask the printer to
// stop (it then reads what is queued, writes what it has and removes its link); SIGPIPE and
// SIGXFSZ are ignored, so that a closed standard output or a full file shows as a failed write
// (EPIPE, EFBIG) that the printer reports instead of killing it.
void InstallStopHandlers();

// Whether a stop was asked for, and by which signal (0: none yet).
bool StopRequested();
int StopSignal();

// Asks for a stop as a signal would (for a closed standard output).
void RequestStop();

// "SIGTERM", "SIGINT", ...
const char* SignalName(int signal);

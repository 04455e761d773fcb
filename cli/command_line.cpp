// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include "cli/action_command.h"
#include "cli/json_text.h"
#include "cli/port_list.h"
#include "cli/query_command.h"
#include "cli/utf8_text.h"
#include "commands/failure_text.h"
#include "ports/device_map.h"
#include "ports/mapping_check.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The exit status for every problem with the arguments or the environment's port mappings,
// returned by UsageError and RefuseToStart; it stays apart from 1, a failed action, and from 3,
// which the questions use for "answered but not ready".
constexpr int kUsageError = 2;
// Also returned when standard output took less than was meant for it. It then replaces the status
// the action itself ended with.
constexpr int kOutputFailed = 1; // as a failed action

// "110, 300, ..., 256000".
std::string RateList() {
    // Joins the rates with ", " and puts no separator before the first. The help text and the
    // --baud usage message both use this list.
    std::string list;
    for (const std::string& rate : CommandLineBaudRates()) {
        list += (list.empty() ? "" : ", ") + rate;
    }
    return list;
}

// The command line's options. Because --baud has a default, parser.value() always gives a rate to
// check, but isSet() is true only when --baud was written. QueryUsageProblem depends on that
// difference.
struct Options {
    QCommandLineOption port{{"p", "port"},
                            "Where to send: LPT1, LPT2, COM1-COM4, a device path or a network "
                            "printer (192.168.1.50, [::1]:9100, tcp://HOST[:PORT]).",
                            "TEXT"};
    QCommandLineOption baud{{"b", "baud"},
                            "The serial line speed: " + QString::fromStdString(RateList()) +
                                " (default 19200).",
                            "RATE",
                            "19200"};
    QCommandLineOption value{"value",
                             "The value of set-t (hexadecimal, default 5) or of set-default-t "
                             "(default 0).",
                             "TEXT"};
    QCommandLineOption additional{"additional", "set-t: with the additional command."};
    QCommandLineOption dryRun{"dry-run", "Write the bytes to standard output, not to a port."};
    QCommandLineOption hex{"hex", "With --dry-run, and only with it: the bytes as a hex dump."};
    QCommandLineOption json{"json", "The result, or the port list, as one JSON object."};
    QCommandLineOption verbose{"verbose",
                               "After a successful send, say on standard error what went where."};
    QCommandLineOption listPorts{"list-ports", "List the port names and the connected devices."};
    // Hidden from help, these two set where ListPorts looks for connected devices. By default that
    // is the running system's /sys and /dev.
    QCommandLineOption sysRoot{"sys-root", "", "DIR", "/sys"};
    QCommandLineOption devRoot{"dev-root", "", "DIR", "/dev"};
};

// The command-line actions come first and the questions after them. This one order is the one the
// help text lists, and it is the set ActionName accepts.
std::vector<std::string> AllActions() {
    std::vector<std::string> names = CommandLineActions();
    const std::vector<std::string> queries = QueryActions();
    names.insert(names.end(), queries.begin(), queries.end());
    return names;
}

bool IsQuery(const std::string& action) {
    const std::vector<std::string> queries = QueryActions();
    return std::find(queries.begin(), queries.end(), action) != queries.end();
}

// Must run before parse(), since an option not added here would make parse() fail as unknown. The
// hidden flags are set before the options are added, so they are registered already hidden.
void Describe(QCommandLineParser& parser, Options& options) {
    parser.setApplicationDescription(
        "Sends one printer command and exits; without arguments, opens the window.\n\nActions: " +
        QString::fromStdString([] {
            std::string names;
            for (const std::string& name : AllActions()) {
                names += (names.empty() ? "" : ", ") + name;
            }
            return names;
        }()) +
        "\n\nstatus --port TEXT [--baud TEXT] [--json]: asks the printer its state, item by "
        "item, and who it is. Exit status 0 ready, 3 answered but not ready (paper out, cover "
        "open, offline, an error), 1 no answer or the port failed.\n"
        "find-baud --port TEXT [--json]: tries the speeds a serial printer may listen at and "
        "names the one it answers at. Exit status 0 found, 1 not found or the port failed.");
    parser.addHelpOption();
    parser.addVersionOption();
    options.sysRoot.setFlags(QCommandLineOption::HiddenFromHelp);
    options.devRoot.setFlags(QCommandLineOption::HiddenFromHelp);
    // Adds every Options member. A member left out of this list would be rejected on the command
    // line even though it appears in Options.
    for (const QCommandLineOption* option :
         {&options.port, &options.baud, &options.value, &options.additional, &options.dryRun,
          &options.hex, &options.json, &options.verbose, &options.listPorts, &options.sysRoot,
          &options.devRoot}) {
        parser.addOption(*option);
    }
    parser.addPositionalArgument("action", "The action to run.", "ACTION");
}

// The problem and a hint go to standard error. Nothing goes to standard output, so a JSON reader
// gets no object for a usage error.
int UsageError(const QString& problem) {
    std::fprintf(stderr, "printer-test: %s\nTry 'printer-test --help'.\n", qPrintable(problem));
    return kUsageError;
}

// The action's name, or a usage problem.
std::optional<std::string> ActionName(const QStringList& positional, QString& problem) {
    // Exactly one positional argument is needed. For example, "printer-test status cut" fails with
    // "more than one action given", and no arguments at all fail with "no action given".
    if (positional.size() != 1) {
        problem = positional.isEmpty() ? "no action given" : "more than one action given";
        return std::nullopt;
    }
    const std::string name = positional.front().toStdString();
    // An exact, case-sensitive match: "Status" is reported as an unknown action.
    for (const std::string& known : AllActions()) {
        if (name == known) {
            return name;
        }
    }
    problem = "unknown action '" + positional.front() + "'";
    return std::nullopt;
}

// Writes raw bytes and does not check the result. It is used only for standard error, where a
// failed write has nowhere left to be reported.
void Print(const std::string& text, FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Set only by HoldClosedStandardDescriptors. PrintOutput and CheckOutputAtExit treat output as
// failed even though /dev/null now takes the writes, so a closed standard output still ends the
// run with status 1.
bool gOutputClosed = false; // standard output was closed when the program started

// Standard descriptors found closed are held by /dev/null, so that no descriptor opened later
// (Qt's, the port's) takes their number and receives what is meant for them.
void HoldClosedStandardDescriptors() {
    // fcntl fails with EBADF only for a descriptor that is not open. Any other outcome leaves the
    // descriptor as it is.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        gOutputClosed = gOutputClosed || fd == STDOUT_FILENO;
        // open() takes the lowest free number, which is fd itself once the lower standard
        // descriptors are held, so the dup2 branch covers the case where it is not. If open()
        // fails, the descriptor stays closed.
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// Writes `text` to standard output; false, with the reason on standard error, when it did not
// all get there (standard output closed, a full disk, a reader that went away).
bool PrintOutput(const std::string& text) {
    // Empty text succeeds without touching standard output, so an action with nothing to print
    // does not fail when standard output was closed.
    if (text.empty()) {
        return true;
    }
    // When gOutputClosed is set, the condition stops before fwrite and the preset EBADF is what
    // gets reported. Otherwise a failing fwrite or fflush sets errno.
    errno = EBADF; // the reason when standard output was closed
    // fflush pushes out buffered bytes now, so a full disk or a reader that went away is seen
    // before the exit status is chosen.
    if (!gOutputClosed && std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return true;
    }
    std::fprintf(stderr, "printer-test: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return false;
}

// The request the options make, or a usage problem.
std::optional<ActionRequest> RequestFrom(const QCommandLineParser& parser, const Options& options,
                                         const std::string& action, QString& problem) {
    ActionRequest request;
    request.action = action;
    request.inputs.port = parser.value(options.port).toStdString();
    request.inputs.baud = parser.value(options.baud).toStdString();
    const std::vector<std::string> rates = CommandLineBaudRates();
    // Matches the rate's exact text: "9600" is accepted, while "9,600" and "9600.0" are usage
    // errors. Because of the default, a run without --baud is checked as "19200".
    if (std::find(rates.begin(), rates.end(), request.inputs.baud) == rates.end()) {
        problem = QString("--baud takes a line speed in bits per second, one of %1; '%2' is none")
                      .arg(QString::fromStdString(RateList()), parser.value(options.baud));
        return std::nullopt;
    }
    // --value fills tValue only for set-t. For any other action it fills defaultTValue.
    if (parser.isSet(options.value)) {
        (action == "set-t" ? request.inputs.tValue : request.inputs.defaultTValue) =
            parser.value(options.value).toStdString();
    }
    request.inputs.additionalCommand = parser.isSet(options.additional);
    request.dryRun = parser.isSet(options.dryRun);
    request.hex = parser.isSet(options.hex);
    // --dry-run alone is allowed, but --hex alone is a usage error.
    if (request.hex && !request.dryRun) {
        problem = "--hex goes with --dry-run: it shows the bytes instead of sending them";
        return std::nullopt;
    }
    request.json = parser.isSet(options.json);
    request.verbose = parser.isSet(options.verbose);
    return request;
}

// Qt prints --help-all itself and exits: what it printed is checked on the way out.
void CheckOutputAtExit() {
    // Runs from an exit handler, so it ends with _exit: calling exit from inside an exit handler
    // is undefined.
    if (gOutputClosed || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "printer-test: cannot write to standard output: %s\n",
                     std::strerror(gOutputClosed ? EBADF : errno));
        _exit(kOutputFailed);
    }
}

// --help and --version as Qt prints them, with a failed write reported.
int ShowHelpOrVersion(QCommandLineParser& parser) {
    // Qt prints --help-all and ends the process inside process(). The output check must therefore
    // be registered first, and this function never returns on that path.
    if (parser.isSet("help-all")) {
        std::atexit(CheckOutputAtExit);
        // The program name and --help-all alone are passed in, so process() sees nothing else that
        // it could reject.
        parser.process({QCoreApplication::arguments().front(), "--help-all"});
    }
    // For --version this gives "printer-test" followed by the version and a line break.
    const QString text = parser.isSet("help") ? parser.helpText()
                                              : QCoreApplication::applicationName() + " " +
                                                    QCoreApplication::applicationVersion() + "\n";
    return PrintOutput(text.toStdString()) ? 0 : kOutputFailed;
}

// A port mapping that cannot be used stops every run before it starts, as a usage error.
int RefuseToStart(const std::vector<RefusedMapping>& refused) {
    // Reported like the error box, with the message first and the detail on the next line. This
    // happens before any port, even for --list-ports.
    const MappingRefusal refusal = DescribeRefusedMappings(refused);
    std::fprintf(stderr, "printer-test: %s\n%s\n", ErrorBoxText(refusal.message).c_str(),
                 refusal.detail.c_str());
    return kUsageError;
}

int ListPorts(const QCommandLineParser& parser, const Options& options, const DeviceMap& devices) {
    // --list-ports is checked before an action is required, so it is the only run that needs no
    // action, and it refuses one if given.
    if (!parser.positionalArguments().isEmpty()) {
        return UsageError("--list-ports takes no action");
    }
    const DetectionRoots roots{parser.value(options.sysRoot).toStdString(),
                               parser.value(options.devRoot).toStdString()};
    const std::string list =
        parser.isSet(options.json) ? PortListJson(devices, roots) : PortListText(devices, roots);
    return PrintOutput(list) ? 0 : kOutputFailed;
}

// What a question does not take; empty when the options fit it.
QString QueryUsageProblem(const QCommandLineParser& parser, const Options& options,
                          const std::string& action) {
    const QString name = QString::fromStdString(action);
    if (!parser.isSet(options.port)) {
        return name + " needs --port";
    }
    // names().back() is the option's long name, for example "dry-run", so the message names the
    // option as it was typed.
    for (const QCommandLineOption* option :
         {&options.value, &options.additional, &options.dryRun, &options.hex}) {
        if (parser.isSet(*option)) {
            return name + " takes no --" + option->names().back();
        }
    }
    // Only a --baud that was actually written is refused here. The default never counts as set.
    if (action == "find-baud" && parser.isSet(options.baud)) {
        return "find-baud takes no --baud: it tries every speed";
    }
    return {};
}

// Everything but the guard of RunCommandLine.
int RunUnguarded(int argc, char** argv) {
    // Qt would turn each byte that is not UTF-8 into U+FFFD: a path in another encoding would
    // name another file.
    for (int i = 1; i < argc; ++i) {
        // Checked before QCoreApplication exists, because that is where the arguments are
        // converted. The number given is the argument's index in argv, counting from 1 after the
        // program name.
        if (!IsUtf8(argv[i])) {
            return UsageError(QString("argument %1 is not UTF-8 text").arg(i));
        }
    }
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("printer-test");
    QCoreApplication::setApplicationVersion(PRINTER_TEST_VERSION);
    QCommandLineParser parser;
    Options options;
    Describe(parser, options);
    // parse() reports errors instead of exiting as process() would, so a bad option ends with
    // status 2 through UsageError.
    if (!parser.parse(QCoreApplication::arguments())) {
        return UsageError(parser.errorText());
    }
    // Help and version come before every other check, so "printer-test bogus --help" still prints
    // help.
    if (parser.isSet("help") || parser.isSet("help-all") || parser.isSet("version")) {
        return ShowHelpOrVersion(parser);
    }
    // Unusable port mappings in the environment stop every run before anything else, --list-ports
    // included.
    if (const std::vector<RefusedMapping> refused = RefusedMappingsInEnvironment();
        !refused.empty()) {
        return RefuseToStart(refused);
    }
    const DeviceMap devices = DeviceMap::FromEnvironment();
    if (parser.isSet(options.listPorts)) {
        return ListPorts(parser, options, devices);
    }
    QString problem;
    const std::optional<std::string> action = ActionName(parser.positionalArguments(), problem);
    if (!action) {
        return UsageError(problem);
    }
    // Question-specific checks run before RequestFrom. For example, "status" without --port
    // reports "needs --port" first, and a bad --baud on status is still caught by RequestFrom.
    if (IsQuery(*action)) {
        if (const QString usage = QueryUsageProblem(parser, options, *action); !usage.isEmpty()) {
            return UsageError(usage);
        }
    }
    const std::optional<ActionRequest> request = RequestFrom(parser, options, *action, problem);
    if (!request) {
        return UsageError(problem);
    }
    const ActionResult result =
        IsQuery(*action) ? RunQueryRequest(*request, devices) : RunActionRequest(*request, devices);
    // Standard output is written before standard error, and only standard output's write decides
    // whether the status is replaced.
    const bool printed = PrintOutput(result.output);
    Print(result.error, stderr);
    // For example, a status question ending with 3 becomes 1 when its report could not be printed.
    const int status = printed ? result.status : kOutputFailed;
    if (result.givenUp) {
        // Flushes every stdio stream, because _exit skips the flushing that a normal exit does.
        std::fflush(nullptr);
        _exit(status); // the given-up thread still uses what exit handlers would destroy
    }
    return status;
}

// Whether the arguments ask for JSON, told without the parser (which may be what failed).
bool AsksForJson(int argc, char** argv) {
    // Scans the raw arguments up to "--", after which everything is positional. Only the exact
    // text "--json" counts, so this works even when parsing was what failed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            break;
        }
        if (std::strcmp(argv[i], "--json") == 0) {
            return true;
        }
    }
    return false;
}

// A failure that no part of the program expected ends the run as a failed action does.
int UnexpectedFailure(const std::string& what, bool json) {
    const std::string message = "printer-test: unexpected failure: " + what;
    std::fprintf(stderr, "%s\n", message.c_str());
    // With --json, a caller reading standard output still gets one object with result "failed".
    // The message also goes to standard error.
    if (json) {
        PrintOutput("{\"result\":\"failed\",\"message\":" + JsonString(message) + "}\n");
    }
    return 1;
}

} // namespace

int RunCommandLine(int argc, char** argv) {
    // Must come before Qt or any port opens a descriptor, or that descriptor could take number 0,
    // 1 or 2.
    HoldClosedStandardDescriptors();
    // A reader that went away fails the write, which is reported, instead of ending the run.
    std::signal(SIGPIPE, SIG_IGN);
    // Every C++ exception from parsing, actions or printing ends here with status 1, so none
    // reaches terminate() and aborts the process.
    try {
        return RunUnguarded(argc, argv);
    } catch (const std::exception& failure) {
        return UnexpectedFailure(failure.what(), AsksForJson(argc, argv));
    } catch (...) {
        return UnexpectedFailure("not of a known kind", AsksForJson(argc, argv));
    }
}

// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include "cli/action_command.h"
#include "cli/port_list.h"
#include "ports/device_map.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kUsageError = 2;

struct Options {
    QCommandLineOption port{{"p", "port"},
                            "Where to send: LPT1, LPT2, COM1-COM4, a device path or a network "
                            "printer (192.168.1.50, [::1]:9100, tcp://HOST[:PORT]).",
                            "TEXT"};
    QCommandLineOption baud{
        {"b", "baud"}, "The serial line speed (default 19200).", "TEXT", "19200"};
    QCommandLineOption value{"value",
                             "The value of set-t (hexadecimal, default 5) or of set-default-t "
                             "(default 0).",
                             "TEXT"};
    QCommandLineOption additional{"additional", "set-t: with the additional command."};
    QCommandLineOption dryRun{"dry-run", "Write the bytes to standard output, not to a port."};
    QCommandLineOption hex{"hex", "With --dry-run: the bytes as a hex dump."};
    QCommandLineOption json{"json", "The result, or the port list, as one JSON object."};
    QCommandLineOption listPorts{"list-ports", "List the port names and the connected devices."};
    QCommandLineOption sysRoot{"sys-root", "", "DIR", "/sys"};
    QCommandLineOption devRoot{"dev-root", "", "DIR", "/dev"};
};

void Describe(QCommandLineParser& parser, Options& options) {
    parser.setApplicationDescription(
        "Sends one printer command and exits; without arguments, opens the window.\n\nActions: " +
        QString::fromStdString([] {
            std::string names;
            for (const std::string& name : CommandLineActions()) {
                names += (names.empty() ? "" : ", ") + name;
            }
            return names;
        }()));
    parser.addHelpOption();
    parser.addVersionOption();
    options.sysRoot.setFlags(QCommandLineOption::HiddenFromHelp);
    options.devRoot.setFlags(QCommandLineOption::HiddenFromHelp);
    for (const QCommandLineOption* option :
         {&options.port, &options.baud, &options.value, &options.additional, &options.dryRun,
          &options.hex, &options.json, &options.listPorts, &options.sysRoot, &options.devRoot}) {
        parser.addOption(*option);
    }
    parser.addPositionalArgument("action", "The action to run.", "ACTION");
}

int UsageError(const QString& problem) {
    std::fprintf(stderr, "printer-test: %s\nTry 'printer-test --help'.\n", qPrintable(problem));
    return kUsageError;
}

// The action's name, or a usage problem.
std::optional<std::string> ActionName(const QStringList& positional, QString& problem) {
    if (positional.size() != 1) {
        problem = positional.isEmpty() ? "no action given" : "more than one action given";
        return std::nullopt;
    }
    const std::string name = positional.front().toStdString();
    for (const std::string& known : CommandLineActions()) {
        if (name == known) {
            return name;
        }
    }
    problem = "unknown action '" + positional.front() + "'";
    return std::nullopt;
}

void Print(const std::string& text, FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

ActionRequest RequestFrom(const QCommandLineParser& parser, const Options& options,
                          const std::string& action) {
    ActionRequest request;
    request.action = action;
    request.inputs.port = parser.value(options.port).toStdString();
    request.inputs.baud = parser.value(options.baud).toStdString();
    if (parser.isSet(options.value)) {
        (action == "set-t" ? request.inputs.tValue : request.inputs.defaultTValue) =
            parser.value(options.value).toStdString();
    }
    request.inputs.additionalCommand = parser.isSet(options.additional);
    request.hex = parser.isSet(options.hex);
    request.dryRun = parser.isSet(options.dryRun) || request.hex;
    request.json = parser.isSet(options.json);
    return request;
}

} // namespace

int RunCommandLine(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("printer-test");
    QCoreApplication::setApplicationVersion(PRINTER_TEST_VERSION);
    QCommandLineParser parser;
    Options options;
    Describe(parser, options);
    if (!parser.parse(QCoreApplication::arguments())) {
        return UsageError(parser.errorText());
    }
    if (parser.isSet("help")) {
        parser.showHelp(0);
    }
    if (parser.isSet("version")) {
        parser.showVersion();
    }
    const DeviceMap devices = DeviceMap::FromEnvironment();
    if (parser.isSet(options.listPorts)) {
        if (!parser.positionalArguments().isEmpty()) {
            return UsageError("--list-ports takes no action");
        }
        const DetectionRoots roots{parser.value(options.sysRoot).toStdString(),
                                   parser.value(options.devRoot).toStdString()};
        Print(parser.isSet(options.json) ? PortListJson(devices, roots)
                                         : PortListText(devices, roots),
              stdout);
        return 0;
    }
    QString problem;
    const std::optional<std::string> action = ActionName(parser.positionalArguments(), problem);
    if (!action) {
        return UsageError(problem);
    }
    const ActionResult result = RunActionRequest(RequestFrom(parser, options, *action), devices);
    Print(result.output, stdout);
    Print(result.error, stderr);
    return result.status;
}

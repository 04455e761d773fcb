// SPDX-License-Identifier: MIT
// A bare command-line Qt program: a QCoreApplication that parses its arguments and exits. The
// start-up the command line of printer-test is measured against (bench/cli_startup.sh).
#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({{"p", "port"}, "Port.", "TEXT"});
    parser.addPositionalArgument("action", "Action.");
    parser.process(application);
    return parser.positionalArguments().isEmpty() ? 1 : 0;
}

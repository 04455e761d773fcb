// SPDX-License-Identifier: MIT
// Real point-of-sale client libraries from npm, written by no one here, ask the running
// virtual-printer for its state over TCP: node-thermal-printer's isPrinterConnected and
// getStatus, escpos's getStatus (escpos 3.0.0-alpha.6 with escpos-network). Skipped, with npm's
// reason, where Node.js or the libraries are not at hand (scripts/run-tests.sh installs them).
#include "tests/tools/printer_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace std::chrono_literals;

namespace {

const std::string kNode = NODE_EXECUTABLE_PATH;
const std::string kNpmDir = NPM_DIR;

// What npm said when it could not install the clients, if it left its reason.
std::string InstallLog() {
    std::ifstream log(kNpmDir + "/clients-install.log");
    std::stringstream text;
    text << log.rdbuf();
    const std::string all = text.str();
    return all.empty() ? "no reason recorded" : all.substr(0, 600);
}

// The "name=value" lines of the clients' run.
std::map<std::string, std::string> Values(const std::string& output) {
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (const size_t equals = line.find('='); equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

struct ClientCase {
    std::string name;
    std::vector<std::string> lines; // typed on the printer's standard input first
    std::map<std::string, std::string> expected;
    friend void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }
};

class NpmClientTest : public testing::TestWithParam<ClientCase> {};

TEST_P(NpmClientTest, ClientsGetThePrintersState) {
    if (kNode.empty()) {
        GTEST_SKIP() << "Node.js was not found when the build was configured";
    }
    VirtualPrinter printer(
        VirtualPrinter::Setup{.args = {"--trace"}, .network = true, .controls = true});
    ASSERT_GT(printer.TcpPort(), 0) << printer.Errors();
    for (const std::string& line : GetParam().lines) {
        printer.Say(line);
    }
    ChildProcess clients({.args = {kNode, std::string(TESTS_DIR) + "/npm_clients.js",
                                   kNpmDir + "/node_modules", std::to_string(printer.TcpPort())}});
    const int status = clients.Wait(60s);
    if (status == 77) {
        GTEST_SKIP() << clients.Stdout() << "npm: " << InstallLog();
    }
    ASSERT_EQ(status, 0) << clients.Stdout() << clients.Stderr();
    const std::map<std::string, std::string> got = Values(clients.Stdout());
    for (const auto& [name, value] : GetParam().expected) {
        ASSERT_TRUE(got.contains(name)) << name << "\n" << clients.Stdout();
        EXPECT_EQ(got.at(name).substr(0, value.size()), value) << name;
    }
    RecordProperty("clients", clients.Stdout());
}

// escpos gives each status byte in decimal: 18 is 0x12.
INSTANTIATE_TEST_SUITE_P(States, NpmClientTest,
                         testing::Values(ClientCase{"Ready",
                                                    {},
                                                    {{"thermal.connected", "true"},
                                                     {"thermal.status", "00"},
                                                     {"escpos.PrinterStatus", "18"},
                                                     {"escpos.OfflineCauseStatus", "18"},
                                                     {"escpos.ErrorCauseStatus", "18"},
                                                     {"escpos.RollPaperSensorStatus", "18"}}},
                                         ClientCase{"PaperLowDrawerOpen",
                                                    {"paper low", "drawer open"},
                                                    {{"thermal.connected", "true"},
                                                     {"thermal.status", "03"},
                                                     {"escpos.PrinterStatus", "22"},
                                                     {"escpos.RollPaperSensorStatus", "30"}}},
                                         // Offline: GS r is not answered (node-thermal-printer
                                         // gives up after its 3 s), the real-time statuses are.
                                         ClientCase{"CoverOpen",
                                                    {"cover open"},
                                                    {{"thermal.connected", "true"},
                                                     {"thermal.status", "error: Socket timeout"},
                                                     {"escpos.PrinterStatus", "26"},
                                                     {"escpos.OfflineCauseStatus", "22"},
                                                     {"escpos.ErrorCauseStatus", "18"},
                                                     {"escpos.RollPaperSensorStatus", "18"}}},
                                         ClientCase{"PaperOut",
                                                    {"paper out"},
                                                    {{"thermal.status", "error: Socket timeout"},
                                                     {"escpos.PrinterStatus", "26"},
                                                     {"escpos.OfflineCauseStatus", "50"},
                                                     {"escpos.RollPaperSensorStatus", "126"}}}),
                         [](const auto& info) { return info.param.name; });

} // namespace

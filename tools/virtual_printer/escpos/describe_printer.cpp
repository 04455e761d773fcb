// SPDX-License-Identifier: MIT
// Meanings of the printer's own commands: cuts, drawer, settings, status and identity
// queries, printer-test's vendor sequences.
#include "tools/virtual_printer/escpos/describe.h"

namespace {

// Builds a cut's wording from the function byte m. IsPartialCut chooses "partial cut" or "full
// cut", so the cases below only add the feed behaviour. Any m that no case lists is described by
// the cut form alone.
std::string CutMeaning(const Event& e) {
    const unsigned m = e.Param(2);
    const std::string form = IsPartialCut(m) ? "partial cut" : "full cut";
    // The extra feed comes from the next parameter and is shown in decimal. It is quoted only by
    // the forms that feed to the cutter.
    const std::string plus = Decimal(e.Param(3));
    switch (m) {
    case 'A':
    case 'B':
        return "feed to the cutter plus " + plus + " dots, " + form;
    case 'a':
    case 'b':
        return form + " once the paper reaches the cutter plus " + plus + " dots";
    // These forms also return the paper to the print start after the cut, so the text says so
    // after the cut form.
    case 'g':
    case 'h':
        return "feed to the cutter plus " + plus + " dots, " + form + ", back to the print start";
    default:
        return form;
    }
}

// Multiplies a count of units by the unit's length in milliseconds. For example, 50 units of 2 ms
// gives "100 ms".
std::string Milliseconds(unsigned units, unsigned each) {
    return Decimal(units * each) + " ms";
}

// Describes the commands that move paper, drive the drawer or change printer settings. It returns
// an empty Described for any other kind, which lets FirstOf go on to the next describer.
Described Motion(const Event& e) {
    const unsigned n = e.Param(2);
    switch (e.kind) {
    case Kind::Initialise:
        return {"", "initialise printer"};
    case Kind::Cut:
        return {"", CutMeaning(e)};
    case Kind::LegacyCut:
        return {"", "partial cut"};
    // The low bit of n picks the pin: set means pin 5, clear means pin 2. The on and off times
    // count 2 ms units, so parameters 50 and 100 read "on 100 ms, off 200 ms".
    case Kind::DrawerPulse:
        return {"", std::string("drawer pulse on pin ") + ((n & 1) ? "5" : "2") + ", on " +
                        Milliseconds(e.Param(3), 2) + ", off " + Milliseconds(e.Param(4), 2)};
    case Kind::SelectPeripheral:
        return {"", (n & 1) ? "printer selected" : "printer deselected"};
    case Kind::PaperSettings:
        return {"", "paper type or layout setting " + HexByte(e.Param(3))};
    case Kind::PaperOutSensors:
        return {"", "paper sensors for the paper-end signal " + HexByte(e.Param(3))};
    case Kind::PaperStopSensors:
        return {"", "paper sensors that stop printing " + HexByte(e.Param(3))};
    case Kind::PanelButtons:
        return {"", std::string("panel buttons ") + ((e.Param(3) & 1) ? "on" : "off")};
    case Kind::HeadControl:
        return {"", "print head control " + HexByte(n)};
    // Both waits count 500 ms units, so parameters 4 and 2 read "2000 ms, then 1000 ms".
    case Kind::OnlineRecoveryWait:
        return {"", "online recovery wait " + Milliseconds(e.Param(3), 500) + ", then " +
                        Milliseconds(e.Param(4), 500)};
    case Kind::Macro:
        return {"", "start or end a macro definition"};
    case Kind::RunMacro:
        return {"", "run the macro " + Decimal(n) + " times"};
    case Kind::PrintCounter:
        return {"", "print the counter"};
    // The counter value comes from the word at position 4, not from a single byte.
    case Kind::MaintenanceCounter:
        return {"", "maintenance counter " + Decimal(e.Word(4))};
    case Kind::Counter:
        return {"", "serial number counter setting"};
    case Kind::NvUserMemoryWrite:
        return {"", "write " + Decimal(e.Word(8)) + " bytes of NV user memory"};
    case Kind::NvUserMemoryRead:
        return {"", "read " + Decimal(e.Word(8)) + " bytes of NV user memory"};
    // An empty meaning marks the kind as not handled here.
    default:
        return {};
    }
}

// Each of the first three identities answers to two values of n, for example 1 and 49. Any value
// not listed is given back as "printer information" with its number.
std::string IdentityMeaning(unsigned n) {
    switch (n) {
    case 1:
    case 49:
        return "model ID";
    case 2:
    case 50:
        return "type ID";
    case 3:
    case 51:
        return "version ID";
    case 65:
        return "firmware version";
    case 66:
        return "maker's name";
    case 67:
        return "model's name";
    case 68:
        return "serial number";
    case 69:
        return "fonts";
    default:
        return "printer information " + Decimal(n);
    }
}

// Names the four status kinds; any other n reads "status " with its number.
std::string RealTimeStatusMeaning(unsigned n) {
    switch (n) {
    case 1:
        return "printer status";
    case 2:
        return "offline cause";
    case 3:
        return "error cause";
    case 4:
        return "roll paper status";
    default:
        return "status " + Decimal(n);
    }
}

// Describes the status and identity requests and the real-time commands. It returns an empty
// Described for every other kind.
Described Status(const Event& e) {
    const unsigned n = e.Param(2);
    switch (e.kind) {
    case Kind::RealTimeStatus:
        return {"", RealTimeStatusMeaning(n)};
    // Only n of 1 or 2 is a known recovery; any other value is shown as a numbered request.
    case Kind::RealTimeRequest:
        return {"", n == 1   ? "recover from an error, go on from the line where it happened"
                    : n == 2 ? "recover from an error after clearing the buffers"
                             : "real-time request " + Decimal(n)};
    // Unlike DrawerPulse, the pin comes from parameter 3 and there is one time, counted in 100 ms
    // units: a parameter of 3 reads "300 ms".
    case Kind::RealTimePulse:
        return {"", std::string("drawer pulse now on pin ") + ((e.Param(3) & 1) ? "5" : "2") +
                        ", " + Milliseconds(e.Param(4), 100)};
    case Kind::RealTimePowerOff:
        return {"", "power off"};
    case Kind::RealTimeBuzzer:
        return {"", "sound the buzzer"};
    case Kind::RealTimeSend:
        return {"", "status " + Decimal(e.Param(3))};
    case Kind::RealTimeClear:
        return {"", "clear the receive and print buffers"};
    // As in IdentityMeaning, each request answers to two values of n: 1 or 49, and 2 or 50.
    case Kind::TransmitStatus:
        return {"", n == 1 || n == 49   ? "paper sensor status"
                    : n == 2 || n == 50 ? "drawer connector status"
                                        : "status " + Decimal(n)};
    case Kind::PrinterId:
        return {"", IdentityMeaning(n)};
    // Zero turns the automatic status off; any other n is shown as the hex mask it was given, for
    // example "0x0F".
    case Kind::AutoStatusBack:
        return {"", n == 0 ? "automatic status back off" : "automatic status back " + HexByte(n)};
    case Kind::InkStatusBack:
        return {"", "automatic ink status back " + HexByte(n)};
    case Kind::PeripheralStatus:
        return {"", "peripheral device status"};
    case Kind::PaperSensorStatus:
        return {"", "paper sensor status"};
    default:
        return {};
    }
}

// Describes the three vendor sequences and gives them the mnemonic "vendor" in place of a command
// name. The value bytes are read from fixed offsets in the raw bytes.
Described Vendor(const Event& e) {
    const Bytes& b = e.bytes;
    switch (e.kind) {
    case Kind::VendorPrintH:
        return {"vendor", "vendor-specific: Print H"};
    // Each substr takes one byte, and HexBytes with a limit of 1 prints it as a single hex pair. T
    // comes from offset 3 and the extra byte from offset 8.
    case Kind::VendorSetT:
        return {"vendor", "vendor-specific: Set T = " + HexBytes(b.substr(3, 1), 1) +
                              ", additional byte " + HexBytes(b.substr(8, 1), 1)};
    case Kind::VendorSetSmallT:
        return {"vendor", "vendor-specific: Set t = " + HexBytes(b.substr(4, 1), 1)};
    default:
        return {};
    }
}

} // namespace

// Tries the motion, status and vendor describers in that order and returns the first one with a
// meaning. If none has one, it returns an empty Described.
Described DescribePrinter(const Event& event) {
    return FirstOf({Motion, Status, Vendor}, event);
}

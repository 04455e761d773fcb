// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/model/status.h"

#include "tools/virtual_printer/escpos/trace_format.h"

#include <initializer_list>
#include <utility>

namespace {

bool NearEnd(const Physical& p) {
    // True for Low and for Out.
    return p.paper != PaperLevel::Ok; // the near-end sensor sees no paper once it is out, too
}

bool PaperEnd(const Physical& p) {
    return p.paper == PaperLevel::Out;
}

// The bits that are set, each with its words; `none` if no bit is set.
struct Bit {
    bool set;
    unsigned mask;
    const char* words;
};

// ORs each set bit's mask into the fixed bits and joins their words with ", ". For example, DLE
// EOT 1 while offline with the drawer open gives 0x12 | 0x08 | 0x04 = 0x1E, "offline, drawer open
// (pin 3 high)".
Answer Status(unsigned fixed, std::initializer_list<Bit> bits, const char* none) {
    unsigned byte = fixed;
    std::string words;
    for (const Bit& bit : bits) {
        if (bit.set) {
            byte |= bit.mask;
            words += (words.empty() ? "" : ", ") + std::string(bit.words);
        }
    }
    // `none` is used only when no bit is set.
    return {Bytes(1, static_cast<char>(byte)), words.empty() ? none : words};
}

std::optional<Answer> RealTimeStatus(unsigned n, const Physical& p) {
    const bool drawer = p.drawerOpen;
    switch (n) {
    case 1:
        return Status(0x12,
                      {{p.Offline(), 0x08, "offline"},
                       {drawer, 0x04, "drawer open (pin 3 high)"},
                       {p.cutterError, 0x20, "waiting for online recovery"}},
                      "online, drawer closed");
    case 2:
        return Status(0x12,
                      {{p.coverOpen, 0x04, "cover open"},
                       {PaperEnd(p), 0x20, "stopped by paper end"},
                       {p.cutterError, 0x40, "an error occurred"}},
                      "no offline cause");
    case 3:
        return Status(0x12, {{p.cutterError, 0x08, "autocutter error"}}, "no error");
    case 4:
        if (PaperEnd(p)) {
            // Paper out sets near-end and end bits together: 0x12 | 0x6C = 0x7E.
            return Status(0x12, {{true, 0x6C, "paper out"}}, "");
        }
        // Near end alone: 0x12 | 0x0C = 0x1E.
        return Status(0x12, {{NearEnd(p), 0x0C, "paper near its end"}}, "paper present");
    default:
        return std::nullopt;
    }
}

std::optional<Answer> SensorStatus(unsigned n, const Physical& p) {
    // Both the number and its ASCII digit select the same sensor.
    if (n == 1 || n == 49) {
        if (PaperEnd(p)) {
            // Paper out sets the near-end bits too: 0x0F.
            return Status(0x00, {{true, 0x0F, "paper out"}}, "");
        }
        return Status(0x00, {{NearEnd(p), 0x03, "paper near its end"}}, "paper present");
    }
    if (n == 2 || n == 50) {
        return Status(0x00, {{p.drawerOpen, 0x01, "drawer open (pin 3 high)"}},
                      "drawer closed (pin 3 low)");
    }
    return std::nullopt;
}

Answer IdByte(uint8_t value, const std::string& what) {
    return {Bytes(1, static_cast<char>(value)), what + " " + HexByte(value)};
}

Answer IdText(const std::string& text, const std::string& what) {
    // 0x5F, the text, then a NUL: the maker "printer-test" gives 14 bytes.
    return {"\x5F" + text + Bytes(1, '\0'), what + " \"" + text + "\""};
}

std::optional<Answer> IdentityAnswer(unsigned n, const Identity& id) {
    switch (n) {
    case 1:
    case 49:
        return IdByte(id.modelId, "model ID");
    case 2:
    case 50:
        return IdByte(id.typeId, "type ID");
    case 3:
    case 51:
        return IdByte(id.versionId, "version ID");
    case 65:
        return IdText(id.firmware, "firmware");
    case 66:
        return IdText(id.maker, "maker");
    case 67:
        return IdText(id.model, "model");
    case 68:
        return IdText(id.serial, "serial number");
    case 69:
        return IdText(id.fonts, "fonts");
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<Answer> AnswerTo(const Event& query, const Physical& physical,
                               const Identity& identity) {
    // A command that did not arrive whole gets no answer.
    if (query.flaw != Flaw::None) {
        return std::nullopt;
    }
    const unsigned n = query.Param(2);
    switch (query.kind) {
    case Kind::RealTimeStatus:
        // DLE EOT is answered only when the command is exactly 3 bytes long.
        return query.bytes.size() == 3 ? RealTimeStatus(n, physical) : std::nullopt;
    case Kind::TransmitStatus:
        return SensorStatus(n, physical);
    case Kind::PrinterId:
        return IdentityAnswer(n, identity);
    case Kind::AutoStatusBack:
        // GS a with any n other than 0 answers with the current block at once; n 0 gets nothing.
        return n == 0 ? std::nullopt : std::optional<Answer>(AsbBlock(physical));
    default:
        return std::nullopt;
    }
}

Answer AsbBlock(const Physical& p) {
    unsigned first = 0x10, second = 0, third = 0;
    // First byte: fixed 0x10, with 0x04 drawer, 0x08 offline and 0x20 cover. An open cover also
    // makes the printer offline, so it gives 0x10 | 0x08 | 0x20 = 0x38.
    first |= (p.drawerOpen ? 0x04 : 0) | (p.Offline() ? 0x08 : 0) | (p.coverOpen ? 0x20 : 0);
    // A cutter error sets both the waiting-for-recovery and the autocutter bits.
    second |= p.cutterError ? 0x01 | 0x08 : 0;
    // Paper out sets the near-end bits as well, so the third byte is 0x0F.
    third |= (NearEnd(p) ? 0x03 : 0) | (PaperEnd(p) ? 0x0C : 0);
    Bytes block{static_cast<char>(first), static_cast<char>(second), static_cast<char>(third),
                '\0'};
    return {block, DescribeAbnormal(p)};
}

std::string DescribeAbnormal(const Physical& p) {
    std::string words = p.Offline() ? "offline" : "online";
    // Low and Out cannot both hold, so at most one paper phrase appears.
    for (auto [abnormal, what] :
         {std::pair{p.paper == PaperLevel::Low, "paper near its end"},
          std::pair{p.paper == PaperLevel::Out, "paper out"}, std::pair{p.coverOpen, "cover open"},
          std::pair{p.drawerOpen, "drawer open"}, std::pair{p.cutterError, "autocutter error"}}) {
        if (abnormal) {
            words += std::string(", ") + what;
        }
    }
    return words;
}

std::string DescribePhysical(const Physical& p) {
    std::string words = p.Offline() ? "offline" : "online";
    words += p.paper == PaperLevel::Out   ? ", paper out"
             : p.paper == PaperLevel::Low ? ", paper near its end"
                                          : ", paper present";
    words += p.coverOpen ? ", cover open" : ", cover closed";
    words += p.drawerOpen ? ", drawer open" : ", drawer closed";
    // A cutter error is reported ahead of a jam.
    words += p.cutterError    ? ", autocutter error"
             : p.cutterJammed ? ", cutter jammed"
                              : ", cutter ok";
    return words;
}

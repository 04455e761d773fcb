// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/options.h"

#include "tools/virtual_printer/front/listen_address.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>

#ifndef PT_VERSION
#error "PT_VERSION (the project's version) must be defined by the build"
#endif

// The text that --help prints on standard output. What is accepted is decided by the option tables
// below, not by this text.
const char* const kUsage =
    "usage: virtual-printer (--link PATH | --listen [ADDRESS:]PORT) [--trace] [--raw FILE]\n"
    "                       [--png DIR] [--preview-limit DOTS] [--paper-width 80|58]\n"
    "                       [--window] [--hold-xoff] [--buffer BYTES] [--speed MM_PER_S]\n"
    "                       [--hangup-after N] [--silent] [--paper ok|low|out]\n"
    "                       [--cover closed|open] [--drawer closed|open] [--cutter ok|jammed]\n"
    "                       [--maker TEXT] [--model TEXT] [--serial TEXT] [--firmware TEXT]\n"
    "Plays a receipt printer: at the far end of a pseudo-terminal (--link) or as a network\n"
    "printer taking raw TCP connections (--listen), and shows what it receives. It answers\n"
    "status and identity queries (DLE EOT, GS r, GS I, GS a) as a printer does.\n"
    "  --link PATH            make PATH a symbolic link to the printer's port (removed on exit)\n"
    "  --listen [ADDR:]PORT   take raw TCP connections, one at a time, on ADDR (default\n"
    "                         127.0.0.1; 0.0.0.0 or [::] for all interfaces) and PORT (0: any)\n"
    "  --trace                print each command as it arrives, its answer, and the line settings\n"
    "  --raw FILE             append every received byte to FILE\n"
    "  --png DIR              write a preview per receipt (a receipt ends at a cut) into DIR;\n"
    "                         one not cut yet after 2 s without change (replaced as it grows)\n"
    "  --preview-limit DOTS   cut a longer receipt's preview off there (default 10000)\n"
    "  --paper-width MM       80 (default: 576 dots a line) or 58 (384 dots a line)\n"
    "  --window               show the receipt roll as it prints, with controls for paper,\n"
    "                         cover, drawer and cutter (the trace stays here)\n"
    "  --hold-xoff            take nothing: send XOFF and never XON (TCP: never read, keep\n"
    "                         each connection until stopped)\n"
    "  --buffer BYTES         the receive buffer: what it holds while it cannot print\n"
    "                         (default 4096, from 16 to 16777216)\n"
    "  --speed MM_PER_S       print at this speed (1 to 1000 mm/s; default: at once) and take\n"
    "                         data only as fast as that empties the buffer (XOFF, full window)\n"
    "  --hangup-after N       hang up after N bytes (TCP: close each connection after N)\n"
    "  --silent               send nothing back: no answers, no status (as many USB printers)\n"
    "  --talk-back            accepted for older scripts: answers are on unless --silent\n"
    "  --paper STATE          at start: ok (default), low (near its end) or out\n"
    "  --cover STATE          at start: closed (default) or open\n"
    "  --drawer STATE         at start: closed (default) or open\n"
    "  --cutter STATE         at start: ok (default) or jammed (the next cut fails)\n"
    "  --maker TEXT           the maker's name it gives (GS I 66; default printer-test)\n"
    "  --model TEXT           the model's name (GS I 67; default virtual-printer)\n"
    "  --serial TEXT          the serial number (GS I 68; default none)\n"
    "  --firmware TEXT        the firmware version (GS I 65; default its own version)\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "While it runs, a line on standard input (or a control of the window) changes its state:\n"
    "  paper out, paper low, paper ok, cover open, cover closed, drawer open, drawer closed,\n"
    "  cutter jam (the next cut fails until recover), recover, status (print the state).\n"
    "Out of paper, with the cover open or after a failed cut it is offline: it takes no print\n"
    "data (XOFF on a pseudo-terminal) but still answers DLE EOT.\n";

namespace {

// Put in front of every usage error.
constexpr const char* kProgram = "virtual-printer: ";
constexpr const char* kTryHelp = "Try 'virtual-printer --help' for more information.\n";

// No options, exit status 2, sent to standard error, with the hint line after it. An example is
// "virtual-printer: unknown option '--x'" followed by the hint.
ParseOutcome UsageError(const std::string& what) {
    return {std::nullopt, 2, false, kProgram + what + "\n" + kTryHelp};
}

using Setter = std::function<std::optional<std::string>(Options&, const std::string&)>;

// One of `words` (first: the value it stands for) or an error naming them.
template <typename T>
std::optional<std::string> SetWord(const std::string& name, const std::string& value,
                                   std::initializer_list<std::pair<const char*, T>> words,
                                   T& into) {
    // The accepted words are gathered while matching, so the error can list them all when none
    // matches. For example, "--cover ajar" gives "--cover: 'ajar' is not one of closed, open".
    // Matching is exact and case-sensitive.
    std::string list;
    for (const auto& [word, meaning] : words) {
        if (value == word) {
            into = meaning;
            return std::nullopt;
        }
        // The separator goes before every word but the first.
        list += (list.empty() ? "" : ", ") + std::string(word);
    }
    return name + ": '" + value + "' is not one of " + list;
}

// Printable ASCII, at most 80 characters: what a printer's identity strings may hold.
std::optional<std::string> SetText(const std::string& name, const std::string& value,
                                   std::string& into) {
    // Only bytes 0x20 to 0x7E pass, so any byte of 0x80 or above fails whether char is signed or
    // not. An empty value would pass here, but ParseOptions refuses it before any setter runs.
    const bool printable =
        std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    // Only ASCII passes, so the byte count is the character count.
    if (!printable || value.size() > 80) {
        return name + ": '" + value + "' is not up to 80 printable ASCII characters";
    }
    into = value;
    return std::nullopt;
}

// The start state and identity options. The map is built once, on the first call, and lives for
// the rest of the run. Each setter returns an error message, or nullopt after storing the value.
const std::map<std::string, Setter>& StateOptions() {
    static const std::map<std::string, Setter> options{
        {"--paper",
         [](Options& o, const std::string& v) {
             return SetWord<PaperLevel>(
                 "--paper", v,
                 {{"ok", PaperLevel::Ok}, {"low", PaperLevel::Low}, {"out", PaperLevel::Out}},
                 o.start.paper);
         }},
        {"--cover",
         [](Options& o, const std::string& v) {
             // "open" is stored as true.
             return SetWord<bool>("--cover", v, {{"closed", false}, {"open", true}},
                                  o.start.coverOpen);
         }},
        {"--drawer",
         [](Options& o, const std::string& v) {
             return SetWord<bool>("--drawer", v, {{"closed", false}, {"open", true}},
                                  o.start.drawerOpen);
         }},
        {"--cutter",
         [](Options& o, const std::string& v) {
             // "jammed" is stored as true.
             return SetWord<bool>("--cutter", v, {{"ok", false}, {"jammed", true}},
                                  o.start.cutterJammed);
         }},
        {"--maker",
         [](Options& o, const std::string& v) { return SetText("--maker", v, o.identity.maker); }},
        {"--model",
         [](Options& o, const std::string& v) { return SetText("--model", v, o.identity.model); }},
        {"--serial",
         [](Options& o, const std::string& v) {
             return SetText("--serial", v, o.identity.serial);
         }},
        {"--firmware",
         [](Options& o, const std::string& v) {
             return SetText("--firmware", v, o.identity.firmware);
         }},
    };
    return options;
}

// A whole number within [low, high] into `into`, whose type holds every number of that range.
template <typename Number>
std::optional<std::string> SetCount(const std::string& name, const std::string& value,
                                    long long low, long long high, Number& into) {
    // Refuses signs, blanks and anything out of range alike, with one message.
    const std::optional<long long> count = ParseCount(value, low, high);
    if (!count) {
        return name + ": '" + value + "' is not a whole number from " + std::to_string(low) +
               " to " + std::to_string(high);
    }
    // The cast cannot lose anything while every range below fits its field's type, for example
    // 16777216 for --buffer in size_t.
    into = static_cast<Number>(*count);
    return std::nullopt;
}

// Path options are stored as given, with no check here. Numeric options go through SetCount, and
// --paper-width goes through SetWord.
const std::map<std::string, Setter>& ValueOptions() {
    static const std::map<std::string, Setter> options{
        {"--link", [](Options& o, const std::string& v) { return o.link = v, std::nullopt; }},
        {"--raw", [](Options& o, const std::string& v) { return o.raw = v, std::nullopt; }},
        {"--png", [](Options& o, const std::string& v) { return o.png = v, std::nullopt; }},
        {"--listen",
         [](Options& o, const std::string& v) -> std::optional<std::string> {
             std::string error;
             // The address is parsed only to reject bad text. The text itself is what gets stored.
             if (!ParseListenAddress(v, &error)) {
                 return "--listen: " + error;
             }
             o.listen = v;
             return std::nullopt;
         }},
        {"--hangup-after",
         [](Options& o, const std::string& v) {
             // 0 is accepted. The -1 default, meaning never, cannot be given from the command
             // line. The upper bound of 10^12 has 13 digits, within ParseCount's 18.
             return SetCount("--hangup-after", v, 0, 1000000000000LL, o.hangupAfter);
         }},
        {"--paper-width",
         [](Options& o, const std::string& v) {
             // A word, not a count, so only exactly "80" or "58" passes; "080" fails.
             return SetWord<int>("--paper-width", v, {{"80", 80}, {"58", 58}}, o.paperWidth);
         }},
        {"--preview-limit",
         [](Options& o, const std::string& v) {
             return SetCount("--preview-limit", v, 200, 100000, o.previewLimit);
         }},
        {"--buffer",
         [](Options& o, const std::string& v) {
             return SetCount("--buffer", v, 16, 16777216, o.buffer);
         }},
        {"--speed",
         [](Options& o, const std::string& v) { return SetCount("--speed", v, 1, 1000, o.speed); }},
    };
    return options;
}

// Looks in both tables. It returns a pointer into a static map, valid for the whole run, or
// nullptr for an unknown name.
const Setter* FindSetter(const std::string& name) {
    for (const std::map<std::string, Setter>* options : {&ValueOptions(), &StateOptions()}) {
        if (const auto found = options->find(name); found != options->end()) {
            return &found->second;
        }
    }
    return nullptr;
}

// Member pointers to the boolean fields. A flag's presence sets its field to true, and no option
// sets one back to false.
const std::map<std::string, bool Options::*>& Flags() {
    static const std::map<std::string, bool Options::*> flags{
        {"--trace", &Options::trace},        {"--hold-xoff", &Options::holdXoff},
        {"--talk-back", &Options::talkBack}, {"--silent", &Options::silent},
        {"--window", &Options::window},
    };
    return flags;
}

// Exactly one of link and listen must be set. Neither is reported as a missing option, and both as
// alternatives. Values cannot be empty by this point, so empty means not given.
ParseOutcome Check(const Options& options) {
    if (options.link.empty() == options.listen.empty()) {
        return UsageError(options.link.empty()
                              ? "give --link PATH or --listen [ADDRESS:]PORT"
                              : "--link and --listen are alternatives: give only one");
    }
    return {options, 0, false, {}};
}

} // namespace

// At most 18 digits keeps the value below 10^18, under the long long limit, so stoll neither
// overflows nor throws. Leading zeros are accepted, so "007" gives 7.
std::optional<long long> ParseCount(const std::string& text, long long low, long long high) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    const long long value = std::stoll(text);
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Arguments are read left to right, and a repeated option overwrites the earlier one. The first
// error ends the parse, so "--bogus --help" is a usage error, while "--help --bogus" prints the
// help.
ParseOutcome ParseOptions(const std::vector<std::string>& args) {
    Options options;
    // Set before the loop, so --firmware replaces it.
    options.identity.firmware = PT_VERSION;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t equals = arg.find('=');
        // Only arguments starting with "--" are split at '=', so "--speed=50" has the name
        // "--speed". An argument like "a=b" keeps its whole text as its name and then fails as
        // unexpected.
        const std::string name = arg.rfind("--", 0) == 0 ? arg.substr(0, equals) : arg;
        // "--help=x" also matches, because the name stops at '='.
        if (name == "--help" || name == "--version") {
            return {std::nullopt, 0, true,
                    name == "--help" ? kUsage : "virtual-printer (printer-test) " PT_VERSION "\n"};
        }
        if (auto flag = Flags().find(name); flag != Flags().end()) {
            if (equals != arg.npos) {
                // An example is "--trace=yes".
                return UsageError("option '" + name + "' takes no value");
            }
            options.*(flag->second) = true;
            continue;
        }
        const Setter* setter = FindSetter(name);
        if (setter == nullptr) {
            // A leading dash makes it an unknown option; anything else is a stray argument.
            return UsageError(arg.rfind("-", 0) == 0 ? "unknown option '" + arg + "'"
                                                     : "unexpected argument '" + arg + "'");
        }
        if (equals == arg.npos && i + 1 == args.size()) {
            return UsageError("option '" + name + "' needs a value");
        }
        // The next argument is taken even if it looks like an option, so "--raw --trace" records
        // into a file named "--trace".
        const std::string value = equals == arg.npos ? args[++i] : arg.substr(equals + 1);
        // Catches both "--png=" and an empty following argument.
        if (value.empty()) {
            return UsageError("option '" + name + "' needs a value");
        }
        if (std::optional<std::string> error = (*setter)(options, value)) {
            return UsageError(*error);
        }
    }
    // The link/listen rule can only be checked once every argument is read.
    return Check(options);
}

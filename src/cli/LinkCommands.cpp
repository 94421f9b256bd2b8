#include "LinkCommands.h"

#include "CliText.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "comm/LiveWorker.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "comm/Endpoint.h"
#include "comm/TargetOperations.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>

#include <unistd.h>

namespace sonalis::cli {

const char* const kLinkUsage = "  push FILE.eqs [--set N] --port PATH [--log]\n"
                               "  save-slot S --port PATH --from FILE.eqs [--set N] [--log]\n"
                               "  pull S --port PATH [--base FILE.eqs [--set N]] -o FILE.eqs [--log]\n"
                               "  flash IMAGE.bin --port PATH [--log]\n"
                               "  version --port PATH [--log]\n"
                               "  clip --port PATH [--log]\n"
                               "  (S is a RAM slot: 0 = Default Set, 1 to 5 = Set 1 to Set 5)\n";

namespace {

struct LinkArgs {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> options;
    bool log = false;

    const std::string* Option(std::string_view name) const {
        auto it = options.find(name);
        return it == options.end() ? nullptr : &it->second;
    }
};

// The line to the amplifier for the whole command. The last error line of
// the protocol (or, without one, its last line) is kept so that a failure can
// say why even without --log.
class Session {
public:
    Session(const std::string& port, bool log, std::ostream& err)
        : err_(err), endpoint_(
                         port,
                         [this, log](LogKind kind, const std::string& text) {
                             if (kind == LogKind::ERR || !sawError_)
                                 lastLine_ = text;
                             sawError_ = sawError_ || kind == LogKind::ERR;
                             if (log)
                                 err_ << FormatLogLine(kind, text) << '\n';
                         },
                         [this, port](std::string_view notice) {
                             portNotice_ = true;
                             // Still one line: the notice, then what the user can do about it.
                             const std::string advice = OpenFailureAdvice(endpoint_.Port().LastError(), port);
                             err_ << "sonalis-cli: " << notice << (advice.empty() ? "" : " " + advice) << '\n';
                         }) {}

    ITransferEndpoint& Endpoint() { return endpoint_; }
    std::ostream& Err() { return err_; }

    int LinkFailed() {
        if (!portNotice_)
            err_ << "sonalis-cli: link failed" << (lastLine_.empty() ? std::string() : ": " + lastLine_)
                 << '\n';
        return kExitLinkFailure;
    }

    // Exit code for the outcome of a target operation, with its message shown.
    int Outcome(const TargetResult& result) {
        switch (result.status) {
        case TargetStatus::Ok:
            return kExitOk;
        case TargetStatus::TransferFailed:
            return LinkFailed();
        case TargetStatus::InvalidAnswer:
            err_ << "sonalis-cli: the amplifier's answer is too short for the request\n";
            return kExitTargetRefused;
        case TargetStatus::DigestMismatch:
            err_ << "sonalis-cli: " << OneLine(result.message) << '\n';
            return kExitTargetRefused;
        case TargetStatus::FileError:
        case TargetStatus::FileTooLarge:
        case TargetStatus::FileReadError:
            err_ << "sonalis-cli: " << OneLine(result.message) << '\n';
            return kExitFileError;
        case TargetStatus::NothingToDo:
        case TargetStatus::LiveModeOff:
        case TargetStatus::LiveModeOn:
        case TargetStatus::InvalidSlot:
            break;
        }
        // The arguments are checked before any exchange, so only a bad call ends here.
        err_ << "sonalis-cli: " << (result.message.empty() ? "nothing to do" : OneLine(result.message)) << '\n';
        return kExitUsage;
    }

private:
    std::ostream& err_;
    std::string lastLine_;
    bool sawError_ = false;
    bool portNotice_ = false;
    CBasicEndpoint endpoint_;
};

int Usage(std::ostream& err, const std::string& why) { return UsageError(err, why, kExitUsage); }

const std::vector<std::string> kValueOptions = {"--port", "--set", "--from", "--base", "-o"};

std::optional<LinkArgs> ParseLinkArgs(const std::vector<std::string>& raw, std::ostream& err) {
    LinkArgs a;
    a.command = raw.front();
    for (std::size_t i = 1; i < raw.size(); ++i) {
        const std::string& s = raw[i];
        if (s == "--log") {
            a.log = true;
        } else if (std::find(kValueOptions.begin(), kValueOptions.end(), s) != kValueOptions.end()) {
            if (i + 1 >= raw.size() || raw[i + 1].empty()) {
                Usage(err, "option " + s + " needs a value");
                return std::nullopt;
            }
            a.options[s] = raw[++i];
        } else if (s.size() > 1 && s[0] == '-') {
            Usage(err, "unknown option " + s + " for " + a.command);
            return std::nullopt;
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// A whole number in [low, high] written with digits only.
std::optional<int> SmallNumber(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int n = std::stoi(text);
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

// The set slot (0-based) from --set N, N being 1 to 5 as the editor numbers them.
std::optional<int> SetIndex(const LinkArgs& a, std::ostream& err) {
    const std::string* text = a.Option("--set");
    if (text == nullptr)
        return 0;
    const auto n = SmallNumber(*text, 1, kSetCount);
    if (!n) {
        Usage(err, "--set must be 1 to " + std::to_string(kSetCount));
        return std::nullopt;
    }
    return *n - 1;
}

std::optional<std::uint8_t> RamSlot(const std::string& text, std::ostream& err) {
    const auto n = SmallNumber(text, 0, kSlotCount - 1);
    if (!n) {
        Usage(err, "slot must be 0 (Default Set) to " + std::to_string(kSlotCount - 1));
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*n);
}

// A model holding the sets of `path` with set `index` current and its block packed.
std::unique_ptr<CSonalisApp> ModelFromFile(const std::string& path, int index, std::ostream& err) {
    auto app = std::make_unique<CSonalisApp>();
    app->SetWarningHandler(PrintWarning(err));
    const FileResult r = ReadSettingsFile(path, static_cast<std::uint32_t>(index), app->sets);
    if (!r.ok()) {
        err << "sonalis-cli: " << path << ": " << OneLine(r.message) << '\n';
        return nullptr;
    }
    app->currentSet = static_cast<std::uint32_t>(index);
    app->targetBlock = BuildTargetBlock(app->current(), app->generator());
    return app;
}

bool StderrIsTerminal(const std::ostream& err) {
    return err.rdbuf() == std::cerr.rdbuf() && ::isatty(STDERR_FILENO) == 1;
}

// ---- the subcommands ---------------------------------------------------------------

int Push(const LinkArgs& a, Session& s, std::ostream& out) {
    const auto index = SetIndex(a, s.Err());
    if (!index)
        return kExitUsage;
    auto app = ModelFromFile(a.positional[0], *index, s.Err());
    if (!app)
        return kExitFileError;
    // The same path as the live worker: switch live mode on, take the snapshot, send it.
    app->ToggleLiveMode();
    LiveMessage message{};
    app->TakeLiveSnapshot(message);
    if (!SendLiveSet(s.Endpoint(), message))
        return s.LinkFailed();
    std::this_thread::sleep_for(CLiveWorker::Options{}.receiptDelay);
    switch (CheckLiveSetReceipt(s.Endpoint())) {
    case Receipt::Confirmed:
        out << "Set " << *index + 1 << " of " << a.positional[0] << " is live; the target confirmed it\n";
        return kExitOk;
    case Receipt::WrongSet:
        s.Err() << "sonalis-cli: " << kTextWrongSet << '\n';
        return kExitTargetRefused;
    case Receipt::NoAnswer:
    case Receipt::LineBusy:
        break;
    }
    return s.LinkFailed();
}

// The RAM slot argument and the settings file a slot command cannot do without.
struct SlotAndFile {
    std::uint8_t slot;
    const std::string* file;
};
std::optional<SlotAndFile> SlotCommandArgs(const LinkArgs& a, std::ostream& err,
                                           std::string_view fileOption) {
    const auto slot = RamSlot(a.positional[0], err);
    if (!slot)
        return std::nullopt;
    const std::string* file = a.Option(fileOption);
    if (file == nullptr) {
        Usage(err, a.command + " needs " + std::string(fileOption) + " FILE.eqs");
        return std::nullopt;
    }
    return SlotAndFile{*slot, file};
}

int SaveSlot(const LinkArgs& a, Session& s, std::ostream& out) {
    const auto args = SlotCommandArgs(a, s.Err(), "--from");
    if (!args)
        return kExitUsage;
    const std::string& from = *args->file;
    const std::uint8_t slot = args->slot;
    const auto index = SetIndex(a, s.Err());
    if (!index)
        return kExitUsage;
    auto app = ModelFromFile(from, *index, s.Err());
    if (!app)
        return kExitFileError;
    // The command names the set by its digest; the amplifier stores it only
    // when that is the set it holds live (push puts it there). The command
    // line has no live mode of its own, so it counts as on.
    app->liveMode = 1;
    if (const int code = s.Outcome(SaveSetToSlot(*app, s.Endpoint(), slot)); code != kExitOk)
        return code;
    out << "Slot " << int{slot} << ": save command for set " << *index + 1 << " of " << from
        << " acknowledged\n";
    return kExitOk;
}

int Pull(const LinkArgs& a, Session& s, std::ostream& out) {
    const auto args = SlotCommandArgs(a, s.Err(), "-o");
    if (!args)
        return kExitUsage;
    const std::string& path = *args->file;
    const std::uint8_t slot = args->slot;
    const std::string* base = a.Option("--base");
    if (base == nullptr && a.Option("--set") != nullptr)
        return Usage(s.Err(), "pull takes --set only with --base FILE.eqs");
    const auto index = SetIndex(a, s.Err());
    if (!index)
        return kExitUsage;
    // The loaded set goes onto set N of the base file, or onto set 1 of the start-up sets.
    std::unique_ptr<CSonalisApp> app;
    if (base != nullptr) {
        app = ModelFromFile(*base, *index, s.Err());
        if (!app)
            return kExitFileError;
    } else {
        app = std::make_unique<CSonalisApp>();
        const auto startup = StartupSets(0);
        std::copy(startup.begin(), startup.end(), app->sets);
        app->currentSet = 0;
    }
    int changed = 0;
    const TargetResult loaded = LoadSetFromSlot(*app, s.Endpoint(), slot, [&](CSonalisApp& model) {
        changed = LoadSetAndRefreshPages(model, s.Endpoint());
    });
    if (const int code = s.Outcome(loaded); code != kExitOk)
        return code;
    const FileResult written = WriteSettingsFile(path, app->sets);
    if (!written.ok()) {
        s.Err() << "sonalis-cli: " << path << ": " << written.message << '\n';
        return kExitFileError;
    }
    out << "Slot " << int{slot} << " written to " << path << " as set " << *index + 1;
    if (base != nullptr)
        out << " of " << *base << "; fields changed on the amplifier: " << changed;
    out << '\n';
    return kExitOk;
}

int Flash(const LinkArgs& a, Session& s, std::ostream& out) {
    const std::string& path = a.positional[0];
    if (path.empty())
        return Usage(s.Err(), "flash needs an image file");
    const bool bar = StderrIsTerminal(s.Err());
    std::size_t lastTenth = 0;
    std::size_t frames = 0;
    const TransferProgress progress = [&](std::size_t sent, std::size_t total) {
        frames = sent;
        if (bar) {
            s.Err() << '\r' << FormatProgressBar(sent, total) << std::flush;
            return;
        }
        // Plain output (a log file, a pipe): one line per tenth of the image.
        const std::size_t tenth = sent * 10 / total;
        if (tenth > lastTenth) {
            lastTenth = tenth;
            s.Err() << "flash: " << sent * 100 / total << "% (" << sent << '/' << total << " frames)\n";
        }
    };
    const TargetResult result = FlashSoftwareImage(s.Endpoint(), path, progress);
    if (bar && frames > 0)
        s.Err() << '\n';
    if (const int code = s.Outcome(result); code != kExitOk)
        return code;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    out << "Image " << path << " sent: " << (ec ? 0 : bytes) << " bytes in " << frames << " frames\n";
    return kExitOk;
}

int Version(const LinkArgs&, Session& s, std::ostream& out) {
    VersionInfo info;
    const TargetStatus status = ReadVersionInformation(s.Endpoint(), info);
    if (const int code = s.Outcome({status, {}}); code != kExitOk)
        return code;
    out << "Hardware Version: " << FormatVersion(info.hardware) << '\n'
        << "Software Version: " << FormatVersion(info.software) << '\n';
    return kExitOk;
}

// The clip flags laid out as the Clip Detection page shows them.
void PrintClipStatus(const ClipStatus& flags, std::ostream& out) {
    static constexpr const char* kInputRows[] = {"Vorne Links",   "Vorne Rechts",  "Hinten Links",
                                                 "Hinten Rechts", "Line-In Links", "Line-In Rechts"};
    auto state = [&](std::size_t byte) { return flags[byte] != 0 ? "CLIP" : "ok"; };
    out << "Amplifier 1 Clipping Status: " << state(32) << '\n';
    out << "Amplifier 2 Clipping Status: " << state(33) << '\n';
    const char* const stages[] = {"ADC", "Input EQ", "Signal Processing", "Output EQ"};
    for (std::size_t stage = 0; stage < 4; ++stage) {
        out << stages[stage] << ':';
        if (stage < 2) {
            for (std::size_t row = 0; row < std::size(kInputRows); ++row)
                out << (row ? ", " : " ") << kInputRows[row] << ' ' << state(stage * 8 + row);
        } else {
            // Channel rows in label order; each shows the flag of its record.
            for (int n = 1; n <= kOutputCount; ++n)
                out << (n > 1 ? ", " : " ") << "Kanal " << n << ' '
                    << state(stage * 8 + channelToRecord[n - 1]);
        }
        out << '\n';
    }
}

int Clip(const LinkArgs&, Session& s, std::ostream& out) {
    ClipStatus flags{};
    const TargetStatus status = RequestClipStatus(s.Endpoint(), flags);
    if (const int code = s.Outcome({status, {}}); code != kExitOk)
        return code;
    PrintClipStatus(flags, out);
    return kExitOk;
}

struct CommandSpec {
    std::string_view name;
    std::size_t positional;                // exact number of positional arguments
    std::vector<std::string_view> options; // allowed besides --port and --log
    int (*run)(const LinkArgs&, Session&, std::ostream&);
};

const CommandSpec kCommands[] = {
    {"push", 1, {"--set"}, Push},
    {"save-slot", 1, {"--from", "--set"}, SaveSlot},
    {"pull", 1, {"-o", "--base", "--set"}, Pull},
    {"flash", 1, {}, Flash},
    {"version", 0, {}, Version},
    {"clip", 0, {}, Clip},
};

const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& c : kCommands)
        if (c.name == name)
            return &c;
    return nullptr;
}

} // namespace

bool IsLinkCommand(const std::string& command) {
    return FindCommand(command) != nullptr;
}

int RunLinkCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandSpec* spec = args.empty() ? nullptr : FindCommand(args[0]);
    if (spec == nullptr)
        return Usage(err, "unknown link command");
    const auto parsed = ParseLinkArgs(args, err);
    if (!parsed)
        return kExitUsage;
    for (const auto& [name, value] : parsed->options)
        if (name != "--port" &&
            std::find(spec->options.begin(), spec->options.end(), name) == spec->options.end())
            return Usage(err, "option " + name + " does not apply to " + parsed->command);
    if (parsed->positional.size() != spec->positional)
        return Usage(err, parsed->command + " takes " + std::to_string(spec->positional) + " argument" +
                              (spec->positional == 1 ? "" : "s") + " besides its options");
    const std::string* port = parsed->Option("--port");
    if (port == nullptr)
        return Usage(err, parsed->command + " needs --port PATH");
    Session session(*port, parsed->log, err);
    return spec->run(*parsed, session, out);
}

std::string FormatProgressBar(std::size_t done, std::size_t total, std::size_t width) {
    const std::size_t shown = total == 0 ? 0 : std::min(done, total);
    const std::size_t filled = total == 0 ? width : shown * width / total;
    const std::size_t percent = total == 0 ? 100 : shown * 100 / total;
    std::string line = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
    const std::string pct = std::to_string(percent);
    line += std::string(3 - std::min<std::size_t>(3, pct.size()), ' ') + pct + "%  " + std::to_string(shown) +
            '/' + std::to_string(total) + " frames";
    return line;
}

} // namespace sonalis::cli

/*
 * Runs the subcommands that exchange data with the amplifier and turns the outcome into an exit
 * code and a line for the user. RunLinkCommand looks the name up in kCommands, parses the
 * arguments with that entry's grammar, builds one Session for the whole command and calls the
 * entry's function. The functions work through Session::Endpoint and hand target results to
 * Session::Outcome, which prints a failure and picks the code. Push and SaveSlot share a path:
 * ModelFromFile builds a model from a settings file and SendLiveAndConfirm makes its set live.
 */
#include "LinkCommands.h"

#include "ArgParser.h"
#include "CliIo.h"
#include "CliText.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Md5.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "comm/Endpoint.h"
#include "comm/LiveWorker.h"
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

// The extern declaration in the header is what gives this constant external linkage. Without that
// include it would be local to this file and other users of the header would not link.
const char* const kLinkUsage =
    "  push FILE.eqs [--set N] --port PATH [--log]\n"
    "  save-slot S --port PATH --from FILE.eqs [--set N] [--log]\n"
    "    (sends the set live, saves it, reads the slot back; exit 5 when it differs)\n"
    "  pull S --port PATH [--base FILE.eqs [--set N]] -o FILE.eqs [--log]\n"
    "  flash IMAGE.bin --port PATH [--log]\n"
    "  version --port PATH [--log]\n"
    "  clip --port PATH [--log]\n"
    "  (S is a RAM slot: 0 = Default Set, 1 to 5 = Set 1 to Set 5)\n";

namespace {

// The line to the amplifier for the whole command. The last error line of
// the protocol (or, without one, its last line) is kept so that a failure can
// say why even without --log.
class Session {
public:
    // Only a reference to err is kept, so the stream must outlive the session. Both callbacks
    // capture this, so a Session has to stay where it was built.
    Session(const std::string& port, bool log, std::ostream& err)
        : err_(err),
          endpoint_(
              port,
              [this, log](LogKind kind, const std::string& text) {
                  // Until an error arrives the newest line wins; from then on only a newer error
                  // replaces it. With the lines "open", error "timeout" and "closed", lastLine_
                  // ends as "timeout".
                  if (kind == LogKind::ERR || !sawError_)
                      lastLine_ = text;
                  sawError_ = sawError_ || kind == LogKind::ERR;
                  if (log)
                      err_ << FormatLogLine(kind, text) << '\n';
              },
              [this, port](std::string_view notice) {
                  // Tells LinkFailed that the reason is already on the error stream, so one
                  // failure is not reported twice.
                  portNotice_ = true;
                  // Still one line: the notice, then what the user can do about it.
                  const std::string advice = OpenFailureAdvice(endpoint_.Port().LastError(), port);
                  err_ << "sonalis-cli: " << notice << (advice.empty() ? "" : " " + advice) << '\n';
              }) {}

    ITransferEndpoint& Endpoint() { return endpoint_; }
    std::ostream& Err() { return err_; }

    // Prints the kept protocol line, a bare "link failed" when there was none, or nothing when a
    // port notice has been shown. The exit code is the same in all three cases.
    int LinkFailed() {
        if (!portNotice_)
            err_ << "sonalis-cli: link failed" << (lastLine_.empty() ? std::string() : ": " + lastLine_)
                 << '\n';
        return kExitLinkFailure;
    }

    // Exit code for the outcome of a target operation, with its message shown.
    int Outcome(const TargetResult& result) {
        // There is no default label, so a compiler that checks enum switches can name a status
        // added without a case here. The last four statuses leave the switch and share the message
        // below it.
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
        case TargetStatus::FileReadError:
            err_ << "sonalis-cli: " << OneLine(result.message) << '\n';
            return kExitFileError;
        case TargetStatus::FileTooLarge:
        case TargetStatus::NotAnImage:
            // The file could be read; it is the wrong thing to send, as a wrong argument is.
            err_ << "sonalis-cli: flash: " << OneLine(result.message) << '\n';
            return kExitUsage;
        case TargetStatus::NothingToDo:
        case TargetStatus::LiveModeOff:
        case TargetStatus::LiveModeOn:
        case TargetStatus::InvalidSlot:
            break;
        }
        // The arguments are checked before any exchange, so only a bad call ends here.
        err_ << "sonalis-cli: " << (result.message.empty() ? "nothing to do" : OneLine(result.message))
             << '\n';
        return kExitUsage;
    }

private:
    std::ostream& err_;
    std::string lastLine_;
    bool sawError_ = false;
    bool portNotice_ = false;
    // Declared last, so the members its callbacks write are built before it and destroyed after
    // it.
    CBasicEndpoint endpoint_;
};

// A model holding the sets of `path` with set `index` current and its block packed.
std::unique_ptr<CSonalisApp> ModelFromFile(const std::string& path, int index, Streams& io) {
    auto app = std::make_unique<CSonalisApp>();
    app->SetWarningHandler(PrintWarning(io.err));
    ParameterSet sets[kSetCount];
    // The file is read over a copy of the model's own sets, so an entry that LoadSettings leaves
    // untouched keeps its start value. A failed load gives a null model, which callers answer with
    // kExitFileError.
    std::copy(std::begin(app->sets()), std::end(app->sets()), std::begin(sets));
    if (!LoadSettings(path, index, sets, io))
        return nullptr;
    app->ReplaceSets(sets);
    // The order matters: BuildTargetBlock packs app->current(), so the sets must be in place and
    // the index selected first. Otherwise the block could hold a different set from the one asked
    // for.
    app->SelectSet(index);
    app->InstallBlock(BuildTargetBlock(app->current(), app->generator()));
    return app;
}

// Reads the first positional argument as a slot number. The range check comes before the cast to
// eight bits, and an empty result makes the callers return kExitUsage before any exchange.
std::optional<std::uint8_t> RamSlot(const Arguments& a, std::ostream& err) {
    const auto n = WholeArgument(a, 0, "slot S", 0, kSlotCount - 1, err);
    if (!n)
        return std::nullopt;
    return static_cast<std::uint8_t>(*n);
}

// Both tests are needed: descriptor 2 may be a terminal while err writes to some other buffer,
// such as a string stream, which should get plain lines and no bar.
bool StderrIsTerminal(const std::ostream& err) {
    return err.rdbuf() == std::cerr.rdbuf() && ::isatty(STDERR_FILENO) == 1;
}

// ---- the subcommands ---------------------------------------------------------------

// Sends the model's current set live, as the live worker does (live mode on,
// snapshot, send), and waits for the amplifier's receipt. kExitOk once confirmed.
int SendLiveAndConfirm(CSonalisApp& app, Session& s) {
    app.SetLiveMode(true);
    LiveMessage message{};
    app.TakeLiveSnapshot(message);
    if (!SendLiveSet(s.Endpoint(), message))
        return s.LinkFailed();
    // The receipt is asked for after the same pause the live worker uses by default, which gives
    // the amplifier time to take the set in.
    std::this_thread::sleep_for(CLiveWorker::Options{}.receiptDelay);
    // A receipt for another set counts as refused by the target, while no answer or a busy line
    // counts as a failed link. The caller's exit code depends on this split.
    switch (CheckLiveSetReceipt(s.Endpoint())) {
    case Receipt::Confirmed:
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

// The file is loaded before anything is sent, so a file that cannot be read leaves the amplifier
// as it was. The index counts from 0 and the shown set number from 1: index 2 is reported as Set
// 3.
int Push(const Arguments& a, Session& s, Streams& io) {
    const auto index = SetIndexValue(a, io.err);
    if (!index)
        return kExitUsage;
    auto app = ModelFromFile(a[0], *index, io);
    if (!app)
        return kExitFileError;
    if (const int code = SendLiveAndConfirm(*app, s); code != kExitOk)
        return code;
    io.out << "Set " << *index + 1 << " of " << ShownInput(a[0]) << " is live; the target confirmed it\n";
    return kExitOk;
}

int SaveSlot(const Arguments& a, Session& s, Streams& io) {
    const auto slot = RamSlot(a, io.err);
    if (!slot)
        return kExitUsage;
    const auto index = SetIndexValue(a, io.err);
    if (!index)
        return kExitUsage;
    // Dereferenced without a test because the grammar marks --from as required. The same holds for
    // -o in Pull and for --port in RunLinkCommand.
    const std::string& from = *a.Value("--from");
    auto app = ModelFromFile(from, *index, io);
    if (!app)
        return kExitFileError;
    // The amplifier stores only the set it holds live, named by its digest, and
    // acknowledges the command either way: the set goes live first, and the
    // slot is read back to see that it holds it.
    if (const int code = SendLiveAndConfirm(*app, s); code != kExitOk)
        return code;
    if (const int code = s.Outcome(SaveSetToSlot(*app, s.Endpoint(), *slot)); code != kExitOk)
        return code;
    TargetBlock stored{};
    // ReadSlot gives only a status, so it is paired here with the text Outcome prints for statuses
    // that have no fixed wording.
    if (const int code = s.Outcome({ReadSlot(s.Endpoint(), *slot, stored), std::string(kTextDigestFailed)});
        code != kExitOk)
        return code;
    // The digests cover both blocks in full, so a difference in one byte counts as not stored. The
    // expected side is the model's packed block, the other is what the slot returned.
    const Digest expected = Md5(&app->block(), sizeof app->block());
    if (Md5(&stored, sizeof stored) != expected) {
        s.Err() << "sonalis-cli: slot " << int{*slot} << " does not hold set " << *index + 1 << " of "
                << ShownInput(from) << " after the save; the amplifier did not store it\n";
        return kExitTargetRefused;
    }
    io.out << "Slot " << int{*slot} << ": set " << *index + 1 << " of " << ShownInput(from)
           << " stored; read back, its digest matches\n";
    return kExitOk;
}

int Pull(const Arguments& a, Session& s, Streams& io) {
    const auto slot = RamSlot(a, io.err);
    if (!slot)
        return kExitUsage;
    const std::string& path = *a.Value("-o");
    const std::string* base = a.Value("--base");
    // Here --set picks a place in the base file, so without a base there is nothing for it to
    // choose from.
    if (base == nullptr && a.Has("--set"))
        return UsageLine(io.err, "pull: --set goes with --base FILE.eqs");
    const auto index = SetIndexValue(a, io.err);
    if (!index)
        return kExitUsage;
    // The loaded set goes onto set N of the base file, or onto set 1 of the start-up sets.
    std::unique_ptr<CSonalisApp> app;
    if (base != nullptr) {
        app = ModelFromFile(*base, *index, io);
        if (!app)
            return kExitFileError;
    } else {
        // The start-up sets fill the rest of the output file; only index 0 takes the slot's
        // contents.
        app = std::make_unique<CSonalisApp>();
        app->ReplaceSets(StartupSets(0));
        app->SelectSet(0);
    }
    int changed = 0;
    // LoadSetFromSlot is handed the step that brings the set into the model. The lambda wraps it
    // to keep the number of changed fields for the report.
    const TargetResult loaded = LoadSetFromSlot(*app, s.Endpoint(), *slot, [&](CSonalisApp& model) {
        changed = LoadSetAndRefreshPages(model, s.Endpoint());
    });
    if (const int code = s.Outcome(loaded); code != kExitOk)
        return code;
    // Reached only after a successful load, so a failed pull leaves an existing output file as it
    // was.
    if (!WriteSettingsOutput(path, app->sets(), io))
        return kExitFileError;
    // With the file on standard output, the report would land inside it.
    std::ostream& report = IsStdStream(path) ? io.err : io.out;
    report << "Slot " << int{*slot} << " written to " << ShownOutput(path) << " as set " << *index + 1;
    if (base != nullptr)
        report << " of " << ShownInput(*base) << "; fields changed on the amplifier: " << changed;
    report << '\n';
    return kExitOk;
}

int Flash(const Arguments& a, Session& s, Streams& io) {
    const std::string& path = a[0];
    // The image is checked and sent from its file; a pipe has no size to check first.
    if (IsStdStream(path))
        return UsageLine(io.err, "flash: the image must be a file, not standard input");
    const bool bar = StderrIsTerminal(s.Err());
    std::size_t lastTenth = 0;
    std::size_t frames = 0;
    // Gets the frames sent so far and the total. The last count is kept in frames, which decides
    // below whether a bar needs ending and appears in the final message.
    const TransferProgress progress = [&](std::size_t sent, std::size_t total) {
        frames = sent;
        if (bar) {
            // The carriage return draws over the previous bar. The flush is needed because no
            // newline follows until the transfer is over.
            s.Err() << '\r' << FormatProgressBar(sent, total) << std::flush;
            return;
        }
        // Plain output (a log file, a pipe): one line per tenth of the image.
        const std::size_t tenth = sent * 10 / total;
        // Integer division makes the steps. Of 25 frames, 2 give tenth 0 and print nothing, while
        // 3 give 30 / 25 = 1 and print 12% (3/25 frames). A call that jumps over several tenths
        // prints one line.
        if (tenth > lastTenth) {
            lastTenth = tenth;
            s.Err() << "flash: " << sent * 100 / total << "% (" << sent << '/' << total << " frames)\n";
        }
    };
    const TargetResult result = FlashSoftwareImage(s.Endpoint(), path, progress);
    // Ends the bar's line before Outcome or the final message prints, on failure as on success.
    if (bar && frames > 0)
        s.Err() << '\n';
    if (const int code = s.Outcome(result); code != kExitOk)
        return code;
    // The size serves the message alone. This overload reports errors through ec and a failed
    // query shows 0 bytes without changing the exit code.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    io.out << "Image " << path << " sent: " << (ec ? 0 : bytes) << " bytes in " << frames << " frames\n";
    return kExitOk;
}

int Version(const Arguments&, Session& s, Streams& io) {
    VersionInfo info;
    const TargetStatus status = ReadVersionInformation(s.Endpoint(), info);
    if (const int code = s.Outcome({status, {}}); code != kExitOk)
        return code;
    io.out << "Hardware Version: " << FormatVersion(info.hardware) << '\n'
           << "Software Version: " << FormatVersion(info.software) << '\n';
    return kExitOk;
}

// The clip flags laid out as the Clip Detection page shows them.
void PrintClipStatus(const ClipStatus& flags, std::ostream& out) {
    static constexpr const char* kInputRows[] = {"Vorne Links",   "Vorne Rechts",  "Hinten Links",
                                                 "Hinten Rechts", "Line-In Links", "Line-In Rechts"};
    // Each flag has its own entry, nonzero for clipping: four groups of 8, one per stage, then the
    // amplifiers at 32 and 33. Row 2 of stage 1 (Input EQ, Hinten Links) is entry 1 * 8 + 2 = 10.
    auto state = [&](std::size_t byte) { return flags[byte] != 0 ? "CLIP" : "ok"; };
    out << "Amplifier 1 Clipping Status: " << state(32) << '\n';
    out << "Amplifier 2 Clipping Status: " << state(33) << '\n';
    const char* const stages[] = {"ADC", "Input EQ", "Signal Processing", "Output EQ"};
    for (std::size_t stage = 0; stage < 4; ++stage) {
        out << stages[stage] << ':';
        // The first two stages have one flag per input, six in all, so the last two entries of
        // their groups are not shown. The other two have one flag per output channel.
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

int Clip(const Arguments&, Session& s, Streams& io) {
    ClipStatus flags{};
    const TargetStatus status = RequestClipStatus(s.Endpoint(), flags);
    if (const int code = s.Outcome({status, {}}); code != kExitOk)
        return code;
    PrintClipStatus(flags, io.out);
    return kExitOk;
}

// Pairs a grammar with the function that relies on it: run may assume that ParseArguments has
// accepted its arguments against this grammar.
struct LinkCommand {
    Grammar grammar;
    int (*run)(const Arguments&, Session&, Streams&);
};

// These two must stand above kCommands, which copies them: objects in one file are initialised in
// the order of their definitions.
const OptionSpec kPort{"--port", "PATH", true};
const OptionSpec kLog{"--log"};

// A new row is enough for a command to be recognised and run. The help text in kLinkUsage is
// separate and needs its own line.
const LinkCommand kCommands[] = {
    {{"push", {"FILE.eqs"}, {kPort, kLog, {"--set", "N"}}}, Push},
    {{"save-slot", {"S"}, {kPort, kLog, {"--from", "FILE.eqs", true}, {"--set", "N"}}}, SaveSlot},
    {{"pull", {"S"}, {kPort, kLog, {"-o", "FILE.eqs", true}, {"--base", "FILE.eqs"}, {"--set", "N"}}}, Pull},
    {{"flash", {"IMAGE.bin"}, {kPort, kLog}}, Flash},
    {{"version", {}, {kPort, kLog}}, Version},
    {{"clip", {}, {kPort, kLog}}, Clip},
};

// The result points into kCommands and stays valid while the program runs; null means an unknown
// name.
const LinkCommand* FindCommand(std::string_view name) {
    for (const LinkCommand& c : kCommands)
        if (c.grammar.command == name)
            return &c;
    return nullptr;
}

} // namespace

bool IsLinkCommand(const std::string& command) {
    return FindCommand(command) != nullptr;
}

int RunLinkCommand(const std::vector<std::string>& args, Streams& io) {
    const LinkCommand* command = args.empty() ? nullptr : FindCommand(args[0]);
    if (command == nullptr)
        return UsageLine(io.err, "unknown link command");
    const auto parsed = ParseArguments(args, 1, command->grammar, io.err);
    if (!parsed)
        return kExitUsage;
    // Built only once the options have parsed, so a mistyped option is reported without a session.
    // The slot and set numbers are checked later, inside the commands, when the session already
    // exists.
    Session session(*parsed->Value("--port"), parsed->Has("--log"), io.err);
    return command->run(*parsed, session, io);
}

std::string FormatProgressBar(std::size_t done, std::size_t total, std::size_t width) {
    // Capping done at total keeps filled within width, so the unsigned width - filled cannot wrap
    // around. A total of 0 counts as complete: a full bar, 100% and 0/0 frames.
    const std::size_t shown = total == 0 ? 0 : std::min(done, total);
    // Both divisions round down: 5 of 6 frames at width 30 give 25 marks and 83%. So 100% appears
    // only when done reaches a nonzero total.
    const std::size_t filled = total == 0 ? width : shown * width / total;
    const std::size_t percent = total == 0 ? 100 : shown * 100 / total;
    std::string line("[");
    line.append(filled, '#').append(width - filled, '.').append("] ");
    const std::string pct = std::to_string(percent);
    // Pads the percentage to three characters, so the text behind it does not shift between
    // redraws: 50 gets one space and 100 none.
    line += std::string(3 - std::min<std::size_t>(3, pct.size()), ' ') + pct + "%  " + std::to_string(shown) +
            '/' + std::to_string(total) + " frames";
    return line;
}

} // namespace sonalis::cli

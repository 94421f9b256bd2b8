#include "Commands.h"

#include "ArgParser.h"
#include "CliIo.h"
#include "CliText.h"
#include "ImpulseCommands.h"
#include "LinkCommands.h"
#include "MeasureCommands.h"
#include "SetReport.h"
#include "SonalisVersion.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/FilterText.h"
#include "app/SettingsFile.h"
#include "app/ShownArgument.h"
#include "dsp/ChannelResponse.h"
#include "dsp/CoefficientGenerator.h"
#include "dsp/CurveText.h"
#include "dsp/PlayedDesign.h"
#include "dsp/ResponseCurve.h"
#include "tune/AutoEq.h"
#include "tune/AutoEqReport.h"
#include "tune/TimeAlignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>

namespace sonalis::cli {
namespace {

constexpr const char* kUsage =
    "usage: sonalis-cli <command> ...\n"
    "       sonalis-cli --help | --version\n"
    "       sonalis-cli COMMAND --help | sonalis-cli help COMMAND\n"
    "  new -o FILE.eqs\n"
    "  show FILE.eqs [--set N] [--json]\n"
    "  export FILE.eqs [--set N] -o OUT.bin\n"
    "  design eq --kind high-shelf|low-shelf|peak (--freq HZ | --plays-at HZ) --gain DB --q Q\n"
    "         [--transform bzt|mzt|bzt-mzt]\n"
    "  design pass --mode hp|lp (--freq HZ | --plays-at HZ) [--transform bzt|mzt|bzt-mzt]\n"
    "  curve FILE.eqs [--set N] (--input | --channel C | --sum C1,C2,...) [--phase] [--points N]\n"
    "  filters import FILE.eqs [--set N] --channel C FILTERS.txt -o OUT.eqs [--keep-first-eight]\n"
    "  filters export FILE.eqs [--set N] --channel C [-o FILTERS.txt]\n"
    "  align FILE.eqs [--set N] --distances 'CH=CM,CH=CM,...' [--inches] [--temperature C] -o OUT.eqs\n"
    "  align FILE.eqs [--set N] --impulses 'CH=IR_FILE,...' [--measured-delays 'CH=MS,...'] -o OUT.eqs\n"
    "  autoeq FILE.eqs [--set N] --channel C MEASUREMENT.txt [MEASUREMENT2.txt ...] --from HZ --to HZ\n"
    "         [--filters N] [--max-boost DB] [--max-cut DB] [--max-q Q] [--min-q Q] [--cuts-only]\n"
    "         [--smoothing none|1/48|...|1/3|variable] [--edge-weight W] [--shelves] [--target TARGET.txt]\n"
    "         [--house] [--low-rise DB] [--low-corner HZ] [--high-tilt DB] [--high-corner HZ]\n"
    "         [--transform bzt|mzt|bzt-mzt] -o OUT.eqs\n"
    "  impulse IR_FILE [--t0 INDEX] [--window BEFORE_MS,AFTER_MS] [--points N] [-o MEAS.txt]\n"
    "  predict FILE.eqs [--set N] --impulses 'CH=IR_FILE,...' (--channel C | --sum C1,C2,...) [--points N]\n"
    "  measure --list-devices\n"
    "  measure --device NAME [--host-api alsa|jack] [--rate HZ] [--play-channel N] [--mic-channel N]\n"
    "          [--loopback-channel N] [--length SAMPLES] [--level DBFS] [--repeats N] [--calibration FILE]\n"
    "          -o IR.txt [--response MEAS.txt]\n";

constexpr const char* kUsageNotes =
    "  A file named - is standard input (FILE.eqs, FILTERS.txt) or standard output (-o);\n"
    "  design --plays-at: the stored frequency that plays there at 49500 Hz (crossovers and the\n"
    "    mzt and bzt-mzt equalisers are designed for 44100 Hz); show gives plays_at_hz of crossovers.\n"
    "  --name=value equals --name value; -- ends the options.\n"
    "  autoeq --house: the target rises by --low-rise (6 dB) below --low-corner (80 Hz) and tilts\n"
    "    by --high-tilt (-1 dB per decade) above --high-corner (1000 Hz); each of them implies --house.\n"
    "  autoeq with several measurements of the channel (positions) fits their power average.\n"
    "  impulse, predict and align --impulses read the text export of measurement programs or a WAV file;\n"
    "    a WAV has no time reference unless --t0 names the sample of time zero.\n"
    "  measure plays a sweep on --play-channel (1) and --loopback-channel (2) and records the microphone\n"
    "    on --mic-channel (1) and the loopback cable (output 2 into input 2); defaults 48000 Hz, 262144\n"
    "    samples, -12 dBFS (never above -3), 1 repeat. Exit 1 when the device fails or the measurement\n"
    "    is refused (no loopback, clipping, too little signal over the noise, a dropped buffer).\n"
    "  Exit codes: 0 done, 1 a file could not be read or written, 2 wrong usage,\n"
    "    3 a design that leaves the number range, 4 link failure, 5 the amplifier refused.\n";

const OptionSpec kTransformOption{"--transform", "bzt|mzt|bzt-mzt", false,
                                  "the filter design: bilinear (default), matched-z or mixed"};
const OptionSpec kChannelRequired{"--channel", "C", true, "the output channel, 1 to 8"};

// The names list the transforms in their order: bzt, mzt, bzt-mzt.
std::optional<Transform> TransformValue(const Arguments& a, std::ostream& err) {
    const auto index = ChoiceValue(a, "--transform", {"bzt", "mzt", "bzt-mzt"}, 0, err);
    if (!index)
        return std::nullopt;
    return TransformAt(static_cast<int>(*index));
}

// The generator --transform names; its warning, if it gives one, goes to `warning`.
std::unique_ptr<ICoefficientGenerator> MakeGenerator(const Arguments& a, std::ostream& err,
                                                     std::string& warning) {
    const auto t = TransformValue(a, err);
    if (!t)
        return nullptr;
    std::unique_ptr<ICoefficientGenerator> gen = MakeGenerator(*t);
    gen->setWarningHandler([&warning](std::string_view w) { warning = std::string(w); });
    return gen;
}

// The frequency to design for: --freq as stored (the editor's range; the generators read a
// whole number), or --plays-at, the frequency to be played, as the stored one that plays nearest
// to it (crossovers and the matched-z and mixed equalisers play 12 % above their stored frequency).
std::optional<std::uint16_t> Frequency(const Arguments& a, DesignUse use, std::ostream& err) {
    if (a.Has("--freq") == a.Has("--plays-at")) {
        UsageLine(err, std::string(a.Command()) +
                           ": give one of --freq HZ (as stored) or --plays-at HZ (as played)");
        return std::nullopt;
    }
    if (a.Has("--freq")) {
        const auto f = WholeValue(a, "--freq", kFilterTextMinHz, kFilterTextMaxHz, err);
        if (!f)
            return std::nullopt;
        return static_cast<std::uint16_t>(*f);
    }
    const auto index = TransformValue(a, err);
    if (!index)
        return std::nullopt;
    const Transform transform = *TransformAt(static_cast<int>(*index));
    const int low = static_cast<int>(PlayedWholeHz(kFilterTextMinHz, transform, use));
    const int high = static_cast<int>(PlayedWholeHz(kFilterTextMaxHz, transform, use));
    const auto played = WholeValue(a, "--plays-at", low, high, err);
    if (!played)
        return std::nullopt;
    return StoredHzForPlayed(*played, transform, use, kFilterTextMinHz, kFilterTextMaxHz);
}

int CmdNew(const Arguments& a, Streams& io) {
    // WriteSettingsOutput takes a reference to a plain array of exactly kSetCount sets, so the
    // startup sets are copied into one. They must not be more than kSetCount, as std::copy does
    // not check the room.
    const auto startup = StartupSets(0);
    ParameterSet sets[kSetCount];
    std::copy(startup.begin(), startup.end(), sets);
    return WriteSettingsOutput(*a.Value("-o"), sets, io) ? kExitOk : kExitFileError;
}

int CmdShow(const Arguments& a, Streams& io) {
    // Options are checked before the file is opened, so a bad --set gives the usage code even when
    // the file is missing too.
    const auto slot = SetIndexValue(a, io.err);
    if (!slot)
        return kExitUsage;
    ParameterSet sets[kSetCount];
    if (!LoadSettings(a[0], *slot, sets, io))
        return kExitFileError;
    // One report tree feeds both renderers, so a value added in DescribeSet is there for the text
    // and the JSON form alike.
    const ReportNode report = DescribeSet(sets[*slot], *slot);
    io.out << (a.Has("--json") ? RenderJson(report) : RenderText(report));
    return kExitOk;
}

int CmdExport(const Arguments& a, Streams& io) {
    const auto slot = SetIndexValue(a, io.err);
    if (!slot)
        return kExitUsage;
    ParameterSet sets[kSetCount];
    if (!LoadSettings(a[0], *slot, sets, io))
        return kExitFileError;
    BilinearGenerator bilinear;
    bilinear.setWarningHandler(PrintWarning(io.err));
    const TargetBlock block = BuildTargetBlock(sets[*slot], bilinear);
    return WriteOutput(*a.Value("-o"), &block, sizeof block, OutputKind::Binary, io) ? kExitOk
                                                                                     : kExitFileError;
}

// Prints the five words; a design the generator flags as unstable exits 3 with its warning.
int PrintDesign(bool ok, const std::string& warning, const BiquadCoefficients& c, Streams& io) {
    // The words are printed before `ok` is looked at, so a design flagged as unstable still shows
    // its numbers on standard output, apart from the warning on stderr.
    for (int w = 0; w < 5; ++w)
        io.out << (w ? " " : "") << c.words[w];
    io.out << "\n";
    if (!ok) {
        // The generator can report failure without having called its warning handler; the general
        // text then stands in, so exit 3 never comes with an empty warning.
        io.err << "sonalis-cli: warning: " << OneLine(warning.empty() ? kUnstableFilterWarning : warning)
               << "\n";
        // The same 3 that kUsageNotes lists for a design that leaves the number range.
        return 3;
    }
    return kExitOk;
}

int CmdDesignEq(const Arguments& a, Streams& io) {
    const auto kind = ChoiceValue(a, "--kind", {"high-shelf", "low-shelf", "peak"}, std::nullopt, io.err);
    if (!kind)
        return kExitUsage;
    const auto freq = Frequency(a, DesignUse::Equaliser, io.err);
    if (!freq)
        return kExitUsage;
    // The editor's ranges: a value past them is a typing error, not a design.
    const auto gain = NumberValue(a, "--gain", kFilterTextMinGainDb, kFilterTextMaxGainDb, io.err);
    if (!gain)
        return kExitUsage;
    const auto q = NumberValue(a, "--q", kFilterTextMinQ, kFilterTextMaxQ, io.err);
    if (!q)
        return kExitUsage;
    std::string warning;
    auto gen = MakeGenerator(a, io.err, warning);
    if (!gen)
        return kExitUsage;
    static constexpr std::uint8_t kKinds[] = {kHighShelf, kLowShelf, kPeak};
    const FilterParams f{kKinds[*kind], 0, *freq, static_cast<float>(*gain), static_cast<float>(*q), 0, {}};
    BiquadCoefficients c{};
    const bool ok = gen->designEq(f, c);
    return PrintDesign(ok, warning, c, io);
}

int CmdDesignPass(const Arguments& a, Streams& io) {
    const auto mode = ChoiceValue(a, "--mode", {"hp", "lp"}, std::nullopt, io.err);
    if (!mode)
        return kExitUsage;
    const auto freq = Frequency(a, DesignUse::Crossover, io.err);
    if (!freq)
        return kExitUsage;
    std::string warning;
    auto gen = MakeGenerator(a, io.err, warning);
    if (!gen)
        return kExitUsage;
    const CrossoverParams x{1, *mode == 0 ? kHighPass : kLowPass, *freq, 2, 0};
    BiquadCoefficients c{};
    const bool ok = gen->designCrossover(x, c);
    return PrintDesign(ok, warning, c, io);
}

// Bounds the memory as well as the output: CmdCurve allocates several arrays with one element per
// point.
constexpr int kMaxCurvePoints = 100000;

int CmdCurve(const Arguments& a, Streams& io) {
    const auto slot = SetIndexValue(a, io.err);
    if (!slot)
        return kExitUsage;
    const bool input = a.Has("--input");
    const bool sum = a.Has("--sum");
    if (int(input) + int(a.Has("--channel")) + int(sum) != 1)
        return UsageLine(io.err, "curve: give one of --input, --channel C or --sum C1,C2,...");
    const auto shown = ChannelOrSumValue(a, io.err);
    if (!shown)
        return kExitUsage;
    const std::vector<int>& channels = *shown;
    std::size_t points = kCurvePoints;
    if (a.Has("--points")) {
        const auto n = WholeValue(a, "--points", 2, kMaxCurvePoints, io.err);
        if (!n)
            return kExitUsage;
        points = static_cast<std::size_t>(*n);
    }
    // The sum only makes sense with its phase; a single chain prints it when asked.
    const bool phase = a.Has("--phase") || sum;

    ParameterSet sets[kSetCount];
    if (!LoadSettings(a[0], *slot, sets, io))
        return kExitFileError;
    const ParameterSet& set = sets[*slot];
    BilinearGenerator bilinear;
    bilinear.setWarningHandler(PrintWarning(io.err));
    const TargetBlock block = BuildTargetBlock(set, bilinear);

    std::vector<BiquadCoefficients> sections;
    if (input) {
        for (int i = 0; i < kInputFilterCount; ++i) {
            BiquadCoefficients c{};
            DesignEqFilter(bilinear, InputFilter(set, i), c);
            sections.push_back(c);
        }
    } else if (!phase) {
        const int record = channelToRecord[channels[0] - 1];
        const ChannelSections chain = ActiveOutputSections(block.outputs[record]);
        sections.assign(chain.span().begin(), chain.span().end());
    }

    if (!phase && points == kCurvePoints) {
        // Today's curve of the chain's filters, on the editor's own grid.
        ResponseCurve curve;
        ComputeResponse(sections, curve);
        const CurveColumns columns[] = {{"", curve.gainDb, {}, {}}};
        WriteCurveTable(io.out, curve.frequencyHz, columns);
        return kExitOk;
    }
    const CResponseGrid grid(LogSpacedHz(points, kCurveMinHz, kCurveMaxHz));
    std::vector<Complex> h(points), ht(points);
    if (input || !phase) {
        ChainResponse(grid, sections, h, ht);
    } else {
        std::vector<Complex> oneH(points), oneHt(points);
        for (int channel : channels) {
            PlayedResponse(grid, block, channelToRecord[channel - 1], oneH, oneHt);
            AddResponse(h, ht, oneH, oneHt);
        }
    }
    std::vector<double> db(points), degrees, ms;
    MagnitudeDb(h, db);
    if (phase) {
        degrees.resize(points);
        ms.resize(points);
        PhaseDeg(h, degrees);
        GroupDelayMs(h, ht, ms);
    }
    const CurveColumns columns[] = {{"", db, degrees, ms}};
    WriteCurveTable(io.out, grid.hz(), columns);
    return kExitOk;
}

// The set and channel a filters command works on, and the file's five sets.
struct ChannelTarget {
    int slot = 0;
    // An index into the set's outputs, already mapped from the channel number the user typed. The
    // two need not agree, so the user's number must not be used as an index.
    int record = 0;
};
std::optional<ChannelTarget> FiltersTarget(const Arguments& a, ParameterSet (&sets)[kSetCount], Streams& io,
                                           int& code) {
    // Set ahead of the checks so that each early return below already carries the right exit code.
    code = kExitUsage;
    const auto slot = SetIndexValue(a, io.err);
    if (!slot)
        return std::nullopt;
    const auto channel = ChannelValue(a, io.err);
    if (!channel)
        return std::nullopt;
    // From here on the only failure left is the file. The value stays in `code` on success as
    // well, so callers may read it only when no target came back.
    code = kExitFileError;
    if (!LoadSettings(a[0], *slot, sets, io))
        return std::nullopt;
    return ChannelTarget{*slot, channelToRecord[*channel - 1]};
}

// One output channel's eight parametric filters as text.
int CmdFiltersExport(const Arguments& a, Streams& io) {
    ParameterSet sets[kSetCount];
    int code = kExitOk;
    const auto target = FiltersTarget(a, sets, io, code);
    if (!target)
        return code;
    // A missing -o means standard output, the same as "-". Its grammar row does not require the
    // option, which is why the pointer is tested here and not just followed.
    const std::string* o = a.Value("-o");
    const bool toFile = o != nullptr && !IsStdStream(*o);
    // Files get the Windows line ends the measurement programs write; a terminal gets its own.
    const std::string text =
        ExportFilterText(sets[target->slot].outputs[target->record].filters, toFile ? "\r\n" : "\n");
    if (!toFile) {
        io.out << text;
        return kExitOk;
    }
    return WriteOutput(*o, text.data(), text.size(), OutputKind::Text, io) ? kExitOk : kExitFileError;
}

int CmdFiltersImport(const Arguments& a, Streams& io) {
    const std::string& textPath = a[1];
    // Standard input can be read only once, so this is settled before either file is loaded.
    if (IsStdStream(a[0]) && IsStdStream(textPath))
        return UsageLine(io.err,
                         "filters import: standard input can stand for FILE.eqs or FILTERS.txt, not both");
    ParameterSet sets[kSetCount];
    int code = kExitOk;
    const auto target = FiltersTarget(a, sets, io, code);
    if (!target)
        return code;
    const auto text = LoadFilterText(textPath, io);
    if (!text)
        return kExitFileError;
    const std::string shown = ShownInput(textPath);
    // The text is parsed in full before a set is touched; on an error the function returns with
    // nothing written.
    const FilterImportResult imported = ImportFilterText(*text, a.Has("--keep-first-eight"));
    if (!imported.ok) {
        io.err << "sonalis-cli: " << shown << ": " << OneLine(imported.error) << "\n";
        return kExitFileError;
    }
    for (const std::string& w : WarningLines(imported))
        io.err << "sonalis-cli: warning: " << shown << ": " << OneLine(w) << "\n";
    // The mask has one bit for each output record: record 2 gives 1 << 2 = 4. Eight bits are
    // enough for records 0 to 7.
    ApplyOutputFilters(sets[target->slot], static_cast<std::uint8_t>(1u << target->record), imported.filters);
    return WriteSettingsOutput(*a.Value("-o"), sets, io) ? kExitOk : kExitFileError;
}

// align: output delays from the distances of the speakers to the listening position, or from
// the arrivals in their measured impulse responses. Every refusal is one line and exit 2 (a
// file that cannot be read: 1), and then nothing is written.
int CmdAlign(const Arguments& a, Streams& io) {
    const auto slot = SetIndexValue(a, io.err);
    if (!slot)
        return kExitUsage;
    const bool measured = a.Has("--impulses");
    if (measured && a.Has("--distances"))
        return UsageLine(io.err, "align: --distances and --impulses exclude each other");
    if (!measured && !a.Has("--distances"))
        return UsageLine(io.err, "align: missing --distances 'CH=CM,...' or --impulses 'CH=IR_FILE,...'");
    if (measured && a.Has("--inches"))
        return UsageLine(io.err, "align: --inches goes with --distances");
    if (!measured && a.Has("--measured-delays"))
        return UsageLine(io.err, "align: --measured-delays goes with --impulses");
    double celsius = kAlignmentDefaultCelsius;
    if (a.Has("--temperature")) {
        // The range is the alignment's to check, with its own words.
        const auto t = NumberValue(a, "--temperature", -1e300, 1e300, io.err);
        if (!t)
            return kExitUsage;
        celsius = *t;
    }
    AlignmentResult result;
    const DistanceUnit unit = a.Has("--inches") ? DistanceUnit::Inches : DistanceUnit::Centimetres;
    ParameterSet sets[kSetCount];
    if (!measured) {
        const DistanceList list = ParseDistanceList(*a.Value("--distances"));
        if (!list.ok())
            return UsageLine(io.err, "align: --distances: " + list.error);
        AlignmentRequest request;
        request.distance = list.distance;
        request.unit = unit;
        request.celsius = celsius;
        if (!LoadSettings(a[0], *slot, sets, io))
            return kExitFileError;
        // What plays is the channel delay plus the group delay: the alignment keeps the first.
        request.otherDelayMs = OtherDelays(sets[*slot]);
        result = ComputeAlignment(request);
        if (!result.ok()) {
            io.err << "sonalis-cli: " << result.message << "\n";
            return kExitUsage;
        }
    } else {
        const ChannelList files = ParseChannelList(*a.Value("--impulses"), "file");
        if (!files.ok())
            return UsageLine(io.err, "align: --impulses: " + files.error);
        DistanceList delays;
        if (const std::string* text = a.Value("--measured-delays")) {
            delays = ParseDistanceList(*text, "delay");
            if (!delays.ok())
                return UsageLine(io.err, "align: --measured-delays: " + delays.error);
            for (int ch = 0; ch < kOutputCount; ++ch)
                if (delays.distance[static_cast<std::size_t>(ch)] &&
                    !files.value[static_cast<std::size_t>(ch)])
                    return UsageLine(io.err, "align: --measured-delays: " + ChannelName(ch) +
                                                 " has no impulse response in --impulses");
        }
        if (!LoadSettings(a[0], *slot, sets, io))
            return kExitFileError;
        int code = kExitOk;
        const auto impulses = LoadChannelImpulses("align", *a.Value("--impulses"), sets[*slot], {}, io, code);
        if (!impulses)
            return code;
        ArrivalAlignmentRequest request;
        request.celsius = celsius;
        request.otherDelayMs = OtherDelays(sets[*slot]);
        for (int ch = 0; ch < kOutputCount; ++ch) {
            const auto c = static_cast<std::size_t>(ch);
            if (!impulses->analysis[c])
                continue;
            request.arrivalMs[c] = impulses->analysis[c]->peakMs;
            // Unless told otherwise, the channel was measured with the delay it has in the file.
            const OutputChannel& output = sets[*slot].outputs[channelToRecord[ch]];
            request.measuredDelayMs[c] =
                delays.distance[c].value_or(static_cast<double>(output.delay) + output.outputDelay);
        }
        result = ComputeAlignmentFromArrivals(request);
        if (!result.ok()) {
            io.err << "sonalis-cli: " << result.message << "\n";
            return kExitUsage;
        }
    }
    for (const DelayGroupSplit& split : SplitDelayGroups(sets[*slot], result))
        io.err << "sonalis-cli: warning: " << DescribeSplit(split) << " (each channel is set on its own)\n";
    ApplyAlignment(result, sets[*slot]);
    if (!WriteSettingsOutput(*a.Value("-o"), sets, io))
        return kExitFileError;
    // With the settings on standard output, the table goes to stderr.
    std::ostream& report = IsStdStream(*a.Value("-o")) ? io.err : io.out;
    char line[256], other[64];
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const ChannelAlignment& c = result.channels[static_cast<std::size_t>(ch)];
        if (!c.takesPart)
            continue;
        char given[64];
        if (measured)
            std::snprintf(given, sizeof given, "arrives %.3f ms", c.arrivalMs);
        else
            std::snprintf(given, sizeof given, "%s", DistanceText(c.distance, unit).c_str());
        other[0] = '\0';
        if (c.otherDelayMs != 0.0)
            std::snprintf(other, sizeof other, " (plus %.1f ms on Equalizing Output)", c.otherDelayMs);
        std::snprintf(line, sizeof line, "%s: %s, delay %.1f ms%s, %d samples, residual %s mm\n",
                      ChannelName(ch).c_str(), given, static_cast<double>(c.delayMs), other, c.samples,
                      ResidualText(c.residualMm).c_str());
        report << line;
    }
    return kExitOk;
}

// A measurement or target file read and imported; its warnings on stderr. On a
// failure `exitCode` says whether the file could not be read or is no measurement.
std::optional<Measurement> ReadMeasurement(const std::string& path, std::ostream& err, int& exitCode) {
    MeasurementImport imported = ReadMeasurementFile(path);
    if (!imported.ok) {
        err << "sonalis-cli: " << path << ": " << OneLine(imported.error) << "\n";
        exitCode = imported.unreadable ? kExitFileError : kExitUsage;
        return std::nullopt;
    }
    for (const std::string& w : imported.warnings)
        err << "sonalis-cli: warning: " << path << ": " << OneLine(w) << "\n";
    return std::move(imported.measurement);
}

// "none", "variable" or "1/N" (N 3..48) as the fit's smoothing.
std::optional<int> SmoothingValue(const std::string& text) {
    if (text == "none")
        return kAutoEqNoSmoothing;
    if (text == "variable")
        return kAutoEqVariableSmoothing;
    if (text.rfind("1/", 0) != 0 || text.size() < 3 || text.size() > 4)
        return std::nullopt;
    int n = 0;
    for (char c : text.substr(2)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < kAutoEqWidestSmoothing || n > kAutoEqFinestSmoothing)
        return std::nullopt;
    return n;
}

// autoeq: one channel's eight filters fitted to a measurement of it.
// Every refusal is one line and exit 2 (a file that cannot be read: 1), and then nothing is written.
int CmdAutoEq(const Arguments& a, Streams& io) {
    std::ostream& err = io.err;
    const auto slot = SetIndexValue(a, err);
    if (!slot)
        return kExitUsage;
    const auto channel = ChannelValue(a, err);
    if (!channel)
        return kExitUsage;
    // The fit checks the ranges itself, in its own words.
    constexpr double kAny = 1e300;
    AutoEqOptions options;
    const auto from = NumberValue(a, "--from", -kAny, kAny, err);
    if (!from)
        return kExitUsage;
    const auto to = NumberValue(a, "--to", -kAny, kAny, err);
    if (!to)
        return kExitUsage;
    options.fromHz = *from;
    options.toHz = *to;
    auto optional = [&](const char* key, double& into) {
        if (!a.Has(key))
            return true;
        const auto v = NumberValue(a, key, -kAny, kAny, err);
        if (v)
            into = *v;
        return v.has_value();
    };
    double filters = options.filters;
    if (!optional("--filters", filters) || !optional("--max-boost", options.maxBoostDb) ||
        !optional("--max-cut", options.maxCutDb) || !optional("--max-q", options.maxQ) ||
        !optional("--min-q", options.minQ) || !optional("--edge-weight", options.edgeWeight))
        return kExitUsage;
    options.cutsOnly = a.Has("--cuts-only");
    if (const std::string* smoothing = a.Value("--smoothing")) {
        const std::optional<int> parsed = SmoothingValue(*smoothing);
        if (!parsed)
            return UsageLine(err, "autoeq: --smoothing must be none, 1/48 to 1/3 or variable");
        options.smoothing = *parsed;
    }
    if (filters != std::floor(filters))
        return UsageLine(err, "autoeq: --filters must be a whole number from 1 to 8");
    options.filters = static_cast<int>(std::clamp(filters, -1.0, 99.0));
    options.shelves = a.Has("--shelves");
    const auto transform = TransformValue(a, err);
    if (!transform)
        return kExitUsage;
    // The dialog's house curve: its defaults, each value given replacing one.
    TargetCurve target;
    const bool house = a.Has("--house") || a.Has("--low-rise") || a.Has("--low-corner") ||
                       a.Has("--high-tilt") || a.Has("--high-corner");
    if (house) {
        if (a.Has("--target"))
            return UsageLine(err, "autoeq: --target and the house curve exclude each other");
        target.kind = TargetCurve::Kind::House;
        if (!optional("--low-rise", target.lowRiseDb) || !optional("--low-corner", target.lowCornerHz) ||
            !optional("--high-tilt", target.highTiltDbPerDecade) ||
            !optional("--high-corner", target.highCornerHz))
            return kExitUsage;
    }

    ParameterSet sets[kSetCount];
    if (!LoadSettings(a[0], *slot, sets, io))
        return kExitFileError;
    int failure = kExitUsage;
    std::vector<Measurement> measurements;
    for (std::size_t i = 1; i < a.Positional().size(); ++i) {
        auto measurement = ReadMeasurement(a[i], err, failure);
        if (!measurement)
            return failure;
        measurements.push_back(std::move(*measurement));
    }
    if (const std::string* t = a.Value("--target")) {
        auto file = ReadMeasurement(*t, err, failure);
        if (!file)
            return failure;
        target.kind = TargetCurve::Kind::File;
        target.file = std::move(*file);
    }
    const int record = channelToRecord[*channel - 1];
    const AutoEqResult fit =
        FitAutoEq(measurements, target, sets[*slot].outputs[record].filters, *transform, options);
    if (!fit.ok) {
        err << "sonalis-cli: autoeq: " << OneLine(fit.error) << "\n";
        return kExitUsage;
    }
    ApplyOutputFilters(sets[*slot], static_cast<std::uint8_t>(1u << record), fit.filters);
    const std::string& output = *a.Value("-o");
    if (!WriteSettingsOutput(output, sets, io))
        return kExitFileError;
    // With the settings on standard output, the report goes to stderr.
    std::ostream& out = IsStdStream(output) ? io.err : io.out;
    out << AutoEqReport(fit);
    return kExitOk;
}

// The grammar is also what makes the handlers' unchecked reads valid: they follow Value() without
// a test only for options whose row ends in `true`, or after Has(). Dropping a `true` from a row
// means adding a test in its handler.
struct Command {
    Grammar grammar;
    int (*run)(const Arguments&, Streams&);
};

// Every subcommand of this file; a new one is one row here (its --help comes from it) and
// one line in kUsage.
const Command kCommands[] = {
    {{"new",
      {},
      {{"-o", "FILE.eqs", true, "the settings file to write"}},
      "Write a settings file holding the start-up sets."},
     CmdNew},
    {{"show",
      {"FILE.eqs"},
      {kSetOption, {"--json", {}, false, "as JSON instead of text"}},
      "Print every value of a set of a settings file."},
     CmdShow},
    {{"export",
      {"FILE.eqs"},
      {kSetOption, {"-o", "OUT.bin", true, "the parameter block file to write"}},
      "Write the amplifier's parameter block of a set (3384 bytes), as File > Export does."},
     CmdExport},
    {{"design eq",
      {},
      {{"--kind", "KIND", true, "high-shelf, low-shelf or peak"},
       {"--freq", "HZ", false, "the design frequency, 20 to 20000 Hz"},
       {"--plays-at", "HZ", false, "the frequency it is to play at, instead of --freq"},
       {"--gain", "DB", true, "the gain in dB"},
       {"--q", "Q", true, "the quality"},
       kTransformOption},
      "Print the coefficient words of one equaliser filter."},
     CmdDesignEq},
    {{"design pass",
      {},
      {{"--mode", "hp|lp", true, "high pass or low pass"},
       {"--freq", "HZ", false, "the design corner frequency, 20 to 20000 Hz"},
       {"--plays-at", "HZ", false, "the corner it is to play at, instead of --freq"},
       kTransformOption},
      "Print the coefficient words of one crossover filter."},
     CmdDesignPass},
    {{"curve",
      {"FILE.eqs"},
      {kSetOption,
       {"--input", {}, false, "the input chain"},
       {"--channel", "C", false, "one output channel as the amplifier plays it, 1 to 8"},
       {"--sum", "C1,C2,...", false, "the sum of two or more channels"},
       {"--phase", {}, false, "the phase too"},
       {"--points", "N", false, "the number of frequencies"}},
      "Print a response curve: one of --input, --channel or --sum."},
     CmdCurve},
    {{"filters import",
      {"FILE.eqs", "FILTERS.txt"},
      {kSetOption,
       kChannelRequired,
       {"-o", "OUT.eqs", true, "the settings file to write"},
       {"--keep-first-eight", {}, false, "take the first eight of more filters instead of refusing"}},
      "Put the filters of a measurement program's filter text onto a channel."},
     CmdFiltersImport},
    {{"filters export",
      {"FILE.eqs"},
      {kSetOption,
       kChannelRequired,
       {"-o", "FILTERS.txt", false, "the file to write (default standard output)"}},
      "Write a channel's eight filters as filter text."},
     CmdFiltersExport},
    {{"align",
      {"FILE.eqs"},
      {kSetOption,
       {"--distances", "'CH=CM,...'", false, "each channel's distance to the listener"},
       {"--impulses", "'CH=IR_FILE,...'", false,
        "each channel's measured impulse response, instead of distances"},
       {"--measured-delays", "'CH=MS,...'", false,
        "with --impulses: each channel's delay when measured (default: its delay in the file)"},
       {"--inches", {}, false, "the distances are in inches"},
       {"--temperature", "C", false, "the air's temperature in degrees C (default 20)"},
       {"-o", "OUT.eqs", true, "the settings file to write"}},
      "Set the output delays that bring every channel's sound to the listener at once, from distances or "
      "measured arrivals."},
     CmdAlign},
    {{"impulse",
      {"IR_FILE"},
      {{"--t0", "INDEX", false, "the sample of time zero (a WAV has none of its own)"},
       {"--window", "BEFORE_MS,AFTER_MS", false, "the window around the peak (default 125,500)"},
       {"--points", "N", false, "log-spaced points from 20 Hz to 20 kHz (default 1000)"},
       {"-o", "MEAS.txt", false, "write the response as FREQ DB PHASE_DEG lines"}},
      "Print the arrival, onset, polarity and peak level of a measured impulse response."},
     CmdImpulse},
    {{"predict",
      {"FILE.eqs"},
      {kSetOption,
       {"--impulses", "'CH=IR_FILE,...'", true, "each channel's measured impulse response"},
       {"--channel", "C", false, "the channel to predict"},
       {"--sum", "C1,C2,...", false, "the channels whose complex sum to predict"},
       {"--points", "N", false, "log-spaced points from 20 Hz to 20 kHz (default 1000)"}},
      "Print the response channels will have as the set plays them, from their impulse responses."},
     CmdPredict},
    {{"autoeq",
      {"FILE.eqs", "MEASUREMENT.txt"},
      {kSetOption,
       kChannelRequired,
       {"--from", "HZ", true, "the band's low end"},
       {"--to", "HZ", true, "the band's high end"},
       {"--filters", "N", false, "the filters to use, 1 to 8 (default 8)"},
       {"--max-boost", "DB", false, "the largest gain of the filters' sum (default 6)"},
       {"--max-cut", "DB", false, "the deepest cut (default -18)"},
       {"--max-q", "Q", false, "the highest quality (default 10)"},
       {"--min-q", "Q", false, "the lowest quality (default 0.5)"},
       {"--cuts-only", {}, false, "cut only, never boost"},
       {"--smoothing", "none|1/48|...|1/3|variable", false,
        "the smoothing of the measurement fitted (default none)"},
       {"--edge-weight", "W", false, "the weight of the band's edges"},
       {"--shelves", {}, false, "shelves may be used at the band's ends"},
       {"--target", "TARGET.txt", false, "the target curve (default flat)"},
       {"--house", {}, false, "the house curve as target"},
       {"--low-rise", "DB", false, "the house curve's rise at the low end (default 6)"},
       {"--low-corner", "HZ", false, "where the rise starts (default 80)"},
       {"--high-tilt", "DB", false, "the tilt per decade at the high end (default -1)"},
       {"--high-corner", "HZ", false, "where the tilt starts (default 1000)"},
       kTransformOption,
       {"-o", "OUT.eqs", true, "the settings file to write"}},
      "Fit a channel's filters to a measurement of it as it plays now (several files: their power average).",
      true},
     CmdAutoEq},
    {MeasureGrammar(), CmdMeasure},
};

// The command a line names and the index of its first argument; a group word
// ("design", "filters") with no known second word is answered with its choices.
const Command* FindCommand(const std::vector<std::string>& args, std::size_t& from, std::string& unknown) {
    std::string groupChoices;
    for (const Command& c : kCommands) {
        const std::string_view name = c.grammar.command;
        const std::size_t space = name.find(' ');
        if (space == std::string_view::npos) {
            if (args[0] == name) {
                from = 1;
                return &c;
            }
            continue;
        }
        if (args[0] != name.substr(0, space))
            continue;
        if (args.size() > 1 && args[1] == name.substr(space + 1)) {
            from = 2;
            return &c;
        }
        groupChoices += (groupChoices.empty() ? "" : " or ") + std::string(name.substr(space + 1));
    }
    if (!groupChoices.empty())
        unknown = args[0] + (args.size() > 1 ? ": unknown subcommand " + ShownArgument(args[1]) + " (" +
                                                   groupChoices + ")"
                                             : " needs " + groupChoices);
    else
        unknown = "unknown command " + ShownArgument(args[0]);
    return nullptr;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    Streams io{in, out, err};
    int code = kExitOk;
    if (args.empty()) {
        code = UsageLine(err, "no command given");
    } else if (args[0] == "--help" || args[0] == "-h") {
        out << kUsage << kLinkUsage << kUsageNotes;
    } else if (args[0] == "--version") {
        out << "sonalis-cli " << kSonalisVersion << "\n";
    } else if (args[0] == "help") {
        // "help CMD" is "CMD --help"; "help" alone is the overview.
        if (args.size() == 1)
            return RunCli({"--help"}, in, out, err);
        std::vector<std::string> asked(args.begin() + 1, args.end());
        asked.emplace_back("--help");
        return RunCli(asked, in, out, err);
    } else if (IsLinkCommand(args[0])) {
        code = RunLinkCommand(args, io);
    } else {
        std::size_t from = 0;
        std::string unknown;
        const Command* command = FindCommand(args, from, unknown);
        if (command == nullptr)
            return UsageLine(err, unknown);
        if (AsksForHelp(args, from)) {
            PrintCommandHelp(out, command->grammar);
            return StdoutWritten(out, err) ? kExitOk : kExitFileError;
        }
        const auto parsed = ParseArguments(args, from, command->grammar, err);
        code = parsed ? command->run(*parsed, io) : kExitUsage;
    }
    // Output that never arrived is a failure, whatever the command did; a
    // file failure has said its own line already.
    if (code != kExitFileError && !StdoutWritten(out, err) && code == kExitOk)
        code = kExitFileError;
    return code;
}

// For callers without an input stream of their own; "-" then reads the process's standard input.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunCli(args, std::cin, out, err);
}

} // namespace sonalis::cli

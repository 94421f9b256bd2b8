/*
 * Two subcommands that turn impulse response files into frequency curves. CmdImpulse analyses one
 * response and reports its peak, onset and polarity, with an optional table of level and phase.
 * CmdPredict loads one response per output channel through LoadChannelImpulses, builds the filter
 * block from a settings file and sums the chosen channels through it. Both check their options
 * before they read a file, so a usage error costs no input, and both write their curve with
 * WriteResponse.
 */
#include "ImpulseCommands.h"

#include "CliText.h"
#include "app/BlockBuilder.h"
#include "app/ShownArgument.h"
#include "dsp/CoefficientGenerator.h"
#include "dsp/CurveText.h"
#include "dsp/ResponseCurve.h"
#include "tune/AcousticPrediction.h"
#include "tune/TimeAlignment.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace sonalis::cli {
namespace {

// Upper limit of --points for both commands; it also bounds the grid and the result vectors that
// CmdPredict allocates from that number.
constexpr int kMaxPoints = 100000;

// "--window 125,500": ms before and after the peak.
std::optional<ImpulseWindow> WindowValue(const Arguments& a, Streams& io) {
    // The value is dereferenced unchecked, so call this only after Has("--window") has returned
    // true.
    const std::string& text = *a.Value("--window");
    auto number = [](std::string_view s, double& into) {
        // The whole piece must be consumed: "125,500,3" splits at the first comma into "125" and
        // "500,3", and the second is refused because parsing stops before its end. A parsed NaN
        // fails the range comparisons too.
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), into);
        return ec == std::errc() && end == s.data() + s.size() && !s.empty() && into >= kImpulseMinWindowMs &&
               into <= kImpulseMaxWindowMs;
    };
    const std::size_t comma = text.find(',');
    ImpulseWindow window;
    // The npos test has to come first: npos + 1 wraps to 0, so a text without a comma would
    // otherwise be read whole as the second number.
    if (comma != std::string::npos && number(std::string_view(text).substr(0, comma), window.beforeMs) &&
        number(std::string_view(text).substr(comma + 1), window.afterMs))
        return window;
    UsageLine(io.err, std::string(a.Command()) +
                          ": --window takes BEFORE_MS,AFTER_MS, each 0.1 to 2000, not " +
                          ShownArgument(text));
    return std::nullopt;
}

// An absent option gives the default count; nullopt means a bad value, and the caller then returns
// the usage code.
std::optional<std::size_t> PointsValue(const Arguments& a, Streams& io) {
    if (!a.Has("--points"))
        return kCurvePoints;
    const auto n = WholeValue(a, "--points", 2, kMaxPoints, io.err);
    if (!n)
        return std::nullopt;
    return static_cast<std::size_t>(*n);
}

} // namespace

void WriteResponse(std::ostream& out, const std::vector<double>& hz, const std::vector<double>& db,
                   const std::vector<double>& degrees) {
    const CurveColumns columns[] = {{"", db, degrees, {}}};
    WriteCurveTable(out, hz, columns);
}

// Prints the figures in every successful run and the curve only with -o. Options are parsed first,
// then the file is loaded, a stated time zero is applied, and the analysis runs last.
int CmdImpulse(const Arguments& a, Streams& io) {
    ImpulseAnalysisOptions options;
    if (a.Has("--window")) {
        const auto window = WindowValue(a, io);
        if (!window)
            return kExitUsage;
        options.window = *window;
    }
    const auto points = PointsValue(a, io);
    if (!points)
        return kExitUsage;
    options.points = *points;
    std::optional<double> t0;
    if (a.Has("--t0")) {
        t0 = NumberValue(a, "--t0", -1e300, 1e300, io.err);
        if (!t0)
            return kExitUsage;
    }
    auto response = LoadImpulse(a[0], io);
    if (!response)
        return kExitFileError;
    const std::string shown = ShownInput(a[0]);
    if (t0) {
        std::string error;
        if (!StateTimeZero(*response, t0, error))
            return UsageLine(io.err, "impulse: --t0: " + error);
    }
    // Tested after the --t0 step so that a time zero set there counts. Without one the run still
    // goes on, and only the meaning of the times changes.
    if (!response->timeZero)
        io.err << "sonalis-cli: warning: " << shown
               << ": no time reference: times count from the first sample (state one with --t0)\n";
    const ImpulseAnalysis analysis = AnalyseImpulse(*response, options);
    if (!analysis.ok) {
        io.err << "sonalis-cli: " << shown << ": " << OneLine(analysis.error) << "\n";
        return kExitFileError;
    }
    const std::string* output = a.Value("-o");
    // With the response on standard output, the figures go to stderr.
    std::ostream& report = output != nullptr && IsStdStream(*output) ? io.err : io.out;
    char line[160];
    // %+d keeps the sign on a positive polarity, so 1 prints as +1.
    std::snprintf(line, sizeof line, "peak_ms %.4f\nonset_ms %.4f\npolarity %+d\npeak_dbfs %.2f\n",
                  analysis.peakMs, analysis.onsetMs, analysis.polarity, analysis.peakDbfs);
    report << line;
    if (output == nullptr)
        return kExitOk;
    // The table is built in memory first, so WriteOutput gets the finished text and its size in
    // one call.
    std::ostringstream table;
    WriteResponse(table, analysis.frequencyHz, analysis.levelDb, analysis.phaseDeg);
    const std::string text = table.str();
    // No stream check is needed here, since RunCli flushes and checks standard output before it
    // returns the code.
    if (IsStdStream(*output)) {
        io.out << text;
        return kExitOk;
    }
    return WriteOutput(*output, text.data(), text.size(), OutputKind::Text, io) ? kExitOk : kExitFileError;
}

// Returns one analysis per channel that has a file and leaves the other slots empty. On nullopt
// the message is already written and `code` holds the exit code to return.
std::optional<ChannelImpulses> LoadChannelImpulses(std::string_view command, const std::string& list,
                                                   const ParameterSet& set,
                                                   const ImpulseAnalysisOptions& options, Streams& io,
                                                   int& code) {
    // Usage is the preset result, so the early returns for a bad list, and the one for mixed time
    // references, need not set it; the file failures overwrite it.
    code = kExitUsage;
    const ChannelList files = ParseChannelList(list, "file");
    if (!files.ok()) {
        UsageLine(io.err, std::string(command) + ": --impulses: " + files.error);
        return std::nullopt;
    }
    int standardInputs = 0;
    // Standard input can be read only once, so a list with "-" for two channels is refused before
    // any file is loaded.
    for (const auto& f : files.value)
        standardInputs += f && IsStdStream(*f) ? 1 : 0;
    if (standardInputs > 1) {
        UsageLine(io.err, std::string(command) + ": --impulses: standard input can stand for one file only");
        return std::nullopt;
    }
    ChannelImpulses loaded;
    // Three states per channel: empty for no file, false for a file without a time zero, true for
    // one with it. MixedTimeReferences needs the difference between the first two.
    std::array<std::optional<bool>, kOutputCount> timeReference{};
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const auto& file = files.value[static_cast<std::size_t>(ch)];
        if (!file)
            continue;
        auto response = LoadImpulse(*file, io);
        if (!response) {
            code = kExitFileError;
            return std::nullopt;
        }
        timeReference[static_cast<std::size_t>(ch)] = response->timeZero.has_value();
        // The caller's options are copied for each channel, but window and band are replaced by
        // values from that channel's pass band. Other fields, such as gridHz, carry over.
        ImpulseAnalysisOptions own = options;
        // Files are listed in channel order while set.outputs is in record order, so the index
        // must go through channelToRecord.
        const DriverBand band = PassBand(set.outputs[channelToRecord[ch]]);
        own.window = DefaultImpulseWindow(band.lowHz, band.highHz);
        own.bandLowHz = band.lowHz;
        own.bandHighHz = band.highHz;
        ImpulseAnalysis analysis = AnalyseImpulse(*response, own);
        if (!analysis.ok) {
            io.err << "sonalis-cli: " << ShownInput(*file) << ": " << OneLine(analysis.error) << "\n";
            code = kExitFileError;
            return std::nullopt;
        }
        loaded.analysis[static_cast<std::size_t>(ch)] = std::move(analysis);
    }
    if (const std::string mixed = MixedTimeReferences(timeReference); !mixed.empty()) {
        UsageLine(io.err, std::string(command) + ": " + mixed);
        return std::nullopt;
    }
    if (std::none_of(timeReference.begin(), timeReference.end(), [](const auto& t) { return t && *t; }))
        io.err << "sonalis-cli: warning: " << command
               << ": no response has a time reference: arrivals count from each file's first sample\n";
    code = kExitOk;
    return loaded;
}

// Every file in --impulses is loaded and analysed, including those of channels outside the sum, so
// a bad file for an unused channel still fails the command.
int CmdPredict(const Arguments& a, Streams& io) {
    const auto slot = SetIndexValue(a, io.err);
    if (!slot)
        return kExitUsage;
    // The two flags add up to 0 when neither is given and 2 when both are; only 1 passes.
    if (int(a.Has("--channel")) + int(a.Has("--sum")) != 1)
        return UsageLine(io.err, "predict: give one of --channel C or --sum C1,C2,...");
    const auto shown = ChannelOrSumValue(a, io.err);
    if (!shown)
        return kExitUsage;
    const std::vector<int>& channels = *shown;
    const auto points = PointsValue(a, io);
    if (!points)
        return kExitUsage;
    // The file list is checked before anything is read.
    const ChannelList files = ParseChannelList(*a.Value("--impulses"), "file");
    if (!files.ok())
        return UsageLine(io.err, "predict: --impulses: " + files.error);
    // Channel numbers from the command line start at 1 and the list at 0, so channel 3 looks at
    // files.value[2]. This check is what allows the unchecked dereference of the analysis further
    // down.
    for (int channel : channels)
        if (!files.value[static_cast<std::size_t>(channel - 1)])
            return UsageLine(io.err, "predict: " + ChannelName(channel - 1) +
                                         " has no impulse response in --impulses");
    // LoadChannelImpulses compares only the impulse files with each other, so a clash with the
    // settings file has to be caught here.
    if (IsStdStream(a[0]) && std::any_of(files.value.begin(), files.value.end(),
                                         [](const auto& f) { return f && IsStdStream(*f); }))
        return UsageLine(io.err,
                         "predict: standard input can stand for FILE.eqs or an impulse response, not both");

    ParameterSet sets[kSetCount];
    if (!LoadSettings(a[0], *slot, sets, io))
        return kExitFileError;
    const ParameterSet& set = sets[*slot];
    ImpulseAnalysisOptions options;
    // All responses are analysed on this one grid, so their values line up frequency by frequency
    // when they are summed.
    options.gridHz = LogSpacedHz(*points, kCurveMinHz, kCurveMaxHz);
    int code = kExitOk;
    const auto impulses = LoadChannelImpulses("predict", *a.Value("--impulses"), set, options, io, code);
    if (!impulses)
        return code;

    BilinearGenerator bilinear;
    bilinear.setWarningHandler(PrintWarning(io.err));
    const TargetBlock block = BuildTargetBlock(set, bilinear);
    CAcousticPrediction prediction(options.gridHz);
    std::vector<ChannelImpulse> measured;
    for (int channel : channels) {
        const ImpulseAnalysis& analysis = *impulses->analysis[static_cast<std::size_t>(channel - 1)];
        measured.push_back({channelToRecord[channel - 1], analysis.response, {}});
    }
    std::vector<const ChannelImpulse*> pointers;
    // Pointers are taken in a second loop, once `measured` is complete, because a push_back that
    // reallocates would leave earlier ones dangling.
    for (const ChannelImpulse& m : measured)
        pointers.push_back(&m);
    std::vector<Complex> h(*points);
    prediction.Sum(block, pointers, h);
    std::vector<double> db(*points), degrees(*points);
    MagnitudeDb(h, db);
    PhaseDeg(h, degrees);
    WriteResponse(io.out, options.gridHz, db, degrees);
    return kExitOk;
}

} // namespace sonalis::cli

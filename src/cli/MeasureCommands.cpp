/*
 * Measures a sweep through a sound card and writes the impulse response and, on request, its
 * frequency response. CmdMeasure either lists the devices or fills a SweepSetup from the options,
 * lets MeasureSweep play and record, then formats, analyses and writes the result. The sound card
 * is the one given to SetMeasureAudio, or else the system's. During the sweep a SIGINT handler
 * sets g_interrupted, which is handed to MeasureSweep. Option errors and an unreadable calibration
 * file end the command before the sweep starts.
 */
#include "MeasureCommands.h"

#include "CliText.h"
#include "ImpulseCommands.h"
#include "audio/PortAudioIo.h"
#include "tune/ImpulseAnalysis.h"
#include "tune/ImpulseText.h"
#include "tune/SweepMeasurement.h"

#include <csignal>
#include <cstdio>
#include <sstream>

namespace sonalis::cli {
namespace {

// Not owned: whoever sets it must keep the object alive for as long as CmdMeasure may use it.
IAudioIo* g_audio = nullptr;
std::atomic<bool> g_interrupted{false};

// Only stores the flag, because printing, allocating or stopping a stream is not allowed inside a
// signal handler.
extern "C" void Interrupted(int) {
    g_interrupted.store(true);
}

// Ctrl+C stops the sweep at once instead of killing the stream mid-buffer.
class InterruptCancels {
public:
    // Keeps the handler it replaces for the destructor. The flag is cleared so that an interrupt
    // of an earlier measurement in the same process does not end this one.
    InterruptCancels() : previous_(std::signal(SIGINT, Interrupted)) { g_interrupted.store(false); }
    ~InterruptCancels() { std::signal(SIGINT, previous_); }
    // A copy would put the previous handler back a second time, possibly while the other object
    // still relies on this one.
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    void (*previous_)(int);
};

int ListDevices(IAudioIo& audio, Streams& io) {
    const AudioDeviceList list = audio.Devices();
    if (!list.ok) {
        io.err << "sonalis-cli: measure: " << OneLine(list.error) << "\n";
        return kExitFileError;
    }
    io.out << "# device\thost API\tinputs\toutputs\tdefault Hz\n";
    for (const AudioDeviceInfo& d : list.devices) {
        // Formatted apart from the stream, so the rate is a plain whole number such as 44100
        // whatever the stream's settings are.
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f", d.defaultRateHz);
        io.out << d.name << '\t' << d.hostApi << '\t' << d.maxInputChannels << '\t' << d.maxOutputChannels
               << '\t' << rate << '\n';
    }
    return kExitOk;
}

// Becomes a comment in the impulse response file. One repeat ends the text with "1 repeat", four
// with "4 repeats averaged"; snprintf cuts an overlong text at the buffer's end.
std::string SweepComment(const SweepSetup& s) {
    char text[200];
    std::snprintf(text, sizeof text, "sweep %.0f Hz to %.0f Hz, %zu samples at %.0f Hz, %.1f dBFS, %d %s",
                  s.settings.fromHz, s.settings.toHz, s.settings.length, s.settings.rateHz,
                  s.settings.levelDbfs, s.settings.repeats,
                  s.settings.repeats == 1 ? "repeat" : "repeats averaged");
    return text;
}

// False means the file could not be written, and the callers then return kExitFileError.
bool WriteText(const std::string& path, const std::string& text, Streams& io) {
    if (IsStdStream(path)) {
        io.out << text;
        return true;
    }
    return WriteOutput(path, text.data(), text.size(), OutputKind::Text, io);
}

} // namespace

const Grammar& MeasureGrammar() {
    // No option is marked as required, since --list-devices must work without --device and -o.
    // CmdMeasure checks for those two itself.
    static const Grammar grammar{"measure",
                                 {},
                                 {{"--list-devices"},
                                  {"--device", "NAME"},
                                  {"--host-api", "alsa|jack"},
                                  {"--rate", "HZ"},
                                  {"--play-channel", "N"},
                                  {"--mic-channel", "N"},
                                  {"--loopback-channel", "N"},
                                  {"--length", "SAMPLES"},
                                  {"--level", "DBFS"},
                                  {"--repeats", "N"},
                                  {"--calibration", "FILE"},
                                  {"-o", "IR.txt"},
                                  {"--response", "MEAS.txt"}}};
    return grammar;
}

void SetMeasureAudio(IAudioIo* audio) {
    g_audio = audio;
}

int CmdMeasure(const Arguments& a, Streams& io) {
    CPortAudioIo system;
    IAudioIo& audio = g_audio != nullptr ? *g_audio : system;
    if (a.Has("--list-devices")) {
        // Walks the grammar, so an option added there is refused here too without a change to this
        // loop.
        for (const OptionSpec& o : MeasureGrammar().options)
            if (o.name != "--list-devices" && a.Has(o.name))
                return UsageLine(io.err, "measure: --list-devices takes no other option (" +
                                             std::string(o.name) + ")");
        return ListDevices(audio, io);
    }
    if (!a.Has("--device"))
        return UsageLine(io.err,
                         "measure: missing --device NAME (sonalis-cli measure --list-devices lists them)");
    if (!a.Has("-o"))
        return UsageLine(io.err, "measure: missing -o IR.txt");
    // Two tables in one stream would run into each other. One of them may go there, and the report
    // then moves to the error stream.
    if (a.Has("--response") && IsStdStream(*a.Value("--response")) && IsStdStream(*a.Value("-o")))
        return UsageLine(io.err, "measure: -o and --response cannot both go to standard output");

    SweepSetup setup;
    setup.stream.device = *a.Value("--device");
    if (a.Has("--host-api")) {
        const auto api = ChoiceValue(a, "--host-api", {"alsa", "jack"}, std::nullopt, io.err);
        if (!api)
            return kExitUsage;
        // ChoiceValue gives a position in its list, so this test and the order of the list belong
        // together.
        setup.stream.hostApi = *api == 0 ? "alsa" : "jack";
    }
    // One row per whole-number option, with its limits and its target. An option not given is
    // skipped and keeps its default; --repeats 9 is over the limit of 8 and ends with kExitUsage.
    struct Whole {
        const char* option;
        int low, high;
        int* into;
    };
    // Held as int because the table writes through int pointers; both are converted to the types
    // of the settings after the loop.
    int rate = 48000, length = int(kSweepDefaultLength);
    const Whole wholes[] = {{"--rate", 1, 1000000, &rate},
                            {"--play-channel", 1, 64, &setup.channels.play},
                            {"--mic-channel", 1, 64, &setup.channels.mic},
                            {"--loopback-channel", 1, 64, &setup.channels.loopback},
                            {"--length", 1, 1 << 30, &length},
                            {"--repeats", 1, 8, &setup.settings.repeats}};
    for (const Whole& w : wholes) {
        if (!a.Has(w.option))
            continue;
        const auto value = WholeValue(a, w.option, w.low, w.high, io.err);
        if (!value)
            return kExitUsage;
        *w.into = *value;
    }
    setup.settings.rateHz = rate;
    setup.settings.length = std::size_t(length);
    if (a.Has("--level")) {
        const auto level = NumberValue(a, "--level", -1000.0, 1000.0, io.err);
        if (!level)
            return kExitUsage;
        setup.settings.levelDbfs = *level;
    }
    // Judges the settings together, after options and defaults have been merged; the limits above
    // test each value only by itself.
    if (const std::string e = CheckSweepSettings(setup.settings); !e.empty())
        return UsageLine(io.err, "measure: " + e);
    if (a.Has("--calibration")) {
        // Read before the sweep, so a bad calibration file is reported without playing anything.
        const MicCalibrationImport cal = ReadMicCalibrationFile(*a.Value("--calibration"));
        if (!cal.ok) {
            io.err << "sonalis-cli: measure: " << *a.Value("--calibration") << ": " << OneLine(cal.error)
                   << "\n";
            return kExitFileError;
        }
        setup.calibration = cal.calibration;
    }

    SweepResult result;
    {
        // The inner block limits the handler to the measurement. Once it ends, Ctrl+C acts as it
        // did before, also while the files are written.
        InterruptCancels interrupt;
        result = MeasureSweep(audio, setup, g_interrupted, {});
    }
    if (!result.ok) {
        io.err << "sonalis-cli: measure: " << OneLine(result.error) << "\n";
        // Settings refused by the sweep itself count as a usage error, like those refused above.
        // Other failures, an unusable device among them, give kExitFileError.
        return result.refusal == SweepRefusal::Settings ? kExitUsage : kExitFileError;
    }
    std::vector<std::string> comments = {"Measured by sonalis-cli on \"" + setup.stream.device + "\"",
                                         SweepComment(setup)};
    if (a.Has("--calibration"))
        comments.push_back("calibrated with " + *a.Value("--calibration"));
    const auto text = ImpulseResponseText(result.response, comments);
    const ImpulseAnalysis analysis = AnalyseImpulse(result.response, ImpulseAnalysisOptions{});
    // Both the text and the analysis must succeed before anything is written, so a response
    // without content creates no output file.
    if (!text || !analysis.ok) {
        io.err << "sonalis-cli: measure: the response holds nothing to analyse"
               << "\n";
        return kExitFileError;
    }
    if (!WriteText(*a.Value("-o"), *text, io))
        return kExitFileError;
    if (a.Has("--response")) {
        std::ostringstream table;
        WriteResponse(table, analysis.frequencyHz, analysis.levelDb, analysis.phaseDeg);
        if (!WriteText(*a.Value("--response"), table.str(), io))
            return kExitFileError;
    }
    const bool stdoutTaken =
        IsStdStream(*a.Value("-o")) || (a.Has("--response") && IsStdStream(*a.Value("--response")));
    std::ostream& report = stdoutTaken ? io.err : io.out;
    char line[200];
    // The plus flag prints the sign of a positive polarity as well, so 1 reads +1.
    std::snprintf(line, sizeof line, "snr_db %.1f\npeak_ms %.4f\npolarity %+d\npeak_dbfs %.2f\n",
                  result.snrDb, analysis.peakMs, analysis.polarity, analysis.peakDbfs);
    report << line;
    return kExitOk;
}

} // namespace sonalis::cli

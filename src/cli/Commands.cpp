#include "Commands.h"

#include "LinkCommands.h"
#include "CliText.h"
#include "SetReport.h"
#include "SonalisVersion.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/FilterText.h"
#include "app/SettingsFile.h"
#include "dsp/ChannelResponse.h"
#include "dsp/CoefficientGenerator.h"
#include "dsp/CurveText.h"
#include "dsp/ResponseCurve.h"
#include "tune/AutoEq.h"
#include "tune/TimeAlignment.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

namespace sonalis::cli {
namespace {

constexpr const char* kUsage =
    "usage: sonalis-cli <command> ...\n"
    "       sonalis-cli --help | --version\n"
    "  new -o FILE.eqs\n"
    "  show FILE.eqs [--set N] [--json]\n"
    "  export FILE.eqs [--set N] -o OUT.bin\n"
    "  design eq --kind high-shelf|low-shelf|peak --freq HZ --gain DB --q Q [--transform bzt|mzt|bzt-mzt]\n"
    "  design pass --mode hp|lp --freq HZ [--transform bzt|mzt|bzt-mzt]\n"
    "  curve FILE.eqs [--set N] (--input | --channel C | --sum C1,C2,...) [--phase] [--points N]\n"
    "  filters import FILE.eqs [--set N] --channel C FILTERS.txt -o OUT.eqs [--keep-first-eight]\n"
    "  filters export FILE.eqs [--set N] --channel C [-o FILTERS.txt]\n"
    "  align FILE.eqs [--set N] --distances 'CH=CM,CH=CM,...' [--inches] [--temperature C] -o OUT.eqs\n"
    "  autoeq FILE.eqs [--set N] --channel C MEASUREMENT.txt --from HZ --to HZ [--filters N]\n"
    "         [--max-boost DB] [--max-cut DB] [--max-q Q] [--shelves] [--target TARGET.txt]\n"
    "         [--transform bzt|mzt|bzt-mzt] -o OUT.eqs\n";

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options; // "--x" -> value ("" for flags)
};

const std::vector<std::string> kFlags = {"--json", "--input", "--keep-first-eight", "--inches", "--shelves", "--phase"};

std::optional<Args> Parse(const std::vector<std::string>& raw, std::size_t from, std::ostream& err) {
    Args a;
    for (std::size_t i = from; i < raw.size(); ++i) {
        const std::string& s = raw[i];
        if (s.size() > 1 && s[0] == '-' && !(s.size() > 1 && (std::isdigit(static_cast<unsigned char>(s[1])) || s[1] == '.'))) {
            if (std::find(kFlags.begin(), kFlags.end(), s) != kFlags.end()) {
                a.options[s] = "";
            } else if (i + 1 < raw.size()) {
                a.options[s] = raw[++i];
            } else {
                err << "sonalis-cli: option " << s << " needs a value\n";
                return std::nullopt;
            }
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

std::optional<double> ParseNumber(const std::string& text) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Set numbers are 1..5 as the editor shows them.
std::optional<int> SetSlot(const Args& a, std::ostream& err) {
    auto it = a.options.find("--set");
    if (it == a.options.end()) return 0;
    auto n = ParseNumber(it->second);
    if (!n || *n != std::floor(*n) || *n < 1 || *n > kSetCount) {
        err << "sonalis-cli: --set must be 1 to " << kSetCount << "\n";
        return std::nullopt;
    }
    return static_cast<int>(*n) - 1;
}

// Channels 1..8 as the editor shows them.
std::optional<int> ChannelOption(const std::string& text, std::ostream& err) {
    auto n = ParseNumber(text);
    if (!n || *n != std::floor(*n) || *n < 1 || *n > kOutputCount) {
        err << "sonalis-cli: --channel must be 1 to 8\n";
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

bool LoadSets(const std::string& path, int slot, ParameterSet (&sets)[kSetCount], std::ostream& err) {
    const FileResult r = ReadSettingsFile(path, static_cast<std::uint32_t>(slot), sets);
    if (!r.ok()) {
        err << "sonalis-cli: " << path << ": " << OneLine(r.message) << "\n";
        return false;
    }
    return true;
}

// The transform index as the model keeps it: 0 bzt, 1 mzt, 2 bzt-mzt.
std::optional<std::uint32_t> TransformOption(const Args& a, std::ostream& err) {
    auto it = a.options.find("--transform");
    const std::string name = it == a.options.end() ? "bzt" : it->second;
    if (name == "bzt") return 0;
    if (name == "mzt") return 1;
    if (name == "bzt-mzt") return 2;
    err << "sonalis-cli: --transform must be bzt, mzt or bzt-mzt\n";
    return std::nullopt;
}

std::unique_ptr<IcoefficientGenerator> MakeGenerator(const Args& a, std::ostream& err) {
    const auto index = TransformOption(a, err);
    if (!index)
        return nullptr;
    if (*index == 1) return std::make_unique<coeffMZT>();
    if (*index == 2) return std::make_unique<coeffBZTMZT>();
    return std::make_unique<coeffBZT2>();
}

std::optional<double> NumberOption(const Args& a, const std::string& key, std::ostream& err) {
    auto it = a.options.find(key);
    if (it == a.options.end()) {
        err << "sonalis-cli: missing " << key << "\n";
        return std::nullopt;
    }
    auto v = ParseNumber(it->second);
    if (!v) err << "sonalis-cli: " << key << " is not a number: " << it->second << "\n";
    return v;
}

std::optional<std::uint16_t> Frequency(const Args& a, std::ostream& err) {
    auto f = NumberOption(a, "--freq", err);
    if (!f) return std::nullopt;
    // The generators read the frequency as a signed 16-bit number.
    if (*f < 1 || *f > 32767 || *f != std::floor(*f)) {
        err << "sonalis-cli: --freq must be a whole number from 1 to 32767\n";
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*f);
}

int CmdNew(const Args& a, std::ostream& err) {
    auto it = a.options.find("-o");
    if (it == a.options.end()) {
        err << "sonalis-cli: new needs -o FILE.eqs\n";
        return 1;
    }
    const auto startup = StartupSets(0);
    ParameterSet sets[kSetCount];
    std::copy(startup.begin(), startup.end(), sets);
    const FileResult r = WriteSettingsFile(it->second, sets);
    if (!r.ok()) {
        err << "sonalis-cli: " << it->second << ": " << r.message << "\n";
        return 1;
    }
    return 0;
}

int CmdShow(const Args& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() != 1) return UsageError(err, "show needs one settings file", 1);
    auto slot = SetSlot(a, err);
    if (!slot) return 1;
    ParameterSet sets[kSetCount];
    if (!LoadSets(a.positional[0], *slot, sets, err)) return 1;
    const ReportNode report = DescribeSet(sets[*slot], *slot);
    out << (a.options.count("--json") ? RenderJson(report) : RenderText(report));
    return 0;
}

int CmdExport(const Args& a, std::ostream& err) {
    auto it = a.options.find("-o");
    if (a.positional.size() != 1 || it == a.options.end())
        return UsageError(err, "export needs one settings file and -o OUT.bin", 1);
    auto slot = SetSlot(a, err);
    if (!slot) return 1;
    ParameterSet sets[kSetCount];
    if (!LoadSets(a.positional[0], *slot, sets, err)) return 1;
    coeffBZT2 bilinear;
    bilinear.setWarningHandler(PrintWarning(err));
    const TargetBlock block = BuildTargetBlock(sets[*slot], bilinear);
    const FileResult r = ExportBinary(it->second, block);
    if (!r.ok()) {
        err << "sonalis-cli: " << it->second << ": " << r.message << "\n";
        return 1;
    }
    return 0;
}

int CmdDesign(const Args& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() != 1) return UsageError(err, "design needs eq or pass", 1);
    auto gen = MakeGenerator(a, err);
    if (!gen) return 1;
    std::string warning;
    gen->setWarningHandler([&](std::string_view w) { warning = std::string(w); });
    auto freq = Frequency(a, err);
    if (!freq) return 1;
    BiquadCoefficients c{};
    bool ok = false;
    if (a.positional[0] == "eq") {
        static const std::map<std::string, std::uint8_t> kinds = {
            {"high-shelf", kHighShelf}, {"low-shelf", kLowShelf}, {"peak", kPeak}};
        auto k = a.options.find("--kind");
        if (k == a.options.end() || !kinds.count(k->second)) {
            err << "sonalis-cli: --kind must be high-shelf, low-shelf or peak\n";
            return 1;
        }
        auto gain = NumberOption(a, "--gain", err);
        auto q = NumberOption(a, "--q", err);
        if (!gain || !q) return 1;
        // The record holds Q in single precision; a value that is not above 0 there cannot be designed.
        if (!IsDesignableQuality(static_cast<float>(*q))) {
            err << "sonalis-cli: --q must be above 0 and within single precision (about 1e-45 to 3.4e38)\n";
            return 1;
        }
        const FilterParams f{kinds.at(k->second), 0, *freq, static_cast<float>(*gain), static_cast<float>(*q), 0, {}};
        ok = gen->calcEqFilter(PackedWord(f), f.gain, f.quality, 0, c);
    } else if (a.positional[0] == "pass") {
        auto m = a.options.find("--mode");
        if (m == a.options.end() || (m->second != "hp" && m->second != "lp")) {
            err << "sonalis-cli: --mode must be hp or lp\n";
            return 1;
        }
        const CrossoverParams x{1, m->second == "hp" ? kHighPass : kLowPass, *freq, 2, 0};
        ok = gen->calcPassFilter(PackedWord(x), 0, c);
    } else {
        return UsageError(err, "design needs eq or pass, not '" + a.positional[0] + "'", 1);
    }
    for (int w = 0; w < 5; ++w) out << (w ? " " : "") << c.words[w];
    out << "\n";
    if (!ok) {
        err << "sonalis-cli: warning: " << OneLine(warning.empty() ? kUnstableFilterWarning : warning) << "\n";
        return 3;
    }
    return 0;
}

// "--sum 1,3,5": at least two different channels 1..8.
std::optional<std::vector<int>> SumChannels(const std::string& text, std::ostream& err) {
    std::vector<int> channels;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        auto n = ChannelOption(text.substr(from, comma - from), err);
        if (!n) return std::nullopt;
        if (std::find(channels.begin(), channels.end(), *n) != channels.end()) {
            err << "sonalis-cli: --sum names channel " << *n << " twice\n";
            return std::nullopt;
        }
        channels.push_back(*n);
        from = comma + 1;
    }
    if (channels.size() < 2) {
        err << "sonalis-cli: --sum needs at least two channels, as in --sum 1,2\n";
        return std::nullopt;
    }
    return channels;
}

constexpr int kMaxCurvePoints = 100000;

int CmdCurve(const Args& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() != 1) return UsageError(err, "curve needs one settings file", 1);
    auto slot = SetSlot(a, err);
    if (!slot) return 1;
    const bool input = a.options.count("--input") != 0;
    auto ch = a.options.find("--channel");
    auto sum = a.options.find("--sum");
    if (int(input) + int(ch != a.options.end()) + int(sum != a.options.end()) != 1) {
        err << "sonalis-cli: curve needs exactly one of --input, --channel C or --sum C1,C2,...\n";
        return 1;
    }
    std::vector<int> channels;
    if (ch != a.options.end()) {
        auto n = ChannelOption(ch->second, err);
        if (!n) return 1;
        channels.push_back(*n);
    } else if (sum != a.options.end()) {
        auto list = SumChannels(sum->second, err);
        if (!list) return 1;
        channels = *list;
    }
    std::size_t points = kCurvePoints;
    if (auto p = a.options.find("--points"); p != a.options.end()) {
        auto n = ParseNumber(p->second);
        if (!n || *n != std::floor(*n) || *n < 2 || *n > kMaxCurvePoints) {
            err << "sonalis-cli: --points must be a whole number from 2 to " << kMaxCurvePoints << "\n";
            return 1;
        }
        points = static_cast<std::size_t>(*n);
    }
    // The sum only makes sense with its phase; a single chain prints it when asked.
    const bool phase = a.options.count("--phase") != 0 || sum != a.options.end();

    ParameterSet sets[kSetCount];
    if (!LoadSets(a.positional[0], *slot, sets, err)) return 1;
    const ParameterSet& set = sets[*slot];
    coeffBZT2 bilinear;
    bilinear.setWarningHandler(PrintWarning(err));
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
        WriteCurveTable(out, curve.frequencyHz, columns);
        return 0;
    }
    const CResponseGrid grid(LogSpacedHz(points, kCurveMinHz, kCurveMaxHz));
    std::vector<Complex> h(points), ht(points);
    if (input || !phase) {
        ChainResponse(grid, sections, h, ht);
    } else {
        std::vector<Complex> oneH(points), oneHt(points);
        for (int channel : channels) {
            PlayedResponse(grid, block.outputs[channelToRecord[channel - 1]], oneH, oneHt);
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
    WriteCurveTable(out, grid.hz(), columns);
    return 0;
}

std::optional<std::string> ReadFilterFile(const std::string& path, std::ostream& err) {
    FilterTextFile file = ReadFilterTextFile(path);
    const char* problem = file.status == FilterTextFile::OpenFailed ? "cannot open the filter file"
                          : file.status == FilterTextFile::TooLarge ? "too large for a filter file"
                          : file.status == FilterTextFile::ReadFailed ? "cannot read the filter file"
                                                                      : nullptr;
    if (problem != nullptr) {
        err << "sonalis-cli: " << path << ": " << problem << "\n";
        return std::nullopt;
    }
    return std::move(file.text);
}

// filters import / export: one output channel's eight parametric filters as text.
int CmdFilters(const Args& a, std::ostream& out, std::ostream& err) {
    const std::string action = a.positional.empty() ? "" : a.positional[0];
    const bool import = action == "import";
    if (!import && action != "export") return UsageError(err, "filters needs import or export", 1);
    auto o = a.options.find("-o");
    if (import && (a.positional.size() != 3 || o == a.options.end()))
        return UsageError(err, "filters import needs a settings file, a filter file and -o OUT.eqs", 1);
    if (!import && a.positional.size() != 2) return UsageError(err, "filters export needs one settings file", 1);
    auto ch = a.options.find("--channel");
    if (ch == a.options.end()) return UsageError(err, "filters " + action + " needs --channel C", 1);
    auto slot = SetSlot(a, err);
    if (!slot) return 1;
    auto channel = ChannelOption(ch->second, err);
    if (!channel) return 1;
    ParameterSet sets[kSetCount];
    if (!LoadSets(a.positional[1], *slot, sets, err)) return 1;
    const OutputChannel& output = sets[*slot].outputs[channelToRecord[*channel - 1]];

    if (!import) {
        const bool toFile = o != a.options.end();
        // Files get the Windows line ends the measurement programs write; a terminal gets its own.
        const std::string text = ExportFilterText(output.filters, toFile ? "\r\n" : "\n");
        if (!toFile) {
            out << text;
            return 0;
        }
        const FileResult r = WriteWholeFile(o->second, text.data(), text.size(), "cannot open the filter file");
        if (!r.ok()) {
            err << "sonalis-cli: " << o->second << ": " << OneLine(r.message) << "\n";
            return 1;
        }
        return 0;
    }

    const std::string& textPath = a.positional[2];
    const auto text = ReadFilterFile(textPath, err);
    if (!text) return 1;
    const FilterImportResult imported = ImportFilterText(*text, a.options.count("--keep-first-eight") != 0);
    if (!imported.ok) {
        err << "sonalis-cli: " << textPath << ": " << OneLine(imported.error) << "\n";
        return 1;
    }
    for (const std::string& w : imported.warnings) err << "sonalis-cli: warning: " << textPath << ": " << OneLine(w) << "\n";
    ApplyOutputFilters(sets[*slot], static_cast<std::uint8_t>(1u << channelToRecord[*channel - 1]), imported.filters);
    const FileResult r = WriteSettingsFile(o->second, sets);
    if (!r.ok()) {
        err << "sonalis-cli: " << o->second << ": " << OneLine(r.message) << "\n";
        return 1;
    }
    return 0;
}

// align: output delays from the distances of the speakers to the listening position.
// Every refusal is one line and exit 2, and then nothing is written.
int CmdAlign(const Args& a, std::ostream& out, std::ostream& err) {
    constexpr int kBadInput = 2;
    for (const auto& [option, value] : a.options)
        if (option != "--set" && option != "--distances" && option != "--inches" && option != "--temperature" &&
            option != "-o")
            return UsageError(err, "align: unknown option " + option, kBadInput);
    auto o = a.options.find("-o");
    auto d = a.options.find("--distances");
    if (a.positional.size() != 1 || o == a.options.end() || d == a.options.end())
        return UsageError(err, "align needs one settings file, --distances and -o OUT.eqs", kBadInput);
    auto slot = SetSlot(a, err);
    if (!slot) return kBadInput;
    const DistanceList list = ParseDistanceList(d->second);
    if (!list.ok()) return UsageError(err, "--distances: " + list.error, kBadInput);
    AlignmentRequest request;
    request.distance = list.distance;
    request.unit = a.options.count("--inches") ? DistanceUnit::Inches : DistanceUnit::Centimetres;
    if (a.options.count("--temperature")) {
        auto t = NumberOption(a, "--temperature", err);
        if (!t) return kBadInput;
        request.celsius = *t;
    }
    const AlignmentResult result = ComputeAlignment(request);
    if (!result.ok()) {
        err << "sonalis-cli: " << result.message << "\n";
        return kBadInput;
    }
    ParameterSet sets[kSetCount];
    if (!LoadSets(a.positional[0], *slot, sets, err)) return 1;
    for (const DelayGroupSplit& split : SplitDelayGroups(sets[*slot], result))
        err << "sonalis-cli: warning: " << DescribeSplit(split) << " (each channel is set on its own)\n";
    ApplyAlignment(result, sets[*slot]);
    const FileResult r = WriteSettingsFile(o->second, sets);
    if (!r.ok()) {
        err << "sonalis-cli: " << o->second << ": " << OneLine(r.message) << "\n";
        return 1;
    }
    char line[128];
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const ChannelAlignment& c = result.channels[static_cast<std::size_t>(ch)];
        if (!c.takesPart) continue;
        std::snprintf(line, sizeof line, "%s: %s, delay %.1f ms, %d samples, residual %s mm\n",
                      ChannelName(ch).c_str(), DistanceText(c.distance, request.unit).c_str(),
                      static_cast<double>(c.delayMs), c.samples, ResidualText(c.residualMm).c_str());
        out << line;
    }
    return 0;
}

// A measurement or target file read and imported; its warnings on stderr.
std::optional<Measurement> ReadMeasurement(const std::string& path, std::ostream& err) {
    MeasurementImport imported = ReadMeasurementFile(path);
    if (!imported.ok) {
        err << "sonalis-cli: " << path << ": " << OneLine(imported.error) << "\n";
        return std::nullopt;
    }
    for (const std::string& w : imported.warnings)
        err << "sonalis-cli: warning: " << path << ": " << OneLine(w) << "\n";
    return std::move(imported.measurement);
}

// autoeq: one channel's eight filters fitted to a measurement of it.
// Every refusal is one line and exit 2, and then nothing is written.
int CmdAutoEq(const Args& a, std::ostream& out, std::ostream& err) {
    constexpr int kBadInput = 2;
    static const std::vector<std::string> known = {"--set",     "--channel",   "--from",      "--to",
                                                   "--filters", "--max-boost", "--max-cut",   "--max-q",
                                                   "--shelves", "--target",    "--transform", "-o"};
    for (const auto& [option, value] : a.options)
        if (std::find(known.begin(), known.end(), option) == known.end())
            return UsageError(err, "autoeq: unknown option " + option, kBadInput);
    auto o = a.options.find("-o");
    auto ch = a.options.find("--channel");
    if (a.positional.size() != 2 || o == a.options.end() || ch == a.options.end())
        return UsageError(err, "autoeq needs a settings file, --channel C, a measurement file and -o OUT.eqs",
                          kBadInput);
    auto slot = SetSlot(a, err);
    if (!slot)
        return kBadInput;
    auto channel = ChannelOption(ch->second, err);
    if (!channel)
        return kBadInput;
    AutoEqOptions options;
    auto from = NumberOption(a, "--from", err);
    if (!from)
        return kBadInput;
    auto to = NumberOption(a, "--to", err);
    if (!to)
        return kBadInput;
    options.fromHz = *from;
    options.toHz = *to;
    auto optional = [&](const char* key, double& into) {
        if (!a.options.count(key))
            return true;
        auto v = NumberOption(a, key, err);
        if (v)
            into = *v;
        return v.has_value();
    };
    double filters = options.filters;
    if (!optional("--filters", filters) || !optional("--max-boost", options.maxBoostDb) ||
        !optional("--max-cut", options.maxCutDb) || !optional("--max-q", options.maxQ))
        return kBadInput;
    if (filters != std::floor(filters))
        return UsageError(err, "--filters must be a whole number from 1 to 8", kBadInput);
    options.filters = static_cast<int>(std::clamp(filters, -1.0, 99.0));
    options.shelves = a.options.count("--shelves") != 0;
    const auto transform = TransformOption(a, err);
    if (!transform)
        return kBadInput;

    ParameterSet sets[kSetCount];
    if (!LoadSets(a.positional[0], *slot, sets, err))
        return kBadInput;
    const auto measurement = ReadMeasurement(a.positional[1], err);
    if (!measurement)
        return kBadInput;
    TargetCurve target;
    if (auto t = a.options.find("--target"); t != a.options.end()) {
        auto file = ReadMeasurement(t->second, err);
        if (!file)
            return kBadInput;
        target.kind = TargetCurve::Kind::File;
        target.file = std::move(*file);
    }
    const int record = channelToRecord[*channel - 1];
    const AutoEqResult fit =
        FitAutoEq(*measurement, target, sets[*slot].outputs[record].filters, *transform, options);
    if (!fit.ok) {
        err << "sonalis-cli: autoeq: " << OneLine(fit.error) << "\n";
        return kBadInput;
    }
    ApplyOutputFilters(sets[*slot], static_cast<std::uint8_t>(1u << record), fit.filters);
    const FileResult r = WriteSettingsFile(o->second, sets);
    if (!r.ok()) {
        err << "sonalis-cli: " << o->second << ": " << OneLine(r.message) << "\n";
        return 1;
    }
    char line[160];
    std::snprintf(line, sizeof line, "RMS deviation %.2f dB -> %.2f dB with %d filters\n", fit.rmsBeforeDb,
                  fit.rmsAfterDb, fit.used);
    out << line;
    if (fit.unchanged) {
        out << "No fit within the limits improves on the filters in place: they are kept.\n";
    } else {
        const double change = std::fabs(fit.levelChangeDb) < 0.005 ? 0.0 : fit.levelChangeDb;
        std::snprintf(line, sizeof line, "Level change %+.2f dB over the band (%s)\n", change,
                      change < 0   ? "quieter"
                      : change > 0 ? "louder"
                                   : "unchanged");
        out << line;
    }
    return 0;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return UsageError(err, "no command given", 1);
    if (args[0] == "--help" || args[0] == "-h") {
        out << kUsage << kLinkUsage;
        return 0;
    }
    if (args[0] == "--version") {
        out << "sonalis-cli " << kSonalisVersion << "\n";
        return 0;
    }
    if (IsLinkCommand(args[0])) return RunLinkCommand(args, out, err);
    auto parsed = Parse(args, 1, err);
    if (!parsed)
        return args[0] == "align" || args[0] == "autoeq" ? 2 : 1;
    const std::string& cmd = args[0];
    if (cmd == "new") return CmdNew(*parsed, err);
    if (cmd == "show") return CmdShow(*parsed, out, err);
    if (cmd == "export") return CmdExport(*parsed, err);
    if (cmd == "design") return CmdDesign(*parsed, out, err);
    if (cmd == "curve") return CmdCurve(*parsed, out, err);
    if (cmd == "filters") return CmdFilters(*parsed, out, err);
    if (cmd == "align") return CmdAlign(*parsed, out, err);
    if (cmd == "autoeq")
        return CmdAutoEq(*parsed, out, err);
    return UsageError(err, "unknown command '" + cmd + "'", 1);
}

} // namespace sonalis::cli

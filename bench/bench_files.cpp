// Files as users bring them: a filter file of half a million junk lines and
// one filter (the import, its bounded warnings and the lines the user reads),
// and a settings file saved over an existing one.
#include "app/Defaults.h"
#include "app/FilterText.h"
#include "app/SettingsFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string JunkThenOneFilter(int junkLines) {
    std::string text;
    // Two bytes a line: half a million of them still fit the 1 MiB a filter file may have.
    for (int i = 0; i < junkLines; ++i)
        text += "x\n";
    text += "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1\r\n";
    return text;
}

double PeakResidentMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ImportJunkFilterFile(benchmark::State& state) {
    const std::string text = JunkThenOneFilter(static_cast<int>(state.range(0)));
    std::size_t shown = 0;
    for (auto _ : state) {
        const sonalis::FilterImportResult r = sonalis::ImportFilterText(text);
        const std::vector<std::string> lines = sonalis::WarningLines(r);
        shown = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["text_MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    state.counters["warning_lines"] = static_cast<double>(shown);
    // The whole process: the text itself is most of it.
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_ImportJunkFilterFile)->Arg(200)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_SaveSettingsOverAFile(benchmark::State& state) {
    const auto startup = sonalis::StartupSets(0);
    sonalis::ParameterSet sets[sonalis::kSetCount];
    std::copy(startup.begin(), startup.end(), sets);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("sonalis-bench-" + std::to_string(::getpid()) + ".eqs");
    for (auto _ : state)
        benchmark::DoNotOptimize(sonalis::WriteSettingsFile(path.string(), sets).ok());
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveSettingsOverAFile)->Unit(benchmark::kMillisecond);

} // namespace

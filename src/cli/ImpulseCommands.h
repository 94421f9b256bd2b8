#pragma once
// Subcommands on measured impulse responses: the analysis of one response
// (`impulse`) and the predicted acoustic response of channels as a set plays
// them (`predict`); `align --impulses` reads its files the same way.
#include "ArgParser.h"
#include "CliIo.h"
#include "tune/ImpulseAnalysis.h"

#include <array>
#include <optional>
#include <string>

namespace sonalis::cli {

int CmdImpulse(const Arguments& a, Streams& io);
// `FREQ DB PHASE_DEG` lines, as `impulse -o` and `measure --response` write them.
void WriteResponse(std::ostream& out, const std::vector<double>& hz, const std::vector<double>& db,
                   const std::vector<double>& degrees);
int CmdPredict(const Arguments& a, Streams& io);

// The responses an `--impulses 'CH=IR_FILE,...'` list names, each analysed with `window`
// per channel (or the default for the channel's band in `set`) on `options`' grid.
// Responses with and without a time reference are refused together; `code` gives the
// exit code of a failure, which has printed its line.
struct ChannelImpulses {
    std::array<std::optional<ImpulseAnalysis>, kOutputCount> analysis{};
};
std::optional<ChannelImpulses> LoadChannelImpulses(std::string_view command, const std::string& list,
                                                   const ParameterSet& set,
                                                   const ImpulseAnalysisOptions& options, Streams& io,
                                                   int& code);

} // namespace sonalis::cli

#pragma once
// `measure`: the sound card's devices, and one sweep measurement through one
// of them into an impulse-response file and, optionally, its response.
#include "ArgParser.h"
#include "CliIo.h"
#include "audio/AudioIo.h"

namespace sonalis::cli {

// Built on first use, so the command table of another file may copy it at start-up.
const Grammar& MeasureGrammar();
int CmdMeasure(const Arguments& a, Streams& io);

// The sound card `measure` plays through; tests put a simulated one in.
// Null gives back the system's (PortAudio).
void SetMeasureAudio(IAudioIo* audio);

} // namespace sonalis::cli

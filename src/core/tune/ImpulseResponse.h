#pragma once
// A measured impulse response of one output channel, as read from a file.
//
// Two kinds of file are read, told apart by their first bytes:
//   - the text export of room-measurement programs: comment lines starting
//     with '*', header lines "VALUE // NAME" (at least the fields named in
//     kImpulseHeaderFields), a line "* Data start", then one sample a line.
//     The samples are stored normalised; the header's peak value restores
//     their level. Time zero lies at the fractional sample index
//     -start time / sample interval, kept fractional.
//   - WAV (16, 24 or 32-bit integer or 32-bit float; the first channel of
//     several), read with libsndfile. A WAV carries no time base: time zero is
//     what the user states, or there is none ("no time reference") and the
//     file's times count from its first sample, comparable with no other file.
// A refused file gives no samples, and an error naming the line or field.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonalis {

// A 262144-sample export is 3-4 MB; the file reader's limit for this kind only.
inline constexpr std::size_t kImpulseMaxBytes = std::size_t{64} << 20;
// Fewer samples than this hold no arrival and no spectrum.
inline constexpr std::size_t kImpulseMinSamples = 16;
// Sample rates outside these are a broken header, not a measurement.
inline constexpr double kImpulseMinRateHz = 1000.0, kImpulseMaxRateHz = 768000.0;

// The header fields a text export must carry, in the order they are written.
inline constexpr std::string_view kImpulseHeaderFields[] = {
    "Peak value before normalisation", "Peak index",           "Response length",
    "Sample interval (seconds)",       "Start time (seconds)", "Data offset (dB)"};

struct ImpulseResponse {
    double sampleRateHz = 0.0;
    std::vector<double> samples; // at the level recorded (digital full scale 1)
    // Fractional sample index of t = 0; empty: no time reference.
    std::optional<double> timeZero;
    double levelOffsetDb = 0.0; // added to the magnitude, as the exporting program showed it
    bool empty() const { return samples.empty(); }
};

struct ImpulseImport {
    bool ok = false;
    int errorLine = 0; // 1-based line of a text export's fault; 0 for the file as a whole
    std::string error; // "line 9: \"abc\" is not a sample", "no \"Sample interval (seconds)\" line"
    ImpulseResponse response;
    std::vector<std::string> warnings;
};

ImpulseImport ImportImpulseText(std::string_view text);
ImpulseImport ImportImpulseWav(std::span<const std::uint8_t> bytes);
// A WAV when the bytes start as one ("RIFF....WAVE"), the text export otherwise.
ImpulseImport ImportImpulseBytes(std::span<const std::uint8_t> bytes);
// Reads a regular file of at most kImpulseMaxBytes and imports it; file faults
// come back as the error, with errorLine 0.
ImpulseImport ReadImpulseFile(const std::string& path);

// Time zero stated by the user as a sample index (a WAV, or an export whose own
// time zero is to be replaced); empty for "no time reference". False, with
// the reason, when the index is not a finite number within the response.
bool StateTimeZero(ImpulseResponse& response, std::optional<double> index, std::string& error);

} // namespace sonalis

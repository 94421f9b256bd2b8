/*
 * Reads an impulse response from a text export or a WAV file into samples, a rate and, for text, a
 * time zero and a level offset. ReadImpulseFile loads the file once, ImportImpulseBytes picks the
 * parser from the leading bytes, and the parser checks the header figures before it reserves
 * memory for samples. Failures leave through Refused with one message, so a half-read response
 * never reaches the caller. StateTimeZero is a separate step that sets or clears the time zero of
 * a response already imported.
 */
#include "tune/ImpulseResponse.h"

#include "app/FilterText.h"
#include "app/RegularFile.h"
#include "app/TextLines.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace sonalis {
namespace {

// Beyond these the figure is a broken export, not a measurement.
constexpr double kMaxAbsSample = 1.0e6;
constexpr double kMaxAbsStartSeconds = 3600.0;
constexpr double kMaxAbsOffsetDb = 500.0;
// 4 Mi frames are 87 s at 48 kHz, far past any room's decay.
constexpr sf_count_t kMaxWavFrames = sf_count_t{1} << 22;

// Puts the line number into the message itself; Refused stores it separately as well.
std::string At(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

std::string Quoted(std::string_view s) {
    return "\"" + QuoteTextLine(s) + "\"";
}

std::string Shortest(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
}

// A plain decimal or exponent form, locale-free; a leading '+' is allowed.
std::optional<double> Number(std::string_view s) {
    // from_chars accepts a minus but no plus, so one plus is dropped here. The test after it
    // refuses a lone "+" and a doubled "++1".
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+')
        return std::nullopt;
    double value = 0.0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, value);
    // Stopping short of the end means trailing text, as in "1.5x". from_chars also reads "inf" and
    // "nan" as values, which is why the finite test is needed.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

ImpulseImport Refused(int line, std::string message) {
    ImpulseImport refused;
    refused.errorLine = line;
    refused.error = std::move(message);
    return refused;
}

// The order must match kImpulseHeaderFields: the position of a name found there is used directly
// as the index into the value and line arrays.
enum Field { PeakValue, PeakIndex, Length, Interval, Start, Offset, kFieldCount };

} // namespace

ImpulseImport ImportImpulseText(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    CTextLines lines(text);
    std::string_view line;
    std::array<std::optional<double>, kFieldCount> value{};
    std::array<int, kFieldCount> fieldLine{};
    bool dataStart = false;
    // `dataStart` is tested first so that, once the marker is seen, Next is not called again;
    // otherwise the first sample line would be swallowed here.
    while (!dataStart && lines.Next(line)) {
        if (line.empty())
            continue;
        // Other lines starting with a star are passed over as remarks.
        if (line.front() == '*') {
            dataStart = TrimBlanks(line.substr(1)) == "Data start";
            continue;
        }
        const std::size_t slashes = line.find("//");
        if (slashes == std::string_view::npos)
            return Refused(lines.number(),
                           At(lines.number(), "expected \"VALUE // NAME\" or \"* Data start\" (" +
                                                  QuoteTextLine(line) + ")"));
        const std::string_view name = TrimBlanks(line.substr(slashes + 2));
        const auto known = std::find(std::begin(kImpulseHeaderFields), std::end(kImpulseHeaderFields), name);
        if (known == std::end(kImpulseHeaderFields))
            continue; // fields other programs add tell nothing needed here
        const auto field = static_cast<std::size_t>(known - std::begin(kImpulseHeaderFields));
        // A repeat is refused even when it gives the same figure, since nothing tells which one
        // the data belongs to.
        if (value[field])
            return Refused(lines.number(), At(lines.number(), Quoted(name) + " given twice (first on line " +
                                                                  std::to_string(fieldLine[field]) + ")"));
        const std::string_view valueText = TrimBlanks(line.substr(0, slashes));
        value[field] = Number(valueText);
        fieldLine[field] = lines.number();
        if (!value[field])
            return Refused(lines.number(), At(lines.number(), Quoted(valueText) + " is not a number (" +
                                                                  std::string(name) + ")"));
    }
    if (!dataStart)
        return Refused(0, "no \"* Data start\" line: not an impulse response export");
    for (std::size_t f = 0; f < kFieldCount; ++f)
        if (!value[f])
            return Refused(0, "no \"" + std::string(kImpulseHeaderFields[f]) +
                                  "\" line before \"* Data start\"");

    // Dereferences value[f], so it may be called only after the loop above has shown that each
    // field is present.
    auto bad = [&](Field f, const std::string& why) {
        return Refused(fieldLine[f], At(fieldLine[f], std::string(kImpulseHeaderFields[f]) + " " +
                                                          Shortest(*value[f]) + " " + why));
    };
    // The figure must be whole, and its samples as doubles must fit in kImpulseMaxBytes. This
    // bounds the reserve further down, which trusts the header before any sample is seen.
    const double length = *value[Length];
    if (length != std::floor(length) || length < static_cast<double>(kImpulseMinSamples) ||
        length * sizeof(double) > static_cast<double>(kImpulseMaxBytes))
        return bad(Length, "is not a length (" + std::to_string(kImpulseMinSamples) + " samples or more)");
    // The limits are the rate limits turned over, so the highest rate gives the shortest interval.
    // Zero is excluded here, which the divisions by `interval` at the end rely on.
    const double interval = *value[Interval];
    if (!(interval >= 1.0 / kImpulseMaxRateHz && interval <= 1.0 / kImpulseMinRateHz))
        return bad(Interval, "is out of range (" + Shortest(1.0 / kImpulseMaxRateHz) + " to " +
                                 Shortest(1.0 / kImpulseMinRateHz) + " s)");
    const double start = *value[Start];
    if (std::fabs(start) > kMaxAbsStartSeconds)
        return bad(Start, "is out of range");
    const double peakIndex = *value[PeakIndex];
    // Counted from 0, so the last valid index is length - 1.
    if (peakIndex != std::floor(peakIndex) || peakIndex < 0 || peakIndex >= length)
        return bad(PeakIndex, "is not a sample of the response");
    // Only the magnitude is kept, so each sample keeps its own sign: a peak value of -0.5 turns a
    // stored 0.2 into 0.1, not -0.1. Zero is refused because it would silence the whole response.
    const double peakValue = std::fabs(*value[PeakValue]);
    if (peakValue == 0.0 || peakValue > kMaxAbsSample)
        return bad(PeakValue, "cannot restore the level");
    if (std::fabs(*value[Offset]) > kMaxAbsOffsetDb)
        return bad(Offset, "is out of range");

    ImpulseImport result;
    ImpulseResponse& r = result.response;
    const auto count = static_cast<std::size_t>(length);
    r.samples.reserve(count);
    // Starts at the length's own line, so that an export with no samples at all still points at a
    // line that explains the mismatch.
    int lastLine = fieldLine[Length];
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        const auto sample = Number(line);
        if (!sample || std::fabs(*sample) > kMaxAbsSample)
            return Refused(lines.number(), At(lines.number(), Quoted(line) + " is not a sample"));
        // Checked before the push, so the vector never grows past what was reserved.
        if (r.samples.size() == count)
            return Refused(lines.number(), At(lines.number(), "more samples than the Response length (" +
                                                                  std::to_string(count) + ")"));
        // The export holds the samples divided by their peak; this gives back the level recorded.
        r.samples.push_back(*sample * peakValue);
        lastLine = lines.number();
    }
    if (r.samples.size() != count)
        return Refused(lastLine,
                       At(lastLine, "the data ends after " + std::to_string(r.samples.size()) +
                                        " samples; the Response length is " + std::to_string(count)));
    r.sampleRateHz = 1.0 / interval;
    // `start` is the time of the first sample in seconds, so time zero lies -start / interval
    // samples after it: -0.01 s at 48 kHz gives index 480. A positive start gives a negative
    // index, before the first sample.
    r.timeZero = -start / interval;
    r.levelOffsetDb = *value[Offset];
    result.ok = true;
    return result;
}

namespace {

// libsndfile reads from the bytes in memory, so the file was checked and read once.
struct MemoryFile {
    // A view only: the caller's bytes must outlive the open SNDFILE.
    std::span<const std::uint8_t> bytes;
    // Stays within 0 to bytes.size(); MemRead counts on that when it works out what is left.
    sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}
// Any `whence` other than SEEK_CUR and SEEK_END counts from the start. The end itself is a valid
// position; a target outside the data returns -1 and leaves the position as it was.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    const sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? size : 0;
    const sf_count_t to = base + offset;
    if (to < 0 || to > size)
        return -1;
    f->pos = to;
    return f->pos;
}
sf_count_t MemRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t left = static_cast<sf_count_t>(f->bytes.size()) - f->pos;
    // Near the end this gives a short count, and at the end 0, which is how the library learns
    // that the data is over.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    if (n > 0)
        std::memcpy(out, f->bytes.data() + f->pos, static_cast<std::size_t>(n));
    f->pos += n;
    return n;
}
// Fills the write slot of the callback table; the file is opened for reading only.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t MemTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

} // namespace

ImpulseImport ImportImpulseWav(std::span<const std::uint8_t> bytes) {
    // The callbacks are matched by position: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    // Declared before `closer` so that it is destroyed after it: the library may use the callbacks
    // until sf_close returns.
    MemoryFile file{bytes, 0};
    // Zeroed because libsndfile wants `format` to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    // There is no handle to ask after a failed open; a null one gives the error of the last open.
    if (sf == nullptr)
        return Refused(0, std::string("not a readable WAV file (") + sf_strerror(nullptr) + ")");
    // Closes the handle on each of the returns below, refusals included.
    struct Closer {
        SNDFILE* sf;
        ~Closer() { sf_close(sf); }
    } closer{sf};
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int sub = info.format & SF_FORMAT_SUBMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64)
        return Refused(0, "not a WAV file");
    if (sub != SF_FORMAT_PCM_16 && sub != SF_FORMAT_PCM_24 && sub != SF_FORMAT_PCM_32 &&
        sub != SF_FORMAT_FLOAT)
        return Refused(0, "WAV sample format not read (16, 24 or 32-bit integer or 32-bit float are)");
    if (info.channels < 1 || info.samplerate < kImpulseMinRateHz || info.samplerate > kImpulseMaxRateHz)
        return Refused(0, "WAV sample rate " + std::to_string(info.samplerate) + " Hz out of range");
    if (info.frames < static_cast<sf_count_t>(kImpulseMinSamples))
        return Refused(0, "only " + std::to_string(info.frames) + " samples (at least " +
                              std::to_string(kImpulseMinSamples) + " needed)");
    // Comes before the buffer is sized from the frame count. At the limit the buffer takes 32 MiB
    // for each channel.
    if (info.frames > kMaxWavFrames)
        return Refused(0, std::to_string(info.frames) +
                              " samples: longer than an impulse response (at most " +
                              std::to_string(kMaxWavFrames) + ")");
    // Floats as written, integers scaled to full scale 1, as a float file would hold them.
    sf_command(sf, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    std::vector<double> frames(static_cast<std::size_t>(info.frames) *
                               static_cast<std::size_t>(info.channels));
    // Counts frames, not single values, so the result compares directly with info.frames whatever
    // the channel count.
    const sf_count_t read = sf_readf_double(sf, frames.data(), info.frames);
    if (read != info.frames)
        return Refused(0, "the WAV data ends after " + std::to_string(read) + " of " +
                              std::to_string(info.frames) + " samples");
    ImpulseImport result;
    ImpulseResponse& r = result.response;
    r.sampleRateHz = info.samplerate;
    r.samples.resize(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        // Channels are interleaved, so the first one sits at multiples of the channel count: for
        // stereo, sample 3 is frames[6].
        const double x = frames[i * static_cast<std::size_t>(info.channels)];
        if (!std::isfinite(x) || std::fabs(x) > kMaxAbsSample)
            return Refused(0, "sample " + std::to_string(i) + " is not finite");
        r.samples[i] = x;
    }
    if (info.channels > 1)
        result.warnings.push_back(std::to_string(info.channels) + " channels: the first one is read");
    result.ok = true;
    return result;
}

ImpulseImport ImportImpulseBytes(std::span<const std::uint8_t> bytes) {
    // The length test comes first, so input shorter than the tag's end is not read past.
    auto starts = [&](std::size_t at, const char* tag) {
        return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
    };
    // Bytes 4 to 7 hold the chunk size and are not compared. Whatever fails this test goes to the
    // text parser, which then words the refusal.
    if ((starts(0, "RIFF") || starts(0, "RF64")) && starts(8, "WAVE"))
        return ImportImpulseWav(bytes);
    return ImportImpulseText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

ImpulseImport ReadImpulseFile(const std::string& path) {
    // One byte past the limit tells a file that is too large from one that just fits.
    const RegularFileRead file = ReadRegularFile(path, kImpulseMaxBytes + 1);
    switch (file.status) {
    case RegularFileRead::Ok:
        break;
    case RegularFileRead::OpenFailed:
        return Refused(0,
                       std::string("cannot open the impulse response (") + std::strerror(file.error) + ")");
    case RegularFileRead::NotRegular:
        return Refused(0, "not a regular file");
    case RegularFileRead::ReadFailed:
        return Refused(0,
                       std::string("cannot read the impulse response (") + std::strerror(file.error) + ")");
    }
    if (file.bytes.size() > kImpulseMaxBytes)
        return Refused(0, "larger than 64 MiB: not an impulse response");
    return ImportImpulseBytes(file.bytes);
}

bool StateTimeZero(ImpulseResponse& response, std::optional<double> index, std::string& error) {
    // An empty index passes and clears the time zero. Fractions are allowed, and so is the sample
    // count itself, one past the last sample. On refusal the response is left unchanged and only
    // `error` is written.
    if (index &&
        (!std::isfinite(*index) || *index < 0 || *index > static_cast<double>(response.samples.size()))) {
        error = "time zero " + Shortest(*index) + " is not a sample index of the response (0 to " +
                std::to_string(response.samples.size()) + ")";
        return false;
    }
    response.timeZero = index;
    return true;
}

} // namespace sonalis

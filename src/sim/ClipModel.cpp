#include "ClipModel.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "dsp/ResponseCurve.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace sonalis::sim {

namespace {

using Levels = std::array<double, kCurvePoints>; // dBFS at each frequency of the sweep

constexpr std::size_t kAdcFlags = 0;
constexpr std::size_t kInputEqFlags = 8;
constexpr std::size_t kProcessingFlags = 16;
constexpr std::size_t kOutputEqFlags = 24;
constexpr std::size_t kAmplifierFlags = 32;
constexpr int kInputRows = 6;            // front left/right, rear left/right, line-in left/right
constexpr int kChannelsPerAmplifier = 4; // amplifier 1 drives channels 1 to 4, amplifier 2 channels 5 to 8

bool Exceeds(const Levels& levels) {
    return *std::max_element(levels.begin(), levels.end()) > kClipMarginDb;
}

// A stage that clips saturates at full scale; the next stage starts from there.
void Saturate(Levels& levels) {
    for (double& l : levels)
        l = std::min(l, 0.0);
}

void AddResponse(Levels& levels, std::span<const BiquadCoefficients> sections) {
    if (sections.empty())
        return;
    auto curve = std::make_unique<ResponseCurve>();
    ComputeResponse(sections, *curve);
    for (std::size_t k = 0; k < kCurvePoints; ++k)
        levels[k] += curve->gainDb[k];
}

Levels Flat(double db) {
    Levels levels;
    levels.fill(db);
    return levels;
}

} // namespace

ClipStatus ClipFlagsOfBlock(const TargetBlock& block, const TestTone& tone) {
    ClipStatus flags{};
    auto set = [&](std::size_t byte, bool clips) { flags[byte] = clips ? 1 : 0; };

    // The firmware keeps its own input filter shapes; only the gains travel.
    // They are read out of the block by the decoding a loaded set goes through.
    auto firmware = std::make_unique<ParameterSet>();
    WriteInputDefaults(*firmware);
    UnpackSet(block, *firmware);
    BilinearGenerator bilinear;

    // Converters: the analogue gain of each input in front of them.
    double hottestAdc = -INFINITY;
    double adc[kInputRows];
    for (int row = 0; row < kInputRows; ++row) {
        adc[row] = row < 4 ? tone.speakerInputDbfs + block.preampGain : tone.lineInputDbfs + block.lineInGain;
        set(kAdcFlags + static_cast<std::size_t>(row), adc[row] > kClipMarginDb);
        adc[row] = std::min(adc[row], 0.0);
        hottestAdc = std::max(hottestAdc, adc[row]);
    }

    // Input equaliser and input gain, the same for every input.
    Levels inputEq = Flat(block.input[0].inputGain);
    if (block.input[0].eqBypass == 0) {
        BiquadCoefficients sections[kInputFilterCount];
        for (int i = 0; i < kInputFilterCount; ++i)
            DesignEqFilter(bilinear, InputFilter(*firmware, i), sections[i]);
        AddResponse(inputEq, sections);
    }
    for (int row = 0; row < kInputRows; ++row) {
        Levels levels = inputEq;
        for (double& l : levels)
            l += adc[row];
        set(kInputEqFlags + static_cast<std::size_t>(row), Exceeds(levels));
    }
    // Every routed source carries the hottest input.
    Levels source = inputEq;
    for (double& l : source)
        l += hottestAdc;
    Saturate(source);

    bool amplifierClips[2] = {false, false};
    for (int record = 0; record < kOutputCount; ++record) {
        const OutputBlock& out = block.outputs[record];
        const auto r = static_cast<std::size_t>(record);
        // A silenced or muted channel carries nothing; a gain code of 0 is minus infinity.
        if (IsSilenced(block, record) || out.mute != 0 || out.gainCode == 0)
            continue;
        Levels levels = source;
        const double gainDb = 20.0 * std::log10(static_cast<double>(out.gainCode) / 16777216.0);
        for (double& l : levels)
            l += gainDb;
        set(kProcessingFlags + r, Exceeds(levels));
        Saturate(levels);

        OutputChannel channel{};
        std::copy(std::begin(out.filters), std::end(out.filters), channel.filters);
        std::copy(std::begin(out.crossovers), std::end(out.crossovers), channel.crossovers);
        AddResponse(levels,
                    ActiveOutputSections(channel, out.filterCoefficients, out.crossoverCoefficients).span());
        set(kOutputEqFlags + r, Exceeds(levels));
        Saturate(levels);

        if (!ReachesAmplifier(block, record))
            continue;
        const int label = recordToChannel[record];
        for (double& l : levels)
            l += block.powerampGain;
        amplifierClips[(label - 1) / kChannelsPerAmplifier] |= Exceeds(levels);
    }
    set(kAmplifierFlags, amplifierClips[0]);
    set(kAmplifierFlags + 1, amplifierClips[1]);
    return flags;
}

} // namespace sonalis::sim

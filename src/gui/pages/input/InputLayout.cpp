// "Equalizing Input" page, laid out the way it is read: tone and graphic
// equaliser from low to high frequencies with each read-out under its slider,
// the input gains together on the right, and the dynamics below in frames of
// their own.
#include "pages/input/InputIds.h"

#include <vector>

namespace {

using K = ControlKind;
namespace s = style;

// A labelled slider with its read-out under it; `x` is the left edge of the column.
void AddColumn(std::vector<ControlSpec>& out, const InputId::Band& band, int x) {
    out.push_back({kStaticId, K::Static, band.label, {x, 15, 30, 8}, s::AlignCenter});
    out.push_back({band.slider, K::Slider, "", {x + 8, 26, 14, 48}, s::Vertical});
    out.push_back({band.edit, K::ColorEdit, "", {x, 78, 30, 12}});
}

std::vector<ControlSpec> Controls() {
    std::vector<ControlSpec> out;
    // Tone: bass, mid, treble, each with its read-out under the slider
    out.push_back({kStaticId, K::GroupBox, "Tone", {6, 4, 108, 116}});
    for (int i = 0; i < 3; ++i)
        AddColumn(out, InputId::kTone[i], 12 + 34 * i);
    // Graphic equaliser, 60 Hz to 16 kHz from left to right
    out.push_back({kStaticId, K::GroupBox, "Equalizer", {120, 4, 330, 116}});
    for (int i = 0; i < 10; ++i)
        AddColumn(out, InputId::kBands[i], 126 + 32 * i);
    const ControlSpec rest[] = {
        // The switch on the left, Reset well away from it on the right
        {InputId::EqButton, K::SkinPushButton, "EQ On", {126, 98, 85, 16}},
        {InputId::ResetButton, K::SkinPushButton, "Reset", {359, 98, 85, 16}},
        // Input gains together
        {kStaticId, K::GroupBox, "Gain", {456, 4, 200, 116}},
        {kStaticId, K::Static, "Gain", {462, 15, 46, 8}, s::AlignCenter},
        {InputId::Gain, K::Slider, "", {478, 26, 14, 48}, s::Vertical},
        {InputId::GainEdit, K::ColorEdit, "", {470, 78, 30, 12}},
        {kStaticId, K::Static, "Preamp", {510, 15, 46, 8}, s::AlignCenter},
        {InputId::Preamp, K::Slider, "", {526, 26, 14, 48}, s::Vertical},
        {InputId::PreampEdit, K::ColorEdit, "", {518, 78, 30, 12}},
        {kStaticId, K::Static, "Poweramp", {558, 15, 46, 8}, s::AlignCenter},
        {InputId::Poweramp, K::Slider, "", {574, 26, 14, 48}, s::Vertical},
        {InputId::PowerampEdit, K::ColorEdit, "", {566, 78, 30, 12}},
        {kStaticId, K::Static, "Line-In Gain", {606, 15, 46, 8}, s::AlignCenter},
        {InputId::LineIn, K::Slider, "", {622, 26, 14, 48}, s::Vertical},
        {InputId::LineInEdit, K::ColorEdit, "", {614, 78, 30, 12}},
        // Dynamics: the compressor / expander with its band split and times
        {kStaticId, K::GroupBox, "Compressor", {6, 126, 444, 112}},
        {kStaticId, K::Static, "Crossover\n[Hz]", {10, 135, 46, 20}, s::AlignCenter | s::Multiline},
        {InputId::Crossover, K::Slider, "", {26, 158, 14, 48}, s::Vertical},
        {InputId::CrossoverEdit, K::ColorEdit, "", {16, 210, 34, 12}},
        {kStaticId, K::Static, "PONE\n[dB]", {58, 135, 46, 20}, s::AlignCenter | s::Multiline},
        {InputId::Pone, K::Slider, "", {74, 158, 14, 48}, s::Vertical},
        {InputId::PoneEdit, K::ColorEdit, "", {64, 210, 34, 12}},
        {kStaticId, K::Static, "Lower\nLimit [dB]", {106, 135, 46, 20}, s::AlignCenter | s::Multiline},
        {InputId::LowerLimit, K::Slider, "", {122, 158, 14, 48}, s::Vertical},
        {InputId::LowerLimitEdit, K::ColorEdit, "", {112, 210, 34, 12}},
        {kStaticId, K::Static, "Gain\n[dB]", {154, 135, 46, 20}, s::AlignCenter | s::Multiline},
        {InputId::CompressorGain, K::Slider, "", {170, 158, 14, 48}, s::Vertical},
        {InputId::CompressorGainEdit, K::ColorEdit, "", {160, 210, 34, 12}},
        {kStaticId, K::Static, "Expander\nLimit [dB]", {202, 135, 46, 20}, s::AlignCenter | s::Multiline},
        {InputId::ExpanderLimit, K::Slider, "", {218, 158, 14, 48}, s::Vertical},
        {InputId::ExpanderLimitEdit, K::ColorEdit, "", {208, 210, 34, 12}},
        {kStaticId, K::Static, "Expander\nFactor [dB]", {250, 135, 46, 20}, s::AlignCenter | s::Multiline},
        {InputId::ExpanderFactor, K::Slider, "", {266, 158, 14, 48}, s::Vertical},
        {InputId::ExpanderFactorEdit, K::ColorEdit, "", {256, 210, 34, 12}},
        {kStaticId, K::Static, "Attacktime", {304, 160, 48, 8}},
        {InputId::AttackEdit, K::ColorEdit, "", {356, 158, 36, 12}},
        {kStaticId, K::Static, "ms", {396, 160, 14, 8}},
        {kStaticId, K::Static, "Releasetime", {304, 180, 48, 8}},
        {InputId::ReleaseEdit, K::ColorEdit, "", {356, 178, 36, 12}},
        {kStaticId, K::Static, "ms", {396, 180, 14, 8}},
        {InputId::DisableCheck, K::SkinCheckBox, "Disable", {304, 202, 60, 14}},
        // Suppression and gain detection, each in its own frame
        {kStaticId, K::GroupBox, "Suppression", {456, 126, 97, 112}},
        {kStaticId, K::Static, "[dB]", {486, 141, 32, 8}, s::AlignCenter},
        {InputId::Suppression, K::Slider, "", {495, 158, 14, 48}, s::Vertical},
        {InputId::SuppressionEdit, K::ColorEdit, "", {486, 210, 32, 12}},
        {kStaticId, K::GroupBox, "Gain Detection", {559, 126, 97, 112}},
        {kStaticId, K::Static, "Level", {589, 141, 32, 8}, s::AlignCenter},
        {InputId::GainDetection, K::Slider, "", {598, 158, 14, 48}, s::Vertical},
        {InputId::GainDetectionEdit, K::ColorEdit, "", {589, 210, 32, 12}},
    };
    out.insert(out.end(), std::begin(rest), std::end(rest));
    return out;
}

} // namespace

const PageTemplate& InputLayout() {
    static const std::vector<ControlSpec> controls = Controls();
    static const PageTemplate tmpl{105, "", 662, 244, controls};
    return tmpl;
}

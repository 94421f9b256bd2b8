// "Equalizing Input" page, laid out the way it is read: tone and graphic
// equaliser from low to high frequencies with each read-out under its slider,
// the input gains together on the right, and the dynamics below in frames of
// their own.
#include "pages/input/InputIds.h"

#include <initializer_list>
#include <vector>

namespace {

using K = ControlKind;
namespace s = style;

// The columns' shapes: caption over the slider, read-out under it, from the column's left edge.
constexpr SliderColumn kBandColumn{
    {0, 15, 30, 8}, s::AlignCenter, {8, 26, 14, 48}, s::Vertical, {0, 78, 30, 12}};
constexpr SliderColumn kGainColumn{
    {0, 15, 46, 8}, s::AlignCenter, {16, 26, 14, 48}, s::Vertical, {8, 78, 30, 12}};
constexpr SliderColumn kDynamicsColumn{
    {0, 135, 46, 20}, s::AlignCenter | s::Multiline, {16, 158, 14, 48}, s::Vertical, {6, 210, 34, 12}};
constexpr SliderColumn kDetectionColumn{
    {0, 141, 32, 8}, s::AlignCenter, {9, 158, 14, 48}, s::Vertical, {0, 210, 32, 12}};

constexpr SliderIds kGains[] = {{InputId::Gain, InputId::GainEdit, "Gain"},
                                {InputId::Preamp, InputId::PreampEdit, "Preamp"},
                                {InputId::Poweramp, InputId::PowerampEdit, "Poweramp"},
                                {InputId::LineIn, InputId::LineInEdit, "Line-In Gain"}};
constexpr SliderIds kDynamics[] = {
    {InputId::Crossover, InputId::CrossoverEdit, "Crossover\n[Hz]"},
    {InputId::Pone, InputId::PoneEdit, "PONE\n[dB]"},
    {InputId::LowerLimit, InputId::LowerLimitEdit, "Lower\nLimit [dB]"},
    {InputId::CompressorGain, InputId::CompressorGainEdit, "Gain\n[dB]"},
    {InputId::ExpanderLimit, InputId::ExpanderLimitEdit, "Expander\nLimit [dB]"},
    {InputId::ExpanderFactor, InputId::ExpanderFactorEdit, "Expander\nFactor [dB]"},
};

std::vector<ControlSpec> Controls() {
    std::vector<ControlSpec> out;
    const auto add = [&out](std::initializer_list<ControlSpec> specs) { out.insert(out.end(), specs); };
    // Tone: bass, mid, treble, each with its read-out under the slider
    add({{kStaticId, K::GroupBox, "Tone", {6, 4, 108, 116}}});
    AddSliderRow(out, kBandColumn, InputId::kTone, 12, 34);
    // Graphic equaliser, 60 Hz to 16 kHz from left to right
    add({{kStaticId, K::GroupBox, "Equalizer", {120, 4, 330, 116}}});
    AddSliderRow(out, kBandColumn, InputId::kBands, 126, 32);
    add({
        // The switch on the left, Reset well away from it on the right
        {InputId::EqButton, K::SkinPushButton, "EQ On", {126, 98, 85, 16}},
        {InputId::ResetButton, K::SkinPushButton, "Reset", {359, 98, 85, 16}},
        // Input gains together
        {kStaticId, K::GroupBox, "Gain", {456, 4, 200, 116}},
    });
    AddSliderRow(out, kGainColumn, kGains, 462, 48);
    // Dynamics: the compressor / expander with its band split and times
    add({{kStaticId, K::GroupBox, "Compressor", {6, 126, 444, 112}}});
    AddSliderRow(out, kDynamicsColumn, kDynamics, 10, 48);
    add({
        {kStaticId, K::Static, "Attacktime", {304, 160, 48, 8}},
        {InputId::AttackEdit, K::ColorEdit, "", {356, 158, 36, 12}},
        {kStaticId, K::Static, "ms", {396, 160, 14, 8}},
        {kStaticId, K::Static, "Releasetime", {304, 180, 48, 8}},
        {InputId::ReleaseEdit, K::ColorEdit, "", {356, 178, 36, 12}},
        {kStaticId, K::Static, "ms", {396, 180, 14, 8}},
        {InputId::DisableCheck, K::SkinCheckBox, "Disable", {304, 202, 60, 14}},
        // Suppression and gain detection, each in its own frame
        {kStaticId, K::GroupBox, "Suppression", {456, 126, 97, 112}},
    });
    AddSliderColumn(out, kDetectionColumn, {InputId::Suppression, InputId::SuppressionEdit, "[dB]"}, 486);
    add({{kStaticId, K::GroupBox, "Gain Detection", {559, 126, 97, 112}}});
    AddSliderColumn(out, kDetectionColumn, {InputId::GainDetection, InputId::GainDetectionEdit, "Level"},
                    589);
    return out;
}

} // namespace

const PageTemplate& InputLayout() {
    static const std::vector<ControlSpec> controls = Controls();
    static const PageTemplate tmpl{105, "", 662, 244, controls};
    return tmpl;
}

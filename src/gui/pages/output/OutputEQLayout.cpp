// "Equalizing Output" page, laid out the way a channel is tuned: the channel
// list at the left, the eight parametric filters in a row with each read-out
// under its slider, and below them the crossovers, the volume with the phase
// switch and the limiter, each in a frame of its own. Repeated blocks come
// from the id table plus an offset.
#include "pages/output/OutputEQIds.h"

#include <vector>

namespace {

using K = ControlKind;
namespace s = style;
namespace id = OutputEQId;

constexpr int kChannelsX = 4, kChannelsWidth = 116;
constexpr int kRowTop = 16, kRowPitch = 19;
constexpr int kFiltersX = 122, kColumnWidth = 67;
constexpr int kLowerTop = 142;

constexpr const char* kChannelTexts[] = {"Ch 1", "Ch 2", "Ch 3", "Ch 4", "Ch 5", "Ch 6", "Ch 7", "Ch 8"};
constexpr const char* kFilterTitles[] = {"Filter 1 Properties", "Filter 2 Properties", "Filter 3 Properties",
                                         "Filter 4 Properties", "Filter 5 Properties", "Filter 6 Properties",
                                         "Filter 7 Properties", "Filter 8 Properties"};
constexpr const char* kCrossoverTitles[] = {"Crossover Filter 1", "Crossover Filter 2"};

// A channel row at the place of its channel number (Ch 1 at the top).
void AddChannelRow(std::vector<ControlSpec>& out, const id::ChannelRow& row, bool first) {
    const int y = kRowTop + kRowPitch * (row.label - 1);
    const int x = kChannelsX;
    out.push_back({kStaticId, K::Static, kChannelTexts[row.label - 1], {x + 5, y + 1, 18, 8}});
    out.push_back({row.radio, K::SkinRadioButton, "", {x + 24, y, 11, 10}, first ? s::GroupStart : 0u});
    out.push_back({row.check, K::SkinCheckBox, "", {x + 24, y, 11, 10}, s::Hidden});
    out.push_back({row.source, K::Static, "", {x + 37, y + 1, 77, 8}});
}

// A filter column with its three sliders, each read-out under its slider.
void AddFilterColumn(std::vector<ControlSpec>& out, const id::FilterColumn& column, int index) {
    const int x = kFiltersX + kColumnWidth * index;
    out.push_back({kStaticId, K::GroupBox, kFilterTitles[index], {x, 4, kColumnWidth - 1, 134}});
    out.push_back({column.enabled, K::CheckBox, "Enabled", {x + 6, 15, 50, 10}});
    out.push_back({column.type, K::ComboList, "", {x + 4, 27, kColumnWidth - 10, 60}});
    // Each read-out as wide as its caption, the slider centred over it.
    struct Sub {
        SliderIds ids;
        int left, width;
    };
    const Sub subs[] = {{{column.frequency, column.frequencyEdit, "Freq"}, 1, 25},
                        {{column.gain, column.gainEdit, "Gain"}, 26, 21},
                        {{column.quality, column.qualityEdit, "Q"}, 47, 18}};
    for (const Sub& sub : subs) {
        const SliderColumn shape{{0, 44, sub.width, 8},
                                 s::AlignCenter,
                                 {sub.width / 2 - 7, 54, 14, 60},
                                 s::Vertical,
                                 {0, 120, sub.width, 12}};
        AddSliderColumn(out, shape, sub.ids, x + sub.left);
    }
}

// A crossover group: switch, horizontal frequency slider with its read-out, order and pass mode.
void AddCrossover(std::vector<ControlSpec>& out, const id::CrossoverGroup& group, int index) {
    const int x = kFiltersX + 134 * index;
    const int y = kLowerTop;
    const ControlSpec specs[] = {
        {kStaticId, K::GroupBox, kCrossoverTitles[index], {x, y, 130, 72}},
        {group.enabled, K::CheckBox, "Enabled", {x + 6, y + 12, 50, 10}},
        {group.frequency, K::Slider, "", {x + 6, y + 27, 76, 13}},
        {kStaticId, K::Static, "Freq [Hz]", {x + 88, y + 14, 36, 8}},
        {group.frequencyEdit, K::ColorEdit, "", {x + 88, y + 27, 32, 12}},
        {kStaticId, K::Static, "Order", {x + 6, y + 46, 30, 8}},
        {group.order, K::ComboList, "", {x + 6, y + 55, 36, 40}},
        {kStaticId, K::Static, "Filter", {x + 48, y + 46, 30, 8}},
        {group.filter, K::ComboList, "", {x + 48, y + 55, 36, 40}},
        // Beside the stored frequency, where it plays (the design runs at 44.1 kHz, the amplifier at 49.5).
        {kStaticId, K::Static, "plays at", {x + 88, y + 46, 36, 8}},
        {group.playedEdit, K::ColorEdit, "", {x + 88, y + 55, 28, 12}},
        {kStaticId, K::Static, "Hz", {x + 118, y + 57, 10, 8}},
    };
    out.insert(out.end(), std::begin(specs), std::end(specs));
}

// A vertical limiter slider with its caption above and read-out and unit below.
constexpr SliderColumn kLimiterColumn{
    {0, 11, 46, 18}, s::AlignCenter | s::Multiline, {16, 31, 14, 48}, s::Vertical, {9, 83, 28, 12}};
void AddLimiterColumn(std::vector<ControlSpec>& out, const SliderIds& ids, const char* unit, int x) {
    AddSliderColumn(out, kLimiterColumn, ids, x, kLowerTop);
    out.push_back({kStaticId, K::Static, unit, {x + 9, kLowerTop + 97, 28, 8}, s::AlignCenter});
}

std::vector<ControlSpec> Controls() {
    std::vector<ControlSpec> out;
    out.push_back({kStaticId, K::GroupBox, "Channel", {kChannelsX, 4, kChannelsWidth, 246}});
    bool first = true;
    for (const id::ChannelRow& row : id::kRows) {
        AddChannelRow(out, row, first);
        first = false;
    }
    const ControlSpec buttons[] = {
        {id::AssignMultiple, K::SkinCheckBox, "Assign to multiple Ch.", {kChannelsX + 8, 174, 100, 16}},
        {id::DisableAll, K::SkinPushButton, "Disable All Filters", {kChannelsX + 8, 196, 100, 16}},
        // Reset well away from the others
        {id::ResetChannel, K::SkinPushButton, "Reset Channel", {kChannelsX + 8, 228, 100, 16}},
    };
    out.insert(out.end(), std::begin(buttons), std::end(buttons));

    for (int f = 0; f < 8; ++f)
        AddFilterColumn(out, id::kFilters[f], f);
    for (int x = 0; x < 2; ++x)
        AddCrossover(out, id::kCrossovers[x], x);
    // Under the crossovers: the filter files of room-measurement programs.
    const int fy = kLowerTop + 76;
    const ControlSpec filterText[] = {
        {kStaticId, K::GroupBox, "Filter Text File", {kFiltersX, fy, 264, 34}},
        {id::ImportFilters, K::SkinPushButton, "Import Filters...", {kFiltersX + 24, fy + 12, 100, 16}},
        {id::ExportFilters, K::SkinPushButton, "Export Filters...", {kFiltersX + 140, fy + 12, 100, 16}},
    };
    out.insert(out.end(), std::begin(filterText), std::end(filterText));

    const int vx = kFiltersX + 268;
    const ControlSpec volume[] = {
        {kStaticId, K::GroupBox, "Volume", {vx, kLowerTop, 104, 72}},
        {id::Volume, K::Slider, "", {vx + 6, kLowerTop + 14, 56, 13}},
        {id::VolumeEdit, K::ColorEdit, "", {vx + 66, kLowerTop + 14, 24, 12}},
        {kStaticId, K::Static, "dB", {vx + 92, kLowerTop + 16, 10, 8}},
        {id::InvertPhase, K::CheckBox, "Invert Phase", {vx + 6, kLowerTop + 34, 70, 10}},
        // The channel delay is carried but never offered.
        {kStaticId, K::Static, "Delay", {vx + 6, kLowerTop + 48, 24, 8}, s::Hidden},
        {id::Delay, K::Slider, "", {vx + 6, kLowerTop + 56, 40, 13}, s::Hidden},
        {id::DelayEdit, K::ColorEdit, "", {vx + 50, kLowerTop + 56, 20, 12}, s::Hidden},
        {kStaticId, K::Static, "ms", {vx + 50, kLowerTop + 48, 12, 8}, s::Hidden},
        {id::DelayCmEdit, K::ColorEdit, "", {vx + 74, kLowerTop + 56, 20, 12}, s::Hidden},
        {kStaticId, K::Static, "cm", {vx + 74, kLowerTop + 48, 12, 8}, s::Hidden},
    };
    out.insert(out.end(), std::begin(volume), std::end(volume));
    // Under the volume: the measurement of the channel (loaded or measured) and the auto EQ fitted to it.
    const ControlSpec measurement[] = {
        {kStaticId, K::GroupBox, "Measurement", {vx, fy, 104, 54}},
        {id::AutoEq, K::SkinPushButton, "Auto EQ...", {vx + 12, fy + 12, 80, 16}},
        {id::Measure, K::SkinPushButton, "Measure...", {vx + 12, fy + 32, 80, 16}},
    };
    out.insert(out.end(), std::begin(measurement), std::end(measurement));

    const int lx = vx + 108;
    out.push_back({kStaticId, K::GroupBox, "Limiter", {lx, kLowerTop, 662 - 2 - lx, 144}});
    AddLimiterColumn(out, {id::LimiterGain, id::LimiterGainEdit, "Gain"}, " [dB]", lx + 4);
    AddLimiterColumn(out, {id::ActivateLevel, id::ActivateLevelEdit, "Activate\n  Level"}, "[dB]", lx + 52);
    AddLimiterColumn(out, {id::DeactivateLevel, id::DeactivateLevelEdit, "Deactivate\n    Level"}, "[dB]",
                     lx + 100);
    const int ty = kLowerTop + 112;
    const ControlSpec times[] = {
        {kStaticId, K::Static, "Attacktime", {lx + 4, ty + 2, 50, 8}},
        {id::AttackEdit, K::ColorEdit, "", {lx + 58, ty, 26, 12}},
        {kStaticId, K::Static, "ms", {lx + 86, ty + 2, 12, 8}},
        {kStaticId, K::Static, "Releasetime", {lx + 4, ty + 18, 50, 8}},
        {id::ReleaseEdit, K::ColorEdit, "", {lx + 58, ty + 16, 26, 12}},
        {kStaticId, K::Static, "ms", {lx + 86, ty + 18, 12, 8}},
        {id::LimiterDisabled, K::CheckBox, "Disabled", {lx + 102, ty + 8, 56, 10}},
    };
    out.insert(out.end(), std::begin(times), std::end(times));
    return out;
}

} // namespace

const PageTemplate& OutputEQLayout() {
    static const std::vector<ControlSpec> controls = Controls();
    static const PageTemplate tmpl{103, "", 662, 290, controls};
    return tmpl;
}

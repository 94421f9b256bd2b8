// "Output Group" page: output gain and output delay of the eight channels,
// each column with its group selector under it. Both frames are generated
// from the id table: four columns per row, two rows, one column block per channel.
#include "pages/output/OutputGroupIds.h"

#include <vector>

namespace {

using K = ControlKind;
namespace s = style;
using namespace OutputGroupId;

constexpr int kFrameWidth = 322, kFrameHeight = 228;
constexpr int kFrameTop = 4;
constexpr int kGainFrameLeft = 6, kDelayFrameLeft = 334;
constexpr int kColumnPitch = 78, kRowPitch = 112;
constexpr int kPerRow = 4;
constexpr int kAlignFrameTop = kFrameTop + kFrameHeight + 4, kAlignButtonWidth = 100;

// Top left corner of column e inside a frame whose left edge is `frameLeft`.
struct Origin {
    int x;
    int y;
};
Origin ColumnOrigin(int frameLeft, int e) {
    return {frameLeft + 8 + kColumnPitch * (e % kPerRow), kFrameTop + 14 + kRowPitch * (e / kPerRow)};
}

// Every column: its name over the slider, the read-out beside the slider, the
// group letter under it.
constexpr SliderColumn kGainColumn{{0, 0, 70, 8}, 0, {6, 11, 14, 62}, s::Vertical, {26, 34, 34, 12}};
constexpr SliderColumn kDelayColumn{{0, 0, 70, 8}, 0, {6, 11, 14, 62}, s::Vertical, {26, 24, 34, 12}};
void AddColumn(std::vector<ControlSpec>& out, const SliderColumn& shape, Origin o, int e, int sliderId,
               int editId, int groupId) {
    AddSliderColumn(out, shape, {sliderId, editId, kChannelNames[e]}, o.x, o.y);
    out.push_back({kStaticId, K::Static, "Group", {o.x, o.y + 80, 26, 8}});
    out.push_back({groupId, K::ComboList, "", {o.x + 28, o.y + 78, 34, 110}});
}

std::vector<ControlSpec> Controls() {
    std::vector<ControlSpec> out;
    out.push_back(
        {kStaticId, K::GroupBox, "Output Gain", {kGainFrameLeft, kFrameTop, kFrameWidth, kFrameHeight}});
    for (int e = 0; e < kColumns; ++e) {
        const Origin o = ColumnOrigin(kGainFrameLeft, e);
        AddColumn(out, kGainColumn, o, e, kGain[e].slider, kGain[e].edit, kGain[e].group);
        out.push_back({kStaticId, K::Static, "[dB]", {o.x + 26, o.y + 48, 24, 8}});
    }
    out.push_back(
        {kStaticId, K::GroupBox, "Output Delay", {kDelayFrameLeft, kFrameTop, kFrameWidth, kFrameHeight}});
    for (int e = 0; e < kColumns; ++e) {
        const Origin o = ColumnOrigin(kDelayFrameLeft, e);
        AddColumn(out, kDelayColumn, o, e, kDelay[e].slider, kDelay[e].msEdit, kDelay[e].group);
        out.push_back({kDelay[e].cmEdit, K::ColorEdit, "", {o.x + 26, o.y + 40, 34, 12}, s::ReadOnly});
        out.push_back({kStaticId, K::Static, "[ms] / [cm]", {o.x + 26, o.y + 54, 46, 8}});
    }
    // Under the delays: the delays worked out from the speakers' distances.
    const int x = kDelayFrameLeft, y = kAlignFrameTop;
    out.push_back({kStaticId, K::GroupBox, "Time Alignment", {x, y, kFrameWidth, 32}});
    out.push_back({kStaticId, K::Static, "Delays from the speakers' distances", {x + 8, y + 15, 150, 8}});
    const int bx = x + kFrameWidth - kAlignButtonWidth - 8;
    out.push_back(
        {kTimeAlignment, K::SkinPushButton, "Time Alignment...", {bx, y + 12, kAlignButtonWidth, 16}});
    return out;
}

} // namespace

const PageTemplate& OutputGroupLayout() {
    static const std::vector<ControlSpec> controls = Controls();
    static const PageTemplate tmpl{179, "", 662, kAlignFrameTop + 32 + 4, controls};
    return tmpl;
}

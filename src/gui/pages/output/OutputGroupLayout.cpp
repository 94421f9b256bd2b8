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

// The parts every column shares: its name over the slider, the group letter under it.
void AddColumnFrame(std::vector<ControlSpec>& out, Origin o, int e, int sliderId, int groupId) {
    out.push_back({kStaticId, K::Static, kChannelNames[e], {o.x, o.y, 70, 8}});
    out.push_back({sliderId, K::Slider, "", {o.x + 6, o.y + 11, 14, 62}, s::Vertical});
    out.push_back({kStaticId, K::Static, "Group", {o.x, o.y + 80, 26, 8}});
    out.push_back({groupId, K::ComboList, "", {o.x + 28, o.y + 78, 34, 110}});
}

std::vector<ControlSpec> Controls() {
    std::vector<ControlSpec> out;
    out.push_back({kStaticId, K::GroupBox, "Output Gain", {kGainFrameLeft, kFrameTop, kFrameWidth, kFrameHeight}});
    for (int e = 0; e < kColumns; ++e) {
        const Origin o = ColumnOrigin(kGainFrameLeft, e);
        AddColumnFrame(out, o, e, kGain[e].slider, kGain[e].group);
        out.push_back({kGain[e].edit, K::ColorEdit, "", {o.x + 26, o.y + 34, 34, 12}});
        out.push_back({kStaticId, K::Static, "[dB]", {o.x + 26, o.y + 48, 24, 8}});
    }
    out.push_back(
        {kStaticId, K::GroupBox, "Output Delay", {kDelayFrameLeft, kFrameTop, kFrameWidth, kFrameHeight}});
    for (int e = 0; e < kColumns; ++e) {
        const Origin o = ColumnOrigin(kDelayFrameLeft, e);
        AddColumnFrame(out, o, e, kDelay[e].slider, kDelay[e].group);
        out.push_back({kDelay[e].msEdit, K::ColorEdit, "", {o.x + 26, o.y + 24, 34, 12}});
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

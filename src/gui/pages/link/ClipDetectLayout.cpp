// "Clip Detection" page: the on/off switch and one red/green indicator pair
// per amplifier, stage and channel (the green one shown, the red one hidden),
// generated from the page's id table: four stage columns side by side.
#include "pages/link/ClipDetectDlg.h"

#include <iterator>
#include <vector>

namespace {

using K = ControlKind;
namespace s = style;

constexpr int kGreenBitmap = 12003;
constexpr int kRedBitmap = 12002;

// A green and a red indicator at one place, the red one hidden.
void AddIndicator(std::vector<ControlSpec>& out, const ClipIndicator& ids, DlgRect at) {
    out.push_back({ids.greenId, K::Picture, "", at, 0, kGreenBitmap});
    out.push_back({ids.redId, K::Picture, "", at, s::Hidden, kRedBitmap});
}

std::vector<ControlSpec> Controls() {
    std::vector<ControlSpec> out{
        {ClipId::OnOff, K::SkinPushButton, "On/Off", {10, 8, 85, 16}},
        {ClipId::StateText, K::Static, "Clip Detection is OFF", {104, 12, 120, 8}},
    };
    const ClipIndicator amplifiers[] = {{ClipId::Amplifier1Green, ClipId::Amplifier1Red},
                                        {ClipId::Amplifier2Green, ClipId::Amplifier2Red}};
    const char* amplifierTexts[] = {"Amplifier 1 Clipping Status", "Amplifier 2 Clipping Status"};
    for (int a = 0; a < 2; ++a) {
        const int y = 36 + 16 * a;
        out.push_back({kStaticId, K::Static, amplifierTexts[a], {10, y + 1, 110, 8}});
        AddIndicator(out, amplifiers[a], {124, y, 11, 10});
    }
    for (int stage = 0; stage < CClipDetectDlg::kStageCount; ++stage) {
        const ClipStageColumn& column = kClipStages[stage];
        const int x = 10 + 160 * stage;
        out.push_back({kStaticId, K::GroupBox, column.caption, {x, 74, 150, 160}});
        const bool channels = stage >= CClipDetectDlg::SignalProcessing;
        const int rows = channels ? CClipDetectDlg::kChannelRows : CClipDetectDlg::kInputRows;
        for (int row = 0; row < rows; ++row) {
            const int y = 90 + 17 * row;
            out.push_back({kStaticId,
                           K::Static,
                           channels ? kClipChannelRows[row] : kClipInputRows[row],
                           {x + 10, y + 1, 90, 8}});
            AddIndicator(out, {column.first.greenId + row, column.first.redId + row}, {x + 120, y, 11, 10});
        }
    }
    return out;
}

} // namespace

const PageTemplate& ClipDetectLayout() {
    static const std::vector<ControlSpec> controls = Controls();
    static const PageTemplate tmpl{180, "", 662, 290, controls};
    return tmpl;
}

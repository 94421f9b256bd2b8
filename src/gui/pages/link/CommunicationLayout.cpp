// "Communication" page: target RAM slots, software update, the log, the port
// and the version read-outs. The two rows of slot buttons are one block,
// placed twice from the page's ids.
#include "pages/link/Communication.h"

#include <vector>

namespace {

using K = ControlKind;
namespace s = style;

// "Set 1" to "Set 5" and "Default Set" in a frame whose left edge is `x`.
void AddSlotRow(std::vector<ControlSpec>& out, const char* caption, int firstId, int x) {
    static const char* const kSetTexts[] = {"Set 1", "Set 2", "Set 3", "Set 4", "Set 5"};
    out.push_back({kStaticId, K::GroupBox, caption, {x, 6, 234, 36}});
    for (int i = 0; i < 5; ++i)
        out.push_back({firstId + i, K::SkinPushButton, kSetTexts[i], {x + 6 + 36 * i, 18, 30, 18}});
    out.push_back({firstId + 5, K::SkinPushButton, "Default Set", {x + 186, 18, 42, 18}});
}

std::vector<ControlSpec> Controls() {
    std::vector<ControlSpec> out;
    AddSlotRow(out, "Save Set In RAM To", CommId::SaveSet1, 6);
    AddSlotRow(out, "Load Set from RAM", CommId::LoadSet1, 258);
    const ControlSpec rest[] = {
        {kStaticId, K::GroupBox, "Software Update", {6, 48, 486, 36}},
        {CommId::ImagePath, K::ColorEdit, "", {18, 60, 268, 18}, s::ReadOnly},
        {CommId::SelectImage, K::SkinPushButton, "Select Image File", {293, 60, 60, 18}},
        {CommId::FlashFile, K::SkinPushButton, "Flash File", {391, 60, 60, 18}},
        // The share of the image sent, in the path field's place while an image is being flashed.
        {CommId::FlashProgress, K::Progress, "", {18, 60, 268, 18}, s::Hidden},

        {kStaticId, K::GroupBox, "Communication Log", {6, 90, 486, 126}},
        {CommId::Log, K::ListBox, "", {12, 102, 474, 90}, s::VScroll},
        {CommId::ShowStatus, K::SkinCheckBox, "Show Status Message", {10, 196, 94, 12}},
        {CommId::ShowError, K::SkinCheckBox, "Show Error Message", {104, 196, 94, 12}},
        {CommId::ShowTx, K::SkinCheckBox, "Show TX Message", {198, 196, 94, 12}},
        {CommId::ShowRx, K::SkinCheckBox, "Show RX Message", {292, 196, 94, 12}},
        {CommId::ClearLog, K::SkinPushButton, "Clear Communication Log", {382, 196, 105, 15}},

        {kStaticId, K::GroupBox, "Communication Interface", {510, 6, 126, 78}},
        {kStaticId, K::Static, "COM Port", {519, 25, 35, 8}},
        {CommId::PortList, K::ComboDropDown, "", {557, 23, 72, 12}, s::Sorted},
        {CommId::Refresh, K::SkinPushButton, "Refresh", {520, 60, 109, 18}},

        {kStaticId, K::GroupBox, "Version Information", {510, 90, 126, 127}},
        {kStaticId, K::Static, "Hardware Version", {520, 104, 57, 8}},
        {CommId::HardwareVersion, K::ColorEdit, "", {520, 119, 110, 14}, s::ReadOnly},
        {kStaticId, K::Static, "Software Version", {520, 149, 54, 8}},
        {CommId::SoftwareVersion, K::ColorEdit, "", {522, 162, 108, 14}, s::ReadOnly},
        {CommId::Update, K::SkinPushButton, "Update", {519, 191, 109, 18}},
    };
    out.insert(out.end(), std::begin(rest), std::end(rest));
    return out;
}

} // namespace

const PageTemplate& CommunicationLayout() {
    static const std::vector<ControlSpec> controls = Controls();
    static const PageTemplate tmpl{106, "", 662, 290, controls};
    return tmpl;
}

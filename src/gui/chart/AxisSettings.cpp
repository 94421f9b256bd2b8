/*
 * Edits the axes of a chart in a dialog that shows one axis at a time and works on copies. The
 * constructor copies every axis, builds the controls and then fills them through Load. Load and
 * Store translate in opposite directions between the copy at index_ and the controls, so a change
 * to one conversion needs the matching change in the other. WriteBack moves the copies into the
 * chart; until then the chart's own axes stay untouched.
 */
#include "chart/AxisSettings.h"

#include "chart/AxisSettingsIds.h"
#include "chart/Chart.h"
#include "chart/ColorControl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace {

namespace Id = AxisSettingsId;

// Tick counts and lengths a user can sensibly type.
constexpr int kMaxTickCount = 1000;
constexpr int kMaxTickLengthMm = 1000;

} // namespace

CAxisSettings::CAxisSettings(CChart& chart, int index, QWidget* parent)
    : CChartDialog(QStringLiteral("Axis Settings"), parent), chart_(chart), index_(index) {
    for (int i = 0; i < chart.AxisCount(); ++i)
        copies_.push_back(*chart.Axis(i));
    // An index outside the copies falls back to the first axis. With no axes at all index_ is
    // still 0 while copies_ is empty, which is why Load and Store test for that before indexing.
    if (index_ < 0 || index_ >= static_cast<int>(copies_.size()))
        index_ = 0;

    frame_ = MakeGroup(Id::Frame);
    auto* grid = new QGridLayout(frame_);
    grid->addWidget(new QLabel(QStringLiteral("Number of major ticks"), this), 0, 0);
    grid->addWidget(MakeEdit(Id::MajorCount), 0, 1);
    grid->addWidget(MakeCheck(Id::MajorAuto, QStringLiteral("Auto")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Major tick length (mm)"), this), 1, 0);
    grid->addWidget(MakeEdit(Id::MajorLength), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of minor ticks"), this), 2, 0);
    grid->addWidget(MakeEdit(Id::MinorCount), 2, 1);
    grid->addWidget(MakeCheck(Id::MinorAuto, QStringLiteral("Auto")), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Minor tick length (mm)"), this), 3, 0);
    grid->addWidget(MakeEdit(Id::MinorLength), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Range minimum"), this), 4, 0);
    grid->addWidget(MakeEdit(Id::RangeMin), 4, 1);
    grid->addWidget(MakeCheck(Id::RangeAuto, QStringLiteral("Auto")), 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("Range maximum"), this), 5, 0);
    grid->addWidget(MakeEdit(Id::RangeMax), 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Title"), this), 6, 0);
    grid->addWidget(MakeEdit(Id::Title), 6, 1, 1, 2);
    // The lambda looks up index_ each time it is called, so the same button serves whichever axis
    // is current. The reference it returns stays valid because copies_ is not resized after the
    // constructor's loop.
    AddFontChooser(
        grid, 7, QStringLiteral("Title font"), Id::TitleFontText, Id::TitleFontButton,
        [this]() -> CFontDescription& { return copies_[static_cast<std::size_t>(index_)].titleFont; });
    grid->addWidget(new QLabel(QStringLiteral("Title colour"), this), 8, 0);
    grid->addWidget(MakeSwatch(Id::TitleColor), 8, 1);
    AddFontChooser(
        grid, 9, QStringLiteral("Label font"), Id::LabelFontText, Id::LabelFontButton,
        [this]() -> CFontDescription& { return copies_[static_cast<std::size_t>(index_)].labelFont; });
    grid->addWidget(new QLabel(QStringLiteral("Label colour"), this), 10, 0);
    grid->addWidget(MakeSwatch(Id::LabelColor), 10, 1);

    // Typing a value means it is no longer automatic.
    const std::pair<int, int> typedClears[] = {{Id::MajorCount, Id::MajorAuto},
                                               {Id::MinorCount, Id::MinorAuto},
                                               {Id::RangeMin, Id::RangeAuto},
                                               {Id::RangeMax, Id::RangeAuto}};
    // textEdited is emitted for typing but not for setText, so text set by the program does not
    // clear an Auto box. Both range fields clear the one box they share.
    for (const auto& [edit, box] : typedClears)
        connect(Control<QLineEdit>(edit), &QLineEdit::textEdited, this,
                [this, box = box] { SetChecked(box, false); });

    FinishSteppingLayout(frame_, Id::Previous, Id::Next,
                         [this](int delta) { StepThrough(index_, static_cast<int>(copies_.size()), delta); });
    // Must come after all controls exist, since Load looks them up by id. A virtual call made in a
    // constructor runs this class's own version.
    Load();
}

void CAxisSettings::Load() {
    if (copies_.empty()) { // a chart without axes: nothing to edit
        frame_->setEnabled(false);
        Control(Id::Previous)->setEnabled(false);
        Control(Id::Next)->setEnabled(false);
        return;
    }
    const CAxis& a = copies_[static_cast<std::size_t>(index_)];
    frame_->setTitle(QStringLiteral("Axis %1 of %2, (%3)")
                         .arg(index_ + 1)
                         .arg(chart_.AxisCount())
                         .arg(CAxis::LocationWord(a.location)));
    // The field counts ticks including both ends, while majorTicks holds the intervals between
    // them, with a minus sign for automatic. The default -4 therefore shows as 5 with Auto
    // checked.
    SetInt(Id::MajorCount, std::abs(a.majorTicks) + 1);
    SetChecked(Id::MajorAuto, a.majorTicks < 0);
    // Lengths are held in tenths of a millimetre: 20 shows as 2, and Store multiplies by 10 again.
    SetInt(Id::MajorLength, a.majorTickLength / 10);
    SetInt(Id::MinorCount, std::abs(a.minorTicks));
    SetChecked(Id::MinorAuto, a.minorTicks < 0);
    SetInt(Id::MinorLength, a.minorTickLength / 10);
    SetFloat(Id::RangeMin, a.rangeMin);
    SetFloat(Id::RangeMax, a.rangeMax);
    SetChecked(Id::RangeAuto, !a.userRange);
    Control<QLineEdit>(Id::Title)->setText(a.title);
    RefreshFontText(Id::TitleFontText, a.titleFont);
    RefreshFontText(Id::LabelFontText, a.labelFont);
    Control<CColorControl>(Id::TitleColor)->SetColor(a.titleColor);
    Control<CColorControl>(Id::LabelColor)->SetColor(a.color);
}

// Reads every field before changing the copy, so a field that fails to read returns false with the
// copy exactly as it was.
bool CAxisSettings::Store() {
    if (copies_.empty())
        return true;
    const std::optional<int> major = ReadInt(Id::MajorCount, -kMaxTickCount, kMaxTickCount);
    if (!major)
        return false;
    const std::optional<int> majorLength = ReadInt(Id::MajorLength, 0, kMaxTickLengthMm);
    if (!majorLength)
        return false;
    const std::optional<int> minor = ReadInt(Id::MinorCount, -kMaxTickCount, kMaxTickCount);
    if (!minor)
        return false;
    const std::optional<int> minorLength = ReadInt(Id::MinorLength, 0, kMaxTickLengthMm);
    if (!minorLength)
        return false;
    const bool automatic = IsChecked(Id::RangeAuto);
    std::optional<float> low, high;
    // With Auto checked the two range fields are not read, so their text cannot make Store fail.
    // Otherwise the maximum is read only once the minimum has been accepted.
    if (!automatic) {
        if (!(low = ReadFloat(Id::RangeMin)) || !(high = ReadFloat(Id::RangeMax)))
            return false;
    }

    CAxis& a = copies_[static_cast<std::size_t>(index_)];
    // Reverses Load's conversion: 5 typed ticks become 4 intervals, kept as -4 with Auto checked
    // and as 4 without it.
    const int majorMagnitude = std::abs(*major - 1);
    a.majorTicks = IsChecked(Id::MajorAuto) ? -majorMagnitude : majorMagnitude;
    a.majorTickLength = *majorLength * 10;
    const int minorMagnitude = std::abs(*minor);
    a.minorTicks = IsChecked(Id::MinorAuto) ? -minorMagnitude : minorMagnitude;
    a.minorTickLength = *minorLength * 10;
    if (automatic) {
        // Only the flag changes here; rangeMin and rangeMax keep their former numbers.
        a.userRange = false;
    } else {
        a.SetUserRange(*low, *high);
    }
    a.title = Control<QLineEdit>(Id::Title)->text();
    a.titleColor = Control<CColorControl>(Id::TitleColor)->GetColor();
    a.color = Control<CColorControl>(Id::LabelColor)->GetColor();
    return true;
}

// Covers every axis, not just the one on display, because edits may have been stored in several
// copies. The second bound keeps the index valid should the chart hold fewer axes than were
// copied.
void CAxisSettings::WriteBack() {
    for (int i = 0; i < static_cast<int>(copies_.size()) && i < chart_.AxisCount(); ++i) {
        CAxis& target = *chart_.Axis(i);
        const int lineWidth = target.lineWidth; // the dialog does not edit the pen width
        // Assigns the whole axis, so settings without a control here, such as the location and the
        // logarithmic flag, return to what they were when the dialog was built.
        target = copies_[static_cast<std::size_t>(i)];
        target.lineWidth = lineWidth;
    }
}

#include "chart/AxisSettings.h"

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

enum : int {
    kFrame = 11022,
    kMajorCount = 11023,
    kMinorCount = 11024,
    kMajorAuto = 11025,
    kMinorAuto = 11026,
    kRangeAuto = 11027,
    kRangeMax = 11028,
    kRangeMin = 11029,
    kTitle = 11030,
    kTitleFontButton = 11031,
    kTitleColor = 11032,
    kLabelColor = 11033,
    kMajorLength = 11034,
    kMinorLength = 11035,
    kLabelFontButton = 11037,
    kTitleFontText = 11017,
    kLabelFontText = 11018,
    kPrevious = 11020,
    kNext = 11021,
};

// Tick counts and lengths a user can sensibly type.
constexpr int kMaxTickCount = 1000;
constexpr int kMaxTickLengthMm = 1000;

} // namespace

CAxisSettings::CAxisSettings(CChart& chart, int index, QWidget* parent)
    : CChartDialog(QStringLiteral("Axis Settings"), parent), m_chart(chart), m_index(index) {
    for (int i = 0; i < chart.AxisCount(); ++i)
        m_copies.push_back(*chart.Axis(i));
    if (m_index < 0 || m_index >= static_cast<int>(m_copies.size()))
        m_index = 0;

    m_frame = MakeGroup(kFrame);
    auto* grid = new QGridLayout(m_frame);
    grid->addWidget(new QLabel(QStringLiteral("Number of major ticks"), this), 0, 0);
    grid->addWidget(MakeEdit(kMajorCount), 0, 1);
    grid->addWidget(MakeCheck(kMajorAuto, QStringLiteral("Auto")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Major tick length (mm)"), this), 1, 0);
    grid->addWidget(MakeEdit(kMajorLength), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of minor ticks"), this), 2, 0);
    grid->addWidget(MakeEdit(kMinorCount), 2, 1);
    grid->addWidget(MakeCheck(kMinorAuto, QStringLiteral("Auto")), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Minor tick length (mm)"), this), 3, 0);
    grid->addWidget(MakeEdit(kMinorLength), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Range minimum"), this), 4, 0);
    grid->addWidget(MakeEdit(kRangeMin), 4, 1);
    grid->addWidget(MakeCheck(kRangeAuto, QStringLiteral("Auto")), 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("Range maximum"), this), 5, 0);
    grid->addWidget(MakeEdit(kRangeMax), 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Title"), this), 6, 0);
    grid->addWidget(MakeEdit(kTitle), 6, 1, 1, 2);
    AddFontChooser(
        grid, 7, QStringLiteral("Title font"), kTitleFontText, kTitleFontButton,
        [this]() -> CFontDescription& { return m_copies[static_cast<std::size_t>(m_index)].titleFont; });
    grid->addWidget(new QLabel(QStringLiteral("Title colour"), this), 8, 0);
    grid->addWidget(MakeSwatch(kTitleColor), 8, 1);
    AddFontChooser(
        grid, 9, QStringLiteral("Label font"), kLabelFontText, kLabelFontButton,
        [this]() -> CFontDescription& { return m_copies[static_cast<std::size_t>(m_index)].labelFont; });
    grid->addWidget(new QLabel(QStringLiteral("Label colour"), this), 10, 0);
    grid->addWidget(MakeSwatch(kLabelColor), 10, 1);

    // Typing a value means it is no longer automatic.
    const std::pair<int, int> typedClears[] = {{kMajorCount, kMajorAuto},
                                               {kMinorCount, kMinorAuto},
                                               {kRangeMin, kRangeAuto},
                                               {kRangeMax, kRangeAuto}};
    for (const auto& [edit, box] : typedClears)
        connect(Control<QLineEdit>(edit), &QLineEdit::textEdited, this,
                [this, box = box] { SetChecked(box, false); });

    FinishSteppingLayout(m_frame, kPrevious, kNext, [this](int delta) {
        StepThrough(m_index, static_cast<int>(m_copies.size()), delta);
    });
    Load();
}

void CAxisSettings::Load() {
    if (m_copies.empty()) { // a chart without axes: nothing to edit
        m_frame->setEnabled(false);
        Control(kPrevious)->setEnabled(false);
        Control(kNext)->setEnabled(false);
        return;
    }
    const CAxis& a = m_copies[static_cast<std::size_t>(m_index)];
    m_frame->setTitle(QStringLiteral("Axis %1 of %2, (%3)")
                          .arg(m_index + 1)
                          .arg(m_chart.AxisCount())
                          .arg(CAxis::LocationWord(a.location)));
    SetInt(kMajorCount, std::abs(a.majorTicks) + 1);
    SetChecked(kMajorAuto, a.majorTicks < 0);
    SetInt(kMajorLength, a.majorTickLength / 10);
    SetInt(kMinorCount, std::abs(a.minorTicks));
    SetChecked(kMinorAuto, a.minorTicks < 0);
    SetInt(kMinorLength, a.minorTickLength / 10);
    SetFloat(kRangeMin, a.rangeMin);
    SetFloat(kRangeMax, a.rangeMax);
    SetChecked(kRangeAuto, !a.userRange);
    Control<QLineEdit>(kTitle)->setText(a.title);
    RefreshFontText(kTitleFontText, a.titleFont);
    RefreshFontText(kLabelFontText, a.labelFont);
    Control<CColorControl>(kTitleColor)->SetColor(a.titleColor);
    Control<CColorControl>(kLabelColor)->SetColor(a.color);
}

bool CAxisSettings::Store() {
    if (m_copies.empty())
        return true;
    const std::optional<int> major = ReadInt(kMajorCount, -kMaxTickCount, kMaxTickCount);
    if (!major)
        return false;
    const std::optional<int> majorLength = ReadInt(kMajorLength, 0, kMaxTickLengthMm);
    if (!majorLength)
        return false;
    const std::optional<int> minor = ReadInt(kMinorCount, -kMaxTickCount, kMaxTickCount);
    if (!minor)
        return false;
    const std::optional<int> minorLength = ReadInt(kMinorLength, 0, kMaxTickLengthMm);
    if (!minorLength)
        return false;
    const bool automatic = IsChecked(kRangeAuto);
    std::optional<float> low, high;
    if (!automatic) {
        if (!(low = ReadFloat(kRangeMin)) || !(high = ReadFloat(kRangeMax)))
            return false;
    }

    CAxis& a = m_copies[static_cast<std::size_t>(m_index)];
    const int majorMagnitude = std::abs(*major - 1);
    a.majorTicks = IsChecked(kMajorAuto) ? -majorMagnitude : majorMagnitude;
    a.majorTickLength = *majorLength * 10;
    const int minorMagnitude = std::abs(*minor);
    a.minorTicks = IsChecked(kMinorAuto) ? -minorMagnitude : minorMagnitude;
    a.minorTickLength = *minorLength * 10;
    if (automatic) {
        a.userRange = false;
    } else {
        a.SetUserRange(*low, *high);
    }
    a.title = Control<QLineEdit>(kTitle)->text();
    a.titleColor = Control<CColorControl>(kTitleColor)->GetColor();
    a.color = Control<CColorControl>(kLabelColor)->GetColor();
    return true;
}

void CAxisSettings::WriteBack() {
    for (int i = 0; i < static_cast<int>(m_copies.size()) && i < m_chart.AxisCount(); ++i) {
        CAxis& target = *m_chart.Axis(i);
        const int lineWidth = target.lineWidth; // the dialog does not edit the pen width
        target = m_copies[static_cast<std::size_t>(i)];
        target.lineWidth = lineWidth;
    }
}

/*
 * Shows a chart's title, colours, grids and axis ranges for editing and puts them back in one go.
 * The constructor builds three groups of controls and then calls Load, which copies the chart's
 * values into them; the title font has no control that holds it, so it lives in titleFont_
 * meanwhile. Store first reads every number it needs and gives up if one is refused, then writes
 * all settings straight to the chart and its axes. Either axis may be absent, and both methods
 * then pass over its range.
 */
#include "chart/PlotSettingsDialog.h"

#include "chart/ColorControl.h"
#include "chart/PlotSettingsIds.h"
#include "chart/XYChart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace Id = PlotSettingsId;

CPlotSettingsDialog::CPlotSettingsDialog(CXYChart& chart, QWidget* parent)
    : CChartDialog(QStringLiteral("XY Plot Settings"), parent), chart_(chart) {
    auto* gridBox = new QGroupBox(QStringLiteral("Grids"), this);
    auto* grids = new QGridLayout(gridBox);
    grids->addWidget(MakeCheck(Id::MajorHorizontal, QStringLiteral("Major horizontal")), 0, 0);
    grids->addWidget(MakeCheck(Id::MajorVertical, QStringLiteral("Major vertical")), 1, 0);
    grids->addWidget(MakeCheck(Id::MinorHorizontal, QStringLiteral("Minor horizontal")), 0, 1);
    grids->addWidget(MakeCheck(Id::MinorVertical, QStringLiteral("Minor vertical")), 1, 1);
    grids->addWidget(new QLabel(QStringLiteral("Major colour"), this), 2, 0);
    grids->addWidget(MakeSwatch(Id::MajorColor), 2, 1);
    grids->addWidget(new QLabel(QStringLiteral("Minor colour"), this), 3, 0);
    grids->addWidget(MakeSwatch(Id::MinorColor), 3, 1);
    grids->addWidget(new QLabel(QStringLiteral("Major size"), this), 4, 0);
    grids->addWidget(MakeEdit(Id::MajorSize), 4, 1);
    grids->addWidget(new QLabel(QStringLiteral("Minor size"), this), 5, 0);
    grids->addWidget(MakeEdit(Id::MinorSize), 5, 1);
    grids->addWidget(new QLabel(QStringLiteral("Major style"), this), 6, 0);
    grids->addWidget(MakeCombo(Id::MajorStyle, LineStyleItems()), 6, 1);
    grids->addWidget(new QLabel(QStringLiteral("Minor style"), this), 7, 0);
    grids->addWidget(MakeCombo(Id::MinorStyle, LineStyleItems()), 7, 1);

    auto* titleBox = new QGroupBox(QStringLiteral("Title and colours"), this);
    auto* titles = new QGridLayout(titleBox);
    titles->addWidget(new QLabel(QStringLiteral("Title"), this), 0, 0);
    titles->addWidget(MakeEdit(Id::Title), 0, 1, 1, 2);
    // The chooser is handed titleFont_, the dialog's own copy, by reference; the chart's font
    // changes when Store assigns the copy back.
    AddFontChooser(titles, 1, QStringLiteral("Title font"), Id::TitleFontText, Id::TitleFontButton,
                   [this]() -> CFontDescription& { return titleFont_; });
    titles->addWidget(new QLabel(QStringLiteral("Title colour"), this), 2, 0);
    titles->addWidget(MakeSwatch(Id::TitleColor), 2, 1);
    titles->addWidget(new QLabel(QStringLiteral("Background"), this), 3, 0);
    titles->addWidget(MakeSwatch(Id::Background), 3, 1);
    titles->addWidget(new QLabel(QStringLiteral("Border"), this), 4, 0);
    titles->addWidget(MakeSwatch(Id::Border), 4, 1);

    auto* rangeBox = new QGroupBox(QStringLiteral("Ranges"), this);
    auto* ranges = new QGridLayout(rangeBox);
    ranges->addWidget(new QLabel(QStringLiteral("Minimum"), this), 0, 1);
    ranges->addWidget(new QLabel(QStringLiteral("Maximum"), this), 0, 2);
    ranges->addWidget(new QLabel(QStringLiteral("X"), this), 1, 0);
    ranges->addWidget(MakeEdit(Id::XMin), 1, 1);
    ranges->addWidget(MakeEdit(Id::XMax), 1, 2);
    ranges->addWidget(MakeCheck(Id::XAuto, QStringLiteral("Auto")), 1, 3);
    ranges->addWidget(new QLabel(QStringLiteral("Y"), this), 2, 0);
    ranges->addWidget(MakeEdit(Id::YMin), 2, 1);
    ranges->addWidget(MakeEdit(Id::YMax), 2, 2);
    ranges->addWidget(MakeCheck(Id::YAuto, QStringLiteral("Auto")), 2, 3);
    // Typing a range means the range is no longer automatic.
    for (int id : {Id::XMin, Id::XMax})
        connect(Control<QLineEdit>(id), &QLineEdit::textEdited, this,
                [this] { SetChecked(Id::XAuto, false); });
    // QLineEdit sends textEdited for the user's typing but not for setText, which is why this
    // signal is used: text set by the program does not switch "Auto" off.
    for (int id : {Id::YMin, Id::YMax})
        connect(Control<QLineEdit>(id), &QLineEdit::textEdited, this,
                [this] { SetChecked(Id::YAuto, false); });

    auto* content = new QGridLayout;
    content->addWidget(gridBox, 0, 0, 2, 1);
    content->addWidget(titleBox, 0, 1);
    content->addWidget(rangeBox, 1, 1);
    FinishLayout(content);
    // Comes last because Load looks up the controls by id and needs all of them to exist.
    Load();
}

void CPlotSettingsDialog::Load() {
    const CXYChart& c = chart_;
    SetChecked(Id::MajorHorizontal, c.majorHorizontalGrids);
    SetChecked(Id::MajorVertical, c.majorVerticalGrids);
    SetChecked(Id::MinorHorizontal, c.minorHorizontalGrids);
    SetChecked(Id::MinorVertical, c.minorVerticalGrids);
    Control<CColorControl>(Id::MajorColor)->SetColor(c.majorGridColor);
    Control<CColorControl>(Id::MinorColor)->SetColor(c.minorGridColor);
    SetInt(Id::MajorSize, c.majorGridWidth);
    SetInt(Id::MinorSize, c.minorGridWidth);
    Control<QComboBox>(Id::MajorStyle)->setCurrentIndex(c.majorGridStyle);
    Control<QComboBox>(Id::MinorStyle)->setCurrentIndex(c.minorGridStyle);
    Control<QLineEdit>(Id::Title)->setText(c.title);
    // The copy is taken before the description is refreshed, since the text is made from
    // titleFont_ and not from the chart.
    titleFont_ = c.titleFont;
    RefreshFontText(Id::TitleFontText, titleFont_);
    Control<CColorControl>(Id::TitleColor)->SetColor(c.titleColor);
    Control<CColorControl>(Id::Background)->SetColor(c.plotBackgroundColor);
    Control<CColorControl>(Id::Border)->SetColor(c.frameColor);

    // The ranges the chart would plot now.
    chart_.SetupRanges();
    // Fills one axis' two limits and its "Auto" box. Without that axis the three controls are
    // disabled and keep what they held, and Store leaves them unread.
    auto range = [this](const CAxis* axis, int minId, int maxId, int autoId) {
        for (int id : {minId, maxId, autoId})
            Control(id)->setEnabled(axis != nullptr);
        if (axis == nullptr)
            return;
        SetFloat(minId, axis->rangeMin);
        SetFloat(maxId, axis->rangeMax);
        // The box is the inverse of the axis' flag: a range set by the user shows "Auto"
        // unchecked, and the limits shown are then the user's own.
        SetChecked(autoId, !axis->userRange);
    };
    range(c.XAxis(), Id::XMin, Id::XMax, Id::XAuto);
    range(c.YAxis(), Id::YMin, Id::YMax, Id::YAuto);
}

bool CPlotSettingsDialog::Store() {
    // Everything that can be refused is read before the first assignment to the chart, so a return
    // of false leaves the chart untouched.
    const std::optional<int> majorSize = ReadInt(Id::MajorSize, 0, 1000);
    if (!majorSize)
        return false;
    const std::optional<int> minorSize = ReadInt(Id::MinorSize, 0, 1000);
    if (!minorSize)
        return false;
    // Limits are kept as X minimum, X maximum, Y minimum, Y maximum. Halving the position gives
    // the axis: 0 and 1 belong to axes[0], 2 and 3 to axes[1].
    std::optional<float> values[4];
    const int rangeIds[4] = {Id::XMin, Id::XMax, Id::YMin, Id::YMax};
    CAxis* axes[2] = {chart_.XAxis(), chart_.YAxis()};
    for (int i = 0; i < 4; ++i) {
        // An absent axis leaves its two values empty. That is no error, because the loop at the
        // end skips the same axis before it would use them.
        if (axes[i / 2] == nullptr)
            continue;
        // The limits are read even when "Auto" is checked, so they must hold valid numbers in that
        // case too, although they are then not used.
        values[i] = ReadFloat(rangeIds[i]);
        if (!values[i])
            return false;
    }

    CXYChart& c = chart_;
    c.majorHorizontalGrids = IsChecked(Id::MajorHorizontal);
    c.majorVerticalGrids = IsChecked(Id::MajorVertical);
    c.minorHorizontalGrids = IsChecked(Id::MinorHorizontal);
    c.minorVerticalGrids = IsChecked(Id::MinorVertical);
    c.majorGridColor = Control<CColorControl>(Id::MajorColor)->GetColor();
    c.minorGridColor = Control<CColorControl>(Id::MinorColor)->GetColor();
    c.majorGridWidth = *majorSize;
    c.minorGridWidth = *minorSize;
    c.majorGridStyle = Control<QComboBox>(Id::MajorStyle)->currentIndex();
    c.minorGridStyle = Control<QComboBox>(Id::MinorStyle)->currentIndex();
    c.title = Control<QLineEdit>(Id::Title)->text();
    // Takes over the copy, with whatever the font chooser did to it.
    c.titleFont = titleFont_;
    c.titleColor = Control<CColorControl>(Id::TitleColor)->GetColor();
    c.plotBackgroundColor = Control<CColorControl>(Id::Background)->GetColor();
    c.frameColor = Control<CColorControl>(Id::Border)->GetColor();
    const int autoIds[2] = {Id::XAuto, Id::YAuto};
    for (int i = 0; i < 2; ++i) {
        CAxis* axis = axes[i];
        if (axis == nullptr)
            continue;
        if (IsChecked(autoIds[i])) {
            // Only the flag changes here; the limits themselves are worked out from the data when
            // the chart next sets up its ranges.
            axis->userRange = false;
        } else {
            // Both values are present at this point: the reading loop has returned already if one
            // of an existing axis was refused. For Y, i is 1, which picks values[2] and values[3].
            axis->SetUserRange(*values[2 * i], *values[2 * i + 1]);
        }
    }
    return true;
}

#include "ui/PlotDlg.h"

#include "app/BlockBuilder.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "chart/ChartPrompt.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "dsp/CurveText.h"
#include "ui/Background.h"
#include "ui/FileChooser.h"
#include "ui/FileFilters.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/SonalisView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHideEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <sstream>

namespace {

// The chart ends a little left of the level controls (dialog units).
constexpr int kChartRightDlu = 376;

// The key of the curve the model hands over.
constexpr const char* kResponseKey = "response";

constexpr const char* kSumKey = "sum";
constexpr const char* kReferencePrefix = "ref/";

// Level, phase and group delay of (h, ht) into the curve, on the grid `hz`.
void FillCurve(PlotCurve& curve, std::span<const double> hz, std::span<const sonalis::Complex> h,
               std::span<const sonalis::Complex> ht) {
    const std::size_t n = hz.size();
    curve.hz.assign(hz.begin(), hz.end());
    curve.magnitudeDb.resize(n);
    curve.phaseDeg.resize(n);
    curve.groupDelayMs.resize(n);
    sonalis::MagnitudeDb(h, curve.magnitudeDb);
    sonalis::PhaseDeg(h, curve.phaseDeg);
    sonalis::GroupDelayMs(h, ht, curve.groupDelayMs);
}

// The chart's colour and font choosers and its validation messages ask
// through the program's prompt, like every other question of the program.
class ProgramPrompt final : public IChartPrompt {
public:
    std::optional<QColor> ChooseColor(QWidget*, const QColor& initial) override {
        return Prompt().chooseColor(initial);
    }
    std::optional<CFontDescription> ChooseFont(QWidget*, const CFontDescription& initial) override {
        const std::optional<QFont> chosen = Prompt().chooseFont(PointSizedFont(initial));
        if (!chosen)
            return std::nullopt;
        return DescribePointSizedFont(*chosen, initial.size);
    }
    void ShowInvalid(QWidget*, const QString& message) override {
        Prompt().message(IPrompt::Icon::Warning, message, IPrompt::Buttons::Ok);
    }
};

CFontDescription BoldArial(int size) {
    return CFontDescription{QStringLiteral("Arial"), size, 700};
}

} // namespace

CPlotDlg::CPlotDlg(QWidget* parent) : QDialog(parent) {
    static ProgramPrompt prompt;
    SetChartPrompt(&prompt);

    // paintEvent covers every pixel (the background, then the chart over it), so Qt need
    // not fill the window first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const PageTemplate& tmpl = FindTemplate(kTemplateId);
    setWindowTitle(QString::fromUtf8(tmpl.caption));
    templateSize_ = TemplatePixelSize(tmpl);
    resize(templateSize_);
    setMinimumSize(DluToPixelsX(kMinimumWidthDlu), DluToPixelsY(kMinimumHeightDlu));
    controls_.build(tmpl, this);
    for (const auto& [id, widget] : controls_.all())
        anchored_.emplace_back(widget, widget->pos());

    if (auto* slider = control<CBitmapSlider>(PlotId::LevelSlider)) {
        slider->SetControlId(PlotId::LevelSlider);
        slider->SetVertical(true);
        slider->SetBitmapChannel(BitmapId::ChannelVertical);
        slider->SetBitmapThumb(BitmapId::ThumbVertical);
        slider->SetRange(-10, 10);
        slider->SetPos(1);
        // Dragging applies the preset as it goes; keys and the wheel move the slider with `moved` alone.
        connect(slider, &CBitmapSlider::moving, this, &CPlotDlg::ApplyLevelPreset, Qt::QueuedConnection);
        connect(slider, &CBitmapSlider::moved, this, &CPlotDlg::ApplyLevelPreset, Qt::QueuedConnection);
    }
    for (int id : {PlotId::MaxEdit, PlotId::MinEdit}) {
        auto* edit = control<QLineEdit>(id);
        if (edit == nullptr)
            continue;
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Text, Qt::black);
        colours.setColor(QPalette::Base, Qt::white);
        edit->setPalette(colours);
        edit->setText(QString::number(id == PlotId::MaxEdit ? levelMax_ : levelMin_));
    }
    if (auto* set = control<QPushButton>(PlotId::Set))
        connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
    if (auto* viewCombo = control<QComboBox>(PlotId::View)) {
        viewCombo->addItems(
            {QStringLiteral("Magnitude"), QStringLiteral("Phase"), QStringLiteral("Group Delay")});
        connect(viewCombo, &QComboBox::currentIndexChanged, this,
                [this](int index) { SetView(static_cast<PlotView>(std::clamp(index, 0, 2))); });
    }
    // Ticking a channel, the sum or the input EQ redraws the output tab's curves.
    for (int id = PlotId::Channel1; id <= PlotId::InputEq; ++id)
        if (auto* box = control<QCheckBox>(id))
            connect(box, &QCheckBox::toggled, this, [this] {
                if (ShowsOutput())
                    ShowOutputCurves();
            });
    if (auto* keep = control<QPushButton>(PlotId::KeepReference))
        connect(keep, &QPushButton::clicked, this, [this] { KeepReference(); });
    if (auto* clear = control<QPushButton>(PlotId::ClearReference))
        connect(clear, &QPushButton::clicked, this, [this] { ClearReference(); });
    grid_.Assign(sonalis::CurveFrequencies());
    for (auto* buffer : {&h_, &ht_, &sumH_, &sumHt_})
        buffer->resize(grid_.size());
    EnableShowControls();

    if (auto* view = qobject_cast<CSonalisView*>(parent))
        app_ = &view->app();
    curves_.SetObserver([this] { SyncChart(); });
    SetUpChart();
}

CPlotDlg::~CPlotDlg() {
    // Closing the program with the window open keeps its place for the next start.
    if (isVisible())
        SavePlacement();
}

std::pair<int, int> CPlotDlg::LevelPreset(int i) {
    const int level = 5 + 5 * std::clamp(i, 0, kPresetCount - 1);
    return {level, -level};
}

QRect CPlotDlg::chartArea() const {
    const int strip = templateSize_.width() - DluToPixelsX(kChartRightDlu);
    return QRect(0, 0, std::max(0, width() - strip), height());
}

void CPlotDlg::SetUpChart() {
    chart_.titleFont = BoldArial(14);
    chart_.majorHorizontalGrids = true;
    chart_.majorVerticalGrids = true;
    chart_.minorVerticalGrids = true;
    chart_.title = chartTitle_;

    auto fixed = [this](int location, int low, int high, int ticks, const char* title, int titleSize) {
        CAxis* axis = chart_.AddAxis(location);
        axis->SetUserRange(low, high);
        axis->majorTicks = ticks;
        axis->title = QString::fromUtf8(title);
        axis->titleFont = BoldArial(titleSize);
        return axis;
    };
    fixed(kAxisLeft, levelMin_, levelMax_, 3, "dB", 10);
    // The frequency axis is logarithmic, as the curves' points are spaced.
    fixed(kAxisBottom, freqMin_, freqMax_, 9, "Frequency (Hz)", 12)->SetLogarithmic(true);
    SetUpLevelAxis();
}

void CPlotDlg::SetUpLevelAxis() {
    CAxis* axis = chart_.AxisAt(kAxisLeft);
    if (axis == nullptr)
        return;
    switch (view_) {
    case PlotView::Magnitude:
        axis->SetUserRange(levelMin_, levelMax_);
        axis->majorTicks = 3;
        axis->title = QStringLiteral("dB");
        break;
    case PlotView::Phase:
        axis->SetUserRange(-180, 180);
        axis->majorTicks = 3; // every 90 degrees
        axis->title = QStringLiteral("Phase (deg)");
        break;
    case PlotView::GroupDelay: {
        // Whole milliseconds around the delays drawn, from 0 up.
        double low = 0.0;
        double high = 1.0;
        for (int slot = 0; slot < chart_.DataCount(); ++slot) {
            const CChartData* values = chart_.Data(slot);
            for (int k = 0; values != nullptr && k < values->PointCount(); ++k) {
                low = std::min(low, std::floor(values->Y(k)));
                high = std::max(high, std::ceil(values->Y(k)));
            }
        }
        axis->SetUserRange(low, std::max(high, low + 1.0));
        axis->majorTicks = 3;
        axis->title = QStringLiteral("Group Delay (ms)");
        break;
    }
    }
}

void CPlotDlg::Redraw() {
    // Only what changed is painted again: a drag moves part of one or two curves, and
    // the rest of a large window would only be copied over itself.
    if (!isVisible()) {
        // Nothing to compare with: showing the window draws all of it.
        chart_.ForgetDrawn();
        return;
    }
    const QRect area = chartArea();
    std::optional<QRegion> changed;
    if (!area.isEmpty())
        changed = chart_.TakeChangedRegion(chart::LogicalTransform(), devicePixelRatioF(),
                                           CLogRect::ForPixels(area.size()));
    std::vector<LegendEntry> legend = LegendEntries();
    if (legend != drawnLegend_) {
        changed.reset();
        drawnLegend_ = std::move(legend);
    }
    if (changed)
        update(*changed);
    else
        update(area);
}

bool CPlotDlg::OnSet() {
    auto* minEdit = control<QLineEdit>(PlotId::MinEdit);
    auto* maxEdit = control<QLineEdit>(PlotId::MaxEdit);
    if (minEdit == nullptr || maxEdit == nullptr)
        return false;
    bool minOk = false;
    bool maxOk = false;
    const int low = minEdit->text().trimmed().toInt(&minOk);
    const int high = maxEdit->text().trimmed().toInt(&maxOk);
    if (!minOk || !maxOk) {
        RefuseSet(QStringLiteral("Please enter an integer."), minOk ? maxEdit : minEdit);
        return false;
    }
    // A "Max" at or below "Min" would turn the level axis upside down or leave it empty.
    if (high <= low) {
        RefuseSet(QString::fromUtf8(kMaxAboveMinText), maxEdit);
        return false;
    }
    levelMin_ = low;
    levelMax_ = high;
    // The level range is the magnitude view's; the other views keep their own axis.
    if (CAxis* first = chart_.Axis(0); first != nullptr && view_ == PlotView::Magnitude)
        first->SetUserRange(low, high);
    Redraw();
    return true;
}

void CPlotDlg::RefuseSet(const QString& message, QLineEdit* edit) {
    Prompt().message(IPrompt::Icon::Warning, message, IPrompt::Buttons::Ok);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void CPlotDlg::ApplyLevelPreset(int position) {
    const auto [high, low] = LevelPreset(std::clamp(position, -10, 10) + 10);
    if (CAxis* first = chart_.Axis(0); first != nullptr && view_ == PlotView::Magnitude)
        first->SetUserRange(low, high);
    if (auto* minEdit = control<QLineEdit>(PlotId::MinEdit))
        minEdit->setText(QString::number(low));
    if (auto* maxEdit = control<QLineEdit>(PlotId::MaxEdit))
        maxEdit->setText(QString::number(high));
    OnSet();
}

void CPlotDlg::SetPages(PagePlots pages) {
    pages_ = std::move(pages);
}

PlotKind CPlotDlg::shownKind() const {
    return tab_ >= 0 ? pages_[static_cast<std::size_t>(tab_)].kind : PlotKind::None;
}

bool CPlotDlg::DrawsCurves() const {
    // None chosen yet: whatever the model hands over is shown.
    return tab_ < 0 || shownKind() != PlotKind::None;
}

bool CPlotDlg::ShowsOutput() const {
    return tab_ >= 0 && shownKind() == PlotKind::OutputChannels;
}

void CPlotDlg::ShowForTab(int tabIndex) {
    if (tabIndex < 0 || tabIndex >= static_cast<int>(pages_.size()))
        return;
    tab_ = tabIndex;
    const auto* slider = control<CBitmapSlider>(PlotId::LevelSlider);
    const int preset = slider != nullptr ? slider->GetPos() : 1;
    {
        // The last tab's curves go (its references with them); curves others put
        // in (measurements, targets) stay for the tabs that draw curves.
        CPlotCurves::Batch batch(curves_);
        for (CurveKind kind : {CurveKind::Response, CurveKind::Channel, CurveKind::Sum, CurveKind::Reference})
            curves_.RemoveKind(kind);
    }
    EnableShowControls();
    switch (shownKind()) {
    case PlotKind::InputChain:
        SetUpChart();
        if (app_ != nullptr)
            app_->UpdateInputEqGraph();
        ApplyLevelPreset(preset);
        break;
    case PlotKind::OutputChannels:
        SetUpChart();
        ApplyLevelPreset(preset);
        // The model redraws the channel it edited last; its curve brings every shown channel.
        if (app_ != nullptr)
            app_->UpdateOutputEqGraph(app_->lastRecord());
        break;
    case PlotKind::None: // no curve; the levels stay
        break;
    }
    UpdateTitle();
    SyncChart();
}

QColor CPlotDlg::ChannelColor(int channel) {
    // Channel 1 in the program's curve colour, the others apart from it and from each other on black.
    static const std::array<QColor, 8> colours = {
        QColor::fromRgb(kCurveColor), QColor(238, 64, 64), QColor(80, 200, 80), QColor(255, 200, 0),
        QColor(190, 110, 255),        QColor(0, 210, 210), QColor(255, 140, 0), QColor(255, 120, 190)};
    return colours[static_cast<std::size_t>(std::clamp(channel, 1, 8) - 1)];
}

QString CPlotDlg::ChannelCurveKey(int channel) {
    return QStringLiteral("ch%1").arg(channel);
}

int CPlotDlg::CurrentChannel() const {
    if (app_ == nullptr)
        return 0;
    for (int n = 1; n <= sonalis::kOutputCount; ++n)
        if (sonalis::channelToRecord[n - 1] == app_->lastRecord())
            return n;
    return 1;
}

std::vector<int> CPlotDlg::ShownChannels() const {
    std::vector<int> channels;
    const int current = CurrentChannel();
    for (int n = 1; n <= sonalis::kOutputCount; ++n) {
        const auto* box = control<QCheckBox>(PlotId::Channel1 + n - 1);
        if (n == current || (box != nullptr && box->isChecked()))
            channels.push_back(n);
    }
    return channels;
}

std::vector<int> CPlotDlg::SummedChannels() const {
    std::vector<int> channels;
    if (const auto* sum = control<QCheckBox>(PlotId::Sum); sum == nullptr || !sum->isChecked())
        return channels;
    // The ticked ones only: picking another channel to edit leaves a two-way's sum alone.
    for (int n = 1; n <= sonalis::kOutputCount; ++n)
        if (const auto* box = control<QCheckBox>(PlotId::Channel1 + n - 1);
            box != nullptr && box->isChecked())
            channels.push_back(n);
    return channels;
}

void CPlotDlg::ShowOutputCurves() {
    if (app_ == nullptr)
        return;
    const auto* inputBox = control<QCheckBox>(PlotId::InputEq);
    const std::vector<int> channels = ShownChannels();
    const std::vector<int> summed = SummedChannels();
    const bool sum = !summed.empty();
    const int current = CurrentChannel();

    CPlotCurves::Batch batch(curves_);
    curves_.Remove(QString::fromUtf8(kResponseKey));
    for (int n = 1; n <= sonalis::kOutputCount; ++n)
        if (std::find(channels.begin(), channels.end(), n) == channels.end())
            curves_.Remove(ChannelCurveKey(n));
    {
        // One state of the running block for every curve.
        auto lock = app_->LockBlock();
        const sonalis::TargetBlock& block = app_->block();
        // The input EQ is common to every channel; while the amplifier has it off it does nothing.
        const bool withInput = inputBox != nullptr && inputBox->isChecked() && block.input[0].eqBypass == 0;
        const std::span<const sonalis::BiquadCoefficients> input =
            withInput ? std::span<const sonalis::BiquadCoefficients>(app_->inputCoefficients())
                      : std::span<const sonalis::BiquadCoefficients>();
        if (sum) {
            std::fill(sumH_.begin(), sumH_.end(), sonalis::Complex{});
            std::fill(sumHt_.begin(), sumHt_.end(), sonalis::Complex{});
        }
        for (int n : channels) {
            const int record = sonalis::channelToRecord[n - 1];
            // The input chain and the delay are kept per channel: a drag changes neither.
            sonalis::PlayedResponse(grid_, block, record, input, kept_[n - 1], h_, ht_);
            if (std::find(summed.begin(), summed.end(), n) != summed.end())
                sonalis::AddResponse(sumH_, sumHt_, h_, ht_);
            PlotCurve& curve = curves_.Edit(ChannelCurveKey(n), CurveKind::Channel);
            curve.label = QStringLiteral("Ch %1").arg(n);
            // Why a channel plays as it does where the block says more than its own record.
            if (sonalis::IsSilenced(block, record))
                curve.label += QString::fromUtf8(kSilencedSuffix);
            else if (!sonalis::ReachesAmplifier(block, record))
                curve.label += QString::fromUtf8(kLineOutSuffix);
            curve.style = CurveStyle{ChannelColor(n), false, n == current};
            FillCurve(curve, grid_.hz(), h_, ht_);
        }
    }
    if (sum) {
        PlotCurve& curve = curves_.Edit(QString::fromUtf8(kSumKey), CurveKind::Sum);
        curve.label = QString::fromUtf8(kSumLabel);
        curve.style = CurveStyle{QColor(255, 255, 255), false, false};
        FillCurve(curve, grid_.hz(), sumH_, sumHt_);
    } else {
        curves_.Remove(QString::fromUtf8(kSumKey));
    }
    if (outputHook_)
        outputHook_();
    UpdateTitle();
}

void CPlotDlg::UpdateTitle() {
    const PagePlot* page = tab_ >= 0 ? &pages_[static_cast<std::size_t>(tab_)] : nullptr;
    QString title = page != nullptr ? QString::fromStdString(page->title) : QString();
    if (page != nullptr && page->kind == PlotKind::None) {
        title = QStringLiteral("No Plot - %1").arg(QString::fromStdString(page->tabName));
    } else if (ShowsOutput() && app_ != nullptr) {
        QStringList shown;
        const std::vector<int> summed = SummedChannels();
        for (int n : ShownChannels()) {
            shown << QStringLiteral("Ch %1").arg(n);
            if (!summed.empty() && std::find(summed.begin(), summed.end(), n) == summed.end())
                shown.back() += QString::fromUtf8(kNotSummedSuffix);
        }
        if (!summed.empty())
            shown << QString::fromUtf8(kSumLabel);
        title += QStringLiteral(" - ") + shown.join(QStringLiteral(", "));
        if (const auto* box = control<QCheckBox>(PlotId::InputEq); box != nullptr && box->isChecked())
            title += QStringLiteral(" (with Input EQ)");
    }
    chartTitle_ = title;
    chart_.title = title;
}

void CPlotDlg::EnableShowControls() {
    for (int id = PlotId::Channel1; id <= PlotId::InputEq; ++id)
        if (QWidget* w = control(id))
            w->setEnabled(ShowsOutput());
    for (int id : {PlotId::KeepReference, PlotId::ClearReference})
        if (QWidget* w = control(id))
            w->setEnabled(DrawsCurves());
}

void CPlotDlg::KeepReference() {
    if (!DrawsCurves())
        return;
    // Copies first: putting them in may move the list's curves.
    std::vector<PlotCurve> kept;
    for (const PlotCurve& curve : curves_.curves())
        if (curve.kind != CurveKind::Reference)
            kept.push_back(curve);
    CPlotCurves::Batch batch(curves_);
    curves_.RemoveKind(CurveKind::Reference);
    for (PlotCurve& curve : kept) {
        curve.key = QString::fromUtf8(kReferencePrefix) + curve.key;
        curve.label += QString::fromUtf8(kReferenceSuffix);
        curve.kind = CurveKind::Reference;
        curve.style.dashed = true;
        curve.style.bold = false;
        curves_.Put(curve);
    }
}

void CPlotDlg::ClearReference() {
    curves_.RemoveKind(CurveKind::Reference);
}

std::string CPlotDlg::ExportText() const {
    if (!DrawsCurves())
        return {};
    // The curves the view draws, grouped by their frequency grid (the first grid first).
    std::vector<std::vector<const PlotCurve*>> tables;
    for (const PlotCurve& curve : curves_.curves()) {
        if (ViewValues(curve, view_).empty() || curve.magnitudeDb.size() != curve.hz.size())
            continue;
        auto same = std::find_if(tables.begin(), tables.end(), [&](const std::vector<const PlotCurve*>& t) {
            return t.front()->hz == curve.hz;
        });
        if (same == tables.end())
            tables.push_back({&curve});
        else
            same->push_back(&curve);
    }
    std::ostringstream out;
    for (const std::vector<const PlotCurve*>& table : tables) {
        std::vector<std::string> labels;
        for (const PlotCurve* curve : table)
            labels.push_back(curve->label.toStdString());
        std::vector<sonalis::CurveColumns> columns;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const PlotCurve& c = *table[i];
            const bool phase = c.phaseDeg.size() == c.hz.size();
            columns.push_back({labels[i],
                               c.magnitudeDb,
                               phase ? std::span<const double>(c.phaseDeg) : std::span<const double>(),
                               {}});
        }
        if (out.tellp() > 0)
            out << "\n";
        sonalis::WriteCurveTable(out, table.front()->hz, columns,
                                 "Sonalis plot: " + chartTitle_.toStdString());
    }
    return out.str();
}

bool CPlotDlg::ExportCurves() {
    const std::string text = ExportText();
    if (text.empty()) {
        Prompt().message(IPrompt::Icon::Information, QString::fromUtf8(kNothingToExportText));
        return false;
    }
    const QString path = ChooseSaveFile({QStringLiteral("Export Curves"), QString::fromUtf8(kCurveFileFilter),
                                         QStringLiteral("txt"), true, QString()});
    if (path.isEmpty())
        return false;
    const sonalis::FileResult written = sonalis::WriteWholeFile(QFile::encodeName(path).toStdString(),
                                                                text.data(), text.size(), kExportFailedText);
    if (!written.ok()) {
        Prompt().message(IPrompt::Stop, QString::fromStdString(written.message));
        return false;
    }
    return true;
}

void CPlotDlg::ShowPlot() {
    showNormal();
    PlaceOnFirstShow();
    // Arrow keys step the level presets at once; the edits are a Tab away.
    if (auto* slider = control<CBitmapSlider>(PlotId::LevelSlider))
        slider->setFocus(Qt::ActiveWindowFocusReason);
    SetUpChart();
    Redraw();
}

void CPlotDlg::HidePlot() {
    hide();
    SetUpChart();
    Redraw();
}

void CPlotDlg::PlaceOnFirstShow() {
    if (placed_)
        return; // shown again: where the user left it
    placed_ = true;
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    // Restoring moves a place remembered from another screen layout back onto a screen.
    if (restoreGeometry(
            profile.value(QStringLiteral("%1/%2").arg(kPlacementSection, kPlacementKey)).toByteArray()))
        return;
    PlaceBesideOwner();
}

void CPlotDlg::PlaceBesideOwner() {
    QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QScreen* screen = owner != nullptr ? owner->screen() : this->screen();
    if (owner == nullptr || screen == nullptr)
        return;
    constexpr int kGap = 8;
    const QRect main = owner->frameGeometry();
    const QRect room = screen->availableGeometry();
    // The window system's frame around the client area, once the window has one.
    const QSize frame = frameGeometry().size() - size();
    const int rightRoom = room.right() - main.right() - kGap - frame.width();
    const int leftRoom = main.left() - room.left() - kGap - frame.width();
    const int besideRoom = std::max(rightRoom, leftRoom);
    // The largest client area the screen holds; a screen smaller than the window's minimum
    // lowers the minimum (the chart gives way, the controls keep their place).
    const QSize fits = room.size() - frame;
    setMinimumSize(minimumSize().boundedTo(fits));
    QSize client(std::min(width(), besideRoom), std::min(height(), fits.height()));
    client = client.expandedTo(minimumSize());
    QPoint at;
    if (besideRoom >= minimumWidth()) {
        resize(client);
        const int outerWidth = client.width() + frame.width();
        at = QPoint(rightRoom >= leftRoom ? main.right() + 1 + kGap : main.left() - kGap - outerWidth,
                    main.top());
    } else {
        // No room beside: over the main window's middle, no larger than the screen.
        resize(size().boundedTo(fits));
        at = main.center() - QPoint((width() + frame.width()) / 2, (height() + frame.height()) / 2);
    }
    // The whole window on the screen, its title bar first.
    const QSize outer = size() + frame;
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
    move(at);
}

void CPlotDlg::SavePlacement() const {
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.setValue(QStringLiteral("%1/%2").arg(kPlacementSection, kPlacementKey), saveGeometry());
}

void CPlotDlg::hideEvent(QHideEvent* event) {
    // Hidden by "Hide Plot" or its close box (not by a minimised main window).
    if (!event->spontaneous())
        SavePlacement();
    QDialog::hideEvent(event);
}

void CPlotDlg::PlaceControls() {
    // The level controls keep their distance from the right edge.
    const int shift = width() - templateSize_.width();
    for (const auto& [widget, origin] : anchored_)
        widget->move(origin.x() + shift, origin.y());
}

void CPlotDlg::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Clipped to the part asked for (a drag asks for a few strips of the chart), so the
    // chart can leave out what lies outside it.
    const QRegion asked = event->region();
    painter.setClipRect(asked.boundingRect());
    const QRect area = chartArea();
    const CLogRect chartRect = CLogRect::ForPixels(area.size());
    // A drawing of the whole chart shows it as it is now, whatever asked for it (an
    // expose, a resize, an update from outside): the next change is compared with that.
    if (!area.isEmpty() && QRegion(area).subtracted(asked).isEmpty()) {
        chart_.TakeChangedRegion(chart::LogicalTransform(), devicePixelRatioF(), chartRect);
        drawnLegend_ = LegendEntries();
    }
    // Where the plot is opaque the background would only be painted over.
    QRegion covered;
    if (!area.isEmpty()) {
        painter.setTransform(chart::LogicalTransform());
        covered = chart_.CoveredRegion(painter, chartRect);
        painter.resetTransform();
    }
    if (const QRegion background = asked.subtracted(covered); !background.isEmpty()) {
        painter.save();
        painter.setClipRegion(background, Qt::IntersectClip);
        PaintSharedBackground(painter, rect(), palette().color(QPalette::Window));
        painter.restore();
    }
    if (area.isEmpty())
        return;
    // Around the plot the window's own background shows through.
    painter.setBackground(Qt::transparent);
    painter.setTransform(chart::LogicalTransform());
    chart_.OnDraw(painter, chartRect);
    painter.resetTransform();
    DrawLegend(painter);
}

void CPlotDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceControls();
    update();
}

void CPlotDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (!chartArea().contains(event->pos())) {
        QDialog::contextMenuEvent(event);
        return;
    }
    QMenu own;
    own.addAction(QString::fromUtf8(kExportText))->setData(kExportCommand);
    if (measureAction_)
        own.addAction(QString::fromUtf8(kMeasureText))->setData(kMeasureCommand);
    const int result = chart_.InteractiveMenu(&own, this, event->globalPos());
    if (result == kExportCommand)
        ExportCurves();
    else if (result == kMeasureCommand && measureAction_)
        measureAction_();
    else if (result == CChart::kRedraw)
        Redraw();
}

void CPlotDlg::Sink::ShowResponse(Chain chain, const sonalis::CurveOnRequest& curve) {
    if (owner_.ShowsOutput() && owner_.app_ != nullptr) {
        // Every shown channel follows the edit (the input EQ's too, when it is multiplied in).
        const auto* inputBox = owner_.control<QCheckBox>(PlotId::InputEq);
        if (chain == Chain::Output || (inputBox != nullptr && inputBox->isChecked()))
            owner_.ShowOutputCurves();
        return;
    }
    // Another tab's chain is not this tab's curve.
    if (owner_.tab_ >= 0 &&
        owner_.shownKind() != (chain == Chain::Input ? PlotKind::InputChain : PlotKind::OutputChannels))
        return;
    CPlotCurves& list = owner_.curves_;
    CPlotCurves::Batch batch(list);
    // The curve the model hands over replaces whatever the tab showed.
    list.RemoveKind(CurveKind::Channel);
    list.RemoveKind(CurveKind::Sum);
    PlotCurve& shown = list.Edit(QString::fromUtf8(kResponseKey), CurveKind::Response);
    shown.label = QString::fromUtf8(chain == Chain::Input ? "Input EQ" : "Output EQ");
    shown.style = CurveStyle{QColor::fromRgb(kCurveColor), false, true};
    if (chain == Chain::Input && owner_.app_ != nullptr) {
        // The same words through the complex path give the phase and group delay views too.
        CPlotDlg& o = owner_;
        sonalis::ChainResponse(o.grid_, o.app_->inputCoefficients(), o.h_, o.ht_);
        FillCurve(shown, o.grid_.hz(), o.h_, o.ht_);
        return;
    }
    const sonalis::ResponseCurve& magnitude = curve.get();
    shown.hz.assign(magnitude.frequencyHz.begin(), magnitude.frequencyHz.end());
    shown.magnitudeDb.assign(magnitude.gainDb.begin(), magnitude.gainDb.end());
    shown.phaseDeg.clear();
    shown.groupDelayMs.clear();
}

void CPlotDlg::SetView(PlotView view) {
    if (auto* combo = control<QComboBox>(PlotId::View);
        combo != nullptr && combo->currentIndex() != int(view))
        combo->setCurrentIndex(static_cast<int>(view)); // comes back here through the combo
    if (view == view_)
        return;
    view_ = view;
    SyncChart();
}

void CPlotDlg::SyncChart() {
    const std::vector<PlotCurve>& list = curves_.curves();
    // The curves this view can show, in list order.
    std::vector<const PlotCurve*> shown;
    shown.reserve(list.size());
    for (const PlotCurve& curve : list)
        if (DrawsCurves() && !ViewValues(curve, view_).empty())
            shown.push_back(&curve);
    if (shown.size() > static_cast<std::size_t>(CChart::kMaxDataSets))
        shown.resize(CChart::kMaxDataSets); // the chart holds no more; the first ones win

    bool sameKeys = shown.size() == drawnKeys_.size() && static_cast<int>(shown.size()) == chart_.DataCount();
    for (std::size_t i = 0; sameKeys && i < shown.size(); ++i)
        sameKeys = shown[i]->key == drawnKeys_[i];
    if (!sameKeys) {
        chart_.ClearData();
        drawnKeys_.clear();
        drawnStyles_.clear();
        drawnLabels_.clear();
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const PlotCurve& curve = *shown[i];
        const std::vector<double>& y = ViewValues(curve, view_);
        const std::size_t n = curve.hz.size();
        chartValues_.resize(2 * n);
        std::copy(curve.hz.begin(), curve.hz.end(), chartValues_.begin());
        std::copy(y.begin(), y.end(), chartValues_.begin() + static_cast<std::ptrdiff_t>(n));
        const int slot = static_cast<int>(i);
        if (sameKeys) {
            chart_.ReplaceData(slot, 2, static_cast<int>(n), chartValues_);
            // A label the owner changed (a channel turned into a line output, say) is told at once.
            if (drawnLabels_[i] != curve.label) {
                chart_.SetDataTitle(slot, curve.label);
                drawnLabels_[i] = curve.label;
            }
            // A style the owner changed wins over the user's choice; otherwise the user's stays.
            if (drawnStyles_[i] == curve.style)
                continue;
        } else {
            const int id = chart_.AddData(2, static_cast<int>(n), chartValues_);
            if (id < 0)
                break;
            chart_.SetDataDefaults(slot);
            chart_.SetDataTitle(slot, curve.label);
            drawnKeys_.push_back(curve.key);
            drawnStyles_.push_back(curve.style);
            drawnLabels_.push_back(curve.label);
        }
        CDataAttributes& a = chart_.Attributes(slot);
        a.color = curve.style.color;
        a.lineSize = curve.style.bold ? kCurveLineSize : kThinLineSize;
        a.lineStyle = curve.style.dashed ? 1 : 0;
        drawnStyles_[i] = curve.style;
        chart_.SetDataTitle(slot, curve.label);
    }
    chart_.ComputeRanges(-1);
    SetUpLevelAxis();
    // Painted with the next pass of the event loop, so a burst of slider
    // messages costs one drawing, not one per message.
    Redraw();
}

std::vector<CPlotDlg::LegendEntry> CPlotDlg::LegendEntries() const {
    std::vector<LegendEntry> entries;
    if (chart_.DataCount() < 2)
        return entries; // one curve needs no key
    for (int slot = 0; slot < chart_.DataCount(); ++slot) {
        const CDataAttributes& a = chart_.Attributes(slot);
        entries.push_back({a.color, a.lineStyle, chart_.DataTitle(slot)});
    }
    return entries;
}

void CPlotDlg::DrawLegend(QPainter& painter) const {
    if (chart_.DataCount() < 2)
        return; // one curve needs no key
    const CLogRect plot = chart_.GetPlotRect(chart_.LastDrawnRect());
    const QPoint corner = chart::LogicalTransform().map(QPointF(plot.left, plot.top)).toPoint();
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    const int line = QFontMetrics(font).height();
    int y = corner.y() + 4 + line;
    for (int slot = 0; slot < chart_.DataCount(); ++slot) {
        const CDataAttributes& a = chart_.Attributes(slot);
        const int x = corner.x() + 6;
        painter.setPen(chart::MakePen(a.color, 2, a.lineStyle));
        painter.drawLine(x, y - line / 3, x + 18, y - line / 3);
        painter.setPen(a.color);
        painter.drawText(x + 24, y, chart_.DataTitle(slot));
        y += line;
    }
}

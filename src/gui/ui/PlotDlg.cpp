#include "ui/PlotDlg.h"

#include "app/BlockBuilder.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "app/ValueRanges.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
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
        // Return in an edit is "SET", not the dialog's default button.
        connect(edit, &QLineEdit::returnPressed, this, [this] { OnSet(); });
    }
    LoadRanges();
    ShowRangeInEdits();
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

    // The read-out follows the mouse over the plot; it is a label of its own, so moving
    // the mouse repaints none of the chart.
    setMouseTracking(true);
    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("plotReadout"));
    readout_->setAttribute(Qt::WA_TransparentForMouseEvents);
    readout_->setStyleSheet(QStringLiteral("QLabel { background: rgba(20, 20, 20, 220); color: white; "
                                           "border: 1px solid #808080; padding: 2px; }"));
    readout_->hide();
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->hide();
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

namespace {
constexpr int kKeyFontPixels = 11;
constexpr int kKeySample = 22; // the line drawn before each label
constexpr int kKeyPadding = 6;

QFont KeyFont(QFont font) {
    font.setPixelSize(kKeyFontPixels);
    font.setBold(true);
    return font;
}
} // namespace

int CPlotDlg::KeyWidth() const {
    if (chart_.DataCount() < 2)
        return 0; // one curve needs no key
    const QFontMetrics metrics(KeyFont(font()));
    int widest = 0;
    for (int slot = 0; slot < chart_.DataCount(); ++slot)
        widest = std::max(widest, metrics.horizontalAdvance(chart_.DataTitle(slot)));
    // Never more than a third of the chart: long labels are cut.
    return std::min(chartArea().width() / 3, widest + kKeySample + 3 * kKeyPadding);
}

QRect CPlotDlg::chartDrawArea() const {
    QRect area = chartArea();
    area.setWidth(std::max(0, area.width() - KeyWidth()));
    return area;
}

QRect CPlotDlg::keyArea() const {
    const QRect area = chartArea();
    const int width = KeyWidth();
    return width > 0 ? QRect(area.right() + 1 - width, area.top(), width, area.height()) : QRect();
}

void CPlotDlg::SetUpChart() {
    chart_.titleFont = BoldArial(14);
    chart_.majorHorizontalGrids = true;
    chart_.majorVerticalGrids = true;
    chart_.minorVerticalGrids = true;
    chart_.title = chartTitle_;

    auto fixed = [this](int location, double low, double high, int ticks, const char* title, int titleSize) {
        CAxis* axis = chart_.AddAxis(location);
        axis->SetUserRange(low, high);
        axis->majorTicks = ticks;
        axis->title = QString::fromUtf8(title);
        axis->titleFont = BoldArial(titleSize);
        return axis;
    };
    fixed(kAxisLeft, levelMin(), levelMax(), 3, "dB", 10);
    chart_.zeroLine = true;
    // The frequency axis is logarithmic, as the curves' points are spaced.
    fixed(kAxisBottom, zoom_ ? zoom_->hzLow : freqMin_, zoom_ ? zoom_->hzHigh : freqMax_, 9, "Frequency (Hz)",
          12)
        ->SetLogarithmic(true);
    SetUpLevelAxis();
}

void CPlotDlg::SetUpLevelAxis() {
    CAxis* axis = chart_.AxisAt(kAxisLeft);
    if (axis == nullptr)
        return;
    const std::size_t index = static_cast<std::size_t>(view_);
    if (view_ == PlotView::GroupDelay && !ranges_[index].user)
        ranges_[index] = FittedDelayRange();
    ViewRange range = ranges_[index];
    if (zoom_)
        range = {zoom_->low, zoom_->high, true};
    axis->SetUserRange(range.low, range.high);
    axis->majorTicks = 3;
    static constexpr const char* kTitles[3] = {"dB", "Phase (deg)", "Group Delay (ms)"};
    axis->title = QString::fromUtf8(kTitles[index]);
    // Ticks on round values, so a level reads off the grid: 1, 2, 2.5 or 5 times ten to a
    // power; the phase in the circle's own steps.
    const double width = range.high - range.low;
    double step = chart::RoundTickStep(width, 10);
    if (view_ == PlotView::Phase)
        for (double degrees : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 45.0, 90.0, 180.0, 360.0})
            if (width / degrees <= 8.0 + 1e-9) {
                step = degrees;
                break;
            }
    axis->tickStep = step;
    ShowRangeInEdits();
}

CPlotDlg::ViewRange CPlotDlg::FittedDelayRange() const {
    // Pooled over the curves drawn: a sum's few spikes where channels cancel would
    // otherwise flatten the real delays into one line.
    std::vector<double> values;
    for (int slot = 0; slot < chart_.DataCount(); ++slot) {
        const CChartData* points = chart_.Data(slot);
        for (int k = 0; points != nullptr && k < points->PointCount(); ++k)
            if (std::isfinite(points->Y(k)))
                values.push_back(points->Y(k));
    }
    if (values.empty())
        return {0, 1, false};
    auto percentile = [&values](double p) {
        const auto at =
            values.begin() + static_cast<std::ptrdiff_t>(p * static_cast<double>(values.size() - 1));
        std::nth_element(values.begin(), at, values.end());
        return *at;
    };
    double low = percentile(0.02);
    double high = percentile(0.98);
    // Delays start at 0; a margin keeps the curves off the frame.
    low = std::min(low, 0.0);
    const double margin = std::max(0.1, (high - low) * 0.1);
    high += margin;
    if (low < 0)
        low -= margin;
    const double step = chart::RoundTickStep(high - low, 8);
    return {std::floor(low / step) * step, std::ceil(high / step) * step, false};
}

void CPlotDlg::ShowRangeInEdits() {
    const ViewRange range = ranges_[static_cast<std::size_t>(view_)];
    const int decimals = view_ == PlotView::GroupDelay ? 1 : 0;
    for (const auto& [id, value] :
         {std::pair{PlotId::MinEdit, range.low}, std::pair{PlotId::MaxEdit, range.high}})
        if (auto* edit = control<QLineEdit>(id); edit != nullptr && !edit->hasFocus()) {
            const QString text = QString::number(value == 0 ? 0.0 : value, 'f', decimals);
            if (edit->text() != text)
                edit->setText(text);
        }
    // The presets are levels: they belong to the magnitude view.
    if (auto* slider = control<CBitmapSlider>(PlotId::LevelSlider)) {
        slider->setEnabled(view_ == PlotView::Magnitude);
        const ViewRange level = ranges_[0];
        const int preset = static_cast<int>(level.high) / 5 - 1;
        if (level.low == -level.high && level.high == 5.0 * (preset + 1) && preset >= 0 &&
            preset < kPresetCount && slider->GetPos() != preset - 10)
            slider->SetPos(preset - 10);
    }
}

void CPlotDlg::LoadRanges() {
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    for (std::size_t view = 0; view < ranges_.size(); ++view) {
        const QStringList values =
            profile.value(QStringLiteral("%1/%2").arg(kPlacementSection, kRangeKeys[view]))
                .toString()
                .split(' ');
        bool lowOk = false;
        bool highOk = false;
        const double low = values.size() == 2 ? values[0].toDouble(&lowOk) : 0.0;
        const double high = values.size() == 2 ? values[1].toDouble(&highOk) : 0.0;
        // A damaged entry leaves the default.
        if (lowOk && highOk && std::isfinite(low) && std::isfinite(high) && low < high &&
            std::fabs(low) < 1e6 && std::fabs(high) < 1e6)
            ranges_[view] = {view == 2 ? low : std::round(low), view == 2 ? high : std::round(high), true};
    }
}

void CPlotDlg::SaveRange(PlotView view) const {
    const ViewRange range = ranges_[static_cast<std::size_t>(view)];
    QSettings profile(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication));
    profile.setValue(
        QStringLiteral("%1/%2").arg(kPlacementSection, kRangeKeys[static_cast<std::size_t>(view)]),
        QStringLiteral("%1 %2").arg(range.low).arg(range.high));
}

void CPlotDlg::Redraw() {
    // Only what changed is painted again: a drag moves part of one or two curves, and
    // the rest of a large window would only be copied over itself.
    if (!isVisible()) {
        // Nothing to compare with: showing the window draws all of it.
        chart_.ForgetDrawn();
        return;
    }
    const QRect area = chartDrawArea();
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
        update(chartArea()); // the key's strip with it
}

bool CPlotDlg::OnSet() {
    auto* minEdit = control<QLineEdit>(PlotId::MinEdit);
    auto* maxEdit = control<QLineEdit>(PlotId::MaxEdit);
    if (minEdit == nullptr || maxEdit == nullptr)
        return false;
    // Delays read to a tenth of a millisecond; levels and degrees are whole numbers.
    const bool tenths = view_ == PlotView::GroupDelay;
    const sonalis::ValueRange readable{-1.0e5, 1.0e5, tenths ? 0.1 : 1.0};
    auto read = [&](const QLineEdit* edit) -> std::optional<double> {
        const QString text = edit->text().trimmed();
        if (tenths)
            return sonalis::ReadTypedValue(text.toStdString(), readable);
        bool ok = false;
        const int value = text.toInt(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    };
    const std::optional<double> low = read(minEdit);
    const std::optional<double> high = read(maxEdit);
    if (!low || !high) {
        RefuseSet(QString::fromUtf8(tenths ? kEnterNumberText : kEnterIntegerText), low ? maxEdit : minEdit);
        return false;
    }
    // A "Max" at or below "Min" would turn the level axis upside down or leave it empty.
    if (*high <= *low) {
        RefuseSet(QString::fromUtf8(kMaxAboveMinText), maxEdit);
        return false;
    }
    ranges_[static_cast<std::size_t>(view_)] = {*low, *high, true};
    SaveRange(view_);
    // The edits show the range as taken, even while one of them has the focus.
    minEdit->clearFocus();
    maxEdit->clearFocus();
    SetUpLevelAxis();
    Redraw();
    return true;
}

void CPlotDlg::RefuseSet(const QString& message, QLineEdit* edit) {
    Prompt().message(IPrompt::Icon::Warning, message, IPrompt::Buttons::Ok);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void CPlotDlg::ApplyLevelPreset(int position) {
    if (view_ != PlotView::Magnitude)
        return; // the presets are levels
    const auto [high, low] = LevelPreset(std::clamp(position, -10, 10) + 10);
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
    {
        // The last tab's curves go (its references with them); curves others put
        // in (measurements, targets) stay for the tabs that draw curves.
        CPlotCurves::Batch batch(curves_);
        for (CurveKind kind : {CurveKind::Response, CurveKind::Channel, CurveKind::Sum, CurveKind::Reference})
            curves_.RemoveKind(kind);
    }
    EnableShowControls();
    switch (shownKind()) {
    // Every view keeps the range the user chose for it.
    case PlotKind::InputChain:
        SetUpChart();
        if (app_ != nullptr)
            app_->UpdateInputEqGraph();
        break;
    case PlotKind::OutputChannels:
        SetUpChart();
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
    // Channel 1 in the program's curve colour. Channels 1 to 4 are drawn solid, 5 to 8
    // dash-dot; within each group the colours differ in lightness too, so a curve is
    // told apart in greyscale and by a reader who cannot tell red from green.
    static const std::array<QColor, 8> colours = {
        QColor::fromRgb(kCurveColor), QColor(210, 40, 40), QColor(80, 210, 80), QColor(255, 235, 80),
        QColor(140, 70, 235),         QColor(0, 215, 215), QColor(235, 125, 0), QColor(255, 215, 240)};
    return colours[static_cast<std::size_t>(std::clamp(channel, 1, 8) - 1)];
}

int CPlotDlg::ChannelPattern(int channel) {
    return channel > 4 ? 3 : 0;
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
            curve.style = CurveStyle{ChannelColor(n), false, n == current, ChannelPattern(n)};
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
    // A readable chart first: beside the main window only where it fits at that size.
    const QSize readable = size().expandedTo(QSize(kReadableWidth, kReadableHeight)).boundedTo(fits);
    resize(readable);
    QSize client(std::min(width(), besideRoom), std::min(height(), fits.height()));
    client = client.expandedTo(minimumSize());
    QPoint at;
    if (besideRoom >= readable.width()) {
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
    const QRect area = chartDrawArea();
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
    // The Menu key and Shift+F10 open the chart's menu from wherever the focus is in the
    // window (an edit keeps its own), at the middle of the chart.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    if (!keyboard && !chartArea().contains(event->pos())) {
        QDialog::contextMenuEvent(event);
        return;
    }
    event->accept();
    OpenChartMenu(keyboard ? mapToGlobal(chartDrawArea().center()) : event->globalPos());
}

void CPlotDlg::OpenChartMenu(QPoint at) {
    QMenu own;
    own.addAction(QString::fromUtf8(kExportText))->setData(kExportCommand);
    if (measureAction_)
        own.addAction(QString::fromUtf8(kMeasureText))->setData(kMeasureCommand);
    const int result = chart_.InteractiveMenu(&own, this, at);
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
    // A zoom is into one view's values.
    if (zoom_) {
        zoom_.reset();
        SetUpChart();
    }
    SyncChart(); // sets the view's axis up
    ShowRangeInEdits();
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
        a.lineStyle = curve.style.dashed ? 1 : curve.style.pattern;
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
    const QRect key = keyArea();
    if (key.isEmpty())
        return;
    // Beside the plot, on a background of its own, so it covers no curve.
    const CLogRect plot = chart_.GetPlotRect(chart_.LastDrawnRect());
    const QRect plotPixels = chart::LogicalTransform().mapRect(plot.toRectF()).toAlignedRect().normalized();
    const QFont font = KeyFont(painter.font());
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    const int top = std::max(key.top() + kKeyPadding, plotPixels.top());
    const int bottom = std::min(key.bottom() - kKeyPadding, std::max(plotPixels.bottom(), top + line));
    const int count = chart_.DataCount();
    // As many rows as there is room for; the last says how many more there are.
    int rows = std::max(1, (bottom - top - kKeyPadding) / line);
    if (rows < count)
        rows = std::max(0, rows - 1);
    const int shown = std::min(rows, count);
    const QRect box(key.left() + kKeyPadding / 2, top, key.width() - kKeyPadding,
                    (shown + (shown < count ? 1 : 0)) * line + kKeyPadding);
    painter.setPen(QColor(110, 110, 110));
    painter.setBrush(QColor(24, 24, 24));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setBrush(Qt::NoBrush);
    int y = box.top() + kKeyPadding / 2 + metrics.ascent();
    const int x = box.left() + kKeyPadding;
    const int textWidth = box.right() - (x + kKeySample + kKeyPadding);
    for (int slot = 0; slot < shown; ++slot) {
        const CDataAttributes& a = chart_.Attributes(slot);
        painter.setPen(chart::MakePen(a.color, std::min(a.lineSize, 3), a.lineStyle));
        const int mid = y - metrics.ascent() / 2 + 1;
        painter.drawLine(x, mid, x + kKeySample, mid);
        painter.setPen(a.color);
        painter.drawText(x + kKeySample + kKeyPadding, y,
                         metrics.elidedText(chart_.DataTitle(slot), Qt::ElideRight, textWidth));
        y += line;
    }
    if (shown < count) {
        painter.setPen(Qt::white);
        painter.drawText(x, y, QStringLiteral("+%1 more").arg(count - shown));
    }
}

bool CPlotDlg::ToData(QPoint pos, double& hz, double& value) const {
    const QPoint logical = chart::LogicalTransform().inverted().map(QPointF(pos)).toPoint();
    return chart_.ScreenToData(logical, hz, value);
}

QString CPlotDlg::ReadoutAt(QPoint pos) const {
    if (chart_.LastDrawnRect().isEmpty() || chart_.AxisCount() < 2)
        return {};
    const CLogRect plot = chart_.GetPlotRect(chart_.LastDrawnRect());
    const QRect plotPixels = chart::LogicalTransform().mapRect(plot.toRectF()).toAlignedRect().normalized();
    double hz = 0;
    double value = 0;
    if (!plotPixels.contains(pos) || !ToData(pos, hz, value) || !(hz > 0))
        return {};
    static constexpr const char* kUnits[3] = {" dB", "\u00b0", " ms"};
    const int decimals = view_ == PlotView::GroupDelay ? 2 : 1;
    const QString unit = QString::fromUtf8(kUnits[static_cast<std::size_t>(view_)]);
    QString text = hz < 1000 ? QStringLiteral("%1 Hz").arg(hz, 0, 'f', 0)
                             : QStringLiteral("%1 kHz").arg(hz / 1000, 0, 'f', 2);
    // The curve nearest the pointer at this frequency, read between its points.
    int nearest = -1;
    double nearestValue = 0;
    for (int slot = 0; slot < chart_.DataCount(); ++slot) {
        const CChartData* points = chart_.Data(slot);
        const int n = points != nullptr ? points->PointCount() : 0;
        if (n < 2 || hz < points->X(0) || hz > points->X(n - 1))
            continue;
        int k = 1;
        while (k < n - 1 && points->X(k) < hz)
            ++k;
        const double x0 = points->X(k - 1);
        const double x1 = points->X(k);
        const double t = x1 > x0 && x0 > 0 ? std::log(hz / x0) / std::log(x1 / x0) : 0.0;
        const double at = points->Y(k - 1) + t * (points->Y(k) - points->Y(k - 1));
        if (nearest < 0 || std::fabs(at - value) < std::fabs(nearestValue - value)) {
            nearest = slot;
            nearestValue = at;
        }
    }
    if (nearest >= 0)
        text += QStringLiteral("   %1: %2%3")
                    .arg(chart_.DataTitle(nearest))
                    .arg(nearestValue, 0, 'f', decimals)
                    .arg(unit);
    else
        text += QStringLiteral("   %1%2").arg(value, 0, 'f', decimals).arg(unit);
    return text;
}

QString CPlotDlg::readoutText() const {
    return readout_ != nullptr && readout_->isVisible() ? readout_->text() : QString();
}

void CPlotDlg::ZoomTo(QPoint from, QPoint to) {
    double hz0 = 0, v0 = 0, hz1 = 0, v1 = 0;
    if (!ToData(from, hz0, v0) || !ToData(to, hz1, v1))
        return;
    Zoom zoom{std::min(hz0, hz1), std::max(hz0, hz1), std::min(v0, v1), std::max(v0, v1)};
    // Within the full band, and never narrower than the axes can label.
    zoom.hzLow = std::max<double>(zoom.hzLow, freqMin_);
    zoom.hzHigh = std::min<double>(zoom.hzHigh, freqMax_);
    if (!(zoom.hzHigh > zoom.hzLow * 1.01) || !(zoom.high - zoom.low > 1e-3))
        return;
    zoom_ = zoom;
    SetUpChart();
    chart_.ForgetDrawn();
    Redraw();
}

void CPlotDlg::ZoomOut() {
    if (!zoom_)
        return;
    zoom_.reset();
    SetUpChart();
    chart_.ForgetDrawn();
    Redraw();
}

void CPlotDlg::mousePressEvent(QMouseEvent* event) {
    const CLogRect plot = chart_.GetPlotRect(chart_.LastDrawnRect());
    const QRect plotPixels = chart::LogicalTransform().mapRect(plot.toRectF()).toAlignedRect().normalized();
    if (event->button() == Qt::LeftButton && plotPixels.contains(event->position().toPoint())) {
        bandOrigin_ = event->position().toPoint();
        band_->setGeometry(QRect(bandOrigin_, QSize()));
        band_->show();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CPlotDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (band_->isVisible())
        band_->setGeometry(QRect(bandOrigin_, pos).normalized());
    const QString text = ReadoutAt(pos);
    if (text.isEmpty()) {
        readout_->hide();
    } else {
        readout_->setText(text);
        readout_->adjustSize();
        const CLogRect plot = chart_.GetPlotRect(chart_.LastDrawnRect());
        const QRect plotPixels =
            chart::LogicalTransform().mapRect(plot.toRectF()).toAlignedRect().normalized();
        readout_->move(plotPixels.topLeft() + QPoint(6, 6));
        readout_->show();
        readout_->raise();
    }
    QDialog::mouseMoveEvent(event);
}

void CPlotDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && band_->isVisible()) {
        band_->hide();
        const QRect dragged = QRect(bandOrigin_, event->position().toPoint()).normalized();
        // A click is no zoom.
        if (dragged.width() >= 6 && dragged.height() >= 6)
            ZoomTo(dragged.topLeft(), dragged.bottomRight());
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void CPlotDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (chartArea().contains(event->position().toPoint()) && zoom_) {
        ZoomOut();
        event->accept();
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}

void CPlotDlg::leaveEvent(QEvent* event) {
    readout_->hide();
    QDialog::leaveEvent(event);
}

void CPlotDlg::keyPressEvent(QKeyEvent* event) {
    // Escape steps back out of a drag or a zoom before it closes the window.
    // Accepted here, so the window system sends no context menu event of its own as well.
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        event->accept();
        OpenChartMenu(mapToGlobal(chartDrawArea().center()));
        return;
    }
    if (event->key() == Qt::Key_Escape && (band_->isVisible() || zoom_)) {
        if (band_->isVisible())
            band_->hide();
        else
            ZoomOut();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

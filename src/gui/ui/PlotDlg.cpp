#include "ui/PlotDlg.h"

#include "app/SonalisApp.h"
#include "chart/ChartPrompt.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/SliderNotifyEvent.h"
#include "ui/Background.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/SonalisView.h"

#include <QContextMenuEvent>
#include <QHideEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <array>

namespace {

// The chart ends a little left of the level controls (dialog units).
constexpr int kChartRightDlu = 376;

// The key of the curve the model hands over.
constexpr const char* kResponseKey = "response";

constexpr std::array<const char*, 7> kTabTitles = {"InputEQ Graph", "No Plot",    "OutputEQ Graph", "No Plot",
                                                   "Loudness",      "GALA curve", "Volume Curve"};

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

    const PageTemplate& tmpl = FindTemplate(kTemplateId);
    setWindowTitle(QString::fromUtf8(tmpl.caption));
    m_templateSize = TemplatePixelSize(tmpl);
    resize(m_templateSize);
    setMinimumSize(DluToPixelsX(kMinimumWidthDlu), DluToPixelsY(kMinimumHeightDlu));
    m_controls.build(tmpl, this);
    for (const auto& [id, widget] : m_controls.all())
        m_anchored.emplace_back(widget, widget->pos());

    if (auto* slider = control<CBitmapSlider>(PlotId::LevelSlider)) {
        slider->SetControlId(PlotId::LevelSlider);
        slider->SetVertical(true);
        slider->SetBitmapChannel(BitmapId::ChannelVertical);
        slider->SetBitmapThumb(BitmapId::ThumbVertical);
        slider->SetRange(-10, 10);
        slider->SetPos(1);
    }
    for (int id : {PlotId::MaxEdit, PlotId::MinEdit}) {
        auto* edit = control<QLineEdit>(id);
        if (edit == nullptr)
            continue;
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Text, Qt::black);
        colours.setColor(QPalette::Base, Qt::white);
        edit->setPalette(colours);
        edit->setText(QString::number(id == PlotId::MaxEdit ? m_levelMax : m_levelMin));
    }
    if (auto* set = control<QPushButton>(PlotId::Set))
        connect(set, &QPushButton::clicked, this, [this] { OnSet(); });

    if (auto* view = qobject_cast<CSonalisView*>(parent))
        m_app = &view->app();
    m_curves.SetObserver([this] { SyncChart(); });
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
    const int strip = m_templateSize.width() - DluToPixelsX(kChartRightDlu);
    return QRect(0, 0, std::max(0, width() - strip), height());
}

void CPlotDlg::SetUpChart() {
    m_chart.titleFont = BoldArial(14);
    m_chart.majorHorizontalGrids = true;
    m_chart.majorVerticalGrids = true;
    m_chart.minorVerticalGrids = true;
    m_chart.title = m_chartTitle;

    auto fixed = [this](int location, int low, int high, int ticks, const char* title, int titleSize) {
        CAxis* axis = m_chart.AddAxis(location);
        axis->SetUserRange(low, high);
        axis->majorTicks = ticks;
        axis->title = QString::fromUtf8(title);
        axis->titleFont = BoldArial(titleSize);
        return axis;
    };
    fixed(kAxisLeft, m_levelMin, m_levelMax, 3, "dB", 10);
    // The frequency axis is logarithmic, as the curves' points are spaced.
    fixed(kAxisBottom, m_freqMin, m_freqMax, 9, "Frequency (Hz)", 12)->SetLogarithmic(true);
}

void CPlotDlg::Redraw() {
    update(chartArea());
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
    m_levelMin = low;
    m_levelMax = high;
    if (CAxis* first = m_chart.Axis(0))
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
    if (CAxis* first = m_chart.Axis(0))
        first->SetUserRange(low, high);
    if (auto* minEdit = control<QLineEdit>(PlotId::MinEdit))
        minEdit->setText(QString::number(low));
    if (auto* maxEdit = control<QLineEdit>(PlotId::MaxEdit))
        maxEdit->setText(QString::number(high));
    OnSet();
}

void CPlotDlg::ShowForTab(int tabIndex) {
    if (tabIndex < 0 || tabIndex >= static_cast<int>(kTabTitles.size()))
        return;
    m_chartTitle = QString::fromUtf8(kTabTitles[static_cast<std::size_t>(tabIndex)]);
    const auto* slider = control<CBitmapSlider>(PlotId::LevelSlider);
    const int preset = slider != nullptr ? slider->GetPos() : 1;
    switch (tabIndex) {
    case 0: // input chain
        m_curves.Clear();
        SetUpChart();
        if (m_app != nullptr)
            m_app->UpdateInputEqGraph();
        ApplyLevelPreset(preset);
        break;
    case 2: // the output channel last edited
        m_curves.Clear();
        SetUpChart();
        ApplyLevelPreset(preset);
        if (m_app != nullptr)
            m_app->UpdateOutputEqGraph(m_app->lastRecord);
        break;
    case 3:
        m_curves.Clear();
        SetUpChart();
        ApplyLevelPreset(preset);
        break;
    case 5:
    case 6:
        m_curves.Clear();
        SetUpChart();
        break;
    default: // the previous curve stays; only the title changes
        break;
    }
    m_chart.title = m_chartTitle;
    Redraw();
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
    if (m_placed)
        return; // shown again: where the user left it
    m_placed = true;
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
    QSize client(std::min(width(), besideRoom), std::min(height(), room.height() - frame.height()));
    client = client.expandedTo(minimumSize());
    QPoint at;
    if (besideRoom >= minimumWidth()) {
        resize(client);
        const int outerWidth = client.width() + frame.width();
        at = QPoint(rightRoom >= leftRoom ? main.right() + 1 + kGap : main.left() - kGap - outerWidth,
                    main.top());
    } else {
        // No room beside: over the main window's middle.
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
    const int shift = width() - m_templateSize.width();
    for (const auto& [widget, origin] : m_anchored)
        widget->move(origin.x() + shift, origin.y());
}

void CPlotDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintSharedBackground(painter, rect(), palette().color(QPalette::Window));
    const QRect area = chartArea();
    if (area.isEmpty())
        return;
    // Around the plot the window's own background shows through.
    painter.setBackground(Qt::transparent);
    painter.setTransform(chart::LogicalTransform());
    m_chart.OnDraw(painter, CLogRect::ForPixels(area.size()));
    painter.resetTransform();
    DrawLegend(painter);
}

void CPlotDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceControls();
    update();
}

void CPlotDlg::customEvent(QEvent* event) {
    if (SliderNotifyEvent::isSliderNotify(event)) {
        const auto* notify = static_cast<const SliderNotifyEvent*>(event);
        // Keys move the slider with a single WM_SLIDER_MOVED; both apply the preset.
        if (notify->controlId() == PlotId::LevelSlider)
            ApplyLevelPreset(notify->position());
        return;
    }
    QDialog::customEvent(event);
}

void CPlotDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (!chartArea().contains(event->pos())) {
        QDialog::contextMenuEvent(event);
        return;
    }
    if (m_chart.InteractiveMenu(this, event->globalPos()) == CChart::kRedraw)
        Redraw();
}

void CPlotDlg::Sink::ShowResponse(Chain chain, const sonalis::ResponseCurve& curve) {
    CPlotCurves& list = m_owner.m_curves;
    CPlotCurves::Batch batch(list);
    // The curve the model hands over replaces whatever the tab showed.
    list.RemoveKind(CurveKind::Channel);
    list.RemoveKind(CurveKind::Sum);
    PlotCurve& shown = list.Edit(QString::fromUtf8(kResponseKey), CurveKind::Response);
    shown.label = QString::fromUtf8(chain == Chain::Input ? "Input EQ" : "Output EQ");
    shown.style = CurveStyle{QColor::fromRgb(kCurveColor), false, true};
    shown.hz.assign(curve.frequencyHz.begin(), curve.frequencyHz.end());
    shown.magnitudeDb.assign(curve.gainDb.begin(), curve.gainDb.end());
    shown.phaseDeg.clear();
    shown.groupDelayMs.clear();
}

void CPlotDlg::SetView(PlotView view) {
    if (view == m_view)
        return;
    m_view = view;
    SyncChart();
}

void CPlotDlg::SyncChart() {
    const std::vector<PlotCurve>& list = m_curves.curves();
    // The curves this view can show, in list order.
    std::vector<const PlotCurve*> shown;
    shown.reserve(list.size());
    for (const PlotCurve& curve : list)
        if (!ViewValues(curve, m_view).empty())
            shown.push_back(&curve);
    if (shown.size() > static_cast<std::size_t>(CChart::kMaxDataSets))
        shown.resize(CChart::kMaxDataSets); // the chart holds no more; the first ones win

    bool sameKeys =
        shown.size() == m_drawnKeys.size() && static_cast<int>(shown.size()) == m_chart.DataCount();
    for (std::size_t i = 0; sameKeys && i < shown.size(); ++i)
        sameKeys = shown[i]->key == m_drawnKeys[i];
    if (!sameKeys) {
        m_chart.ClearData();
        m_drawnKeys.clear();
        m_drawnStyles.clear();
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const PlotCurve& curve = *shown[i];
        const std::vector<double>& y = ViewValues(curve, m_view);
        const std::size_t n = curve.hz.size();
        m_chartValues.resize(2 * n);
        std::copy(curve.hz.begin(), curve.hz.end(), m_chartValues.begin());
        std::copy(y.begin(), y.end(), m_chartValues.begin() + static_cast<std::ptrdiff_t>(n));
        const int slot = static_cast<int>(i);
        if (sameKeys) {
            m_chart.ReplaceData(slot, 2, static_cast<int>(n), m_chartValues);
            // A style the owner changed wins over the user's choice; otherwise the user's stays.
            if (m_drawnStyles[i] == curve.style)
                continue;
        } else {
            const int id = m_chart.AddData(2, static_cast<int>(n), m_chartValues);
            if (id < 0)
                break;
            m_chart.SetDataDefaults(slot);
            m_chart.SetDataTitle(slot, curve.label);
            m_drawnKeys.push_back(curve.key);
            m_drawnStyles.push_back(curve.style);
        }
        CDataAttributes& a = m_chart.Attributes(slot);
        a.color = curve.style.color;
        a.lineSize = curve.style.bold ? kCurveLineSize : kThinLineSize;
        a.lineStyle = curve.style.dashed ? 1 : 0;
        m_drawnStyles[i] = curve.style;
        m_chart.SetDataTitle(slot, curve.label);
    }
    m_chart.ComputeRanges(-1);
    // Painted with the next pass of the event loop, so a burst of slider
    // messages costs one drawing, not one per message.
    Redraw();
}

void CPlotDlg::DrawLegend(QPainter& painter) const {
    if (m_chart.DataCount() < 2)
        return; // one curve needs no key
    const CLogRect plot = m_chart.GetPlotRect(m_chart.LastDrawnRect());
    const QPoint corner = chart::LogicalTransform().map(QPointF(plot.left, plot.top)).toPoint();
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    const int line = QFontMetrics(font).height();
    int y = corner.y() + 4 + line;
    for (int slot = 0; slot < m_chart.DataCount(); ++slot) {
        const CDataAttributes& a = m_chart.Attributes(slot);
        const int x = corner.x() + 6;
        painter.setPen(chart::MakePen(a.color, 2, a.lineStyle));
        painter.drawLine(x, y - line / 3, x + 18, y - line / 3);
        painter.setPen(a.color);
        painter.drawText(x + 24, y, m_chart.DataTitle(slot));
        y += line;
    }
}

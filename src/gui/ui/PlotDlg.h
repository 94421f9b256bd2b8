#pragma once
// The plot window: a modeless window (template 178, "Plot") that shows the
// response curve in the chart and lets the user choose the level range with
// the preset slider or the "Min" / "Max" edits and "SET". The row of the
// view's selected tab decides which curve and title the chart shows.
#include "app/ParameterSet.h"
#include "chart/PlotCurves.h"
#include "chart/XYChart.h"
#include "dsp/ChannelResponse.h"
#include "dsp/ResponseCurve.h"
#include "ui/PagePlot.h"
#include "ui/PageTemplate.h"
#include "ui/PlotIds.h"

#include <QDialog>

class QLineEdit;
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sonalis {
class CSonalisApp;
}

class CPlotDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 178;
    static constexpr int kPresetCount = 21;
    static constexpr QRgb kCurveColor = 0xFF1C86EE; // RGB(28, 134, 238)
    static constexpr int kCurveLineSize = 3;        // a bold curve
    static constexpr int kThinLineSize = 1;
    // The window shrinks no further than this (dialog units): "SET", the level
    // controls and what-to-show controls stay whole and the chart keeps room for a readable plot.
    static constexpr int kMinimumWidthDlu = 280;
    static constexpr int kMinimumHeightDlu = 150;
    // The first showing opens at least this large (pixels), screen permitting: a chart a
    // tuner can read levels off; beside the main window only where that much room is.
    static constexpr int kReadableWidth = 860;
    static constexpr int kReadableHeight = 540;
    // Where the window's place and size are remembered in the program's profile.
    static constexpr const char* kPlacementSection = "Plot Window";
    static constexpr const char* kPlacementKey = "Geometry";
    // "SET" with "Max" at or below "Min".
    static constexpr const char* kMaxAboveMinText = "Max must be greater than Min.";
    static constexpr const char* kEnterIntegerText = "Please enter an integer.";
    static constexpr const char* kEnterNumberText = "Please enter a number.";
    // Where each view's range the user set is remembered ("low high").
    static constexpr const char* kRangeKeys[3] = {"Magnitude Range", "Phase Range", "Group Delay Range"};
    // The start-up level range: a 3 dB bump is plain to see and the filters' whole gain range fits.
    static constexpr int kDefaultLevel = 25;
    // The plot's own item of the chart's context menu.
    static constexpr int kExportCommand = CChart::kFirstCallerCommand;
    static constexpr const char* kExportText = "Export Curves...";
    // Offered while the output page has set it (SetMeasureAction).
    static constexpr int kMeasureCommand = CChart::kFirstCallerCommand + 1;
    static constexpr const char* kMeasureText = "Measure...";
    static constexpr const char* kExportFailedText = "Cannot write the curve file.";
    static constexpr const char* kNothingToExportText = "The plot shows no curve to export.";
    static constexpr const char* kSumLabel = "Sum";
    // Marks in the key: channels 7 and 8 feeding an outside amplifier, and a channel without a source.
    static constexpr const char* kLineOutSuffix = " (line out)";
    static constexpr const char* kSilencedSuffix = " (silenced)";
    // In the title, a channel drawn (as the one edited) but not ticked into the sum.
    static constexpr const char* kNotSummedSuffix = " (not in Sum)";
    static constexpr const char* kReferenceSuffix = " (ref)";
    // The colour of output channel 1 .. 8 wherever it is drawn, and the key of its curve in curves().
    static QColor ChannelColor(int channel);
    // Its line style (chart::MakePen's): solid for channels 1 to 4, dash-dot for 5 to 8.
    static int ChannelPattern(int channel);
    static QString ChannelCurveKey(int channel);

    explicit CPlotDlg(QWidget* parent = nullptr);
    ~CPlotDlg() override;

    CChart& chart() { return chart_; }
    CXYChart& xyChart() { return chart_; }
    // Everything the plot shows (chart/PlotCurves.h): the chart draws this list
    // after every change, in the view chosen.
    CPlotCurves& curves() { return curves_; }
    const CPlotCurves& curves() const { return curves_; }
    PlotView view() const { return view_; }
    void SetView(PlotView view);
    // Where the model draws its curves: ShowResponse replaces the chart's
    // data by the curve and redraws.
    sonalis::ICurveSink& curveSink() { return sink_; }

    // What each tab of the view shows, in tab order (the page table's rows).
    void SetPages(PagePlots pages);
    // The view's tab selection: curve, title and level range from the tab's row (no row: nothing
    // changes). A tab without a response shows no curve; references belong to the tab they were kept on.
    void ShowForTab(int tabIndex);
    int shownTab() const { return tab_; }
    // The shown tab's kind (none chosen yet: PlotKind::None).
    PlotKind shownKind() const;

    // On the output tab: the channel last edited (bold) and the ticked ones, each
    // as the amplifier plays it, the sum of the ticked ones when "Sum" is ticked, all
    // behind the input EQ when "Input EQ" is ticked. Channels are numbered 1 .. 8 as labelled.
    std::vector<int> ShownChannels() const;
    // The channels in the sum: the ticked ones while "Sum" is ticked (none otherwise).
    std::vector<int> SummedChannels() const;
    // Called at the end of every redraw of the output tab's curves, inside its batch, so
    // curves that follow the channels (their measured acoustic responses) move with them.
    void SetOutputCurvesHook(std::function<void()> hook) { outputHook_ = std::move(hook); }
    // What "Measure..." of the context menu opens (empty: no such item).
    void SetMeasureAction(std::function<void()> action) { measureAction_ = std::move(action); }
    // "Keep as Reference": a dashed copy of every curve shown now, until "Clear Reference".
    void KeepReference();
    void ClearReference();
    // What the plot shows as text: frequency, then level and phase of each curve
    // (curves on another frequency grid follow as tables of their own).
    std::string ExportText() const;
    // "Export Curves...": asks for a file and writes ExportText(); false when
    // cancelled, when there is nothing to write or the file cannot be written (told).
    bool ExportCurves();
    // Shown restored, or hidden; the chart is set up again either way. The first
    // showing puts the window where it was last time, or else beside the main
    // window where the screen has room (over it, kept on the screen, where not).
    void ShowPlot();
    void HidePlot();
    bool plotVisible() const { return isVisible(); }

    // The model whose curves a tab selection recomputes (the view's, when the
    // window is made by the view).
    void SetModel(sonalis::CSonalisApp* app) { app_ = app; }

    // The magnitude view's level range.
    int levelMin() const { return static_cast<int>(ranges_[0].low); }
    int levelMax() const { return static_cast<int>(ranges_[0].high); }
    // The range of a view's level axis: the user's, else the view's default (the group
    // delay's fitted to the curves shown, leaving out the sum's spikes).
    struct ViewRange {
        double low = 0;
        double high = 0;
        bool user = false; // set with "SET" (or a preset), kept until the user sets another
    };
    ViewRange viewRange(PlotView view) const { return ranges_[static_cast<std::size_t>(view)]; }
    QString chartTitle() const { return chartTitle_; }
    // Preset i (0 to 20): (5 + 5 i, -(5 + 5 i)).
    static std::pair<int, int> LevelPreset(int i);

    // "SET": the "Min" and "Max" edits become the shown view's range (and are remembered);
    // false (and a message) when one of them is not a whole number (a number with a
    // tenth in the group delay view) or "Max" is not above "Min".
    bool OnSet();
    // The preset of slider position p (-10 to 10) into the edits, then "SET".
    void ApplyLevelPreset(int position);

    QWidget* control(int id) const { return controls_.find(id); }
    template <typename T> T* control(int id) const { return controls_.get<T>(id); }
    // The client area left of the level controls: the chart, and its key at the right.
    QRect chartArea() const;
    // Where the chart itself is drawn: the chart area less the key's strip.
    QRect chartDrawArea() const;
    // The key's strip (empty when one curve or none is drawn).
    QRect keyArea() const;
    // The text of the cursor read-out at a point of the window ("" outside the plot).
    QString ReadoutAt(QPoint pos) const;
    QString readoutText() const;
    // Zoomed in by a dragged rectangle (the range it shows), until Escape or a double click.
    bool zoomed() const { return zoom_.has_value(); }
    void ZoomTo(QPoint from, QPoint to);
    void ZoomOut();
    // The chart's context menu with the plot's own items, at `at` (global).
    void OpenChartMenu(QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Sink : public sonalis::ICurveSink {
    public:
        explicit Sink(CPlotDlg& owner) : owner_(owner) {}
        void ShowResponse(Chain chain, const sonalis::CurveOnRequest& curve) override;

    private:
        CPlotDlg& owner_;
    };

    void SetUpChart();
    // The level axis for the view: its range, with round ticks.
    void SetUpLevelAxis();
    // The group delay view's own range: the 2nd to 98th percentile of the delays drawn.
    ViewRange FittedDelayRange() const;
    // "Min" and "Max" show the shown view's range (an edit being typed in keeps its text).
    void ShowRangeInEdits();
    void LoadRanges();
    void SaveRange(PlotView view) const;
    // The output tab's channel curves and their sum, from the running block.
    void ShowOutputCurves();
    void UpdateTitle();
    // The shown tab draws curves (or none is chosen yet); it is the output channels' tab.
    bool DrawsCurves() const;
    bool ShowsOutput() const;
    void EnableShowControls();
    int CurrentChannel() const;
    void PlaceControls();
    // The first showing: the remembered place and size, or beside the owner's window.
    void PlaceOnFirstShow();
    void PlaceBesideOwner();
    void SavePlacement() const;
    // Refuses "SET": the message, then the caret in `edit` with its text selected.
    void RefuseSet(const QString& message, QLineEdit* edit);
    void Redraw();
    // The chart's data sets from the curve list, for the current view.
    void SyncChart();
    // The labels of the drawn curves, in their colours and patterns, in the key's strip.
    void DrawLegend(QPainter& painter) const;
    int KeyWidth() const;
    // Data values at a point of the window, through the last drawing.
    bool ToData(QPoint pos, double& hz, double& value) const;
    // What the legend shows: a change of it repaints the whole chart.
    struct LegendEntry {
        QColor color;
        int lineStyle = 0;
        QString title;
        bool operator==(const LegendEntry&) const = default;
    };
    std::vector<LegendEntry> LegendEntries() const;

    CXYChart chart_;
    CPlotCurves curves_;
    PlotView view_ = PlotView::Magnitude;
    PagePlots pages_;
    int tab_ = -1; // none chosen yet: whatever the model hands over is shown
    // Buffers of the output curves, reused by every redraw.
    sonalis::CResponseGrid grid_;
    std::vector<sonalis::Complex> h_, ht_, sumH_, sumHt_;
    sonalis::CKeptResponse kept_[sonalis::kOutputCount];
    // What the chart's data sets hold, slot by slot: a list of the same keys
    // updates them in place and keeps what the user chose for them.
    std::vector<QString> drawnKeys_;
    std::vector<CurveStyle> drawnStyles_;
    std::vector<QString> drawnLabels_;
    std::vector<double> chartValues_;      // reused for every curve
    std::vector<LegendEntry> drawnLegend_; // as the last Redraw left it
    Sink sink_{*this};
    TemplateControls controls_;
    sonalis::CSonalisApp* app_ = nullptr;
    std::function<void()> outputHook_;
    std::function<void()> measureAction_;
    QSize templateSize_;
    std::vector<std::pair<QWidget*, QPoint>> anchored_; // controls kept at the right edge
    std::array<ViewRange, 3> ranges_{
        {{-kDefaultLevel, kDefaultLevel, false}, {-180, 180, false}, {0, 1, false}}};
    int freqMin_ = 20;
    int freqMax_ = 20000;
    QString chartTitle_;
    bool placed_ = false;
    struct Zoom {
        double hzLow, hzHigh, low, high;
    };
    std::optional<Zoom> zoom_;
    class QRubberBand* band_ = nullptr;
    QPoint bandOrigin_;
    class QLabel* readout_ = nullptr;
};

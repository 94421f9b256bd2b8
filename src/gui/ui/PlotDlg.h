#pragma once
// The plot window: a modeless window (template 178, "Plot") that shows the
// response curve in the chart and lets the user choose the level range with
// the preset slider or the "Min" / "Max" edits and "SET". The selected tab
// of the view decides which curve and title the chart shows.
#include "chart/PlotCurves.h"
#include "chart/XYChart.h"
#include "dsp/ResponseCurve.h"
#include "ui/PageTemplate.h"

#include <QDialog>

class QLineEdit;
#include <QString>

#include <utility>
#include <vector>

namespace sonalis {
class CSonalisApp;
}

namespace PlotId {
inline constexpr int LevelSlider = 1360;
inline constexpr int MaxEdit = 1361;
inline constexpr int MinEdit = 1362;
inline constexpr int Set = 1258;
} // namespace PlotId

class CPlotDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 178;
    static constexpr int kPresetCount = 21;
    static constexpr QRgb kCurveColor = 0xFF1C86EE; // RGB(28, 134, 238)
    static constexpr int kCurveLineSize = 3;        // a bold curve
    static constexpr int kThinLineSize = 1;
    // The window shrinks no further than this (dialog units): "SET" and the level
    // controls stay whole and the chart keeps room for a readable plot.
    static constexpr int kMinimumWidthDlu = 260;
    static constexpr int kMinimumHeightDlu = 150;
    // Where the window's place and size are remembered in the program's profile.
    static constexpr const char* kPlacementSection = "Plot Window";
    static constexpr const char* kPlacementKey = "Geometry";
    // "SET" with "Max" at or below "Min".
    static constexpr const char* kMaxAboveMinText = "Max must be greater than Min.";

    explicit CPlotDlg(QWidget* parent = nullptr);
    ~CPlotDlg() override;

    CChart& chart() { return m_chart; }
    CXYChart& xyChart() { return m_chart; }
    // Everything the plot shows (chart/PlotCurves.h): the chart draws this list
    // after every change, in the view chosen.
    CPlotCurves& curves() { return m_curves; }
    const CPlotCurves& curves() const { return m_curves; }
    PlotView view() const { return m_view; }
    void SetView(PlotView view);
    // Where the model draws its curves: ShowResponse replaces the chart's
    // data by the curve and redraws.
    sonalis::ICurveSink& curveSink() { return m_sink; }

    // The view's tab selection: curve, title and level range for tab 0 to 5 (6: "Volume Curve").
    void ShowForTab(int tabIndex);
    // Shown restored, or hidden; the chart is set up again either way. The first
    // showing puts the window where it was last time, or else beside the main
    // window where the screen has room (over it, kept on the screen, where not).
    void ShowPlot();
    void HidePlot();
    bool plotVisible() const { return isVisible(); }

    // The model whose curves a tab selection recomputes (the view's, when the
    // window is made by the view).
    void SetModel(sonalis::CSonalisApp* app) { m_app = app; }

    int levelMin() const { return m_levelMin; }
    int levelMax() const { return m_levelMax; }
    int freqMin() const { return m_freqMin; }
    int freqMax() const { return m_freqMax; }
    QString chartTitle() const { return m_chartTitle; }
    // Preset i (0 to 20): (5 + 5 i, -(5 + 5 i)).
    static std::pair<int, int> LevelPreset(int i);

    // "SET": the "Min" and "Max" edits become the level range; false (and a
    // message) when one of them is not a whole number or "Max" is not above "Min".
    bool OnSet();
    // The preset of slider position p (-10 to 10) into the edits, then "SET".
    void ApplyLevelPreset(int position);

    QWidget* control(int id) const { return m_controls.find(id); }
    template <typename T> T* control(int id) const { return m_controls.get<T>(id); }
    // Where the chart is drawn: the client area left of the level controls.
    QRect chartArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void customEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Sink : public sonalis::ICurveSink {
    public:
        explicit Sink(CPlotDlg& owner) : m_owner(owner) {}
        void ShowResponse(Chain chain, const sonalis::ResponseCurve& curve) override;

    private:
        CPlotDlg& m_owner;
    };

    void SetUpChart();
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
    // The labels of the drawn curves, in their colours, over the plot's top-left corner.
    void DrawLegend(QPainter& painter) const;

    CXYChart m_chart;
    CPlotCurves m_curves;
    PlotView m_view = PlotView::Magnitude;
    // What the chart's data sets hold, slot by slot: a list of the same keys
    // updates them in place and keeps what the user chose for them.
    std::vector<QString> m_drawnKeys;
    std::vector<CurveStyle> m_drawnStyles;
    std::vector<double> m_chartValues; // reused for every curve
    Sink m_sink{*this};
    TemplateControls m_controls;
    sonalis::CSonalisApp* m_app = nullptr;
    QSize m_templateSize;
    std::vector<std::pair<QWidget*, QPoint>> m_anchored; // controls kept at the right edge
    int m_levelMin = -40;
    int m_levelMax = 25;
    int m_freqMin = 20;
    int m_freqMax = 20000;
    QString m_chartTitle;
    bool m_placed = false;
};

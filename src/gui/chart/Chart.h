#pragma once
// The chart base: data sets, axes, title, colours and grids, the drawing
// entry points and the frame of the context menu and settings dialogs.
#include "chart/Axis.h"
#include "chart/ChartData.h"
#include "chart/ChartTypes.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <array>
#include <memory>
#include <span>

class QMenu;
class QPainter;
class QWidget;

class CChart {
public:
    static constexpr int kMaxDataSets = 20;
    static constexpr int kMaxAxes = 4;

    // Results of the menu and dialog operations; a command id of
    // kFirstCallerCommand or more belongs to the caller and comes back unchanged.
    static constexpr int kRedraw = -3;
    static constexpr int kUnchanged = -2;
    static constexpr int kNotChartCommand = -1;
    static constexpr int kFirstCallerCommand = 3000;

    CChart();
    virtual ~CChart();
    CChart(const CChart&) = delete;
    CChart& operator=(const CChart&) = delete;

    // Look of the chart; the owner and the settings dialogs set these directly.
    bool majorHorizontalGrids = false; // at the major ticks of the left axis
    bool majorVerticalGrids = false;   // at the major ticks of the bottom axis
    bool minorHorizontalGrids = false;
    bool minorVerticalGrids = false;
    QColor majorGridColor{128, 128, 128};
    QColor minorGridColor{128, 128, 128};
    int majorGridWidth = 1;
    int minorGridWidth = 1;
    int majorGridStyle = 0; // pen styles as chart::MakePen
    int minorGridStyle = 2;
    QString title;
    CFontDescription titleFont{QStringLiteral("Arial"), 36, 700};
    QColor titleColor{255, 255, 255};
    QColor plotBackgroundColor{0, 0, 0};
    QColor frameColor{255, 255, 255};
    bool fillPlotBackground = true;

    // Data sets. AddData refuses (returns -1) a 21st set, a negative extent or
    // fewer values than extent1 x extent2; otherwise it returns the new set's
    // id (counting from 1, never reused).
    int AddData(int extent1, int extent2, std::span<const int> values);
    int AddData(int extent1, int extent2, std::span<const double> values);
    int DataCount() const { return dataCount_; }
    int DataId(int slot) const;
    int SlotOfId(int id) const; // -1 when no set has the id
    const CChartData* Data(int slot) const;
    QString DataTitle(int slot) const;
    void SetDataTitle(int slot, const QString& text);
    // New values for the set in `slot`, keeping its id, title and drawing attributes (a curve
    // that follows an edit keeps what the user chose for it); false for an empty slot or too few values.
    virtual bool ReplaceData(int slot, int extent1, int extent2, std::span<const double> values);
    // Removes the set with `id`, moving the following ones a slot forward; false for an unknown id.
    virtual bool RemoveData(int id);
    virtual void ClearData();
    // Recomputes the data ranges of one set, or of all for a negative index.
    virtual void ComputeRanges(int index);

    // The axis at a location (0 left, 1 bottom, 2 right, 3 top): an existing
    // one is re-initialised, a new one created; null when four axes exist.
    CAxis* AddAxis(int location);
    int AxisCount() const { return axisCount_; }
    CAxis* Axis(int index) const;
    CAxis* AxisAt(int location) const;
    // The axes that place the data: bottom (else top) and left (else right).
    CAxis* XAxis() const;
    CAxis* YAxis() const;

    // Drawing. The painter carries chart::LogicalTransform() (or an equivalent
    // logical-to-device mapping); rectangles are in logical units.
    virtual void DrawChart(QPainter& painter, const CLogRect& drawRect, const CLogRect& clipRect);
    // Draws over `rect` (clipped to it), on the painter's background colour unless that is transparent.
    virtual void OnDraw(QPainter& painter, const CLogRect& rect);
    virtual CLogRect GetPlotRect(const CLogRect& drawRect) const;
    CLogRect LastDrawnRect() const { return lastRect_; }

    // Between logical points of the last drawing and data values; false (and
    // nothing written) when an axis is missing or its range has no width.
    virtual bool ScreenToData(QPoint point, double& x, double& y) const;
    virtual bool DataToScreen(double x, double y, QPoint& point) const;

    // Modal settings dialogs: 1 when closed with OK, else 0.
    virtual int AxisSettings(int index = 0, QWidget* parent = nullptr);
    virtual int DataSettings(int index = 0, QWidget* parent = nullptr);
    virtual int PlotSettings(QWidget* parent = nullptr);

    // Context menu: appends the chart's items to `menu` (a new one when null),
    // shows it at `screenPos`, carries out the choice and returns kRedraw,
    // kUnchanged, kNotChartCommand or the caller's own command id.
    virtual int InteractiveMenu(QMenu* menu, QWidget* window, QPoint screenPos);
    int InteractiveMenu(QWidget* window, QPoint screenPos) {
        return InteractiveMenu(nullptr, window, screenPos);
    }
    // The chart's items, with their command ids (see MenuCommand).
    virtual void BuildMenu(QMenu& menu) const;
    // Carries out a menu command as if it had been chosen, with the same result.
    virtual int MenuCommand(int id, QWidget* parent = nullptr);

protected:
    CLogRect lastRect_;

private:
    std::array<std::unique_ptr<CChartData>, kMaxDataSets> data_;
    std::array<int, kMaxDataSets> dataIds_;
    std::array<QString, kMaxDataSets> dataTitles_;
    std::array<std::unique_ptr<CAxis>, kMaxAxes> axes_;
    int nextId_ = 1;
    short dataCount_ = 0;
    short axisCount_ = 0;
};

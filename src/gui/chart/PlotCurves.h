#pragma once
// The curves of the plot window as one list that every feature draws into.
//
// A curve is a named row: its owner picks the key ("response", "ch3", "sum",
// "ref/ch3", a measurement's own key, ...), a label for the legend and the
// export, a kind, a style, and its values on its own frequency grid. Owners
// never touch the chart: they put and remove their curves here, and the plot
// window draws the whole list, in list order, in the view the user chose
// (magnitude, phase or group delay). A curve without values for a view (an
// empty phaseDeg, say) is left out of that view and of its export.
//
//   CPlotCurves& list = plot.curves();
//   {
//       CPlotCurves::Batch batch(list);          // one redraw for all changes below
//       PlotCurve& c = list.Edit("meas/1", CurveKind::Measurement);
//       c.label = "Mic 1";
//       c.style = {QColor(255, 200, 0), false, false};
//       c.hz = ...; c.magnitudeDb = ...;         // same length as hz
//       list.RemoveKind(CurveKind::Predicted);
//   }
//
// Edit returns the existing curve of that key (its buffers are reused, so a
// curve that follows a drag costs no allocation) or a new one at the end; the
// observer hears of it when the outermost Batch ends, or at the caller's own
// Changed(). Put, Remove, RemoveKind and Clear tell it at once outside a
// Batch. The list is used on the GUI thread only.
#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum class CurveKind : std::uint8_t {
    Response,    // the chain the tab shows (input chain, or one channel's filters)
    Channel,     // an output channel as the amplifier plays it
    Sum,         // the acoustic sum of several channels
    Reference,   // a kept snapshot of another curve
    Measurement, // a measured response
    Target,      // a target curve
    Predicted,   // a predicted result (for example after an automatic EQ)
};

struct CurveStyle {
    QColor color{255, 255, 255};
    bool dashed = false;
    bool bold = false;
    bool operator==(const CurveStyle&) const = default;
};

struct PlotCurve {
    QString key;
    QString label;
    CurveKind kind = CurveKind::Response;
    CurveStyle style;
    std::vector<double> hz;           // ascending
    std::vector<double> magnitudeDb;  // one per frequency, or empty
    std::vector<double> phaseDeg;     // wrapped to -180 .. 180, or empty
    std::vector<double> groupDelayMs; // or empty
};

// What the plot shows of each curve.
enum class PlotView : std::uint8_t { Magnitude, Phase, GroupDelay };

// The values of `curve` for `view`: empty when the curve has none of the
// right length.
const std::vector<double>& ViewValues(const PlotCurve& curve, PlotView view);

class CPlotCurves {
public:
    using Observer = std::function<void()>;

    // Holds the observer's call until the outermost batch ends (and only when something changed).
    class Batch {
    public:
        explicit Batch(CPlotCurves& list) : list_(list) { ++list_.holds_; }
        ~Batch() { list_.Release(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        CPlotCurves& list_;
    };

    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // The curve of `key` to fill in (new ones go at the end with `kind`); told
    // at the end of the batch or by Changed().
    PlotCurve& Edit(const QString& key, CurveKind kind);
    // Adds `curve`, or replaces the one with its key where it stands.
    void Put(const PlotCurve& curve);
    bool Remove(const QString& key);
    // Removes every curve of `kind`; the number removed.
    int RemoveKind(CurveKind kind);
    void Clear();

    const PlotCurve* Find(const QString& key) const;
    const std::vector<PlotCurve>& curves() const { return curves_; }
    bool empty() const { return curves_.empty(); }
    // Tells the observer now (or at the end of the batch).
    void Changed();

private:
    void Release();

    std::vector<PlotCurve> curves_;
    Observer observer_;
    int holds_ = 0;
    bool pending_ = false;
};

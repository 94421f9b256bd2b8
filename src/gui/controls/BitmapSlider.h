#pragma once

#include "app/ValueRanges.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// The slider of every editing page: a channel bitmap (the groove, the whole face) and a
// thumb bitmap (optionally a second one shown while dragging), both colour-keyed by their
// top-left pixel. Reports changes by two signals: `moving` while the thumb is dragged,
// `moved` when the button is released or a key or the wheel has moved it. Pages connect
// them queued, so a handler runs after the slider's own.
//
// In a vertical slider the minimum position is at the top. A slider given a value
// range maps values to positions itself: the largest value sits at the top of a
// vertical slider and at the right of a horizontal one, one position per step
// (positions are the step indices, negated on a vertical slider).
class CBitmapSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int rangeMin READ GetRangeMin WRITE SetRangeMin)
    Q_PROPERTY(int rangeMax READ GetRangeMax WRITE SetRangeMax)
    Q_PROPERTY(int pos READ GetPos WRITE SetPos)
    Q_PROPERTY(int pageSize READ GetPageSize WRITE SetPageSize)
    Q_PROPERTY(bool vertical READ IsVertical WRITE SetVertical)
    Q_PROPERTY(bool drawFocusRect READ IsDrawFocusRect WRITE DrawFocusRect)

public:
    explicit CBitmapSlider(QWidget* parent = nullptr);
    ~CBitmapSlider() override;

    // Dialog item id (shared with the control-id property).
    int GetControlId() const;
    void SetControlId(int id);

    // Sets both ends and repaints. Refuses (returns false, keeps the old range) when
    // maximum < minimum; an empty range (maximum == minimum) is accepted and pins the
    // thumb to the start of the track. The position is clamped into the new range.
    bool SetRange(int minimum, int maximum, bool redraw = true);
    bool SetRangeMin(int minimum);
    bool SetRangeMax(int maximum);
    int GetRangeMin() const { return minimum_; }
    int GetRangeMax() const { return maximum_; }

    // Clamped to [minimum, maximum]; repaints. Signals nothing.
    void SetPos(int position);
    int GetPos() const { return position_; }

    // The values the slider stands for; sets the position range from them.
    void SetValueRange(const sonalis::ValueRange& range);
    // The position nearest to `value` (limited), and the value of a position.
    int PositionOf(double value) const;
    double ValueAt(int position) const;
    // The thumb at the nearest position; repaints, signals nothing.
    void SetValue(double value) { SetPos(PositionOf(value)); }
    double GetValue() const { return ValueAt(position_); }

    void SetPageSize(int step);
    int GetPageSize() const { return pageStep_; }

    void SetVertical(bool vertical);
    bool IsVertical() const { return vertical_; }

    void DrawFocusRect(bool draw = true);
    bool IsDrawFocusRect() const { return drawFocusRect_; }

    // Loads the channel from the bitmap resources (or takes the given pixmap), keys it by
    // its top-left pixel and resizes the control to it without moving it. False when the
    // bitmap does not exist or is empty; the old channel is gone either way.
    bool SetBitmapChannel(int channelId);
    bool SetBitmapChannel(const QPixmap& channel);

    // Loads the thumb and, when `activeId` is not 0, the thumb shown while dragging.
    // False (and no thumb at all) when either fails to load.
    bool SetBitmapThumb(int thumbId, int activeId = 0);
    bool SetBitmapThumb(const QPixmap& thumb, const QPixmap& activeThumb = QPixmap());

    // Geometry along the track. L = extent - thumb extent, h = thumb extent / 2.
    int GetTrackLength() const;
    int GetHalfThumb() const;
    int PositionToPixel(int position) const; // thumb centre for a position
    int PixelToPosition(int pixel) const;    // position for a thumb centre, not clamped to the range
    QRect GetThumbRect() const;              // where the thumb is drawn for the current position

    int GetChannelWidth() const { return width_; }
    int GetChannelHeight() const { return height_; }
    int GetThumbWidth() const { return thumbWidth_; }
    int GetThumbHeight() const { return thumbHeight_; }
    bool IsChannelSet() const { return channelSet_; }
    bool IsThumbSet() const { return thumbSet_; }
    bool HasActiveThumb() const { return hasActiveThumb_; }
    bool IsDragging() const { return dragging_; }
    bool HasFocusFlag() const { return hasFocus_; }
    bool IsFocusRectDrawn() const { return focusRectDrawn_; }

    QSize sizeHint() const override;

signals:
    // The thumb is being dragged (at every new centre pixel), and it has come to rest.
    void moving(int position);
    void moved(int position);
    // The mouse button was let go (emitted at once, before `moved`).
    void released(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // One step per notch of the wheel, over the slider or, while it has the focus, over
    // anything of its window that leaves the wheel alone; each step signals `moved`.
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes the wheel's turn; false when the slider cannot move now.
    bool takeWheel(const QWheelEvent& event);
    int trackCoordinate(const QPointF& point) const;
    int extent() const;
    int thumbExtent() const;
    void moveCentreTo(int mouse);
    void clearThumb();

    int maximum_ = 100;
    int minimum_ = 0;
    int position_ = 0;
    int pageStep_ = 20;
    int width_ = 0;
    int height_ = 0;
    int thumbWidth_ = 0;
    int thumbHeight_ = 0;
    int savedThumbLeft_ = -1;
    int savedThumbTop_ = -1;
    int grabOffset_ = 0;
    bool vertical_ = false;
    bool hasActiveThumb_ = false;
    bool channelSet_ = false;
    bool thumbSet_ = false;
    bool dragging_ = false;
    bool hasFocus_ = false;
    bool focusRectDrawn_ = false;
    bool drawFocusRect_ = true;
    int wheelRemainder_ = 0; // eighths of a degree short of a whole notch
    QPointer<QWidget> wheelWindow_;

    // Keyed (alpha) versions of the loaded bitmaps, made once when they are loaded.
    QPixmap channel_;
    QPixmap thumb_;
    QPixmap activeThumb_;
    QPixmap savedBackground_;
    sonalis::ValueRange values_{0.0, 100.0, 1.0};
    bool hasValueRange_ = false;
};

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
    int GetRangeMin() const { return m_minimum; }
    int GetRangeMax() const { return m_maximum; }

    // Clamped to [minimum, maximum]; repaints. Signals nothing.
    void SetPos(int position);
    int GetPos() const { return m_position; }

    // The values the slider stands for; sets the position range from them.
    void SetValueRange(const sonalis::ValueRange& range);
    const sonalis::ValueRange& GetValueRange() const { return m_values; }
    // The position nearest to `value` (limited), and the value of a position.
    int PositionOf(double value) const;
    double ValueAt(int position) const;
    // The thumb at the nearest position; repaints, signals nothing.
    void SetValue(double value) { SetPos(PositionOf(value)); }
    double GetValue() const { return ValueAt(m_position); }

    void SetPageSize(int step);
    int GetPageSize() const { return m_pageStep; }

    void SetVertical(bool vertical);
    bool IsVertical() const { return m_vertical; }

    void DrawFocusRect(bool draw = true);
    bool IsDrawFocusRect() const { return m_drawFocusRect; }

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

    int GetChannelWidth() const { return m_width; }
    int GetChannelHeight() const { return m_height; }
    int GetThumbWidth() const { return m_thumbWidth; }
    int GetThumbHeight() const { return m_thumbHeight; }
    bool IsChannelSet() const { return m_channelSet; }
    bool IsThumbSet() const { return m_thumbSet; }
    bool HasActiveThumb() const { return m_hasActiveThumb; }
    bool IsDragging() const { return m_dragging; }
    bool HasFocusFlag() const { return m_hasFocus; }
    bool IsFocusRectDrawn() const { return m_focusRectDrawn; }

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
    // The position `steps` ratio steps of the value range away (forward: larger values), at
    // least one position from the current one; the current one without a ratio.
    int RatioStep(double ratio, int steps) const;
    // Where a drag puts the thumb's centre: with Shift held it follows a tenth as fast.
    int DragCoordinate(const QMouseEvent& event);
    int trackCoordinate(const QPointF& point) const;
    int extent() const;
    int thumbExtent() const;
    void moveCentreTo(int mouse);
    void clearThumb();

    int m_maximum = 100;
    int m_minimum = 0;
    int m_position = 0;
    int m_pageStep = 20;
    int m_width = 0;
    int m_height = 0;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    int m_savedThumbLeft = -1;
    int m_savedThumbTop = -1;
    int m_grabOffset = 0;
    bool m_vertical = false;
    bool m_hasActiveThumb = false;
    bool m_channelSet = false;
    bool m_thumbSet = false;
    bool m_dragging = false;
    bool m_hasFocus = false;
    bool m_focusRectDrawn = false;
    bool m_drawFocusRect = true;
    int m_wheelRemainder = 0; // eighths of a degree short of a whole notch
    // A fine drag (Shift held): the pointer and thumb centre when it started; -1: none.
    int m_fineMouse = -1;
    int m_fineCentre = 0;
    QPointer<QWidget> m_wheelWindow;

    // Keyed (alpha) versions of the loaded bitmaps, made once when they are loaded.
    QPixmap m_channel;
    QPixmap m_thumb;
    QPixmap m_activeThumb;
    QPixmap m_savedBackground;
    sonalis::ValueRange m_values{0.0, 100.0, 1.0};
    bool m_hasValueRange = false;
};

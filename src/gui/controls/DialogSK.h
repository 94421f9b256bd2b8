#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

// A dialog face that paints a bitmap as its background and, with easy move on, lets the
// user drag its window by any free point of the face.
class CDialogSK : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool easyMove READ IsEasyMove WRITE SetEasyMove)
    Q_PROPERTY(int backgroundMode READ GetBackgroundMode WRITE SetBackgroundMode)

public:
    // 0 and 4: at the top-left corner at its own size; 1: tiled; 2: centred; 3: stretched.
    enum BackgroundMode {
        BackgroundTopLeft = 0,
        BackgroundTile = 1,
        BackgroundCenter = 2,
        BackgroundStretch = 3
    };

    explicit CDialogSK(QWidget* parent = nullptr);

    // Replaces the background and repaints. False (and no background) for a null or
    // empty bitmap.
    bool SetBitmap(const QPixmap& bitmap);
    bool SetBitmap(int bitmapId);
    const QPixmap& GetBitmap() const { return m_background; }
    int GetBitmapWidth() const { return m_backgroundWidth; }
    int GetBitmapHeight() const { return m_backgroundHeight; }

    void SetEasyMove(bool on) { m_easyMove = on; }
    bool IsEasyMove() const { return m_easyMove; }

    void SetBackgroundMode(int mode);
    int GetBackgroundMode() const { return m_backgroundMode; }

    // Paints the face (palette window colour, then the bitmap by mode) over `rect`.
    // Subclasses that paint more call this first.
    void PaintBackground(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_easyMove = false;
    QPixmap m_background;
    int m_backgroundWidth = 0;
    int m_backgroundHeight = 0;
    int m_backgroundMode = BackgroundTopLeft;
    // Fallback drag when the window system cannot move the window itself.
    bool m_moving = false;
    QPoint m_pressGlobal;
    QPoint m_windowStart;
};

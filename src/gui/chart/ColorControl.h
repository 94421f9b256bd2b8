#pragma once
// A colour swatch: shows its colour inside a sunken edge; a click with the
// left button lets the user choose another.
#include <QColor>
#include <QWidget>

class CColorControl : public QWidget {
    Q_OBJECT

public:
    explicit CColorControl(QWidget* parent = nullptr);

    QColor GetColor() const { return color_; }
    // Takes the colour and repaints.
    void SetColor(const QColor& color);

    QSize sizeHint() const override { return {40, 20}; }

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Choose();

    QColor color_{255, 255, 255};
    bool pressed_ = false; // a left press on the swatch waits for its release
};

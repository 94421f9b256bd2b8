#pragma once
// Up-down arrow pair with an integer position inside a range, optionally bound
// to a buddy edit that shows the position ("%d") and from which the position is
// read back before each step, so a typed value is the starting point.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class CSpinButtonCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CSpinButtonCtrl(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int GetRangeMin() const { return minimum_; }
    int GetRangeMax() const { return maximum_; }
    // Clamped to the range; updates the buddy text. Emits nothing.
    void SetPos(int position);
    int GetPos() const { return position_; }
    void SetBuddy(QLineEdit* buddy);

    // One arrow click: +1 for the upper arrow, -1 for the lower one.
    void Step(int delta);

signals:
    // After an arrow click changed the position (the buddy already shows it).
    void positionChanged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    QPointer<QLineEdit> buddy_;
};

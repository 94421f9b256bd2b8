/*
 * Shows an up and a down arrow and turns a left press on either half into a step of one inside a
 * range. The press goes to Step, which takes its start from the buddy edit, clamps the sum and
 * hands it to SetPos; SetPos stores it, writes it to the buddy and repaints, and the signal goes
 * out last. The methods share the range, with minimum_ never above maximum_ because std::clamp
 * needs that order.
 */
#include "ui/SpinButton.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

CSpinButtonCtrl::CSpinButtonCtrl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void CSpinButtonCtrl::SetRange(int minimum, int maximum) {
    // Bounds given in reverse are swapped: SetRange(10, 0) gives 0..10. The position is then set
    // again, which pulls it into the new range.
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    SetPos(position_);
}

void CSpinButtonCtrl::SetPos(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
    if (buddy_)
        buddy_->setText(QString::number(position_));
    update();
}

void CSpinButtonCtrl::SetBuddy(QLineEdit* buddy) {
    buddy_ = buddy;
}

void CSpinButtonCtrl::Step(int delta) {
    int start = position_;
    if (buddy_) {
        bool ok = false;
        const int typed = buddy_->text().trimmed().toInt(&ok);
        // Text that is no integer, such as an empty edit or "1.5", leaves the stored position as
        // the start.
        if (ok)
            start = typed;
    }
    // With 0..100, a typed 250 and a step of +1 give 251, which ends at 100.
    const int next = std::clamp(start + delta, minimum_, maximum_);
    SetPos(next);
    emit positionChanged(position_);
}

void CSpinButtonCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    Step(event->position().y() < height() / 2.0 ? 1 : -1);
    event->accept();
}

void CSpinButtonCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect upper(0, 0, width(), height() / 2);
    // The lower half takes the odd pixel: a height of 21 splits into 10 and 11.
    const QRect lower(0, height() / 2, width(), height() - height() / 2);
    const QColor face = palette().color(QPalette::Button);
    const QColor arrow = isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Mid);
    for (const QRect& r : {upper, lower}) {
        painter.fillRect(r.adjusted(0, 0, -1, -1), face);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(arrow);
    const int cx = width() / 2;
    const int w = std::max(2, width() / 4);
    const int hu = std::max(2, upper.height() / 4);
    painter.drawPolygon(
        QPolygon({QPoint(cx - w, upper.center().y() + hu), QPoint(cx + w, upper.center().y() + hu),
                  QPoint(cx, upper.center().y() - hu)}));
    painter.drawPolygon(
        QPolygon({QPoint(cx - w, lower.center().y() - hu), QPoint(cx + w, lower.center().y() - hu),
                  QPoint(cx, lower.center().y() + hu)}));
}

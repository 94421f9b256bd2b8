#include "controls/BitmapSlider.h"

#include "controls/BitmapResource.h"
#include "controls/ControlId.h"
#include "controls/FocusMark.h"
#include "controls/MemDC.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

QPixmap keyedPixmap(const QPixmap& bitmap) {
    return QPixmap::fromImage(MakeTopLeftTransparent(bitmap.toImage()));
}

int clampToRange(std::int64_t value, int minimum, int maximum) {
    return static_cast<int>(std::clamp<std::int64_t>(value, minimum, maximum));
}

} // namespace

CBitmapSlider::CBitmapSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // The face is drawn from transparent bitmaps over whatever the parent paints.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    width_ = width();
    height_ = height();
}

CBitmapSlider::~CBitmapSlider() = default;

int CBitmapSlider::GetControlId() const {
    return ::GetControlId(this);
}

void CBitmapSlider::SetControlId(int id) {
    ::SetControlId(this, id);
}

bool CBitmapSlider::SetRange(int minimum, int maximum, bool redraw) {
    if (maximum < minimum)
        return false;
    // Showing a set sets every range again: a range and position that stay need no repaint.
    const int position = std::clamp(position_, minimum, maximum);
    const bool same = minimum == minimum_ && maximum == maximum_ && position == position_;
    minimum_ = minimum;
    maximum_ = maximum;
    position_ = position;
    if (redraw && !same)
        update();
    return true;
}

bool CBitmapSlider::SetRangeMin(int minimum) {
    return SetRange(minimum, maximum_);
}

bool CBitmapSlider::SetRangeMax(int maximum) {
    return SetRange(minimum_, maximum);
}

void CBitmapSlider::SetPos(int position) {
    // Undo and set switches place every slider of every page: only a thumb that moves repaints.
    const int clamped = std::clamp(position, minimum_, maximum_);
    if (clamped == position_)
        return;
    position_ = clamped;
    update();
}

void CBitmapSlider::SetValueRange(const sonalis::ValueRange& range) {
    values_ = range;
    hasValueRange_ = true;
    const auto low = static_cast<int>(range.MinIndex());
    const auto high = static_cast<int>(range.MaxIndex());
    if (vertical_)
        SetRange(-high, -low);
    else
        SetRange(low, high);
}

int CBitmapSlider::PositionOf(double value) const {
    const auto index = static_cast<int>(values_.IndexOf(value));
    return std::clamp(vertical_ ? -index : index, minimum_, maximum_);
}

double CBitmapSlider::ValueAt(int position) const {
    return values_.ValueOf(vertical_ ? -std::int64_t{position} : std::int64_t{position});
}

void CBitmapSlider::SetPageSize(int step) {
    pageStep_ = step;
}

void CBitmapSlider::SetVertical(bool vertical) {
    if (vertical == vertical_)
        return;
    vertical_ = vertical;
    // The values keep their direction: the largest at the top or the right.
    if (hasValueRange_)
        SetValueRange(values_);
    update();
}

void CBitmapSlider::DrawFocusRect(bool draw) {
    if (draw == drawFocusRect_)
        return;
    drawFocusRect_ = draw;
    update();
}

bool CBitmapSlider::SetBitmapChannel(int channelId) {
    return SetBitmapChannel(LoadBitmapResource(channelId));
}

bool CBitmapSlider::SetBitmapChannel(const QPixmap& channel) {
    channel_ = QPixmap();
    savedThumbLeft_ = savedThumbTop_ = -1;
    if (channel.isNull() || channel.width() <= 0 || channel.height() <= 0) {
        channelSet_ = false;
        update();
        return false;
    }
    channel_ = keyedPixmap(channel);
    width_ = channel.width();
    height_ = channel.height();
    resize(width_, height_);
    channelSet_ = true;
    update();
    return true;
}

void CBitmapSlider::clearThumb() {
    thumb_ = QPixmap();
    activeThumb_ = QPixmap();
    savedBackground_ = QPixmap();
    savedThumbLeft_ = savedThumbTop_ = -1;
    hasActiveThumb_ = false;
    thumbSet_ = false;
    thumbWidth_ = thumbHeight_ = 0;
}

bool CBitmapSlider::SetBitmapThumb(int thumbId, int activeId) {
    const QPixmap thumb = LoadBitmapResource(thumbId);
    if (thumb.isNull()) {
        clearThumb();
        update();
        return false;
    }
    if (activeId == 0)
        return SetBitmapThumb(thumb);
    const QPixmap active = LoadBitmapResource(activeId);
    if (active.isNull()) {
        clearThumb();
        update();
        return false;
    }
    return SetBitmapThumb(thumb, active);
}

bool CBitmapSlider::SetBitmapThumb(const QPixmap& thumb, const QPixmap& activeThumb) {
    clearThumb();
    if (thumb.isNull() || thumb.width() <= 0 || thumb.height() <= 0) {
        update();
        return false;
    }
    thumb_ = keyedPixmap(thumb);
    if (!activeThumb.isNull()) {
        activeThumb_ = keyedPixmap(activeThumb);
        hasActiveThumb_ = true;
    }
    thumbWidth_ = thumb.width();
    thumbHeight_ = thumb.height();
    if (!channelSet_) {
        width_ = width();
        height_ = height();
    }
    thumbSet_ = true;
    update();
    return true;
}

int CBitmapSlider::extent() const {
    return vertical_ ? height_ : width_;
}

int CBitmapSlider::thumbExtent() const {
    return vertical_ ? thumbHeight_ : thumbWidth_;
}

int CBitmapSlider::GetTrackLength() const {
    return extent() - thumbExtent();
}

int CBitmapSlider::GetHalfThumb() const {
    return thumbExtent() / 2;
}

int CBitmapSlider::PositionToPixel(int position) const {
    const int length = GetTrackLength();
    const double span = static_cast<double>(maximum_) - minimum_;
    // An empty range or a thumb filling the channel has no track: the thumb rests at the start.
    if (length <= 0 || span <= 0)
        return GetHalfThumb();
    const double fraction = (static_cast<double>(position) - minimum_) / span;
    return static_cast<int>(std::trunc(fraction * length)) + GetHalfThumb();
}

int CBitmapSlider::PixelToPosition(int pixel) const {
    const int length = GetTrackLength();
    const double span = static_cast<double>(maximum_) - minimum_;
    if (length <= 0 || span <= 0)
        return minimum_;
    const double value = std::trunc((static_cast<double>(pixel) - GetHalfThumb()) / length * span + minimum_);
    // Far outside the track the value may not fit an int; the caller clamps anyway.
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

QRect CBitmapSlider::GetThumbRect() const {
    const int start = PositionToPixel(position_) - GetHalfThumb();
    return vertical_ ? QRect(0, start, thumbWidth_, thumbHeight_)
                     : QRect(start, 0, thumbWidth_, thumbHeight_);
}

QSize CBitmapSlider::sizeHint() const {
    if (channelSet_)
        return QSize(width_, height_);
    return QWidget::sizeHint();
}

int CBitmapSlider::trackCoordinate(const QPointF& point) const {
    return static_cast<int>(std::floor(vertical_ ? point.y() : point.x()));
}

void CBitmapSlider::moveCentreTo(int mouse) {
    const int half = GetHalfThumb();
    const int low = half;
    const int high = std::max(low, extent() - half);
    const int centre = std::clamp(mouse - grabOffset_, low, high);
    if (centre == PositionToPixel(position_))
        return;
    position_ = clampToRange(PixelToPosition(centre), minimum_, maximum_);
    update();
    // Signalled for every new centre pixel, even when the truncated position is unchanged.
    emit moving(position_);
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    // Qt grabs the mouse for the widget that took the press until the button is released.
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    const int mouse = trackCoordinate(event->position());
    const int centre = PositionToPixel(position_);
    grabOffset_ = std::abs(mouse - centre) <= GetHalfThumb() ? mouse - centre : 0;
    moveCentreTo(mouse);
    update();
    event->accept();
}

void CBitmapSlider::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !isEnabled()) {
        event->ignore();
        return;
    }
    moveCentreTo(trackCoordinate(event->position()));
    event->accept();
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    dragging_ = false;
    update();
    emit released(position_);
    emit moved(position_);
    event->accept();
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    std::int64_t position = position_;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        position -= 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        position += 1;
        break;
    case Qt::Key_PageUp:
        position -= pageStep_;
        break;
    case Qt::Key_PageDown:
        position += pageStep_;
        break;
    case Qt::Key_Home:
        position = minimum_;
        break;
    case Qt::Key_End:
        position = maximum_;
        break;
    default:
        // Enter, Esc and the rest go to the page. Tab never gets here: Qt moves the focus first.
        QWidget::keyPressEvent(event);
        return;
    }
    position_ = clampToRange(position, minimum_, maximum_);
    update();
    emit moved(position_);
    event->accept();
}

void CBitmapSlider::focusInEvent(QFocusEvent* event) {
    hasFocus_ = true;
    // While focused, the wheel turned anywhere in the window that leaves it alone is the slider's.
    if (QWidget* top = window(); top != this && top != wheelWindow_) {
        if (wheelWindow_)
            wheelWindow_->removeEventFilter(this);
        wheelWindow_ = top;
        top->installEventFilter(this);
    }
    update();
    QWidget::focusInEvent(event);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event) {
    hasFocus_ = false;
    if (wheelWindow_)
        wheelWindow_->removeEventFilter(this);
    wheelWindow_ = nullptr;
    wheelRemainder_ = 0;
    update();
    QWidget::focusOutEvent(event);
}

void CBitmapSlider::resizeEvent(QResizeEvent* event) {
    // Without a channel the client area is the face.
    if (!channelSet_) {
        width_ = width();
        height_ = height();
    }
    savedThumbLeft_ = savedThumbTop_ = -1;
    QWidget::resizeEvent(event);
}

void CBitmapSlider::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            dragging_ = false;
        update();
    }
    QWidget::changeEvent(event);
}

void CBitmapSlider::paintEvent(QPaintEvent*) {
    QPainter screen(this);
    // Copy-first buffer: the parent's background shows through the transparent pixels.
    CMemDC dc(screen, rect(), true);
    QPainter& painter = dc.painter();

    // Each paint starts from a fresh buffer, so the last focus rectangle is already gone.
    focusRectDrawn_ = false;
    if (channelSet_)
        painter.drawPixmap(0, 0, channel_);
    if (savedThumbLeft_ != -1 && !savedBackground_.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(savedThumbLeft_, savedThumbTop_, savedBackground_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        savedThumbLeft_ = savedThumbTop_ = -1;
    }
    if (thumbSet_ && isEnabled()) {
        const QPixmap& thumb = (hasActiveThumb_ && dragging_) ? activeThumb_ : thumb_;
        const QRect place = GetThumbRect();
        if (QPixmap* buffer = dynamic_cast<QPixmap*>(painter.device())) {
            // Keep what lies under the thumb, in buffer pixels.
            const QRect deviceRect = painter.transform().mapRect(place);
            savedBackground_ = buffer->copy(deviceRect);
            savedBackground_.setDevicePixelRatio(buffer->devicePixelRatio());
            savedThumbLeft_ = place.left();
            savedThumbTop_ = place.top();
        }
        painter.drawPixmap(place.topLeft(), thumb);
    }
    if (drawFocusRect_ && hasFocus_ && isEnabled()) {
        DrawFocusMark(painter, *this);
        focusRectDrawn_ = true;
    }
}

// ---- the wheel ---------------------------------------------------------------------------

void CBitmapSlider::wheelEvent(QWheelEvent* event) {
    if (takeWheel(*event))
        event->accept();
    else
        event->ignore();
}

bool CBitmapSlider::eventFilter(QObject* watched, QEvent* event) {
    // The window sees a wheel event only when everything under the cursor let it pass.
    if (watched == wheelWindow_ && event->type() == QEvent::Wheel && hasFocus_ && isVisible())
        return takeWheel(*static_cast<QWheelEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool CBitmapSlider::takeWheel(const QWheelEvent& event) {
    if (!isEnabled() || dragging_)
        return false;
    constexpr int kNotch = 120; // eighths of a degree
    const QPoint angle = event.angleDelta();
    // The larger turn counts: a vertical wheel, or a tilted one. Up and right move forward.
    int turn = std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : -angle.x();
    if (event.inverted())
        turn = -turn;
    // Fine-grained wheels send parts of a notch; they add up to whole steps.
    if ((turn > 0) != (wheelRemainder_ > 0))
        wheelRemainder_ = 0;
    wheelRemainder_ += turn;
    const int notches = wheelRemainder_ / kNotch;
    wheelRemainder_ -= notches * kNotch;
    if (notches == 0)
        return true;
    // Forward is up on a vertical slider, whose minimum is at the top, and right on a horizontal one.
    const std::int64_t target = static_cast<std::int64_t>(position_) + (vertical_ ? -notches : notches);
    const int position = clampToRange(target, minimum_, maximum_);
    if (position != position_) {
        position_ = position;
        update();
        // As a key press: each notch is a final value; the undo history joins a quick burst into one step.
        emit moved(position_);
    }
    return true;
}

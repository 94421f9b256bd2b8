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
    m_width = width();
    m_height = height();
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
    const int position = std::clamp(m_position, minimum, maximum);
    const bool same = minimum == m_minimum && maximum == m_maximum && position == m_position;
    m_minimum = minimum;
    m_maximum = maximum;
    m_position = position;
    if (redraw && !same)
        update();
    return true;
}

bool CBitmapSlider::SetRangeMin(int minimum) {
    return SetRange(minimum, m_maximum);
}

bool CBitmapSlider::SetRangeMax(int maximum) {
    return SetRange(m_minimum, maximum);
}

void CBitmapSlider::SetPos(int position) {
    // Undo and set switches place every slider of every page: only a thumb that moves repaints.
    const int clamped = std::clamp(position, m_minimum, m_maximum);
    if (clamped == m_position)
        return;
    m_position = clamped;
    update();
}

void CBitmapSlider::SetValueRange(const sonalis::ValueRange& range) {
    m_values = range;
    m_hasValueRange = true;
    const auto low = static_cast<int>(range.MinIndex());
    const auto high = static_cast<int>(range.MaxIndex());
    if (m_vertical)
        SetRange(-high, -low);
    else
        SetRange(low, high);
}

int CBitmapSlider::PositionOf(double value) const {
    const auto index = static_cast<int>(m_values.IndexOf(value));
    return std::clamp(m_vertical ? -index : index, m_minimum, m_maximum);
}

double CBitmapSlider::ValueAt(int position) const {
    return m_values.ValueOf(m_vertical ? -std::int64_t{position} : std::int64_t{position});
}

void CBitmapSlider::SetPageSize(int step) {
    m_pageStep = step;
}

void CBitmapSlider::SetVertical(bool vertical) {
    if (vertical == m_vertical)
        return;
    m_vertical = vertical;
    // The values keep their direction: the largest at the top or the right.
    if (m_hasValueRange)
        SetValueRange(m_values);
    update();
}

void CBitmapSlider::DrawFocusRect(bool draw) {
    if (draw == m_drawFocusRect)
        return;
    m_drawFocusRect = draw;
    update();
}

bool CBitmapSlider::SetBitmapChannel(int channelId) {
    return SetBitmapChannel(LoadBitmapResource(channelId));
}

bool CBitmapSlider::SetBitmapChannel(const QPixmap& channel) {
    m_channel = QPixmap();
    m_savedThumbLeft = m_savedThumbTop = -1;
    if (channel.isNull() || channel.width() <= 0 || channel.height() <= 0) {
        m_channelSet = false;
        update();
        return false;
    }
    m_channel = keyedPixmap(channel);
    m_width = channel.width();
    m_height = channel.height();
    resize(m_width, m_height);
    m_channelSet = true;
    update();
    return true;
}

void CBitmapSlider::clearThumb() {
    m_thumb = QPixmap();
    m_activeThumb = QPixmap();
    m_savedBackground = QPixmap();
    m_savedThumbLeft = m_savedThumbTop = -1;
    m_hasActiveThumb = false;
    m_thumbSet = false;
    m_thumbWidth = m_thumbHeight = 0;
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
    m_thumb = keyedPixmap(thumb);
    if (!activeThumb.isNull()) {
        m_activeThumb = keyedPixmap(activeThumb);
        m_hasActiveThumb = true;
    }
    m_thumbWidth = thumb.width();
    m_thumbHeight = thumb.height();
    if (!m_channelSet) {
        m_width = width();
        m_height = height();
    }
    m_thumbSet = true;
    update();
    return true;
}

int CBitmapSlider::extent() const {
    return m_vertical ? m_height : m_width;
}

int CBitmapSlider::thumbExtent() const {
    return m_vertical ? m_thumbHeight : m_thumbWidth;
}

int CBitmapSlider::GetTrackLength() const {
    return extent() - thumbExtent();
}

int CBitmapSlider::GetHalfThumb() const {
    return thumbExtent() / 2;
}

int CBitmapSlider::PositionToPixel(int position) const {
    const int length = GetTrackLength();
    const double span = static_cast<double>(m_maximum) - m_minimum;
    // An empty range or a thumb filling the channel has no track: the thumb rests at the start.
    if (length <= 0 || span <= 0)
        return GetHalfThumb();
    const double fraction = (static_cast<double>(position) - m_minimum) / span;
    return static_cast<int>(std::trunc(fraction * length)) + GetHalfThumb();
}

int CBitmapSlider::PixelToPosition(int pixel) const {
    const int length = GetTrackLength();
    const double span = static_cast<double>(m_maximum) - m_minimum;
    if (length <= 0 || span <= 0)
        return m_minimum;
    const double value =
        std::trunc((static_cast<double>(pixel) - GetHalfThumb()) / length * span + m_minimum);
    // Far outside the track the value may not fit an int; the caller clamps anyway.
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

QRect CBitmapSlider::GetThumbRect() const {
    const int start = PositionToPixel(m_position) - GetHalfThumb();
    return m_vertical ? QRect(0, start, m_thumbWidth, m_thumbHeight)
                      : QRect(start, 0, m_thumbWidth, m_thumbHeight);
}

QSize CBitmapSlider::sizeHint() const {
    if (m_channelSet)
        return QSize(m_width, m_height);
    return QWidget::sizeHint();
}

int CBitmapSlider::trackCoordinate(const QPointF& point) const {
    return static_cast<int>(std::floor(m_vertical ? point.y() : point.x()));
}

void CBitmapSlider::moveCentreTo(int mouse) {
    const int half = GetHalfThumb();
    const int low = half;
    const int high = std::max(low, extent() - half);
    const int centre = std::clamp(mouse - m_grabOffset, low, high);
    if (centre == PositionToPixel(m_position))
        return;
    m_position = clampToRange(PixelToPosition(centre), m_minimum, m_maximum);
    update();
    // Signalled for every new centre pixel, even when the truncated position is unchanged.
    emit moving(m_position);
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    // Qt grabs the mouse for the widget that took the press until the button is released.
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    const int mouse = trackCoordinate(event->position());
    const int centre = PositionToPixel(m_position);
    m_grabOffset = std::abs(mouse - centre) <= GetHalfThumb() ? mouse - centre : 0;
    m_fineMouse = -1;
    moveCentreTo(mouse);
    update();
    event->accept();
}

void CBitmapSlider::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !isEnabled()) {
        event->ignore();
        return;
    }
    moveCentreTo(DragCoordinate(*event));
    event->accept();
}

int CBitmapSlider::DragCoordinate(const QMouseEvent& event) {
    const int mouse = trackCoordinate(event.position());
    if (!(event.modifiers() & Qt::ShiftModifier)) {
        m_fineMouse = -1;
        return mouse;
    }
    // From where Shift was first held, the thumb moves a tenth of the pointer's way.
    if (m_fineMouse < 0) {
        m_fineMouse = mouse;
        m_fineCentre = PositionToPixel(m_position) + m_grabOffset;
    }
    return m_fineCentre + (mouse - m_fineMouse) / 10;
}

int CBitmapSlider::RatioStep(double ratio, int steps) const {
    if (!m_hasValueRange || !(ratio > 1.0) || steps == 0)
        return m_position;
    const double value = GetValue();
    int position = PositionOf(value * std::pow(ratio, steps));
    if (position == m_position) {
        // Too small a ratio for the grid here: one position toward larger or smaller values.
        for (int next : {m_position - 1, m_position + 1})
            if (next >= m_minimum && next <= m_maximum && (ValueAt(next) > value) == (steps > 0) &&
                ValueAt(next) != value)
                position = next;
    }
    return clampToRange(position, m_minimum, m_maximum);
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    m_dragging = false;
    update();
    emit released(m_position);
    emit moved(m_position);
    event->accept();
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    std::int64_t position = m_position;
    // Ctrl with an arrow moves a value that steps by ratios (a frequency, a Q) by a larger ratio.
    const bool ratioKey =
        (event->modifiers() & Qt::ControlModifier) && m_hasValueRange && m_values.ratio > 1.0;
    if (ratioKey && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Right ||
                     event->key() == Qt::Key_Down || event->key() == Qt::Key_Left)) {
        const bool larger = event->key() == Qt::Key_Up || event->key() == Qt::Key_Right;
        m_position = RatioStep(std::pow(m_values.ratio, 4), larger ? 1 : -1);
        update();
        emit moved(m_position);
        event->accept();
        return;
    }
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
        position -= m_pageStep;
        break;
    case Qt::Key_PageDown:
        position += m_pageStep;
        break;
    case Qt::Key_Home:
        position = m_minimum;
        break;
    case Qt::Key_End:
        position = m_maximum;
        break;
    default:
        // Enter, Esc and the rest go to the page. Tab never gets here: Qt moves the focus first.
        QWidget::keyPressEvent(event);
        return;
    }
    m_position = clampToRange(position, m_minimum, m_maximum);
    update();
    emit moved(m_position);
    event->accept();
}

void CBitmapSlider::focusInEvent(QFocusEvent* event) {
    m_hasFocus = true;
    // While focused, the wheel turned anywhere in the window that leaves it alone is the slider's.
    if (QWidget* top = window(); top != this && top != m_wheelWindow) {
        if (m_wheelWindow)
            m_wheelWindow->removeEventFilter(this);
        m_wheelWindow = top;
        top->installEventFilter(this);
    }
    update();
    QWidget::focusInEvent(event);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event) {
    m_hasFocus = false;
    if (m_wheelWindow)
        m_wheelWindow->removeEventFilter(this);
    m_wheelWindow = nullptr;
    m_wheelRemainder = 0;
    update();
    QWidget::focusOutEvent(event);
}

void CBitmapSlider::resizeEvent(QResizeEvent* event) {
    // Without a channel the client area is the face.
    if (!m_channelSet) {
        m_width = width();
        m_height = height();
    }
    m_savedThumbLeft = m_savedThumbTop = -1;
    QWidget::resizeEvent(event);
}

void CBitmapSlider::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            m_dragging = false;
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
    m_focusRectDrawn = false;
    if (m_channelSet)
        painter.drawPixmap(0, 0, m_channel);
    if (m_savedThumbLeft != -1 && !m_savedBackground.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(m_savedThumbLeft, m_savedThumbTop, m_savedBackground);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_savedThumbLeft = m_savedThumbTop = -1;
    }
    if (m_thumbSet && isEnabled()) {
        const QPixmap& thumb = (m_hasActiveThumb && m_dragging) ? m_activeThumb : m_thumb;
        const QRect place = GetThumbRect();
        if (QPixmap* buffer = dynamic_cast<QPixmap*>(painter.device())) {
            // Keep what lies under the thumb, in buffer pixels.
            const QRect deviceRect = painter.transform().mapRect(place);
            m_savedBackground = buffer->copy(deviceRect);
            m_savedBackground.setDevicePixelRatio(buffer->devicePixelRatio());
            m_savedThumbLeft = place.left();
            m_savedThumbTop = place.top();
        }
        painter.drawPixmap(place.topLeft(), thumb);
    }
    if (m_drawFocusRect && m_hasFocus && isEnabled()) {
        DrawFocusMark(painter, *this);
        m_focusRectDrawn = true;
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
    if (watched == m_wheelWindow && event->type() == QEvent::Wheel && m_hasFocus && isVisible())
        return takeWheel(*static_cast<QWheelEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool CBitmapSlider::takeWheel(const QWheelEvent& event) {
    if (!isEnabled() || m_dragging)
        return false;
    constexpr int kNotch = 120; // eighths of a degree
    const QPoint angle = event.angleDelta();
    // The larger turn counts: a vertical wheel, or a tilted one. Up and right move forward.
    int turn = std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : -angle.x();
    if (event.inverted())
        turn = -turn;
    // Fine-grained wheels send parts of a notch; they add up to whole steps.
    if ((turn > 0) != (m_wheelRemainder > 0))
        m_wheelRemainder = 0;
    m_wheelRemainder += turn;
    const int notches = m_wheelRemainder / kNotch;
    m_wheelRemainder -= notches * kNotch;
    if (notches == 0)
        return true;
    // Forward is up on a vertical slider, whose minimum is at the top, and right on a horizontal one.
    const std::int64_t target = static_cast<std::int64_t>(m_position) + (m_vertical ? -notches : notches);
    const int position = m_hasValueRange && m_values.ratio > 1.0 ? RatioStep(m_values.ratio, notches)
                                                                 : clampToRange(target, m_minimum, m_maximum);
    if (position != m_position) {
        m_position = position;
        update();
        // As a key press: each notch is a final value; the undo history joins a quick burst into one step.
        emit moved(m_position);
    }
    return true;
}

#include "controls/SkinButton.h"

#include "controls/BitmapResource.h"
#include "controls/FocusMark.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>

namespace {

// The image with the mask applied: white mask pixels become transparent.
QPixmap computeThroughMask(const QPixmap& image, const QPixmap& mask) {
    QImage out = image.toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage shape = mask.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const bool outside =
                x >= shape.width() || y >= shape.height() || (shape.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
            if (outside)
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(out);
}

// A pixmap's cache key names its pixels and is never given to other pixels, so
// the buttons that share a skin share its keyed faces and outline too.
QPixmap throughMask(const QPixmap& image, const QPixmap& mask) {
    if (image.isNull())
        return QPixmap();
    if (mask.isNull())
        return image;
    const QString key = QStringLiteral("sonalis-keyed-%1-%2").arg(image.cacheKey()).arg(mask.cacheKey());
    QPixmap keyed;
    if (QPixmapCache::find(key, &keyed))
        return keyed;
    keyed = computeThroughMask(image, mask);
    QPixmapCache::insert(key, keyed);
    return keyed;
}

QRegion maskRegion(const QPixmap& mask) {
    static QHash<qint64, QRegion> regions;
    if (mask.isNull())
        return QRegion();
    if (const auto found = regions.constFind(mask.cacheKey()); found != regions.constEnd())
        return *found;
    // Masks decoded again after the pixmap cache let them go get new keys; keep the table small.
    if (regions.size() >= 256)
        regions.clear();
    return regions.insert(mask.cacheKey(), RegionFromMask(mask.toImage())).value();
}

} // namespace

CxSkinButton::CxSkinButton(QWidget* parent) : CxSkinButton(PushButton, QString(), parent) {}

CxSkinButton::CxSkinButton(Kind kind, const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    textColor_ = palette().color(QPalette::ButtonText);
    SetKind(kind);
}

void CxSkinButton::SetKind(Kind kind) {
    kind_ = kind;
    setCheckable(kind != PushButton);
    if (kind == PushButton)
        setChecked(false);
    update();
}

bool CxSkinButton::SetSkin(int normalId, int pressedId, int mouseOverId, int maskId, int drawMode) {
    return SetSkin(LoadBitmapResource(normalId), LoadBitmapResource(pressedId),
                   LoadBitmapResource(mouseOverId), LoadBitmapResource(maskId), drawMode);
}

bool CxSkinButton::SetSkin(const QPixmap& normal, const QPixmap& pressed, const QPixmap& mouseOver,
                           const QPixmap& mask, int drawMode) {
    normal_ = normal;
    pressedImage_ = pressed;
    mouseOverImage_ = mouseOver;
    disabled_ = normal;
    mask_ = mask;
    // Negative and unknown modes draw at the images' own size.
    drawMode_ = (drawMode == DrawStretch || drawMode == DrawTile) ? drawMode : DrawNormal;

    normalKeyed_ = throughMask(normal_, mask_);
    pressedKeyed_ = throughMask(pressedImage_, mask_);
    mouseOverKeyed_ = throughMask(mouseOverImage_, mask_);
    disabledKeyed_ = normalKeyed_;

    region_ = maskRegion(mask_);
    if (drawMode_ == DrawNormal && !mask_.isNull())
        resize(mask_.size());
    applyRegion();
    update();
    return !normal_.isNull() && !mask_.isNull();
}

void CxSkinButton::applyRegion() {
    if (mask_.isNull()) {
        clearMask();
        return;
    }
    QRegion shape = region_;
    // A stretched face is drawn through the stretched mask, so its outline follows.
    if (drawMode_ == DrawStretch && mask_.width() > 0 && mask_.height() > 0 && size() != mask_.size()) {
        shape = RegionFromMask(mask_.toImage().scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    if (shape.isEmpty()) {
        // An empty mask would mean "no mask" to Qt; a region outside the widget hides it
        // and keeps every click away.
        setMask(QRegion(-1, -1, 1, 1));
    } else {
        setMask(shape);
    }
}

void CxSkinButton::SetTextColor(const QColor& color) {
    if (color == textColor_)
        return;
    textColor_ = color;
    update();
}

QSize CxSkinButton::sizeHint() const {
    if (!mask_.isNull())
        return mask_.size();
    return QSize(128, 25);
}

bool CxSkinButton::hitButton(const QPoint& pos) const {
    if (mask_.isNull())
        return rect().contains(pos);
    return mask().contains(pos);
}

void CxSkinButton::drawImage(QPainter& painter, const QPixmap& keyed, const QPixmap& raw) const {
    switch (drawMode_) {
    case DrawStretch:
        painter.drawPixmap(rect(), keyed);
        break;
    case DrawTile:
        painter.drawTiledPixmap(rect(), raw);
        break;
    default:
        painter.drawPixmap(0, 0, keyed);
        break;
    }
}

void CxSkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect textRect = rect().adjusted(2, 0, -2, 0);
    const int alignment = Qt::AlignCenter | Qt::TextSingleLine;
    painter.setFont(font());

    if (!isEnabled()) {
        if (!disabled_.isNull())
            drawImage(painter, disabledKeyed_, disabled_);
        else
            painter.fillRect(rect(), palette().color(QPalette::Button));
        // Engraved: highlight first, then the grey text one pixel up and to the left.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(textRect, alignment, text());
        painter.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(textRect.translated(-1, -1), alignment, text());
        return;
    }

    // isDown() is only on while the cursor is over the button with the button held.
    const bool pushedLook = isDown() || isChecked();
    if (!pushedLook) {
        const bool hover = mouseOver_ && !mouseOverImage_.isNull();
        const QPixmap& keyed = hover ? mouseOverKeyed_ : normalKeyed_;
        const QPixmap& raw = hover ? mouseOverImage_ : normal_;
        if (!raw.isNull())
            drawImage(painter, keyed, raw);
        else
            painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.setPen(textColor_);
        painter.drawText(textRect, alignment, text());
    } else {
        if (!pressedImage_.isNull())
            drawImage(painter, pressedKeyed_, pressedImage_);
        else
            painter.fillRect(rect(), palette().color(QPalette::Dark));
        painter.setPen(textColor_);
        painter.drawText(textRect.translated(1, 1), alignment, text());
    }
    // Where Space (or an arrow key) will act.
    if (hasFocus())
        DrawFocusMark(painter, *this, mask_.isNull() ? QRegion() : mask());
}

void CxSkinButton::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ && !mouseOver_) {
        mouseOver_ = true;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CxSkinButton::leaveEvent(QEvent* event) {
    if (mouseOver_) {
        mouseOver_ = false;
        update();
    }
    QAbstractButton::leaveEvent(event);
}

void CxSkinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mouseOver_ = false;
        QAbstractButton::mousePressEvent(event);
        pressed_ = isDown();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CxSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    // The base class checks or toggles through nextCheckState() only when the cursor is
    // still over the button, and emits clicked().
    if (event->button() == Qt::LeftButton)
        pressed_ = false;
    QAbstractButton::mouseReleaseEvent(event);
}

void CxSkinButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    if (kind_ != RadioButton || !arrow || event->modifiers() != Qt::NoModifier) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    const QList<CxSkinButton*> radios = groupRadios();
    const qsizetype here = radios.indexOf(this);
    const qsizetype next = here + (key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1);
    // The ends stay where they are, as a list does; the key goes no further either way.
    event->accept();
    if (here < 0 || next < 0 || next >= radios.size())
        return;
    CxSkinButton* target = radios[next];
    target->setFocus(Qt::TabFocusReason);
    // As a click: the page hears of the new choice as it does of the mouse.
    target->click();
}

QList<CxSkinButton*> CxSkinButton::groupRadios() const {
    QList<CxSkinButton*> radios;
    if (QWidget* owner = parentWidget()) {
        for (CxSkinButton* other : owner->findChildren<CxSkinButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (other->kind_ == RadioButton && other->radioGroup_ == radioGroup_ && other->isVisible() &&
                other->isEnabled())
                radios << other;
    }
    std::stable_sort(radios.begin(), radios.end(), [](const CxSkinButton* a, const CxSkinButton* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return radios;
}

void CxSkinButton::focusOutEvent(QFocusEvent* event) {
    pressed_ = false;
    QAbstractButton::focusOutEvent(event);
}

void CxSkinButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (drawMode_ == DrawStretch)
        applyRegion();
}

bool CxSkinButton::event(QEvent* event) {
    if (event->type() == QEvent::UngrabMouse)
        pressed_ = false;
    return QAbstractButton::event(event);
}

void CxSkinButton::nextCheckState() {
    if (kind_ != RadioButton) {
        QAbstractButton::nextCheckState();
        return;
    }
    // A click does not reach checkStateSet(), so the group is cleared here as well.
    setChecked(true);
    clearOtherRadios();
}

void CxSkinButton::checkStateSet() {
    // Qt calls this also when the state stays; a real change repaints through the base class.
    if (kind_ == RadioButton && isChecked())
        clearOtherRadios();
}

void CxSkinButton::clearOtherRadios() {
    QWidget* owner = parentWidget();
    if (owner == nullptr)
        return;
    const auto siblings = owner->findChildren<CxSkinButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (CxSkinButton* other : siblings) {
        if (other != this && other->kind_ == RadioButton && other->radioGroup_ == radioGroup_ &&
            other->isChecked())
            other->setChecked(false);
    }
}

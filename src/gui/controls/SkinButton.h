#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QRegion>

// A push button, check box or radio button drawn from bitmaps, its outline cut to the
// shape of a mask bitmap (non-white mask pixels are the button).
//
// Radio buttons form a group with their sibling CxSkinButton radios (same parent widget)
// that carry the same group number; checking one clears the others of its group.
class CxSkinButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ GetTextColor WRITE SetTextColor)
    Q_PROPERTY(int radioGroup READ GetRadioGroup WRITE SetRadioGroup)

public:
    enum Kind { PushButton = 0, CheckBox = 2, RadioButton = 4 };
    // 0: images at their own size, the button takes the mask's size; 1: stretched to the
    // button; 2: tiled, without the mask.
    enum DrawMode { DrawNormal = 0, DrawStretch = 1, DrawTile = 2 };

    explicit CxSkinButton(QWidget* parent = nullptr);
    CxSkinButton(Kind kind, const QString& text, QWidget* parent = nullptr);

    Kind GetKind() const { return kind_; }
    void SetKind(Kind kind);

    // Images by bitmap id; the disabled image is the normal one again. Negative modes
    // count as 0. False when the normal image or the mask cannot be loaded (the button
    // then draws its face colour and has no outline).
    bool SetSkin(int normalId, int pressedId, int mouseOverId, int maskId, int drawMode = DrawNormal);
    bool SetSkin(const QPixmap& normal, const QPixmap& pressed, const QPixmap& mouseOver, const QPixmap& mask,
                 int drawMode = DrawNormal);

    // The check state (a push button always reads false).
    void SetCheck(bool checked) { setChecked(checked); }
    bool GetCheck() const { return isChecked(); }

    void SetTextColor(const QColor& color);
    QColor GetTextColor() const { return textColor_; }

    void SetRadioGroup(int group) { radioGroup_ = group; }
    int GetRadioGroup() const { return radioGroup_; }

    int GetDrawMode() const { return drawMode_; }
    bool IsMouseOver() const { return mouseOver_; }
    bool IsPressed() const { return pressed_; }
    // The outline made from the mask (empty for an all-white mask), in widget coordinates.
    QRegion GetWindowRegion() const { return region_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Arrow keys on a radio button move the focus and the check to the next radio of its group.
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;

private:
    void applyRegion();
    void drawImage(QPainter& painter, const QPixmap& keyed, const QPixmap& raw) const;
    void clearOtherRadios();
    // The radios of this one's group among its siblings, top to bottom, then left to right.
    QList<CxSkinButton*> groupRadios() const;

    Kind kind_ = PushButton;
    bool mouseOver_ = false;
    bool pressed_ = false;
    QPixmap normal_, pressedImage_, disabled_, mask_, mouseOverImage_;
    // The images with the mask applied (white mask pixels transparent).
    QPixmap normalKeyed_, pressedKeyed_, disabledKeyed_, mouseOverKeyed_;
    QColor textColor_;
    QRegion region_;
    int drawMode_ = DrawNormal;
    int radioGroup_ = 0;
};

#pragma once

#include <QEvent>

// Notification codes of the bitmap slider, as numbers pages compare against.
inline constexpr int WM_SLIDER_MOVING = 0x28D1;
inline constexpr int WM_SLIDER_MOVED = 0x28D2;

// Posted (never sent) by CBitmapSlider to its notify target, so the receiver handles it
// after the slider's own handler has returned. Pages override event() or customEvent().
class SliderNotifyEvent : public QEvent {
public:
    static constexpr QEvent::Type MovingType = static_cast<QEvent::Type>(QEvent::User + WM_SLIDER_MOVING);
    static constexpr QEvent::Type MovedType = static_cast<QEvent::Type>(QEvent::User + WM_SLIDER_MOVED);

    // `message` is WM_SLIDER_MOVING or WM_SLIDER_MOVED.
    SliderNotifyEvent(int message, int controlId, int position)
        : QEvent(message == WM_SLIDER_MOVING ? MovingType : MovedType), m_controlId(controlId),
          m_position(position) {}

    int message() const { return type() == MovingType ? WM_SLIDER_MOVING : WM_SLIDER_MOVED; }
    bool isMoving() const { return type() == MovingType; }
    int controlId() const { return m_controlId; } // the slider's dialog item id (wParam)
    int position() const { return m_position; }   // the slider's position (lParam)

    static bool isSliderNotify(const QEvent* event) {
        return event != nullptr && (event->type() == MovingType || event->type() == MovedType);
    }

private:
    int m_controlId;
    int m_position;
};

#pragma once

#include <QObject>
#include <QVariant>

// Numeric dialog item ids of controls, kept as a dynamic property so any widget built
// from a page template can be found and addressed by its id.
inline constexpr const char* kControlIdProperty = "controlId";

inline void SetControlId(QObject* control, int id) {
    if (control != nullptr)
        control->setProperty(kControlIdProperty, id);
}

// The control's id, or `fallback` when it has none.
inline int GetControlId(const QObject* control, int fallback = 0) {
    if (control == nullptr)
        return fallback;
    const QVariant id = control->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : fallback;
}

#pragma once
// What a page's layout must keep in its window: every control inside the page,
// inside the window and inside exactly one frame, no two controls or frames
// overlapping, and no text cut off. Page tests share it.
#include "ui/TabDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QStringList>

#include <vector>

// Empty when the layout of `page`, shown in `window`, keeps all of the above.
inline QStringList LayoutProblems(const CTabDialog& page, const QWidget& window) {
    QStringList problems;
    std::vector<QWidget*> frames, others;
    for (const auto& [id, widget] : page.controls().all())
        (qobject_cast<QGroupBox*>(widget) ? frames : others).push_back(widget);
    const auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    for (QWidget* w : others) {
        auto* label = qobject_cast<QLabel*>(w);
        const QString name = w->objectName() + QLatin1Char(' ') + (label ? label->text() : QString());
        if (!page.rect().contains(w->geometry()))
            problems << name + QStringLiteral(": outside the page");
        if (!window.rect().contains(inWindow(w)))
            problems << name + QStringLiteral(": outside the window");
        int framesHolding = 0;
        for (QWidget* g : frames)
            framesHolding += g->geometry().contains(w->geometry()) ? 1 : 0;
        if (framesHolding != 1)
            problems << name + QStringLiteral(": in %1 frames").arg(framesHolding);
        for (QWidget* other : others)
            if (other != w && other->geometry().intersects(w->geometry()))
                problems << name + QStringLiteral(" overlaps ") + other->objectName();
        if (label) {
            if (label->wordWrap() && label->heightForWidth(label->width()) > label->height())
                problems << name + QStringLiteral(": needs %1 px, has %2")
                                       .arg(label->heightForWidth(label->width()))
                                       .arg(label->height());
            else if (!label->wordWrap() && label->sizeHint().width() > label->width())
                problems << name + QStringLiteral(": text cut off");
        }
    }
    for (QWidget* g : frames)
        for (QWidget* other : frames)
            if (other != g && other->geometry().intersects(g->geometry()))
                problems << g->objectName() + QStringLiteral(" overlaps frame ") + other->objectName();
    return problems;
}

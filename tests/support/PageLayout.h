#pragma once
// The layout rules every page keeps in the main window: each visible control
// lies inside the page and the window, in exactly one frame, overlaps no other
// control, and shows its text uncut; frames do not overlap. Pages add their
// own rules (order of rows, read-outs under sliders) in their tests.
#include "ui/TabDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>

#include <vector>

// Every broken rule, one line each; empty when the page fits.
inline QStringList PageLayoutProblems(const CTabDialog& page, const QWidget& window) {
    QStringList problems;
    std::vector<QWidget*> groups, others;
    for (const auto& [id, widget] : page.controls().all())
        if (!widget->isHidden())
            (qobject_cast<QGroupBox*>(widget) ? groups : others).push_back(widget);
    const auto inWindow = [&](const QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    for (QWidget* w : others) {
        auto* label = qobject_cast<QLabel*>(w);
        auto* box = qobject_cast<QCheckBox*>(w);
        const QString name = w->objectName() + QLatin1Char(' ') +
                             (label ? label->text()
                              : box ? box->text()
                                    : QString::fromUtf8(w->metaObject()->className()));
        if (!page.rect().contains(w->geometry()))
            problems << name + QStringLiteral(": outside the page");
        if (!window.rect().contains(inWindow(w)))
            problems << name + QStringLiteral(": outside the window");
        int framesHolding = 0;
        for (QWidget* g : groups)
            framesHolding += g->geometry().contains(w->geometry()) ? 1 : 0;
        if (framesHolding != 1)
            problems << name + QStringLiteral(": in %1 frames").arg(framesHolding);
        for (QWidget* other : others)
            if (other != w && other->geometry().intersects(w->geometry()))
                problems << name + QStringLiteral(": overlaps ") + other->objectName() + QLatin1Char(' ') +
                                QString::fromUtf8(other->metaObject()->className());
        if (label && label->wordWrap() && label->heightForWidth(label->width()) > label->height())
            problems << name + QStringLiteral(": needs %1 px, has %2")
                                   .arg(label->heightForWidth(label->width()))
                                   .arg(label->height());
        if (label && !label->wordWrap() && label->sizeHint().width() > label->width())
            problems << name + QStringLiteral(": text cut off");
        if (box && box->sizeHint().width() > box->width())
            problems << name + QStringLiteral(": text cut off");
    }
    for (QWidget* g : groups)
        for (QWidget* other : groups)
            if (other != g && other->geometry().intersects(g->geometry()))
                problems << qobject_cast<QGroupBox*>(g)->title() + QStringLiteral(": overlaps another frame");
    return problems;
}

#pragma once
// The layout rules every page keeps in the main window: each visible control
// lies inside the page and the window, in exactly one frame, overlaps no other
// control, and shows its text uncut; frames do not overlap. Pages add their
// own rules (order of rows, read-outs under sliders) in their tests.
#include "ui/TabDialog.h"

#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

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

// The program's window, at its fixed 1024 x 768, with tab `tab` shown; null when the
// window did not come up at that size.
inline CTabDialog* ShowProgramTab(CMainFrame& frame, int tab) {
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame) || frame.size() != QSize(kMainWidth, kMainHeight))
        return nullptr;
    frame.view()->tabControl()->ShowPage(tab);
    CTabDialog* page = frame.view()->page(tab);
    return page != nullptr && page->isVisible() ? page : nullptr;
}

// Each edit shows its widest text whole (4 px go to the frame); one line per edit that does not.
inline QStringList ReadOutProblems(const CTabDialog& page,
                                   std::initializer_list<std::pair<int, const char*>> widest) {
    QStringList problems;
    for (const auto& [editId, text] : widest) {
        const auto* edit = page.control<QLineEdit>(editId);
        if (edit == nullptr) {
            problems << QStringLiteral("no edit %1").arg(editId);
            continue;
        }
        const int needed = edit->fontMetrics().horizontalAdvance(QString::fromLatin1(text));
        if (needed >= edit->width() - 4)
            problems << QStringLiteral("%1: \"%2\" needs %3 px, the edit has %4")
                            .arg(editId)
                            .arg(QString::fromLatin1(text))
                            .arg(needed)
                            .arg(edit->width());
    }
    return problems;
}

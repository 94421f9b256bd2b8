/*
 * Gives tab pages their common painting and key handling, and turns page table rows into pages:
 * CreatePage runs a row's factory, then settles parent and services before the tab control calls
 * OnInitDialog and NameControls.
 */
#include "ui/TabDialog.h"

#include "ui/ControlName.h"

#include "ui/Background.h"

#include <QKeyEvent>
#include <QPainter>

CTabDialog::CTabDialog(const PageTemplate& tmpl, QWidget* parent, DialogKeys keys)
    : QWidget(parent), keys_(keys) {
    resize(TemplatePixelSize(tmpl));
    controls_.build(tmpl, this);
}

void CTabDialog::OnEraseBkgnd(QPainter& painter) {
    PaintSharedBackground(painter, rect(), palette().color(QPalette::Window));
}

void CTabDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnEraseBkgnd(painter);
}

void CTabDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool escape = key == Qt::Key_Escape;
    if (!enter && !escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Never let the dialog keys travel on to the form or the main window.
    event->accept();
    // The event is already accepted, so with Ignore the key ends here without effect.
    if (keys_ == DialogKeys::Ignore)
        return;
    if (enter)
        OnOK();
    else
        OnCancel();
}

// A row with PlotKind::None still gets an entry, so index i means the same tab in both lists.
PagePlots PlotsOf(const PageTable& pages) {
    PagePlots plots;
    plots.reserve(pages.size());
    for (const PageEntry& entry : pages)
        plots.push_back({entry.plotKind, entry.plotTitle, entry.tabName});
    return plots;
}

CTabDialog* CreatePage(const PageEntry& entry, const PageContext& context) {
    CTabDialog* page = entry.factory ? entry.factory(context) : nullptr;
    if (!page)
        page = new CTabDialog(context.layout, context.parent);
    if (page->parentWidget() != context.parent)
        page->setParent(context.parent);
    // Set after the factory returns, so services() is still null in a page's constructor; code
    // there needs the context.
    page->SetServices(&context.services);
    return page;
}

// The leading :: is required, since this member hides the free function of the same name.
void CTabDialog::NameControls() {
    ::NameControls(this);
}

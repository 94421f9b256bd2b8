#include "ui/TabDialog.h"

#include "ui/Background.h"

#include <QKeyEvent>
#include <QPainter>

CTabDialog::CTabDialog(int templateId, QWidget* parent, DialogKeys keys) : QWidget(parent), keys_(keys) {
    const PageTemplate& tmpl = FindTemplate(templateId);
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
    if (keys_ == DialogKeys::Ignore)
        return;
    if (enter)
        OnOK();
    else
        OnCancel();
}

namespace {

constexpr int kTabs = kTabCount;

std::array<PageFactory, kTabs>& Factories() {
    static std::array<PageFactory, kTabs> factories;
    return factories;
}

} // namespace

void RegisterPageFactory(int tab, PageFactory factory) {
    if (tab >= 0 && tab < kTabs)
        Factories()[static_cast<std::size_t>(tab)] = std::move(factory);
}

void ClearPageFactories() {
    for (PageFactory& factory : Factories())
        factory = nullptr;
}

bool HasPageFactory(int tab) {
    return tab >= 0 && tab < kTabs && static_cast<bool>(Factories()[static_cast<std::size_t>(tab)]);
}

CTabDialog* CreatePage(const PageContext& context) {
    CTabDialog* page = nullptr;
    if (HasPageFactory(context.tab))
        page = Factories()[static_cast<std::size_t>(context.tab)](context);
    if (!page) {
        const int id = context.templateId != 0 ? context.templateId
                       : context.tab >= 0 && context.tab < kTabs
                           ? kPageTemplateIds[static_cast<std::size_t>(context.tab)]
                           : 0;
        page = new CTabDialog(id, context.parent);
    }
    if (page->parentWidget() != context.parent)
        page->setParent(context.parent);
    return page;
}

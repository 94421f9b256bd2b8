#include "ui/TabCtrl.h"

#include "app/SonalisApp.h"

#include "ui/Background.h"

#include <QPainter>
#include <QTabBar>

eqCTabCtrl::eqCTabCtrl(QWidget* parent) : QWidget(parent), tabBar_(new QTabBar(this)) {
    tabBar_->setDrawBase(false);
    tabBar_->setExpanding(false);
    tabBar_->setFocusPolicy(Qt::TabFocus);
    tabBar_->move(0, 0);
    // A click lands here before the selection changes; a click on the selected tab changes nothing
    // but still tells the view, which sets the plot up for that tab again.
    connect(tabBar_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index == tabBar_->currentIndex())
            emit tabClicked(index);
    });
    // Mouse and keyboard selection alike switch the page, so the strip and the page always agree.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= pageCount())
            return;
        ShowPage(index);
        emit tabClicked(index);
    });
}

int eqCTabCtrl::InsertItem(int index, const QString& text) {
    const QSignalBlocker block(tabBar_);
    const int at = tabBar_->insertTab(index, text);
    tabBar_->resize(width(), tabBar_->sizeHint().height());
    return at;
}

int eqCTabCtrl::GetItemCount() const {
    return tabBar_->count();
}
QString eqCTabCtrl::GetItemText(int index) const {
    return tabBar_->tabText(index);
}
int eqCTabCtrl::GetCurSel() const {
    return tabBar_->currentIndex();
}

QRect eqCTabCtrl::GetItemRect(int index) const {
    return tabBar_->tabRect(index).translated(tabBar_->pos());
}

CTabDialog* eqCTabCtrl::builtPage(int index) const {
    return index >= 0 && index < pageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

CTabDialog* eqCTabCtrl::page(int index) {
    if (index < 0 || index >= pageCount())
        return nullptr;
    CTabDialog* built = pages_[static_cast<std::size_t>(index)];
    return built != nullptr ? built : Build(index);
}

void eqCTabCtrl::CreatePages(sonalis::CSonalisApp& app, const PageTable& pages, const QStringList& ports) {
    app_ = &app;
    entries_ = pages;
    ports_ = ports;
    // As many tabs as the table has rows: a new page is one more row.
    pages_.assign(pages.size(), nullptr);
    for (int tab = 0; tab < pageCount(); ++tab)
        if (GetItemCount() <= tab)
            InsertItem(tab, QString::fromUtf8(entries_[static_cast<std::size_t>(tab)].tabName));
    current_ = 0;
    // Only the page shown at the start is built now; the others wait until they are shown.
    page(0);
    PlacePages();
}

void eqCTabCtrl::BuildAllPages() {
    for (int tab = 0; tab < pageCount(); ++tab)
        page(tab);
}

CTabDialog* eqCTabCtrl::Build(int index) {
    const PageEntry& entry = entries_[static_cast<std::size_t>(index)];
    static const PageTemplate empty{};
    const PageContext context{*app_, this, entry.layout ? entry.layout() : empty, services_, ports_};
    CTabDialog* created = CreatePage(entry, context);
    created->setVisible(false);
    created->setGeometry(pageRect());
    pages_[static_cast<std::size_t>(index)] = created;
    // The page stores its start-up values one by one and shows the current set; its curves
    // are drawn once, afterwards.
    app_->HoldCurves();
    created->OnInitDialog();
    app_->ReleaseCurves();
    created->NameControls();
    return created;
}

QRect eqCTabCtrl::pageRect() const {
    const QRect item = GetItemRect(0);
    const int left = item.isValid() ? item.left() : 0;
    const int top = (item.isValid() ? item.top() + item.height() : tabBar_->height()) + 1;
    return {left, top, width() - left - 1, height() - top - 1};
}

void eqCTabCtrl::PlacePages() {
    const QRect area = pageRect();
    page(0); // shown, so built
    for (int tab = 0; tab < pageCount(); ++tab)
        if (CTabDialog* p = builtPage(tab)) {
            p->setGeometry(area);
            p->setVisible(tab == 0);
        }
    current_ = 0;
    const QSignalBlocker block(tabBar_);
    tabBar_->setCurrentIndex(0);
}

void eqCTabCtrl::ShowPage(int index) {
    if (index < 0 || index >= pageCount() || index == current_)
        return;
    if (CTabDialog* hidden = builtPage(current_))
        hidden->setVisible(false);
    current_ = index;
    if (tabBar_->currentIndex() != index) {
        const QSignalBlocker block(tabBar_);
        tabBar_->setCurrentIndex(index);
    }
    CTabDialog* shown = page(index);
    shown->setVisible(true);
    shown->setFocus(Qt::TabFocusReason);
}

void eqCTabCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintSharedBackground(painter, rect(), palette().color(QPalette::Window));
    // The frame around the page area, like the tab control's own border.
    const QRect area = pageRect().adjusted(-1, -1, 0, 0);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area);
}

void eqCTabCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    tabBar_->resize(width(), tabBar_->sizeHint().height());
    const QRect area = pageRect();
    for (CTabDialog* built : pages_)
        if (built != nullptr)
            built->setGeometry(area);
}

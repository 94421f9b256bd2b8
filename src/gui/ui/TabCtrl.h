#pragma once
// The view's tab control: a tab strip with the six editor pages below it.
// It owns the pages (they are its children) and shows exactly one of them.
#include "ui/TabDialog.h"

#include <QWidget>

#include <array>

class QTabBar;

class eqCTabCtrl : public QWidget {
    Q_OBJECT

public:
    explicit eqCTabCtrl(QWidget* parent = nullptr);

    int InsertItem(int index, const QString& text);
    int GetItemCount() const;
    QString GetItemText(int index) const;
    int GetCurSel() const;
    QRect GetItemRect(int index) const;
    QTabBar* tabBar() const { return tabBar_; }

    // Inserts a tab per row of `pages` and creates the pages in tab order, then
    // runs their dialog initialisation in the same order, shows page 0 and places them.
    void CreatePages(sonalis::CSonalisApp& app, const PageTable& pages, const QStringList& ports = {});
    PageServices& services() { return services_; }
    // Every page below the tab strip: left = item 0 left, top = item 0 bottom + 1,
    // to one pixel short of the client area's right and bottom; page 0 shown.
    void PlacePages();

    int pageCount() const { return pageCount_; }
    int current() const { return current_; }
    CTabDialog* page(int index) const;
    // Hides the current page, shows page `index` and gives it the focus; does
    // nothing for the page already shown.
    void ShowPage(int index);

signals:
    // Every click on a tab, after the page switch (also for the tab already selected).
    void tabClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect pageRect() const;

    QTabBar* tabBar_;
    int current_ = 0;
    int pageCount_ = 0;
    std::vector<CTabDialog*> pages_;
    PageServices services_;
};

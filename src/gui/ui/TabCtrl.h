#pragma once
// The view's tab control: a tab strip with the editor pages below it, one tab
// per row of the page table. It owns the pages (they are its children) and shows
// exactly one of them. A page is built when it is first shown or asked for, so
// the start builds only the first: a page built late shows the sets as they are then.
#include "ui/TabDialog.h"

#include <QWidget>

#include <vector>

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

    // Inserts a tab per row of `pages`, then builds page 0 (its dialog initialisation
    // included), shows it and places it. `app` and the rows' factories stay in use for the
    // pages built later.
    void CreatePages(sonalis::CSonalisApp& app, const PageTable& pages, const QStringList& ports = {});
    // Builds every page not built yet, in tab order (screenshots, tests that reach every page).
    void BuildAllPages();
    PageServices& services() { return services_; }
    // Every page below the tab strip: left = item 0 left, top = item 0 bottom + 1,
    // to one pixel short of the client area's right and bottom; page 0 shown.
    void PlacePages();

    // The number of tabs, built or not.
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int current() const { return current_; }
    // The page of tab `index`, built first if it has not been (null: no such tab).
    CTabDialog* page(int index);
    // The page of tab `index` if it has been built, else null: what showing a set reaches.
    CTabDialog* builtPage(int index) const;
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
    CTabDialog* Build(int index);

    QTabBar* tabBar_;
    int current_ = 0;
    sonalis::CSonalisApp* app_ = nullptr;
    PageTable entries_;
    QStringList ports_;
    std::vector<CTabDialog*> pages_; // one per tab; null until built
    PageServices services_;
};

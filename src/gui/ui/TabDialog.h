#pragma once
// Base of every editor page in the view's tab control. A page is built from
// its dialog template, paints the shared background behind transparent
// static texts, and offers the two operations through which the application
// makes it show a set. Pages plug in through factories registered by tab
// index; a tab without a registered factory gets a plain CTabDialog.
#include "ui/PageTemplate.h"

#include <QWidget>

#include <array>
#include <functional>

namespace sonalis {
class CSonalisApp;
}
class CSonalisView;
class QPainter;

class CTabDialog : public QWidget {
    Q_OBJECT

public:
    // Enter and Esc inside a page: ignored (most pages) or handed to OnOK / OnCancel.
    enum class DialogKeys { Ignore, Default };

    explicit CTabDialog(int templateId, QWidget* parent = nullptr, DialogKeys keys = DialogKeys::Ignore);

    // Shows the current set again. Default: nothing.
    virtual void RefreshFromSet() {}
    // Loads the page's controls from set `set` and brings its part of the block in line. Default: nothing.
    virtual void ShowSet(int set) { (void)set; }
    // Called by the tab control once every page exists, in tab order (the page's dialog initialisation).
    virtual void OnInitDialog() {}

    int templateId() const { return controls_.templateId(); }
    const TemplateControls& controls() const { return controls_; }
    QWidget* control(int id) const { return controls_.find(id); }
    template <typename T> T* control(int id) const { return controls_.get<T>(id); }

    DialogKeys dialogKeys() const { return keys_; }

protected:
    // Background painting; the default draws the shared background image centred.
    virtual void OnEraseBkgnd(QPainter& painter);
    // Enter / Esc with DialogKeys::Default. A page is a child of the tab control,
    // so the default keeps it in place instead of ending it like a dialog.
    virtual void OnOK() {}
    virtual void OnCancel() {}

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TemplateControls controls_;
    DialogKeys keys_;
};

// The six pages in tab order and their templates.
inline constexpr int kTabCount = 6;
inline constexpr std::array<int, kTabCount> kPageTemplateIds{105, 108, 103, 179, 180, 106};

// What a page factory gets to build its page.
struct PageContext {
    sonalis::CSonalisApp& app;
    CSonalisView* view = nullptr; // null when a test builds a page alone
    QWidget* parent = nullptr;    // the tab control
    int tab = 0;                  // 0 to 5
    int templateId = 0;
};

using PageFactory = std::function<CTabDialog*(const PageContext&)>;

// Page of tab `tab` (0 "Equalizing Input" ... 5 "Communication"). A later
// registration for the same tab replaces the earlier one.
void RegisterPageFactory(int tab, PageFactory factory);
void ClearPageFactories();
bool HasPageFactory(int tab);
// The registered page, or a plain CTabDialog built from the tab's template.
CTabDialog* CreatePage(const PageContext& context);

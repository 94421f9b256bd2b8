#pragma once
// Base of every editor page in the view's tab control. A page is built from
// its dialog template, paints the shared background behind transparent
// static texts, and offers the two operations through which the application
// makes it show a set. The program's pages are rows of one page table handed
// to the main window; a row without a factory gets a plain CTabDialog.
#include "ui/PagePlot.h"
#include "ui/PageTemplate.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace sonalis {
class CSonalisApp;
class IAudioIo;
} // namespace sonalis
class QPainter;
struct PageServices;
class CMeasurementCurves;

class CTabDialog : public QWidget {
    Q_OBJECT

public:
    // Enter and Esc inside a page: ignored (most pages) or handed to OnOK / OnCancel.
    enum class DialogKeys { Ignore, Default };

    explicit CTabDialog(const PageTemplate& layout, QWidget* parent = nullptr,
                        DialogKeys keys = DialogKeys::Ignore);

    // Shows the current set again. Default: nothing.
    virtual void RefreshFromSet() {}
    // Loads the page's controls from set `set` and brings its part of the block in line. Default: nothing.
    virtual void ShowSet(int set) { (void)set; }
    // Called by the tab control once every page exists, in tab order (the page's dialog initialisation).
    virtual void OnInitDialog() {}
    // Gives the page's focusable controls their accessible names (after OnInitDialog, when
    // every label stands where it is shown).
    virtual void NameControls();

    int templateId() const { return controls_.templateId(); }
    const TemplateControls& controls() const { return controls_; }
    QWidget* control(int id) const { return controls_.find(id); }
    template <typename T> T* control(int id) const { return controls_.get<T>(id); }

    // The collaborators of the page's tab control (null for a page built alone).
    PageServices* services() const { return services_; }
    void SetServices(PageServices* services) { services_ = services; }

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
    PageServices* services_ = nullptr;
};

class CLink;

// What the output EQ page shows beside each channel row: the routing source chosen for it.
class IRoutingLabels {
public:
    virtual ~IRoutingLabels() = default;
    // Source text of record `record` (0..7) as the routing page shows it.
    virtual void SetRoutingLabel(int record, const QString& source) = 0;
};

// Where a user's completed edit of the current set is told, so it can be taken back.
class IEditHistory {
public:
    virtual ~IEditHistory() = default;
    // One user action on control `controlId` is complete (a release, a typed value, a
    // button); `what` names it for the Edit menu ("Filter 3 gain"; empty: unnamed).
    virtual void Committed(int controlId, const QString& what) = 0;
};

// Collaborators the pages hand each other through their context, never found by tab index.
// What a page asks of the window it sits in (the view).
class IPageHost {
public:
    virtual ~IPageHost() = default;
    // The plot window shows the selected tab's curves again.
    virtual void ReplotSelectedTab() = 0;
    // The plot window is shown (it stays where it is when it already is).
    virtual void ShowPlotWindow() {}
    // The open settings file (empty: none yet), and a file name made from it, `part` and `extension`.
    virtual QString CurrentFileName() const = 0;
    virtual QString SuggestedFileName(const QString& part, const QString& extension) const = 0;
    virtual void ShowStatus(const QString& text) = 0;
    // The main view's mute boxes show the set's mutes again (a measurement changed them).
    virtual void ShowMutes() {}
};

struct PageServices {
    std::shared_ptr<CLink> link;                // the program's serial link (the view's)
    IPageHost* host = nullptr;                  // the view
    IRoutingLabels* routingLabels = nullptr;    // the output EQ page's channel rows
    IEditHistory* history = nullptr;            // the view's undo history
    CMeasurementCurves* measurements = nullptr; // the output channels' measurements in the plot
    sonalis::IAudioIo* audio = nullptr;         // the sound card the measurements play through (the view's)
};

// What a page factory gets to build its page.
struct PageContext {
    sonalis::CSonalisApp& app;
    QWidget* parent = nullptr; // the tab control
    const PageTemplate& layout;
    PageServices& services;
    QStringList ports; // serial devices named on the command line or emulated
};

using PageFactory = std::function<CTabDialog*(const PageContext&)>;

// One tab: its name, its layout, the page built on it (none: the layout alone) and what
// the plot window shows while it is selected.
struct PageEntry {
    const char* tabName = "";
    const PageTemplate& (*layout)() = nullptr;
    PageFactory factory;
    PlotKind plotKind = PlotKind::None;
    const char* plotTitle = "";
};
using PageTable = std::vector<PageEntry>;

// The plot window's view of the table, row by row.
PagePlots PlotsOf(const PageTable& pages);

// The entry's page, or a plain CTabDialog showing its layout.
CTabDialog* CreatePage(const PageEntry& entry, const PageContext& context);

#pragma once
// The main form (template 101): the tab control with the six pages, the live
// mode switch and its display, the plot button, the eight channel mutes and
// the (normally hidden) set, set name and filter design controls. It is the
// model's page fan-out and runs the File menu's settings-file commands.
#include "app/SonalisApp.h"
#include "ui/PageTemplate.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/TabDialog.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>

class CPlotDlg;
class CReadOnlyEdit;
class CTabDialog;
class CxSkinButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class eqCTabCtrl;

namespace ViewId {
inline constexpr int TabControl = 1000;
inline constexpr int LiveModeDisplay = 1101;
inline constexpr int SwitchMode = 1102;
inline constexpr int SetName = 1142;
inline constexpr int SetList = 1156;
inline constexpr int DesignList = 1159;
inline constexpr int ShowPlot = 1258;
} // namespace ViewId

// Mute check box ids for channel 1 to 8.
inline constexpr std::array<int, sonalis::kOutputCount> kMuteBoxIds{1345, 1349, 1350, 1351,
                                                                    1347, 1346, 1348, 1352};

inline constexpr const char* kLiveModeOnText = "EQ Mode On";
inline constexpr const char* kLiveModeOffText = "EQ Mode Off";
inline constexpr const char* kSettingsFilter = "Sonalis settings files (*.eqs)|*.eqs||";
inline constexpr const char* kBinaryFilter = "Sonalis Binary files (*.bin)|*.bin||";

class CSonalisView : public QWidget, public sonalis::IPageFanout {
    Q_OBJECT

public:
    explicit CSonalisView(sonalis::CSonalisApp& app, QWidget* parent = nullptr);
    ~CSonalisView() override;

    // Plot window, tab items, pages, display texts and the set and design lists.
    void OnInitialUpdate();

    // ---- page fan-out ----------------------------------------------------------
    void RefreshAllPages() override;
    void ShowSetOnAllPages(int set) override;

    // ---- File menu ---------------------------------------------------------------
    // Each returns true when a file was read or written.
    bool OpenSettings();
    // The one path for every settings file that is opened (menu, recent list,
    // command line, dropped file): validation, messages, refresh.
    bool OpenSettingsFile(const QString& path);
    bool SaveSettings();
    bool ExportBinary();
    CRecentFileList& recentFiles() { return recentFiles_; }

    // ---- handlers ------------------------------------------------------------------
    void OnSwitchMode();
    void OnShowPlot();
    void OnMuteClicked(int id);
    void OnSetSelected(int index);
    void OnSetNameChanged(const QString& text);
    void OnSetNameFocusLost();
    void OnDesignSelected(int index);
    // The plot follows the selected tab; pages call it to have the plot set up again.
    void OnTabClicked();

    // Shows the controls the form declares hidden (set list, set name, design list).
    void SetServiceMode(bool on);
    // The tabs to create, and the serial ports named on the command line or opened
    // by the emulated amplifier, handed to the pages when they are created.
    void SetPages(const PageTable& pages, const QStringList& ports) {
        pages_ = pages;
        extraPorts_ = ports;
    }
    const QStringList& extraPorts() const { return extraPorts_; }

    // Clears 1156 and inserts the five descriptions, selecting the current set.
    void RefillSetList();
    // The mute boxes from the current set.
    void ShowMutes();

    sonalis::CSonalisApp& app() { return app_; }
    eqCTabCtrl* tabControl() const { return tabControl_; }
    CTabDialog* page(int tab) const;
    CPlotDlg* plotWindow() const { return plotWindow_; }
    QWidget* control(int id) const { return controls_.find(id); }
    template <typename T> T* control(int id) const { return controls_.get<T>(id); }

signals:
    // The recent-file list changed (the frame rebuilds its File menu).
    void recentFilesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreatePlotWindow();
    void FillSetList(int selected);
    void ShowSetName();
    void ShowPlotButtonText(bool plotShown);
    static QString DescriptionText(const sonalis::ParameterSet& set);

    sonalis::CSonalisApp& app_;
    TemplateControls controls_;
    std::array<QCheckBox*, sonalis::kOutputCount> muteButtons_{};
    CReadOnlyEdit* liveModeDisplay_ = nullptr;
    CxSkinButton* switchModeButton_ = nullptr;
    QComboBox* setCombo_ = nullptr;
    QComboBox* modeCombo_ = nullptr;
    QLineEdit* setNameEdit_ = nullptr;
    QPushButton* plotButton_ = nullptr;
    eqCTabCtrl* tabControl_ = nullptr;
    CPlotDlg* plotWindow_ = nullptr; // a child of the view, deleted with it
    bool plotVisible_ = false;
    CRecentFileList recentFiles_;
    QStringList extraPorts_;
    PageTable pages_;
};

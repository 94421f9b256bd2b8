#pragma once
// The main form (template 101): the tab control with the six pages, the live
// mode switch and its display, the plot button, the eight channel mutes and
// the (normally hidden) set, set name and filter design controls. It is the
// model's page fan-out and runs the File menu's settings-file commands.
#include "app/SetHistory.h"
#include "app/SonalisApp.h"
#include "ui/DiskStamp.h"
#include "ui/FileFilters.h"
#include "ui/PageTemplate.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/Recovery.h"
#include "ui/TabDialog.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <span>

class CLink;
class CMeasurementCurves;
class CPlotDlg;
class CReadOnlyEdit;
class CTabDialog;
class CxSkinButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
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
// Live mode is on, but the amplifier has not confirmed the set shown.
inline constexpr const char* kLiveNotConfirmedText = "Not confirmed";

// After "Revert to 'x.eqs'?": what is lost.
inline constexpr const char* kRevertLost = "\r\nAll changes since the file was saved will be lost!";
inline constexpr int kStatusMessageMs = 4000;
// How long after the last edit the recovery copy is written.
inline constexpr int kRecoveryDelayMs = 3000;

inline constexpr const char* kUntitledName = "Untitled";

// The link's notices as message boxes of the installed prompt.
void ShowLinkNoticesInPrompts(CLink& link);

class CSonalisView : public QWidget, public sonalis::IPageFanout, public IEditHistory, public IPageHost {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 101;

    explicit CSonalisView(sonalis::CSonalisApp& app, QWidget* parent = nullptr);
    ~CSonalisView() override;

    // The name an export offers: the current set's name (or "Set N"), then `part`
    // ("Ch 3"), then the extension: "Club Ch 3.txt".
    QString SuggestedFileName(const QString& part, const QString& extension) const override;
    // What the pages ask of the view.
    void ReplotSelectedTab() override { OnTabClicked(); }
    void ShowPlotWindow() override;
    QString CurrentFileName() const override { return currentFile_; }
    void ShowStatus(const QString& text) override { emit statusMessage(text); }
    // The mute boxes from the current set.
    void ShowMutes() override;

    // Plot window, tab items, pages, display texts and the set and design lists.
    void OnInitialUpdate();

    // ---- page fan-out ----------------------------------------------------------
    void RefreshAllPages() override;
    void ShowSetOnAllPages(int set) override;

    // ---- File menu ---------------------------------------------------------------
    // Each returns true when a file was read or written.
    // New: unsaved changes first (save, discard or stay), then the start-up sets, untitled.
    bool NewSettings();
    bool OpenSettings();
    // The one path for every settings file that is opened (menu, recent list,
    // command line, dropped file): unsaved changes first (save, discard or stay),
    // then validation, messages, refresh. A file that cannot be read leaves the recent list.
    bool OpenSettingsFile(const QString& path);
    // Save As: asks for a name, writes the five sets there; that file is then the open one.
    bool SaveSettings();
    // Save: writes the open file; asks for a name only when there is none yet.
    bool Save();
    // Reads the open file again, after a confirmation (false: none open, cancelled or failed).
    bool Revert();
    bool ExportBinary();
    CRecentFileList& recentFiles() { return recentFiles_; }
    // The settings file opened or saved last (empty: none yet).
    const QString& currentFile() const { return currentFile_; }
    // True when the five sets differ from the file as opened or saved (or from the start-up sets).
    bool IsModified() const;
    // The open file's name, or "Untitled" before there is one.
    QString DocumentName() const;
    // Whatever is unsaved may go: true when nothing is, or the user saved it or chose to
    // discard it; false when they cancelled or the save failed (then nothing has changed).
    // `before` ends the question: "Save changes to 'x.eqs' before <before>?".
    bool MayDiscardChanges(const QString& before);
    // A value typed into an edit (of the window or the plot) and not yet committed is
    // committed as leaving the edit would, the focus staying where it is.
    void CommitTypedEdit();

    // ---- recovery copy -------------------------------------------------------------------
    // While something is unsaved, a copy of the sets is kept a few seconds after the last
    // edit (and at once by WriteRecovery); saving, undoing to the saved state or discarding
    // removes it.
    bool WriteRecovery();
    void DiscardRecovery();
    // Offers each copy left by an earlier run, naming its file and time: Restore makes it
    // the unsaved state of that file, Discard deletes it, Not Now keeps it for the next start.
    // True when one was restored.
    bool OfferRecovery();
    CRecoveryStore& recovery() { return recovery_; }
    void SetRecoveryDelay(int milliseconds);

    // ---- undo ------------------------------------------------------------------------
    // A user's edit of the current set is complete: one step of its history.
    void Committed(int controlId, const QString& what) override;
    // Undo / Redo in the current set: the set restored, the block rebuilt, every page shown it.
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // "Undo Gain", "Redo Reset", or "Undo" / "Redo" alone.
    QString UndoText() const;
    // The output channels' measurements and impulse responses the plot shows.
    CMeasurementCurves* measurementCurves() const { return measurementCurves_.get(); }
    QString RedoText() const;
    sonalis::CSetHistory& history() { return history_; }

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

    sonalis::CSonalisApp& app() { return app_; }
    eqCTabCtrl* tabControl() const { return tabControl_; }
    // The page of tab `tab`, built first if it has not been shown yet.
    CTabDialog* page(int tab) const;
    CPlotDlg* plotWindow() const { return plotWindow_; }
    // The serial link the pages share (null before OnInitialUpdate).
    CLink* link() const { return link_.get(); }
    QWidget* control(int id) const { return controls_.find(id); }
    template <typename T> T* control(int id) const { return controls_.get<T>(id); }

signals:
    // The recent-file list changed (the frame rebuilds its File menu).
    void recentFilesChanged();
    // Undo, redo, the open file or the unsaved state may have changed (menu texts, title).
    void historyChanged();
    // A confirmation for the status bar ("Saved /path/x.eqs").
    void statusMessage(const QString& text);
    // What keeps live mode's set from being confirmed, for the status bar; empty when nothing does.
    void liveTroubleChanged(const QString& trouble);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreatePlotWindow();
    void FillSetList(int selected);
    void ShowSetName();
    // Mutes, every page, the set list and name show the sets as they now are.
    void ShowReplacedSets();
    // Five whole sets in place of the ones held (a file opened, File > New): the block rebuilt
    // from the current one, every page showing them, the history starting over.
    void InstallWholeSets(std::span<const sonalis::ParameterSet, sonalis::kSetCount> sets);
    bool WriteSettings(const QString& path);
    // Before a save over the opened file drops the bytes after its sets: nothing to write
    // it, else the outcome of what the user chose instead (Save As, or false for Cancel).
    std::optional<bool> AskBeforeDroppingTrailingBytes();
    // Reads a settings file over the sets, asking nothing.
    bool ReadSettings(const QString& path);
    bool RestoreLeftOver(const CRecoveryStore::LeftOver& copy);
    void ScheduleRecovery();
    bool RestoreCurrentSet(const sonalis::ParameterSet* state);
    // The current set's index, as the history counts sets.
    int HistorySet() const { return static_cast<int>(app_.currentSet() % sonalis::kSetCount); }
    void ShowPlotButtonText(bool plotShown);
    // "EQ Mode On", "EQ Mode Off" or "Not confirmed".
    void ShowLiveModeText();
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
    // Between the model and the plot: the channels' measurements follow every curve drawn.
    std::unique_ptr<CMeasurementCurves> measurementCurves_;
    // The sound card the measurements play through.
    std::unique_ptr<sonalis::IAudioIo> audio_;
    bool plotVisible_ = false;
    CRecentFileList recentFiles_;
    QStringList extraPorts_;
    PageTable pages_;
    std::shared_ptr<CLink> link_; // the pages that use it hold it too
    sonalis::CSetHistory history_;
    QString currentFile_;
    // The open file as it was on disk when it was read or written last, to tell whether
    // another program has replaced it since.
    DiskStamp openedStamp_;
    // What opening said of bytes after the five sets, until a save drops them ("" when none).
    QString trailingNote_;
    CRecoveryStore recovery_;
    QTimer* recoveryTimer_ = nullptr;
    bool restoring_ = false; // an undo or redo is being shown: the pages' writes are no edits
    bool opening_ = false;   // a file is being shown; its history starts afresh afterwards
};

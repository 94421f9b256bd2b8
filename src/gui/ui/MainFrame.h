#pragma once
// The fixed-size main window: menu, status bar and the form view. It can be
// dragged by any free area, opens settings files dropped on it, shows the open
// file and its unsaved state in the title and asks whether to save before it
// closes when there is something to lose.
#include "app/SonalisApp.h"
#include "ui/TabDialog.h"

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <vector>

class CSonalisView;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QMenu;

namespace CommandId {
inline constexpr int FileNew = 0xE100;
inline constexpr int FileOpen = 32806;
inline constexpr int FileSave = 32807;
inline constexpr int FileExportAlt = 32809; // handled like Export
inline constexpr int HelpAbout = 32811;
inline constexpr int HelpGuide = 0xE146; // F1
inline constexpr int FileExport = 32812;
inline constexpr int FileRevert = 32813;
inline constexpr int FileSaveAs = 0xE104;
inline constexpr int AppExit = 0xE141;
inline constexpr int EditUndo = 0xE12B;
inline constexpr int EditRedo = 0xE12C;
inline constexpr int NextTab = 32814;
inline constexpr int PreviousTab = 32815;
} // namespace CommandId

inline constexpr const char* kMainTitle = "Sonalis Aurivox";
inline constexpr int kMainWidth = 1024;
inline constexpr int kMainHeight = 768;

// Help > About: the program, its version, licence and where its settings live.
QString AboutText();

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // Creates the view with the tabs of `pages` and runs its initial update; `ports`
    // are handed to the pages (serial devices named on the command line or emulated).
    CMainFrame(sonalis::CSonalisApp& app, const PageTable& pages, const QStringList& ports = {},
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    CSonalisView* view() const { return view_; }
    // Runs a menu command by its id; false for an unknown id.
    bool OnCommand(int commandId);
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    // The menu or window action of a command (null for an unknown id).
    QAction* action(int commandId) const;
    void OnAbout();
    // The window at 1024 x 768 whatever the screen (pictures of the whole form), or, false,
    // no larger than the screen's free area with the form scrolling inside.
    void ShowWholeForm(bool whole);
    QScrollArea* formArea() const { return scroll_; }
    QWidget* formStrip() const { return strip_; }

    // SIGTERM, SIGHUP or SIGINT: the typed value committed, the unsaved sets kept as the
    // recovery copy, then the program ends (with 128 + the signal's number) without asking.
    void OnTerminationSignal(int signalNumber);
    // The session manager is about to end the session: as the close box, but the question
    // only where `mayAsk` grants it (the recovery copy keeps the changes otherwise).
    // False: the user wants the session to go on.
    bool AnswerCommitRequest(const std::function<bool()>& mayAsk);
    // What ends the program after a signal (tests record it instead).
    void SetExitHandler(std::function<void(int code)> exitWith) { exitWith_ = std::move(exitWith); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Undo and Redo keys reach the set whatever has the focus, unless a text edit holds typed
    // text of its own; every edit's commit ends its own text undo.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OwnWindow(const QWidget* widget) const;
    bool LeavesUndoToTheSet(QObject* watched, const QKeyEvent* key) const;
    void BuildMenus();
    void RebuildFileMenu();
    QAction* AddCommand(int commandId, const char* text, const QList<QKeySequence>& keys = {});
    // Title, unsaved mark, Undo / Redo texts and the items that need an open file.
    void ShowState();
    void SwitchTab(int step);
    void FitToScreen();
    void MoveStripOutOfScroll();

    CSonalisView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* strip_ = nullptr; // the form's controls under the tabs, never scrolled away
    QScrollArea* stripArea_ = nullptr;
    bool fitted_ = false;
    bool wholeForm_ = false;
    bool screenWatched_ = false;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    std::vector<QAction*> commands_;
    std::function<void(int)> exitWith_;
    QAction* quitSeparator_ = nullptr;
    // Where a window frame's top-left may go: its top (menu bar and all) stays on a screen.
    QPoint KeptOnScreen(QPoint frameTopLeft) const;

    // A press on a free area becomes a window drag only once the pointer has moved a few
    // pixels with the button held, so a click that misses a control moves nothing.
    bool pressed_ = false;
    // Dragging by hand, where the window system cannot move the window itself.
    bool dragging_ = false;
    QPoint dragStartGlobal_;
    QPoint dragStartWindow_;
};

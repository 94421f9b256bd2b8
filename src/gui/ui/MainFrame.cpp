#include "ui/MainFrame.h"

#include "controls/BitmapResource.h"
#include "ui/Background.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"
#include "ui/TerminationSignals.h"

#include "SonalisVersion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSessionManager>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QUrl>

#include <QWindow>
#include <algorithm>
#include <cstdio>

namespace {

// Marks an edit whose commit the frame already follows.
constexpr const char* kCommitHookProperty = "sonalisCommitHook";

QString FirstLocalFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

CMainFrame::CMainFrame(sonalis::CSonalisApp& app, const PageTable& pages, const QStringList& ports,
                       QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) {
    // The first paint draws the large background behind everything: decoded meanwhile on a thread.
    PreloadBitmapResource(BitmapId::Background);
    setWindowTitle(QString::fromUtf8(kMainTitle));
    setFixedSize(kMainWidth, kMainHeight); // until the screen is known
    setAcceptDrops(true);

    // Separator pane first, then the three key indicators.
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false); // the window has a fixed size
    bar->showMessage(QStringLiteral("Ready"));
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(QString::fromUtf8(indicator), bar);
        pane->setEnabled(false); // the toolkit cannot read the lock keys' state
        pane->setMinimumWidth(36);
        pane->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(pane);
    }

    // Live mode's link trouble stays in view while it lasts; messages of the moment come and go beside it.
    auto* linkState = new QLabel(bar);
    linkState->setObjectName(QStringLiteral("linkState"));
    linkState->hide();
    bar->insertPermanentWidget(0, linkState);

    view_ = new CSonalisView(app, this);
    connect(view_, &CSonalisView::liveTroubleChanged, linkState, [linkState](const QString& trouble) {
        linkState->setText(trouble);
        linkState->setVisible(!trouble.isEmpty());
    });
    view_->SetPages(pages, ports);
    // The form keeps its skinned layout; where the screen is too small for the window, it scrolls.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus); // not a stop of its own when tabbing
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(view_);
    setCentralWidget(scroll_);
    BuildMenus();
    connect(view_, &CSonalisView::recentFilesChanged, this, [this] { RebuildFileMenu(); });
    connect(view_, &CSonalisView::historyChanged, this, [this] { ShowState(); });
    connect(view_, &CSonalisView::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text, kStatusMessageMs); });
    view_->OnInitialUpdate();
    // Undo and Redo work from the plot window too.
    if (QWidget* plot = view_->plotWindow())
        plot->addActions({action(CommandId::EditUndo), action(CommandId::EditRedo)});
    // Every control the form places is inside the area that scrolls.
    const QRect placed = view_->childrenRect();
    view_->setMinimumSize(view_->size().expandedTo(QSize(placed.right() + 1, placed.bottom() + 1)));
    FitToScreen();
    qApp->installEventFilter(this);
    // A logout asks as the close box does, where the session manager lets the program ask.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        bool asked = false;
        const bool goOn = AnswerCommitRequest([&] { return asked = manager.allowsInteraction(); });
        if (!goOn)
            manager.cancel();
        if (asked)
            manager.release();
    });
    ShowState();
}

CMainFrame::~CMainFrame() {
    // Hiding the window while it goes moves the focus, and an edit's last commit makes the
    // view report; this part of the frame is gone by then.
    qApp->removeEventFilter(this);
    view_->disconnect(this);
}

QAction* CMainFrame::AddCommand(int commandId, const char* text, const QList<QKeySequence>& keys) {
    auto* command = new QAction(QString::fromUtf8(text), this);
    command->setProperty("commandId", commandId);
    command->setShortcuts(keys);
    connect(command, &QAction::triggered, this, [this, commandId] { OnCommand(commandId); });
    commands_.push_back(command);
    return command;
}

QAction* CMainFrame::action(int commandId) const {
    for (QAction* command : commands_)
        if (command->property("commandId").toInt() == commandId)
            return command;
    return nullptr;
}

void CMainFrame::BuildMenus() {
    using K = QKeySequence;
    AddCommand(CommandId::FileOpen, "&Open...", {K(Qt::CTRL | Qt::Key_O)});
    AddCommand(CommandId::FileSave, "&Save", {K(Qt::CTRL | Qt::Key_S)});
    AddCommand(CommandId::FileSaveAs, "Save &As...", {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    AddCommand(CommandId::FileRevert, "&Revert");
    AddCommand(CommandId::FileExport, "&Export...", {K(Qt::CTRL | Qt::Key_E)});
    AddCommand(CommandId::AppExit, "&Quit", {K(Qt::CTRL | Qt::Key_Q)});
    AddCommand(CommandId::EditUndo, "&Undo", {K(Qt::CTRL | Qt::Key_Z)});
    AddCommand(CommandId::EditRedo, "&Redo", {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)});
    AddCommand(CommandId::HelpAbout, "&About");
    // Tab switching lives on the window, outside the menus; sliders and edits never use Ctrl with these keys.
    addAction(AddCommand(CommandId::NextTab, "Next Tab",
                         {K(Qt::CTRL | Qt::Key_Tab), K(Qt::CTRL | Qt::Key_PageDown)}));
    addAction(AddCommand(CommandId::PreviousTab, "Previous Tab",
                         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), K(Qt::CTRL | Qt::Key_PageUp)}));

    // Only the recent-file entries are the menu's own: a rebuild while one of them runs deletes nothing else.
    quitSeparator_ = new QAction(this);
    quitSeparator_->setSeparator(true);
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    editMenu_ = menuBar()->addMenu(QStringLiteral("&Edit"));
    editMenu_->addAction(action(CommandId::EditUndo));
    editMenu_->addAction(action(CommandId::EditRedo));
    menuBar()->addMenu(QStringLiteral("&Help"))->addAction(action(CommandId::HelpAbout));
    RebuildFileMenu();
}

void CMainFrame::ShowState() {
    const QString file = view_->currentFile();
    const QString title = QString::fromUtf8(kMainTitle);
    // "[*]" is where the toolkit shows the unsaved mark.
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(view_->DocumentName(), title));
    setWindowModified(view_->IsModified());
    QAction* undo = action(CommandId::EditUndo);
    undo->setText(view_->UndoText());
    undo->setEnabled(view_->CanUndo());
    QAction* redo = action(CommandId::EditRedo);
    redo->setText(view_->RedoText());
    redo->setEnabled(view_->CanRedo());
    action(CommandId::FileRevert)->setEnabled(!file.isEmpty());
}

void CMainFrame::FitToScreen() {
    const QSize whole(kMainWidth, kMainHeight);
    QScreen* room = screen();
    if (wholeForm_ || room == nullptr) {
        setFixedSize(whole);
        return;
    }
    // The window system's frame around the window takes room as well.
    const QSize decoration = frameGeometry().size() - geometry().size();
    setFixedSize(whole.boundedTo(room->availableGeometry().size() - decoration.expandedTo(QSize(0, 0))));
}

void CMainFrame::ShowWholeForm(bool whole) {
    wholeForm_ = whole;
    FitToScreen();
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (windowHandle() != nullptr && !screenWatched_) {
        screenWatched_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { FitToScreen(); });
    }
    FitToScreen();
}

void CMainFrame::SwitchTab(int step) {
    eqCTabCtrl* tabs = view_->tabControl();
    const int count = tabs->pageCount();
    if (count > 0)
        tabs->tabBar()->setCurrentIndex((tabs->current() + step + count) % count);
}

void CMainFrame::RebuildFileMenu() {
    // The commands belong to the frame, so clearing the menu leaves them alive.
    fileMenu_->clear();
    for (int id : {CommandId::FileOpen, CommandId::FileSave, CommandId::FileSaveAs, CommandId::FileRevert,
                   CommandId::FileExport})
        fileMenu_->addAction(action(id));
    const QStringList recent = view_->recentFiles().files();
    if (!recent.isEmpty())
        fileMenu_->addSeparator();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QAction* action =
            fileMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setToolTip(path);
        action->setProperty("recentFile", path);
        connect(action, &QAction::triggered, this, [this, path] { view_->OpenSettingsFile(path); });
    }
    fileMenu_->addAction(quitSeparator_);
    fileMenu_->addAction(action(CommandId::AppExit));
}

bool CMainFrame::OnCommand(int commandId) {
    switch (commandId) {
    case CommandId::FileOpen:
        view_->OpenSettings();
        return true;
    case CommandId::FileSave:
        view_->Save();
        return true;
    case CommandId::FileSaveAs:
        view_->SaveSettings();
        return true;
    case CommandId::FileRevert:
        view_->Revert();
        return true;
    case CommandId::AppExit:
        close(); // the close box's way, with its question
        return true;
    case CommandId::EditUndo:
        view_->Undo();
        return true;
    case CommandId::EditRedo:
        view_->Redo();
        return true;
    case CommandId::NextTab:
        SwitchTab(1);
        return true;
    case CommandId::PreviousTab:
        SwitchTab(-1);
        return true;
    case CommandId::FileExport:
    case CommandId::FileExportAlt:
        view_->ExportBinary();
        return true;
    case CommandId::HelpAbout:
        OnAbout();
        return true;
    default:
        return false;
    }
}

QString AboutText() {
    return QStringLiteral("Sonalis Aurivox\r\nTuning tool for the Aurivox eight-channel DSP amplifier\r\n"
                          "Version %1\r\n\r\n"
                          "Copyright 2026 The Sonalis engineers. Proprietary licence: distributed to the "
                          "users of the Aurivox amplifier; no other use, copying or distribution is "
                          "granted.\r\n\r\nSettings: %2")
        .arg(QString::fromLatin1(kSonalisVersion), ProfileFileName());
}

void CMainFrame::OnAbout() {
    Prompt().message(IPrompt::Icon::Information, AboutText(), IPrompt::Buttons::Ok,
                     QStringLiteral("About Sonalis Aurivox"));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A value typed and not yet committed counts as an edit: committed first, then asked about.
    if (view_->MayDiscardChanges(QStringLiteral("closing"))) {
        view_->DiscardRecovery(); // saved or given up: nothing to restore next time
        event->accept();
    } else {
        event->ignore();
    }
}

void CMainFrame::OnTerminationSignal(int signalNumber) {
    view_->CommitTypedEdit();
    QString note;
    if (view_->IsModified())
        note = view_->WriteRecovery()
                   ? QStringLiteral("; unsaved changes kept in ") + view_->recovery().copyPath()
                   : QStringLiteral("; the unsaved changes could not be kept");
    std::fprintf(stderr, "sonalis: ended by %s%s\n", qPrintable(SignalName(signalNumber)), qPrintable(note));
    const int code = 128 + signalNumber;
    if (exitWith_)
        exitWith_(code);
    else
        QCoreApplication::exit(code);
}

bool CMainFrame::AnswerCommitRequest(const std::function<bool()>& mayAsk) {
    view_->CommitTypedEdit();
    if (!view_->IsModified())
        return true;
    // Whatever happens next, the changes are on disk.
    view_->WriteRecovery();
    if (!mayAsk())
        return true;
    if (!view_->MayDiscardChanges(QStringLiteral("the session ends")))
        return false;
    view_->DiscardRecovery();
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched);
            edit != nullptr && OwnWindow(edit) && !edit->property(kCommitHookProperty).toBool()) {
            // Return or leaving the edit commits what was typed; the text is then no longer the edit's own.
            edit->setProperty(kCommitHookProperty, true);
            connect(edit, &QLineEdit::editingFinished, edit, [edit] { edit->setModified(false); });
        }
    if (event->type() == QEvent::ShortcutOverride &&
        LeavesUndoToTheSet(watched, static_cast<QKeyEvent*>(event))) {
        // Not taken by the control: the key reaches the window's Undo / Redo.
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::OwnWindow(const QWidget* widget) const {
    const QWidget* top = widget->window();
    return top == this || (view_->plotWindow() != nullptr && top == view_->plotWindow());
}

bool CMainFrame::LeavesUndoToTheSet(QObject* watched, const QKeyEvent* key) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !OwnWindow(widget))
        return false;
    const QKeySequence pressed(key->keyCombination());
    bool undoKey = false;
    for (int id : {CommandId::EditUndo, CommandId::EditRedo})
        undoKey = undoKey || action(id)->shortcuts().contains(pressed);
    if (!undoKey)
        return false;
    // A text edit keeps its own undo only while it holds typed text that is not committed yet.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->isReadOnly() || !edit->isModified();
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        return text->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->isReadOnly();
    return true;
}

// Presses that no control took arrive here: free areas of the form, the pages and the status bar.
void CMainFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    event->accept();
    pressed_ = true;
    dragging_ = false;
    dragStartGlobal_ = event->globalPosition().toPoint();
    dragStartWindow_ = pos();
}

void CMainFrame::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
        pressed_ = dragging_ = false;
        QMainWindow::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint moved = event->globalPosition().toPoint() - dragStartGlobal_;
    if (!dragging_) {
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return;
        // The window system moves the window where it can; it ends that move itself.
        if (windowHandle() && windowHandle()->startSystemMove()) {
            pressed_ = false;
            return;
        }
        dragging_ = true;
    }
    move(KeptOnScreen(dragStartWindow_ + moved));
}

void CMainFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton) {
        pressed_ = dragging_ = false;
        event->accept();
        return;
    }
    QMainWindow::mouseReleaseEvent(event);
}

QPoint CMainFrame::KeptOnScreen(QPoint frameTopLeft) const {
    const QRect frame(frameTopLeft, frameGeometry().size());
    // The screen under the middle of the window's top edge, or the window's own.
    QScreen* screen = QGuiApplication::screenAt(QPoint(frame.center().x(), frame.top()));
    if (screen == nullptr)
        screen = this->screen();
    if (screen == nullptr)
        return frameTopLeft;
    const QRect room = screen->availableGeometry();
    // The title and menu bars stay reachable: the top not above the screen, and a good part of
    // the top edge on it.
    constexpr int kKeep = 120;
    const int titleHeight = std::max(1, geometry().top() - frameGeometry().top()) + menuBar()->height();
    QPoint kept = frameTopLeft;
    kept.setY(std::clamp(kept.y(), room.top(), std::max(room.top(), room.bottom() - titleHeight)));
    kept.setX(std::clamp(kept.x(), room.left() - frame.width() + kKeep,
                         std::max(room.left(), room.right() - kKeep)));
    return kept;
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A move by the window system may leave the menu bar above the screen; bring it back.
    const QPoint kept = KeptOnScreen(frameGeometry().topLeft());
    if (kept.y() > frameGeometry().top())
        move(frameGeometry().left(), kept.y());
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!FirstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// A dropped file takes the same way as File > Open.
void CMainFrame::dropEvent(QDropEvent* event) {
    const QString path = FirstLocalFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    view_->OpenSettingsFile(path);
}

void CMainFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintSharedBackground(painter, rect(), palette().color(QPalette::Window));
}

#include "ui/MainFrame.h"

#include "ui/Background.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <QWindow>

namespace {

constexpr const char* kAboutText =
    "Sonalis Aurivox\r\nTuning tool for the Aurivox eight-channel DSP amplifier\r\n"
    "Version 1.0";

QString FirstLocalFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

CMainFrame::CMainFrame(sonalis::CSonalisApp& app, const QStringList& ports, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromUtf8(kMainTitle));
    setFixedSize(kMainWidth, kMainHeight);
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

    view_ = new CSonalisView(app, this);
    view_->SetExtraPorts(ports);
    setCentralWidget(view_);
    BuildMenus();
    connect(view_, &CSonalisView::recentFilesChanged, this, [this] { RebuildFileMenu(); });
    view_->OnInitialUpdate();
}

void CMainFrame::BuildMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("&About"));
    about->setProperty("commandId", CommandId::HelpAbout);
    connect(about, &QAction::triggered, this, [this] { OnCommand(CommandId::HelpAbout); });
    RebuildFileMenu();
}

void CMainFrame::RebuildFileMenu() {
    fileMenu_->clear();
    const struct {
        const char* text;
        int id;
    } items[] = {
        {"&Open", CommandId::FileOpen}, {"&Save", CommandId::FileSave}, {"&Export", CommandId::FileExport}};
    for (const auto& item : items) {
        QAction* action = fileMenu_->addAction(QString::fromUtf8(item.text));
        action->setProperty("commandId", item.id);
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    const QStringList recent = view_->recentFiles().files();
    if (recent.isEmpty())
        return;
    fileMenu_->addSeparator();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QAction* action =
            fileMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setToolTip(path);
        action->setProperty("recentFile", path);
        connect(action, &QAction::triggered, this, [this, path] {
            // An entry that can no longer be opened leaves the list, as it would on any desktop program.
            if (!view_->OpenSettingsFile(path)) {
                view_->recentFiles().Remove(path);
                RebuildFileMenu();
            }
        });
    }
}

bool CMainFrame::OnCommand(int commandId) {
    switch (commandId) {
    case CommandId::FileOpen:
        view_->OpenSettings();
        return true;
    case CommandId::FileSave:
        view_->SaveSettings();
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

void CMainFrame::OnAbout() {
    Prompt().message(IPrompt::Icon::Information, QString::fromUtf8(kAboutText), IPrompt::Buttons::Ok,
                     QStringLiteral("About Sonalis Aurivox"));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    switch (Prompt().message(IPrompt::Icon::Error, QString::fromUtf8(kClosePromptText),
                             IPrompt::Buttons::YesNoCancel)) {
    case IPrompt::Answer::Yes:
        view_->SaveSettings(); // a cancelled dialog saves nothing; the window closes all the same
        event->accept();
        break;
    case IPrompt::Answer::No:
        event->accept();
        break;
    default:
        event->ignore();
        break;
    }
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
    kept.setX(std::clamp(kept.x(), room.left() - frame.width() + kKeep, std::max(room.left(), room.right() - kKeep)));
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

#include "link/Link.h"

#include "app/SonalisApp.h"
#include "comm/Serial.h"
#include "link/GuiThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>

using sonalis::LogKind;

namespace {

// Combo box order: text order without regard to case, as a sorted list box keeps it.
bool TextLess(const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A device comes with a burst of changes (node, links, owner set by udev): the
// list is read once the burst has settled, and once more a second later in case
// the driver was bound late. Both lie well within two seconds of the change.
constexpr int kPortSettleMs = 250;

// Where serial devices come and go: the machine's device and tty class
// directories, and those of the ports named on the command line (a link the
// emulated amplifier made, a pseudo-terminal).
QStringList PortDirectories(const QStringList& extraPorts) {
    QStringList directories{QStringLiteral("/dev"), QStringLiteral("/sys/class/tty")};
    for (const QString& port : extraPorts)
        directories << QFileInfo(port).absolutePath();
    directories.removeDuplicates();
    return directories;
}
constexpr int kPortRecheckMs = 1000;

} // namespace

CLink::CLink(sonalis::CSonalisApp& app, QStringList extraPorts, PortLister lister, QObject* parent)
    : QObject(parent), app_(app), lister_(std::move(lister)) {
    for (const QString& port : extraPorts)
        if (!port.isEmpty() && !extraPorts_.contains(port))
            extraPorts_ << port;
    for (auto& shown : shown_)
        shown = true;

    rescan_ = new QTimer(this);
    rescan_->setSingleShot(true);
    connect(rescan_, &QTimer::timeout, this, [this] {
        FollowPorts();
        if (recheck_) {
            recheck_ = false;
            rescan_->start(kPortRecheckMs);
        }
    });
    if (!lister_)
        WatchPortDirectories(PortDirectories(extraPorts_));
    // A port named on the command line (or the emulated amplifier's) is the one meant.
    if (!extraPorts_.isEmpty())
        selected_ = extraPorts_.front();
    SetPorts(DetectedPorts());

    // Closing the program ends exchanges under way instead of waiting for them.
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { AbortTransfers(); });

    // Last: the worker may start an exchange through this link at once.
    StartLiveWorker({});
}

void CLink::StartLiveWorker(const sonalis::CLiveWorker::Options& options) {
    liveWorker_.reset();
    liveWorker_ = std::make_unique<sonalis::CLiveWorker>(
        app_, *this,
        [this](std::string_view trouble) {
            PostToGui(this, [this, text = FromStd(trouble)] { SetLiveTrouble(text); });
        },
        options, sonalis::CLiveWorker::RoundObserver{},
        [this](bool pending) {
            liveConfirmed_ = !pending;
            PostToGui(this, [this, confirmed = !pending] {
                if (confirmed)
                    SetLiveTrouble({});
                emit liveConfirmedChanged(confirmed);
            });
        });
    if (!liveWorker_->started()) // live mode can still be switched, but nothing is sent
        PostNotice(NoticeKind::Worker, NoticeLevel::Error, sonalis::kTextNoWorkerThread);
}

void CLink::SetLiveTrouble(const QString& trouble) {
    if (trouble == liveTrouble_)
        return;
    liveTrouble_ = trouble;
    emit liveTroubleChanged(trouble);
}

CLink::~CLink() {
    AbortTransfers();
    liveWorker_.reset();
}

// ---- transfer endpoint ---------------------------------------------------------------

std::string CLink::PortName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return portName_;
}

sonalis::TransferTimings CLink::Timings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timings_;
}

void CLink::SetTimings(const sonalis::TransferTimings& timings) {
    std::lock_guard<std::mutex> lock(mutex_);
    timings_ = timings;
}

void CLink::AbortTransfers() {
    port_.Interrupt();
}

void CLink::SetLogShown(LogKind kind, bool shown) {
    const auto index = static_cast<std::size_t>(kind);
    if (index < shown_.size())
        shown_[index] = shown;
}

void CLink::AddLogLine(LogKind kind, const std::string& text) {
    const auto index = static_cast<std::size_t>(kind);
    if (index >= shown_.size())
        return;
    // The filter applies when the line is written; a hidden kind leaves an empty line.
    const QString line =
        shown_[index] ? QString::fromStdString(sonalis::FormatLogLine(kind, text)) : QString();
    if (QThread::currentThread() == thread() && pendingLines_ == 0) {
        Deliver(line);
        return;
    }
    ++pendingLines_;
    PostToGui(this, [this, line] {
        --pendingLines_;
        Deliver(line);
    });
}

void CLink::Deliver(const QString& line) {
    // The log page is built when first shown; what came before waits for it.
    if (!linesTaken_) {
        unshownLines_.push_back(line);
        if (unshownLines_.size() > static_cast<std::size_t>(kMaxLogLines))
            unshownLines_.pop_front();
    }
    emit lineAdded(line);
}

QStringList CLink::TakeUnshownLines() {
    linesTaken_ = true;
    QStringList lines(unshownLines_.begin(), unshownLines_.end());
    unshownLines_.clear();
    return lines;
}

void CLink::PostNotice(NoticeKind kind, NoticeLevel level, std::string_view text) {
    // Every failure the user is told of also stands in the log.
    AddLogLine(LogKind::ERR, std::string(text));
    // One box of a kind at a time: a second exchange may fail on the same port
    // while the first box is still open.
    std::atomic<bool>& open = noticeOpen_[static_cast<std::size_t>(kind)];
    if (open.exchange(true))
        return;
    PostToGui(this, [this, kind, level, message = FromStd(text)] {
        waitingNotices_.push_back({kind, level, message});
        ShowWaitingNotices();
    });
}

void CLink::ShowWaitingNotices() {
    // A box runs its own event loop: a notice posted meanwhile waits for it to
    // close instead of opening a second box on top of it.
    if (noticeBoxOpen_)
        return;
    while (!waitingNotices_.empty()) {
        const WaitingNotice notice = waitingNotices_.front();
        waitingNotices_.pop_front();
        noticeBoxOpen_ = true;
        if (noticeSink_)
            noticeSink_(notice.level, notice.text);
        noticeBoxOpen_ = false;
        noticeOpen_[static_cast<std::size_t>(notice.kind)] = false;
    }
}

std::string CLink::OpenFailure() const {
    // Called by the exchange right after its open failed, so the port still holds that error.
    const std::int32_t code = port_.LastError();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!portName_.empty() && (portGone_ || sonalis::DeviceMissing(code)))
        return sonalis::LinkFaultText(sonalis::LinkFault::PortUnavailable, portName_, code, true);
    return sonalis::OpenFailureText(code, portName_);
}

void CLink::ShowCannotOpenPort() {
    // Nobody is left to read it while the program closes.
    if (port_.Interrupted())
        return;
    const std::string advice = sonalis::OpenFailureAdvice(port_.LastError(), PortName());
    if (!advice.empty())
        AddLogLine(LogKind::ERR, advice);
    PostNotice(NoticeKind::Port, NoticeLevel::Warning, OpenFailure());
}

void CLink::LogCannotOpenPort() {
    if (!port_.Interrupted())
        AddLogLine(LogKind::ERR, OpenFailure());
}

// ---- port list -------------------------------------------------------------------------

QStringList CLink::DetectedPorts() const {
    QStringList ports;
    for (const std::string& path : lister_ ? lister_() : sonalis::EnumerateComPorts())
        if (!path.empty())
            ports << QFile::decodeName(QByteArray::fromStdString(path));
    // A port named on the command line is listed as there unless its device was
    // seen and has left: then it is gone like any other selected port that left.
    for (const QString& port : extraPorts_) {
        if (QFileInfo::exists(port))
            namedSeen_.insert(port);
        else if (namedSeen_.contains(port))
            continue;
        ports << port;
    }
    ports.removeDuplicates();
    return ports;
}

bool CLink::SetPorts(const QStringList& present) {
    present_ = present;
    for (const QString& port : present)
        seen_.insert(port);
    if (selected_.isEmpty() && !present.isEmpty()) {
        QStringList sorted = present;
        std::sort(sorted.begin(), sorted.end(), TextLess);
        selected_ = sorted.front();
    }
    QStringList paths = present;
    if (!selected_.isEmpty() && !paths.contains(selected_))
        paths << selected_; // gone, and still the user's choice
    std::sort(paths.begin(), paths.end(), TextLess);

    std::vector<PortChoice> rows;
    for (const QString& path : paths) {
        PortChoice row{path, path, present.contains(path)};
        const auto description = descriptions_.constFind(path);
        if (!row.present)
            row.label = QStringLiteral("%1 (gone)").arg(path);
        else if (description != descriptions_.cend())
            row.label = QStringLiteral("%1 (%2)").arg(path, *description);
        rows.push_back(row);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        portName_ = LocalPath(selected_);
        portGone_ = !selected_.isEmpty() && !present.contains(selected_) && seen_.contains(selected_);
    }
    const bool changed =
        rows.size() != ports_.size() ||
        !std::equal(rows.begin(), rows.end(), ports_.begin(), [](const auto& a, const auto& b) {
            return a.path == b.path && a.label == b.label && a.present == b.present;
        });
    ports_ = std::move(rows);
    if (changed)
        emit portsChanged();
    return changed;
}

int CLink::selectedIndex() const {
    for (std::size_t i = 0; i < ports_.size(); ++i)
        if (ports_[i].path == selected_)
            return static_cast<int>(i);
    return -1;
}

void CLink::SelectPort(const QString& path) {
    if (path == selected_ ||
        std::none_of(ports_.begin(), ports_.end(), [&](const auto& p) { return p.path == path; }))
        return;
    selected_ = path;
    SetPorts(present_);
}

void CLink::RefreshPorts() {
    SetPorts(DetectedPorts());
}

void CLink::FollowPorts() {
    QStringList ports = DetectedPorts();
    if (ports == present_)
        return;
    SetPorts(ports);
}

void CLink::SetExtraPorts(const QStringList& ports) {
    extraPorts_.clear();
    for (const QString& port : ports)
        if (!port.isEmpty() && !extraPorts_.contains(port))
            extraPorts_ << port;
    if (!lister_)
        WatchPortDirectories(PortDirectories(extraPorts_));
    RefreshPorts();
}

void CLink::SetPortLister(PortLister lister) {
    lister_ = std::move(lister);
    RefreshPorts();
}

void CLink::SetPortDescriptions(QHash<QString, QString> descriptions) {
    descriptions_ = std::move(descriptions);
    SetPorts(present_);
}

void CLink::WatchPortDirectories(const QStringList& directories) {
    delete watcher_;
    watcher_ = new QFileSystemWatcher(this);
    for (const QString& directory : directories)
        if (QFileInfo(directory).isDir())
            watcher_->addPath(directory);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { OnPortDirectoryChanged(); });
}

void CLink::OnPortDirectoryChanged() {
    recheck_ = true;
    if (!rescan_->isActive())
        rescan_->start(kPortSettleMs);
}

#include "link/Communication.h"

#include "app/BlockBuilder.h"
#include "link/ClipDetectDlg.h"
#include "link/GuiThread.h"
#include "controls/BitmapResource.h"
#include "controls/Fonts.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontInfo>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>

using sonalis::CSonalisApp;
using sonalis::LogKind;
using sonalis::TargetResult;
using sonalis::TargetStatus;

namespace {

struct FilterBox {
    int id;
    LogKind kind;
};
// Ties each check box to the kind of log line it lets through. The constructor and OnInitDialog
// both walk this table, so a further kind needs a row here and a box in the layout.
constexpr FilterBox kFilterBoxes[] = {
    {CommId::ShowStatus, LogKind::ST},
    {CommId::ShowError, LogKind::ERR},
    {CommId::ShowTx, LogKind::TX},
    {CommId::ShowRx, LogKind::RX},
};

// Slot codes of the six buttons of a row: "Set 1" to "Set 5", then "Default Set".
constexpr std::uint8_t SlotOfButton(int index) {
    // Index 0 gives slot 1, index 4 gives slot 5, and index 5, the default button, gives slot 0.
    return index < 5 ? static_cast<std::uint8_t>(index + 1) : std::uint8_t{0};
}

// The three file statuses get the stop sign; any other status that comes with a message, success
// included, gets the warning sign.
IPrompt::Icon IconFor(TargetStatus status) {
    switch (status) {
    case TargetStatus::FileError:
    case TargetStatus::FileTooLarge:
    case TargetStatus::FileReadError:
        return IPrompt::Stop;
    default:
        return IPrompt::Icon::Warning;
    }
}

// Statuses that come out of an exchange with the target. ShowResult copies their messages into the
// log.
bool FromTheLine(TargetStatus status) {
    return status == TargetStatus::TransferFailed || status == TargetStatus::InvalidAnswer ||
           status == TargetStatus::DigestMismatch;
}

// A string_view need not end in a null byte, so the length is passed along.
QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Combo box order: text order without regard to case, as a sorted list box keeps it.
bool TextLess(const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

// A device comes with a burst of changes (node, links, owner set by udev): the
// list is read once the burst has settled, and once more a second later in case
// the driver was bound late. Both lie well within two seconds of the change.
constexpr int kPortSettleMs = 250;
constexpr int kPortRecheckMs = 1000;

} // namespace

CCommunication::CCommunication(CSonalisApp& app, QWidget* parent, QStringList extraPorts, PortLister lister)
    : CTabDialog(CommunicationLayout(), parent, DialogKeys::Ignore), app_(app), extraPorts_(std::move(extraPorts)),
      lister_(std::move(lister)), task_(this) {
    log_ = control<QListWidget>(CommId::Log);
    portList_ = control<QComboBox>(CommId::PortList);
    pathEdit_ = control<CReadOnlyEdit>(CommId::ImagePath);
    hardwareEdit_ = control<CReadOnlyEdit>(CommId::HardwareVersion);
    softwareEdit_ = control<CReadOnlyEdit>(CommId::SoftwareVersion);
    progress_ = control<QProgressBar>(CommId::FlashProgress);
    // The kinds' prefixes ("TX-->    ", "ERR-->   ") line the texts up only in a fixed-width font.
    log_->setFont(FixedWidthFont(QFontInfo(log_->font()).pixelSize()));

    for (int i = 0; i < 6; ++i) {
        const std::uint8_t slot = SlotOfButton(i);
        auto* save = control<CxSkinButton>(CommId::SaveSet1 + i);
        auto* load = control<CxSkinButton>(CommId::LoadSet1 + i);
        connect(save, &QAbstractButton::clicked, this, [this, slot] { OnSaveSet(slot); });
        connect(load, &QAbstractButton::clicked, this, [this, slot] { OnLoadSet(slot); });
        operationButtons_.push_back(save);
        operationButtons_.push_back(load);
    }
    operationButtons_.push_back(control(CommId::FlashFile));
    operationButtons_.push_back(control(CommId::Update));

    connect(control<CxSkinButton>(CommId::FlashFile), &QAbstractButton::clicked, this,
            [this] { OnFlashFile(); });
    connect(control<CxSkinButton>(CommId::Update), &QAbstractButton::clicked, this,
            [this] { OnUpdateVersion(); });
    connect(control<CxSkinButton>(CommId::SelectImage), &QAbstractButton::clicked, this,
            [this] { OnSelectImageFile(); });
    connect(control<CxSkinButton>(CommId::ClearLog), &QAbstractButton::clicked, this,
            [this] { OnClearLog(); });
    connect(control<CxSkinButton>(CommId::Refresh), &QAbstractButton::clicked, this,
            [this] { OnRefreshPorts(); });
    connect(portList_, &QComboBox::currentIndexChanged, this, [this](int index) { OnPortSelected(index); });
    for (const FilterBox& box : kFilterBoxes) {
        auto* button = control<CxSkinButton>(box.id);
        std::atomic<bool>& filter = filters_[static_cast<std::size_t>(box.kind)];
        filter = button->isChecked();
        connect(button, &QAbstractButton::toggled, this, [&filter](bool on) { filter = on; });
    }

    portRescan_ = new QTimer(this);
    portRescan_->setSingleShot(true);
    connect(portRescan_, &QTimer::timeout, this, [this] {
        FollowPorts();
        if (portRecheck_) {
            portRecheck_ = false;
            portRescan_->start(kPortRecheckMs);
        }
    });
    if (!lister_)
        WatchPortDirectories({QStringLiteral("/dev"), QStringLiteral("/sys/class/tty")});

    // Closing the program ends exchanges under way instead of waiting for them.
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { AbortTransfers(); });

    // Last: the worker may start an exchange through this page at once.
    liveWorker_ = std::make_unique<sonalis::CLiveWorker>(app_, *this, [this](std::string_view message) {
        PostNotice(wrongSetNoticeShown_, IPrompt::Icon::Warning, message);
    });
    if (!liveWorker_->started()) // live mode can still be switched, but nothing is sent
        PostNotice(workerNoticeShown_, IPrompt::Icon::Error, sonalis::kTextNoWorkerThread);
}

CCommunication::~CCommunication() {
    AbortTransfers();
    liveWorker_.reset();
    task_.Wait();
}

void CCommunication::SkinButton(int id, int drawMode) {
    control<CxSkinButton>(id)->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed,
                                       BitmapId::ButtonPressed, BitmapId::ButtonMask, drawMode);
}

void CCommunication::OnInitDialog() {
    for (const FilterBox& box : kFilterBoxes) {
        SkinButton(box.id, CxSkinButton::DrawNormal);
        control<CxSkinButton>(box.id)->SetCheck(true);
    }
    pathEdit_->SetBackgroundColor(Qt::black);
    pathEdit_->SetTextColor(QColor(0, 255, 0));

    std::vector<int> stretched{CommId::ClearLog, CommId::Refresh, CommId::Update};
    for (int i = 0; i < 6; ++i) {
        stretched.push_back(CommId::SaveSet1 + i);
        stretched.push_back(CommId::LoadSet1 + i);
    }
    for (int id : stretched)
        SkinButton(id, CxSkinButton::DrawStretch);
    SkinButton(CommId::SelectImage, CxSkinButton::DrawNormal);
    SkinButton(CommId::FlashFile, CxSkinButton::DrawNormal);

    for (CReadOnlyEdit* edit : {hardwareEdit_, softwareEdit_}) {
        edit->SetBackgroundColor(Qt::black);
        edit->SetTextColor(QColor(0, 255, 0));
    }
    BuildPortList();
}

// ---- transfer endpoint ---------------------------------------------------------------

std::string CCommunication::PortName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return portName_;
}

sonalis::TransferTimings CCommunication::Timings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timings_;
}

void CCommunication::SetTimings(const sonalis::TransferTimings& timings) {
    std::lock_guard<std::mutex> lock(mutex_);
    timings_ = timings;
}

void CCommunication::AbortTransfers() {
    port_.Interrupt();
}

void CCommunication::AddLogLine(LogKind kind, const std::string& text) {
    const auto index = static_cast<std::size_t>(kind);
    if (index >= filters_.size())
        return;
    // The filter applies when the line is written; a hidden kind leaves an empty line.
    const QString line =
        filters_[index] ? QString::fromStdString(sonalis::FormatLogLine(kind, text)) : QString();
    if (QThread::currentThread() == thread() && pendingLines_ == 0) {
        AppendLine(line);
        return;
    }
    ++pendingLines_;
    PostToGui(this, [this, line] {
        --pendingLines_;
        AppendLine(line);
    });
}

// takeItem hands the item over to the caller, hence the delete. With kMaxLogLines lines present
// one is removed and one added, so the count stays at the limit.
void CCommunication::AppendLine(const QString& line) {
    // A long session (live mode for hours, several flashes) must not grow the
    // program without end: the oldest lines go first.
    while (log_->count() >= kMaxLogLines)
        delete log_->takeItem(0);
    log_->addItem(line);
    // The newest line becomes the current one, so the list jumps to the end even if the user had
    // scrolled up.
    log_->setCurrentRow(log_->count() - 1);
    log_->scrollToBottom();
}

void CCommunication::PostNotice(std::atomic<bool>& shown, IPrompt::Icon icon, std::string_view text) {
    // Every failure the user is told of also stands in the log.
    AddLogLine(LogKind::ERR, std::string(text));
    // One box of a kind at a time: the poller retries every second and the
    // live worker every round while the first box is still open.
    if (shown.exchange(true))
        return;
    PostToGui(this, [&shown, icon, message = FromStd(text)] {
        Prompt().message(icon, message);
        shown = false;
    });
}

void CCommunication::ShowCannotOpenPort() {
    // Nobody is left to read it while the program closes.
    if (port_.Interrupted())
        return;
    // Called by the exchange right after its open failed, so the port still holds that error.
    const std::string advice = sonalis::OpenFailureAdvice(port_.LastError(), PortName());
    if (!advice.empty())
        AddLogLine(LogKind::ERR, advice);
    PostNotice(portNoticeShown_, IPrompt::Icon::Warning, sonalis::kCannotOpenPortText);
}

// ---- target operations ---------------------------------------------------------------

bool CCommunication::RunOperation(std::function<void()> work, std::function<void()> done) {
    if (task_.Busy())
        return false;
    SetOperationButtonsEnabled(false);
    // Live mode stays as it is until the result (a loaded set on the pages) is shown.
    app_.SetTargetOperationRunning(true);
    const bool started = task_.Start(std::move(work), [this, done = std::move(done)] {
        SetOperationButtonsEnabled(true);
        if (done)
            done();
        app_.SetTargetOperationRunning(false);
        emit operationFinished();
    });
    if (!started) {
        SetOperationButtonsEnabled(true);
        app_.SetTargetOperationRunning(false);
    }
    return started;
}

void CCommunication::SetOperationButtonsEnabled(bool enabled) {
    for (QWidget* button : operationButtons_)
        button->setEnabled(enabled);
}

void CCommunication::ShowResult(const TargetResult& result) {
    if (result.message.empty())
        return;
    const QString text = QString::fromStdString(result.message);
    // A failure on the line also stands in the log; refusals before any
    // exchange (live mode, image file) have no place in the communication log.
    if (FromTheLine(result.status))
        AddLogLine(LogKind::ERR, text.simplified().toStdString());
    Prompt().message(IconFor(result.status), text);
}

void CCommunication::OnSaveSet(std::uint8_t slot) {
    auto result = std::make_shared<TargetResult>();
    RunOperation([this, slot, result] { *result = sonalis::SaveSetToSlot(app_, *this, slot); },
                 [this, result] { ShowResult(*result); });
}

void CCommunication::OnLoadSet(std::uint8_t slot) {
    auto result = std::make_shared<TargetResult>();
    // The exchange only checks the block; the set and the pages follow on this thread.
    RunOperation([this, slot, result] { *result = sonalis::LoadSetFromSlot(app_, *this, slot, {}); },
                 [this, result] {
                     if (result->ok())
                         sonalis::LoadSetAndRefreshPages(app_);
                     ShowResult(*result);
                 });
}

void CCommunication::OnSelectImageFile() {
    IPrompt::FileDialog dialog;
    dialog.filter = QString::fromUtf8(kImageFileFilter);
    dialog.defaultExtension = QStringLiteral("bin");
    const QString path = Prompt().openFile(dialog);
    if (!path.isEmpty())
        pathEdit_->setText(path);
}

void CCommunication::OnFlashFile() {
    const std::string path = QFile::encodeName(pathEdit_->text()).toStdString();
    auto result = std::make_shared<TargetResult>();
    // The bar counts bytes of the image; the exchange reports the frames acknowledged.
    const qint64 size = QFileInfo(pathEdit_->text()).size();
    const int bytes = static_cast<int>(std::clamp<qint64>(size, 0, sonalis::kMaxSoftwareImageSize));
    progress_->setTextVisible(true);
    progress_->setAlignment(Qt::AlignCenter);
    progress_->setFormat(QStringLiteral("%p% (%v of %m bytes)"));
    progress_->setRange(0, std::max(bytes, 1));
    progress_->setValue(0);
    progress_->raise(); // over the path field until the flash ends
    progress_->show();
    const bool started = RunOperation(
        [this, path, result] {
            *result = sonalis::FlashSoftwareImage(*this, path, [this](std::size_t sent, std::size_t total) {
                PostToGui(this, [this, sent, total] { ShowFlashProgress(sent, total); });
            });
        },
        [this, result, bytes] {
            progress_->hide();
            ReportFlashEnd(*result, bytes);
            ShowResult(*result);
        });
    if (!started)
        progress_->hide();
}

void CCommunication::ShowFlashProgress(std::size_t framesSent, std::size_t framesTotal) {
    const int bytes = progress_->maximum();
    const std::size_t sent = framesSent >= framesTotal ? static_cast<std::size_t>(bytes)
                                                       : std::min<std::size_t>(framesSent * sonalis::FrameDataSize(sonalis::kFrame1k),
                                                                               static_cast<std::size_t>(bytes));
    progress_->setValue(static_cast<int>(sent));
}

void CCommunication::ReportFlashEnd(const TargetResult& result, int bytes) {
    if (result.status == TargetStatus::NothingToDo)
        return; // no image chosen: nothing was tried
    QString text;
    LogKind kind = LogKind::ST;
    if (result.ok()) {
        text = QStringLiteral("Flash done: %1 bytes sent").arg(bytes);
    } else {
        kind = LogKind::ERR;
        text = result.status == TargetStatus::TransferFailed
                   ? QStringLiteral("Flash failed after %1 of %2 bytes").arg(progress_->value()).arg(bytes)
                   : QStringLiteral("Flash failed: %1").arg(FromStd(result.message).simplified());
    }
    AddLogLine(kind, text.toStdString());
    if (auto* frame = qobject_cast<QMainWindow*>(window()))
        frame->statusBar()->showMessage(text);
}

void CCommunication::OnUpdateVersion() {
    auto version = std::make_shared<std::optional<sonalis::VersionInfo>>();
    RunOperation(
        [this, version] { *version = sonalis::ReadVersionInformation(*this); },
        [this, version] {
            // A failed exchange leaves the fields as they were; the log says why.
            if (!version->has_value())
                return;
            hardwareEdit_->setText(QString::fromStdString(sonalis::FormatVersion((*version)->hardware)));
            softwareEdit_->setText(QString::fromStdString(sonalis::FormatVersion((*version)->software)));
        });
}

void CCommunication::OnClearLog() {
    // Clears the shown list only; the link is not told.
    log_->clear();
}

// ---- port list -------------------------------------------------------------------------

QStringList CCommunication::CurrentPorts() const {
    QStringList ports;
    for (const std::string& path : lister_ ? lister_() : sonalis::EnumerateComPorts())
        if (!path.empty())
            ports << QFile::decodeName(QByteArray::fromStdString(path));
    for (const QString& port : extraPorts_)
        if (!port.isEmpty())
            ports << port;
    ports.removeDuplicates();
    std::sort(ports.begin(), ports.end(), TextLess);
    return ports;
}

void CCommunication::FillPortList(const QStringList& ports, const QString& keep) {
    const int index = ports.isEmpty() ? -1 : std::max<int>(0, static_cast<int>(ports.indexOf(keep)));
    {
        const QSignalBlocker block(portList_);
        portList_->clear();
        for (const QString& port : ports) {
            const auto description = portDescriptions_.constFind(port);
            portList_->addItem(description == portDescriptions_.cend()
                                   ? port
                                   : QStringLiteral("%1 (%2)").arg(port, *description),
                               port);
        }
        portList_->setCurrentIndex(index);
    }
    // Without any port the name keeps its value.
    if (index >= 0)
        OnPortSelected(index);
}

void CCommunication::BuildPortList() {
    FillPortList(CurrentPorts(), QString());
}

void CCommunication::FollowPorts() {
    const QStringList ports = CurrentPorts();
    QStringList listed;
    for (int i = 0; i < portList_->count(); ++i)
        listed << portList_->itemData(i).toString();
    if (ports == listed)
        return;
    FillPortList(ports, portList_->currentData().toString());
}

void CCommunication::WatchPortDirectories(const QStringList& directories) {
    delete portWatcher_;
    portWatcher_ = new QFileSystemWatcher(this);
    for (const QString& directory : directories)
        if (QFileInfo(directory).isDir())
            portWatcher_->addPath(directory);
    connect(portWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] { OnPortDirectoryChanged(); });
}

void CCommunication::OnPortDirectoryChanged() {
    portRecheck_ = true;
    if (!portRescan_->isActive())
        portRescan_->start(kPortSettleMs);
}

void CCommunication::OnRefreshPorts() {
    BuildPortList();
}

void CCommunication::OnPortSelected(int index) {
    if (index < 0 || index >= portList_->count())
        return;
    const std::string name = QFile::encodeName(portList_->itemData(index).toString()).toStdString();
    std::lock_guard<std::mutex> lock(mutex_);
    portName_ = name;
}

// ---- registration ----------------------------------------------------------------------

PageEntry ClipDetectPageEntry() {
    return {"Clip Detection", &ClipDetectLayout, [](const PageContext& context) -> CTabDialog* {
                // The page receives a pointer to the services, so they must live as long as it
                // uses them.
                return new CClipDetectDlg(context.parent, &context.services);
            }};
}

PageEntry CommunicationPageEntry(const QHash<QString, QString>& portDescriptions) {
    return {"Communication", &CommunicationLayout, [portDescriptions](const PageContext& context) -> CTabDialog* {
                auto* page = new CCommunication(context.app, context.parent, context.ports);
                page->SetPortDescriptions(portDescriptions);
                // Every other part of the program reaches the line through this endpoint.
                context.services.link = page;
                return page;
            }};
}

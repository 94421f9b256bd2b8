/*
 * Drives the communication page: it shows the link's log and ports and runs the exchanges with the
 * amplifier. A button handler gives RunOperation two functions, one that does the exchange on a
 * worker and one that shows its outcome on the GUI thread. Both share a heap-allocated result,
 * since the handler returns before the exchange ends. One task object serves all exchanges, so
 * they never overlap, and EnableButtons derives the buttons' state from that task, live mode and
 * the image path. The end of the file supplies the entries that build this page and the clip
 * detection page.
 */
#include "pages/link/Communication.h"

#include "app/BlockBuilder.h"
#include "controls/BitmapResource.h"
#include "controls/Fonts.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "link/GuiThread.h"
#include "pages/link/ClipDetectDlg.h"
#include "ui/FileChooser.h"
#include "ui/Prompt.h"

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

// Ties a filter button to the kind of log line it shows or hides. The constructor connects the
// buttons from this table and OnInitDialog skins them, so a new kind needs one more row here.
struct FilterBox {
    int id;
    LogKind kind;
};
constexpr FilterBox kFilterBoxes[] = {
    {CommId::ShowStatus, LogKind::ST},
    {CommId::ShowError, LogKind::ERR},
    {CommId::ShowTx, LogKind::TX},
    {CommId::ShowRx, LogKind::RX},
};

// Slot codes of the six buttons of a row: "Set 1" to "Set 5", then "Default Set".
constexpr std::uint8_t SlotOfButton(int index) {
    // Index 0 gives slot 1, index 4 gives slot 5, and index 5, the last button of the row, gives
    // slot 0.
    return index < 5 ? static_cast<std::uint8_t>(index + 1) : std::uint8_t{0};
}

// Trouble with the image file gets the stop icon. Every other status falls to the warning icon,
// including a success that carries a message.
IPrompt::Icon IconFor(TargetStatus status) {
    switch (status) {
    case TargetStatus::FileError:
    case TargetStatus::FileTooLarge:
    case TargetStatus::FileReadError:
    case TargetStatus::NotAnImage:
        return IPrompt::Stop;
    default:
        return IPrompt::Icon::Warning;
    }
}

// True for failures that arose during an exchange; ShowResult uses it to decide whether the
// message also goes into the log.
bool FromTheLine(TargetStatus status) {
    return status == TargetStatus::TransferFailed || status == TargetStatus::InvalidAnswer ||
           status == TargetStatus::DigestMismatch;
}

// The length is passed along because a string_view need not end in a null character.
QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A message's first line, for the log: the rest is the box's explanation.
QString FirstLine(std::string_view text) {
    // Without a line break find_first_of returns npos and substr keeps the whole text. "Bad
    // file\r\nChoose another" becomes "Bad file".
    return FromStd(text.substr(0, text.find_first_of("\r\n"))).simplified();
}

} // namespace

// The order matters: the widget pointers and button lists must be filled before ShowPorts and
// ShowLiveMode run at the end, because these and EnableButtons use them without a null check.
CCommunication::CCommunication(CSonalisApp& app, std::shared_ptr<CLink> link, QWidget* parent)
    : CTabDialog(CommunicationLayout(), parent, DialogKeys::Ignore), app_(app), link_(std::move(link)),
      task_(this) {
    log_ = control<QListWidget>(CommId::Log);
    portList_ = control<QComboBox>(CommId::PortList);
    pathEdit_ = control<CReadOnlyEdit>(CommId::ImagePath);
    hardwareEdit_ = control<CReadOnlyEdit>(CommId::HardwareVersion);
    softwareEdit_ = control<CReadOnlyEdit>(CommId::SoftwareVersion);
    progress_ = control<QProgressBar>(CommId::FlashProgress);
    // The kinds' prefixes ("TX-->    ", "ERR-->   ") line the texts up only in a fixed-width font.
    log_->setFont(FixedWidthFont(QFontInfo(log_->font()).pixelSize()));

    // The ids of each row must be consecutive, in the order SlotOfButton expects, as the buttons
    // are found by adding i to the first id.
    for (int i = 0; i < 6; ++i) {
        const std::uint8_t slot = SlotOfButton(i);
        auto* save = control<CxSkinButton>(CommId::SaveSet1 + i);
        auto* load = control<CxSkinButton>(CommId::LoadSet1 + i);
        connect(save, &QAbstractButton::clicked, this, [this, slot] { OnSaveSet(slot); });
        connect(load, &QAbstractButton::clicked, this, [this, slot] { OnLoadSet(slot); });
        saveButtons_.push_back(save);
        loadButtons_.push_back(load);
    }
    // Only what starts an exchange is disabled while one runs. Choosing an image, clearing the log
    // and the port controls are not in any of these lists and stay usable.
    otherButtons_ = {control(CommId::Update)};
    flashButton_ = control(CommId::FlashFile);
    // Nothing to flash until an image is chosen; the button says so.
    connect(pathEdit_, &QLineEdit::textChanged, this, [this] { EnableButtons(); });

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
        // toggled reports changes only, so the link is first told the state the button has now.
        link_->SetLogShown(box.kind, button->isChecked());
        connect(button, &QAbstractButton::toggled, this,
                [this, kind = box.kind](bool on) { link_->SetLogShown(kind, on); });
    }
    // What the link logged before this page was built comes first.
    for (const QString& line : link_->TakeUnshownLines())
        AppendLine(line);
    // Naming the page as context object makes Qt drop these connections when the page is
    // destroyed; the shared link may go on emitting after that.
    connect(link_.get(), &CLink::lineAdded, this, [this](const QString& line) { AppendLine(line); });
    connect(link_.get(), &CLink::portsChanged, this, [this] { ShowPorts(); });
    connect(link_.get(), &CLink::liveModeChanged, this, [this](bool on) { ShowLiveMode(on); });
    ShowPorts();
    // liveModeChanged only tells of later changes, so the current mode is fetched once here.
    ShowLiveMode(app_.liveMode() == 1);
}

CCommunication::~CCommunication() {
    // Exchanges under way end now; the link may outlive the page.
    link_->AbortTransfers();
    // The work functions use the page, app_ and link_, so the worker must have ended before the
    // members go. Aborting first keeps this wait from lasting a whole flash.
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
    // Both rows of six get the stretched skin, again relying on consecutive ids.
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
    ShowPorts();
}

// Trimming comes before adding, so the list holds at most kMaxLogLines lines afterwards. takeItem
// hands the item to the caller, which is why it is deleted here.
void CCommunication::AppendLine(const QString& line) {
    // A long session (live mode for hours, several flashes) must not grow the
    // program without end: the oldest lines go first.
    while (log_->count() >= kMaxLogLines)
        delete log_->takeItem(0);
    log_->addItem(line);
    // The newest line becomes the current one each time, even if the user had scrolled up or
    // selected another.
    log_->setCurrentRow(log_->count() - 1);
    log_->scrollToBottom();
}

// ---- target operations ---------------------------------------------------------------

bool CCommunication::RunOperation(std::function<void()> work, std::function<void()> done) {
    // A request made while an exchange runs is refused: neither function is called and the caller
    // gets false.
    if (task_.Busy())
        return false;
    // Live mode stays as it is until the result (a loaded set on the pages) is shown.
    app_.SetTargetOperationRunning(true);
    // The caller's done runs before the flag is cleared, so whatever it shows or loads still
    // counts as part of the operation. operationFinished comes last, when flag and buttons are up
    // to date.
    const bool started = task_.Start(std::move(work), [this, done = std::move(done)] {
        if (done)
            done();
        app_.SetTargetOperationRunning(false);
        EnableButtons();
        emit operationFinished();
    });
    // If the task did not start, the completion function above will not run, so the flag has to be
    // taken back here.
    if (!started)
        app_.SetTargetOperationRunning(false);
    EnableButtons();
    return started;
}

void CCommunication::ShowLiveMode(bool live) {
    live_ = live;
    EnableButtons();
}

void CCommunication::EnableButtons() {
    // While an exchange runs all these buttons are off. When idle, live mode on enables saving and
    // disables loading, and live mode off does the reverse; flashing and the version update do not
    // depend on live mode.
    const bool idle = !task_.Busy();
    // Saving stores what the amplifier runs, which only live mode has sent; a
    // load would be overwritten by the next live round.
    for (QWidget* button : saveButtons_)
        button->setEnabled(idle && live_);
    for (QWidget* button : loadButtons_)
        button->setEnabled(idle && !live_);
    for (QWidget* button : otherButtons_)
        button->setEnabled(idle);
    const QString image = pathEdit_->text();
    flashButton_->setEnabled(idle && !image.isEmpty());
    flashButton_->setToolTip(image.isEmpty() ? QString::fromUtf8(kFlashNeedsImageTip)
                                             : QStringLiteral("Send %1 to the amplifier as its new software")
                                                   .arg(QFileInfo(image).fileName()));
}

void CCommunication::ShowResult(const TargetResult& result) {
    if (result.message.empty())
        return;
    // The box keeps the message's line breaks, while the log gets it folded into a single line.
    const QString text = QString::fromStdString(result.message);
    // A failure on the line also stands in the log; refusals before any
    // exchange (live mode, image file) have no place in the communication log.
    if (FromTheLine(result.status))
        link_->AddLogLine(LogKind::ERR, text.simplified().toStdString());
    Prompt().message(IconFor(result.status), text);
}

void CCommunication::OnSaveSet(std::uint8_t slot) {
    // The worker writes this result and the second function reads it afterwards. Both hold the
    // shared pointer, so it outlives this handler.
    auto result = std::make_shared<TargetResult>();
    RunOperation([this, slot, result] { *result = sonalis::SaveSetToSlot(app_, *link_, slot); },
                 [this, result] { ShowResult(*result); });
}

void CCommunication::OnLoadSet(std::uint8_t slot) {
    auto result = std::make_shared<TargetResult>();
    // The exchange only checks the block; the set and the pages follow on this thread.
    RunOperation([this, slot, result] { *result = sonalis::LoadSetFromSlot(app_, *link_, slot, {}); },
                 [this, result] {
                     // Only a successful exchange may touch the set and the pages. This happens
                     // before the message box and while the operation still counts as running.
                     if (result->ok())
                         sonalis::LoadSetAndRefreshPages(app_, *link_);
                     ShowResult(*result);
                 });
}

void CCommunication::OnSelectImageFile() {
    IPrompt::FileDialog dialog;
    dialog.title = QStringLiteral("Select Image File");
    dialog.filter = QString::fromUtf8(kImageFileFilter);
    dialog.defaultExtension = QStringLiteral("bin");
    // An empty path means nothing was chosen, and the earlier image stays. A new path fires
    // textChanged, which enables the flash button through EnableButtons.
    const QString path = ChooseOpenFile(dialog);
    if (!path.isEmpty())
        pathEdit_->setText(path);
}

// Names the file without its folder; the size is that of the bytes already read, not looked up
// again on disk.
QString FlashQuestion(const QString& path, qint64 size) {
    return QStringLiteral("Flash %1 (%2 bytes) to the amplifier?\r\nThe amplifier's software is replaced by "
                          "this image and runs it afterwards. Keep the amplifier powered and connected "
                          "until the flash is done.")
        .arg(QFileInfo(path).fileName())
        .arg(size);
}

// Reads and checks the image, asks the user, and only then starts the exchange. Leaving at any
// earlier step sends nothing.
void CCommunication::OnFlashFile() {
    const QString shownPath = pathEdit_->text();
    if (shownPath.isEmpty())
        return; // no image chosen: nothing to ask or send
    // The bytes checked and asked about are the ones sent, even if the file changes meanwhile.
    auto image = std::make_shared<sonalis::SoftwareImage>(sonalis::ReadSoftwareImage(
        QFile::encodeName(shownPath).toStdString(), QFileInfo(shownPath).fileName().toStdString()));
    // A rejected image ends here before the question is asked; the byte count of 0 only fills the
    // parameter.
    if (!image->result.ok()) {
        ReportFlashEnd(image->result, 0);
        ShowResult(image->result);
        return;
    }
    const int bytes = static_cast<int>(image->bytes.size());
    // Replacing the amplifier's software is asked first; Return answers Cancel.
    if (Prompt().message(IPrompt::Icon::Warning, FlashQuestion(shownPath, bytes),
                         IPrompt::Buttons::FlashCancel) != IPrompt::Answer::Ok)
        return;
    auto result = std::make_shared<TargetResult>();
    // The bar counts bytes of the image; the exchange reports the frames acknowledged.
    progress_->setTextVisible(true);
    progress_->setAlignment(Qt::AlignCenter);
    progress_->setFormat(QStringLiteral("%p% (%v of %m bytes)"));
    // A range of 0 to 0 would turn the QProgressBar into an endless busy display, so the maximum
    // is at least 1.
    progress_->setRange(0, std::max(bytes, 1));
    // More than cosmetic: ReportFlashEnd reads this value as the number of bytes sent, so one left
    // from an earlier flash would be reported.
    progress_->setValue(0);
    progress_->raise(); // over the path field until the flash ends
    progress_->show();
    const bool started = RunOperation(
        [this, image, result] {
            *result =
                sonalis::SendSoftwareImage(*link_, image->bytes, [this](std::size_t sent, std::size_t total) {
                    // The progress callback runs within the exchange, on the worker, and widgets
                    // may only be touched on the GUI thread.
                    PostToGui(this, [this, sent, total] { ShowFlashProgress(sent, total); });
                });
        },
        [this, result, bytes] {
            // Hiding the bar keeps its value, which ReportFlashEnd still needs.
            progress_->hide();
            ReportFlashEnd(*result, bytes);
            ShowResult(*result);
        });
    // A refused start never reaches the function that hides the bar.
    if (!started)
        progress_->hide();
}

// Turns acknowledged frames into image bytes, capped at the image size because the last frame may
// be partly filled. If a frame carried 1024 bytes, an image of 2500 bytes in 3 frames would show
// 1024, 2048 and then 2500.
void CCommunication::ShowFlashProgress(std::size_t framesSent, std::size_t framesTotal) {
    const int bytes = progress_->maximum();
    const std::size_t sent =
        framesSent >= framesTotal
            ? static_cast<std::size_t>(bytes)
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
        // A broken transfer tells how far the bar had come, such as "Flash failed after 2048 of
        // 2500 bytes"; other failures give the first line of their message.
        text = result.status == TargetStatus::TransferFailed
                   ? QStringLiteral("Flash failed after %1 of %2 bytes").arg(progress_->value()).arg(bytes)
                   : QStringLiteral("Flash failed: %1").arg(FirstLine(result.message));
    }
    link_->AddLogLine(kind, text.toStdString());
    // The cast yields null when the page does not sit in a main window; then only the log gets the
    // text.
    if (auto* frame = qobject_cast<QMainWindow*>(window()))
        frame->statusBar()->showMessage(text);
}

void CCommunication::OnUpdateVersion() {
    // The optional stays empty unless the exchange delivers the versions, which is how the second
    // function recognises a failure.
    auto version = std::make_shared<std::optional<sonalis::VersionInfo>>();
    RunOperation(
        [this, version] { *version = sonalis::ReadVersionInformation(*link_); },
        [this, version] {
            // A failed exchange leaves the fields as they were; the log says why.
            if (!version->has_value())
                return;
            hardwareEdit_->setText(QString::fromStdString(sonalis::FormatVersion((*version)->hardware)));
            softwareEdit_->setText(QString::fromStdString(sonalis::FormatVersion((*version)->software)));
        });
}

void CCommunication::OnClearLog() {
    log_->clear();
}

// ---- port list -------------------------------------------------------------------------

void CCommunication::ShowPorts() {
    // Clearing and refilling the box would emit currentIndexChanged, and OnPortSelected would then
    // select a port on the link although the user chose none.
    const QSignalBlocker block(portList_);
    portList_->clear();
    for (const CLink::PortChoice& port : link_->ports())
        portList_->addItem(port.label, port.path);
    // The index counts in link_->ports(), so the items must be added in that same order.
    portList_->setCurrentIndex(link_->selectedIndex());
}

void CCommunication::OnRefreshPorts() {
    link_->RefreshPorts();
    ShowPorts();
}

void CCommunication::OnPortSelected(int index) {
    // Qt reports index -1 when the box has no current item.
    if (index < 0 || index >= portList_->count())
        return;
    // The link is given the path stored with the item; the label is only for display.
    link_->SelectPort(portList_->itemData(index).toString());
}

// ---- registration ----------------------------------------------------------------------

PageEntry ClipDetectPageEntry() {
    // The dialog keeps this pointer to the services, so they must outlive the page.
    return {"Clip Detection", &ClipDetectLayout, [](const PageContext& context) -> CTabDialog* {
                return new CClipDetectDlg(context.parent, &context.services);
            }};
}

PageEntry CommunicationPageEntry(const QHash<QString, QString>& portDescriptions) {
    // The descriptions are captured by value because the function is called later, when the
    // caller's table may be gone.
    return {"Communication", &CommunicationLayout,
            [portDescriptions](const PageContext& context) -> CTabDialog* {
                // A page built without a view brings a link of its own.
                std::shared_ptr<CLink> link = context.services.link;
                if (!link)
                    link = std::make_shared<CLink>(context.app, context.ports);
                // Set before the page is built, because its constructor already reads the port
                // list.
                link->SetPortDescriptions(portDescriptions);
                return new CCommunication(context.app, std::move(link), context.parent);
            }};
}

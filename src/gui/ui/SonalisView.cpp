#include "ui/SonalisView.h"

#include "ui/FileChooser.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "audio/PortAudioIo.h"
#include "controls/BitmapResource.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "link/Link.h"
#include "ui/Background.h"
#include "ui/LocalPath.h"
#include "ui/MeasurementCurves.h"
#include "ui/PlotDlg.h"
#include "ui/TabCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <string_view>

using sonalis::CSonalisApp;
using sonalis::kOutputCount;
using sonalis::kSetCount;

namespace {

constexpr const char* kShowPlotText = "Show Plot";
constexpr const char* kHidePlotText = "Hide Plot";
constexpr const char* kDesignNames[] = {"BZT", "MZT", "BZT/MZT"};

std::string LocalPath(const QString& path) {
    return LocalPathBytes(path);
}

// The system's message, then what happened to which file, in the user's words:
// "Error opening configuration file!" alone names no cause.
QString FileMessage(const sonalis::FileResult& result, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const QString detail = name + QLatin1Char(' ') + QString::fromStdString(result.detail);
    if (result.ok())
        return detail;
    const QString message = QString::fromStdString(result.message);
    return result.detail.empty() ? message : message.trimmed() + QStringLiteral("\n\n") + detail;
}

IPrompt::FileDialog SettingsDialog(const char* title, bool save, const QString& directory) {
    return {QString::fromUtf8(title), QString::fromUtf8(kSettingsFilter), QStringLiteral("eqs"), save,
            directory};
}

QString Shown(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// The label of the set's own (view) edits and of a load from the target.
constexpr const char* kLoadStepName = "Load from Amplifier";
constexpr const char* kSetNameStepName = "Set name";

} // namespace

void ShowLinkNoticesInPrompts(CLink& link) {
    link.SetNoticeSink([](CLink::NoticeLevel level, const QString& text) {
        Prompt().message(level == CLink::NoticeLevel::Error ? IPrompt::Icon::Error : IPrompt::Icon::Warning,
                         text);
    });
}

CSonalisView::CSonalisView(CSonalisApp& app, QWidget* parent) : QWidget(parent), app_(app) {
    app_.SetLiveMode(false);
    const PageTemplate& tmpl = FindTemplate(kTemplateId);
    resize(TemplatePixelSize(tmpl));
    controls_.build(tmpl, this);

    tabControl_ = controls_.get<eqCTabCtrl>(ViewId::TabControl);
    liveModeDisplay_ = controls_.get<CReadOnlyEdit>(ViewId::LiveModeDisplay);
    switchModeButton_ = controls_.get<CxSkinButton>(ViewId::SwitchMode);
    setCombo_ = controls_.get<QComboBox>(ViewId::SetList);
    modeCombo_ = controls_.get<QComboBox>(ViewId::DesignList);
    setNameEdit_ = controls_.get<QLineEdit>(ViewId::SetName);
    plotButton_ = controls_.get<QPushButton>(ViewId::ShowPlot);
    for (int n = 0; n < kOutputCount; ++n)
        muteButtons_[static_cast<std::size_t>(n)] =
            controls_.get<QCheckBox>(kMuteBoxIds[static_cast<std::size_t>(n)]);

    connect(switchModeButton_, &QAbstractButton::clicked, this, [this] { OnSwitchMode(); });
    connect(plotButton_, &QAbstractButton::clicked, this, [this] { OnShowPlot(); });
    for (int n = 0; n < kOutputCount; ++n) {
        const int id = kMuteBoxIds[static_cast<std::size_t>(n)];
        connect(muteButtons_[static_cast<std::size_t>(n)], &QAbstractButton::clicked, this,
                [this, id] { OnMuteClicked(id); });
    }
    // Selection changes made by the user only; refilling the lists must not switch sets.
    connect(setCombo_, &QComboBox::activated, this, [this](int index) { OnSetSelected(index); });
    connect(modeCombo_, &QComboBox::activated, this, [this](int index) { OnDesignSelected(index); });
    connect(setNameEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { OnSetNameChanged(text); });
    setNameEdit_->installEventFilter(this);
    connect(tabControl_, &eqCTabCtrl::tabClicked, this, [this] { OnTabClicked(); });

    app_.SetPageFanout(this);
    // Live mode cannot be switched on while a save, load or flash holds the line.
    app_.SetTargetOperationObserver([this](bool running) { switchModeButton_->setEnabled(!running); });
    // The generators' one-time warning about a design outside the target's number range.
    app_.SetWarningHandler([](std::string_view text) {
        Prompt().message(IPrompt::Icon::Warning,
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                         IPrompt::Buttons::Ok);
    });
    recentFiles_.Load();

    recoveryTimer_ = new QTimer(this);
    recoveryTimer_->setSingleShot(true);
    recoveryTimer_->setInterval(kRecoveryDelayMs);
    connect(recoveryTimer_, &QTimer::timeout, this, [this] { WriteRecovery(); });
    connect(this, &CSonalisView::historyChanged, this, [this] { ScheduleRecovery(); });
}

CSonalisView::~CSonalisView() {
    // The model outlives the window; it must not call into a destroyed view. Nor may the pages,
    // whose edits still commit when the focus leaves them while the widgets go.
    tabControl_->services().history = nullptr;
    tabControl_->services().host = nullptr;
    // Exchanges under way end now instead of being waited for.
    if (link_)
        link_->AbortTransfers();
    app_.SetPageFanout(nullptr);
    app_.SetCurveSink(nullptr);
    tabControl_->services().measurements = nullptr;
    measurementCurves_.reset();
    app_.SetWarningHandler({});
    app_.SetTargetOperationObserver({});
    delete plotWindow_;
}

void CSonalisView::OnInitialUpdate() {
    CreatePlotWindow();
    tabControl_->services().history = this;
    tabControl_->services().host = this;
    // The view owns the serial link; the pages reach it through their services.
    link_ = std::make_shared<CLink>(app_, extraPorts_);
    ShowLinkNoticesInPrompts(*link_);
    connect(link_.get(), &CLink::liveConfirmedChanged, this, [this] { ShowLiveModeText(); });
    // Link trouble while live mode runs is state beside the live display, not a box that
    // would take the keyboard from the edit the user is typing in.
    connect(link_.get(), &CLink::liveTroubleChanged, this, [this](const QString& trouble) {
        ShowLiveModeText();
        emit liveTroubleChanged(trouble);
    });
    tabControl_->services().link = link_;
    // The start-up sets, installed once; every page shows them.
    app_.InstallStartupSets();
    tabControl_->CreatePages(app_, pages_, extraPorts_);

    liveModeDisplay_->SetTextColor(QColor(0, 255, 0));
    liveModeDisplay_->SetBackgroundColor(Qt::black);
    liveModeDisplay_->setText(QString::fromUtf8(kLiveModeOffText));
    liveModeDisplay_->setEnabled(true);

    switchModeButton_->setText(QStringLiteral("Switch Mode"));
    switchModeButton_->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                               BitmapId::ButtonMask);
    switchModeButton_->setEnabled(!app_.TargetOperationRunning());

    FillSetList(0);
    {
        const QSignalBlocker block(modeCombo_);
        modeCombo_->clear();
        for (const char* name : kDesignNames)
            modeCombo_->addItem(QString::fromUtf8(name));
        modeCombo_->setCurrentIndex(0);
    }
    ShowPlotButtonText(false);
    app_.SelectSet(std::max(0, setCombo_->currentIndex()));
    ShowSetName();
    // The first plot is the one the shown tab gives: title, curve and level range.
    OnTabClicked();
    // What the pages wrote at start-up is where the history begins, and nothing is unsaved yet.
    history_.Reset(app_.sets());
    emit historyChanged();
}

void CSonalisView::CreatePlotWindow() {
    plotWindow_ = new CPlotDlg(this);
    plotWindow_->hide();
    plotWindow_->SetModel(&app_);
    plotWindow_->SetPages(PlotsOf(pages_));
    plotWindow_->installEventFilter(this);
    measurementCurves_ = std::make_unique<CMeasurementCurves>(app_, *plotWindow_);
    app_.SetCurveSink(measurementCurves_.get());
    tabControl_->services().measurements = measurementCurves_.get();
    audio_ = std::make_unique<sonalis::CPortAudioIo>();
    tabControl_->services().audio = audio_.get();
}

CTabDialog* CSonalisView::page(int tab) const {
    return tabControl_ ? tabControl_->page(tab) : nullptr;
}

// ---- page fan-out ----------------------------------------------------------------------

// Only the pages built so far show it now; a page built later shows the sets as they are then.
void CSonalisView::RefreshAllPages() {
    for (int tab = 0; tab < tabControl_->pageCount(); ++tab)
        if (CTabDialog* built = tabControl_->builtPage(tab))
            built->RefreshFromSet();
    // Besides files and undo, only a set loaded from the amplifier replaces the set: one step.
    if (!restoring_ && !opening_) {
        Committed(0, QString::fromUtf8(kLoadStepName));
        emit statusMessage(QStringLiteral("Loaded the set from the amplifier"));
    }
}

void CSonalisView::ShowSetOnAllPages(int set) {
    for (int tab = 0; tab < tabControl_->pageCount(); ++tab)
        if (CTabDialog* built = tabControl_->builtPage(tab))
            built->ShowSet(set);
}

// ---- handlers ------------------------------------------------------------------------------

void CSonalisView::OnSwitchMode() {
    const bool on = app_.ToggleLiveMode() == 1;
    if (link_)
        link_->TellLiveMode(on);
    ShowLiveModeText();
}

void CSonalisView::ShowLiveModeText() {
    const char* text = kLiveModeOffText;
    if (app_.liveMode() == 1)
        text = link_ && !link_->LiveConfirmed() ? kLiveNotConfirmedText : kLiveModeOnText;
    liveModeDisplay_->setText(QString::fromUtf8(text));
    liveModeDisplay_->setToolTip(app_.liveMode() == 1 && link_ ? link_->liveTrouble() : QString());
}

void CSonalisView::ShowPlotButtonText(bool plotShown) {
    plotVisible_ = plotShown;
    plotButton_->setText(QString::fromUtf8(plotShown ? kHidePlotText : kShowPlotText));
}

void CSonalisView::OnShowPlot() {
    if (!plotWindow_)
        return;
    // Either way the plot window sets its chart up again and redraws it.
    if (plotWindow_->isHidden()) {
        plotWindow_->ShowPlot();
        ShowPlotButtonText(true);
    } else {
        plotWindow_->HidePlot();
        ShowPlotButtonText(false);
    }
}

void CSonalisView::ShowPlotWindow() {
    if (plotWindow_ != nullptr && plotWindow_->isHidden())
        OnShowPlot();
}

void CSonalisView::OnTabClicked() {
    if (plotWindow_)
        plotWindow_->ShowForTab(tabControl_->current());
}

void CSonalisView::OnMuteClicked(int id) {
    for (int n = 0; n < kOutputCount; ++n) {
        if (kMuteBoxIds[static_cast<std::size_t>(n)] != id)
            continue;
        app_.SetMute(sonalis::channelToRecord[n], muteButtons_[static_cast<std::size_t>(n)]->isChecked());
        if (QCheckBox* box = control<QCheckBox>(id))
            Committed(id, box->text() + QStringLiteral(" mute"));
    }
}

void CSonalisView::OnSetSelected(int index) {
    if (index < 0 || index >= kSetCount)
        return;
    app_.SelectSet(index);
    // The whole set goes into the block first, then every page shows it and the mutes follow.
    app_.RebuildBlockFromSet();
    app_.ShowSetOnAllPages(index);
    ShowMutes();
    ShowSetName();
    emit historyChanged(); // the Edit menu now speaks of this set's history
}

void CSonalisView::OnSetNameChanged(const QString& text) {
    app_.SetDescription(text.toStdU16String());
}

void CSonalisView::OnSetNameFocusLost() {
    RefillSetList();
    Committed(ViewId::SetName, QString::fromUtf8(kSetNameStepName));
}

void CSonalisView::OnDesignSelected(int index) {
    if (const auto transform = sonalis::TransformAt(index))
        app_.SetTransform(*transform);
}

void CSonalisView::RefillSetList() {
    FillSetList(app_.currentSet());
}

void CSonalisView::FillSetList(int selected) {
    const QSignalBlocker block(setCombo_);
    setCombo_->clear();
    for (int s = 0; s < kSetCount; ++s)
        setCombo_->insertItem(s, DescriptionText(app_.sets()[s]));
    setCombo_->setCurrentIndex(selected);
}

// Without the change notification: showing a name is not typing one.
void CSonalisView::ShowSetName() {
    const QSignalBlocker block(setNameEdit_);
    setNameEdit_->setText(DescriptionText(app_.current()));
}

void CSonalisView::ShowMutes() {
    for (int n = 0; n < kOutputCount; ++n)
        muteButtons_[static_cast<std::size_t>(n)]->setChecked(
            app_.current().outputs[sonalis::channelToRecord[n]].mute != 0);
}

void CSonalisView::SetServiceMode(bool on) {
    for (QWidget* hidden : controls_.withFlag(style::Hidden))
        hidden->setVisible(on);
}

QString CSonalisView::SuggestedFileName(const QString& part, const QString& extension) const {
    const QString fallback = QStringLiteral("Set %1").arg(app_.currentSet() % sonalis::kSetCount + 1);
    QString name = FileNameFrom(DescriptionText(app_.current()), fallback);
    if (!part.isEmpty())
        name += QLatin1Char(' ') + part;
    return name + QLatin1Char('.') + extension;
}

QString CSonalisView::DescriptionText(const sonalis::ParameterSet& set) {
    return QString::fromStdString(sonalis::TextToUtf8(set.description));
}

// ---- files ---------------------------------------------------------------------------------

void CSonalisView::InstallWholeSets(std::span<const sonalis::ParameterSet, sonalis::kSetCount> sets) {
    app_.ReplaceSets(sets);
    opening_ = true;
    // The set reaches the block whole, whichever pages rewrite their part when they show it.
    app_.RebuildBlockFromSet();
    ShowReplacedSets();
    opening_ = false;
    // The sets as the pages now show them are the saved state; their history starts here.
    history_.Reset(app_.sets());
}

bool CSonalisView::NewSettings() {
    if (!MayDiscardChanges(QStringLiteral("starting new settings")))
        return false;
    InstallWholeSets(sonalis::StartupSets(app_.currentSet()));
    currentFile_.clear();
    openedStamp_ = DiskStamp{};
    trailingNote_.clear();
    emit historyChanged();
    emit statusMessage(QStringLiteral("New settings"));
    return true;
}

bool CSonalisView::OpenSettings() {
    const QString path = ChooseOpenFile(SettingsDialog("Open", false, QString()));
    if (path.isEmpty())
        return false;
    return OpenSettingsFile(path);
}

bool CSonalisView::OpenSettingsFile(const QString& path) {
    if (!MayDiscardChanges(QStringLiteral("opening another file")))
        return false;
    return ReadSettings(path);
}

bool CSonalisView::ReadSettings(const QString& path) {
    // Taken before reading: a file replaced meanwhile then counts as changed, never the other way.
    const DiskStamp stamp = DiskStamp::Of(path);
    sonalis::ParameterSet read[kSetCount];
    std::copy(std::begin(app_.sets()), std::end(app_.sets()), std::begin(read));
    const sonalis::FileResult result =
        sonalis::ReadSettingsFile(LocalPath(path), static_cast<std::uint32_t>(app_.currentSet()), read);
    if (!result.ok()) {
        Prompt().message(IPrompt::Icon::Error, FileMessage(result, path));
        // An entry that can no longer be opened leaves the list, as it would on any desktop program.
        if (recentFiles_.files().contains(QFileInfo(path).absoluteFilePath())) {
            recentFiles_.Remove(path);
            emit recentFilesChanged();
        }
        return false;
    }
    InstallWholeSets(read);
    currentFile_ = Shown(path);
    openedStamp_ = stamp;
    trailingNote_ = result.trailingBytes > 0 ? FileMessage(result, path) : QString();
    recentFiles_.Add(path);
    recentFiles_.RememberFolderOf(path);
    emit recentFilesChanged();
    emit historyChanged();
    emit statusMessage(QStringLiteral("Opened %1").arg(currentFile_));
    // A file of fewer sets: told once, after the sets are shown.
    if (!result.detail.empty())
        Prompt().message(IPrompt::Icon::Information, FileMessage(result, path));
    return true;
}

QString CSonalisView::DocumentName() const {
    return currentFile_.isEmpty() ? QString::fromUtf8(kUntitledName) : QFileInfo(currentFile_).fileName();
}

bool CSonalisView::MayDiscardChanges(const QString& before) {
    CommitTypedEdit();
    if (!IsModified())
        return true;
    switch (Prompt().message(IPrompt::Icon::Question,
                             QStringLiteral("Save changes to '%1' before %2?").arg(DocumentName(), before),
                             IPrompt::Buttons::SaveDiscardCancel)) {
    case IPrompt::Answer::Save:
        // A save that fails or is cancelled keeps everything as it was.
        return Save();
    case IPrompt::Answer::Discard:
        return true;
    default:
        return false;
    }
}

void CSonalisView::CommitTypedEdit() {
    for (QWidget* top : {window(), static_cast<QWidget*>(plotWindow_)}) {
        auto* edit = top ? qobject_cast<QLineEdit*>(top->focusWidget()) : nullptr;
        if (edit == nullptr || !edit->isModified())
            continue;
        // Leaving the edit is the commit every page handles; the edit keeps the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(edit, &out);
        if (edit->hasFocus()) {
            QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(edit, &in);
        }
    }
}

void CSonalisView::ShowReplacedSets() {
    app_.RefreshAllPages();
    ShowMutes();
    RefillSetList();
    ShowSetName();
}

bool CSonalisView::SaveSettings() {
    CommitTypedEdit();
    // A file already open is offered again; an untitled one by its set's name in the last folder.
    const QString path = ChooseSaveFile(SettingsDialog("Save As", true, currentFile_),
                                        SuggestedFileName(QString(), QStringLiteral("eqs")));
    if (path.isEmpty())
        return false;
    if (!trailingNote_.isEmpty() && Shown(path) == currentFile_)
        if (const std::optional<bool> instead = AskBeforeDroppingTrailingBytes())
            return *instead;
    return WriteSettings(path);
}

std::optional<bool> CSonalisView::AskBeforeDroppingTrailingBytes() {
    switch (Prompt().message(IPrompt::Icon::Warning,
                             trailingNote_ +
                                 QStringLiteral(".\r\nSave the settings shown here over it without them?"),
                             IPrompt::Buttons::SaveSaveAsCancel)) {
    case IPrompt::Answer::Save:
        return std::nullopt;
    case IPrompt::Answer::SaveAs:
        return SaveSettings();
    default:
        return false;
    }
}

bool CSonalisView::Save() {
    CommitTypedEdit();
    if (currentFile_.isEmpty())
        return SaveSettings();
    // Another program may have written the file since; its work is not overwritten unasked.
    const DiskStamp onDisk = DiskStamp::Of(currentFile_);
    if (onDisk.exists && onDisk != openedStamp_) {
        switch (
            Prompt().message(IPrompt::Icon::Warning,
                             QStringLiteral("'%1' was changed on disk after it was opened or saved here.\r\n"
                                            "Overwrite it with the settings shown here?")
                                 .arg(currentFile_),
                             IPrompt::Buttons::OverwriteSaveAsCancel)) {
        case IPrompt::Answer::Overwrite:
            break;
        case IPrompt::Answer::SaveAs:
            return SaveSettings();
        default:
            return false;
        }
    } else if (!trailingNote_.isEmpty()) {
        // The file as opened, with bytes after its sets that a save would drop.
        if (const std::optional<bool> instead = AskBeforeDroppingTrailingBytes())
            return *instead;
    }
    return WriteSettings(currentFile_);
}

bool CSonalisView::WriteSettings(const QString& path) {
    // The core replaces the file as a whole through a temporary file in the same folder.
    const sonalis::FileResult result = sonalis::WriteSettingsFile(LocalPath(path), app_.sets());
    if (!result.ok()) {
        Prompt().message(IPrompt::Icon::Error, FileMessage(result, path));
        return false;
    }
    history_.MarkSaved(app_.sets());
    currentFile_ = Shown(path);
    openedStamp_ = DiskStamp::Of(path);
    trailingNote_.clear(); // the file now holds the five sets and nothing after them
    recentFiles_.Add(path);
    recentFiles_.RememberFolderOf(path);
    emit recentFilesChanged();
    emit historyChanged();
    emit statusMessage(QStringLiteral("Saved %1").arg(currentFile_));
    return true;
}

bool CSonalisView::Revert() {
    if (currentFile_.isEmpty())
        return false;
    if (Prompt().message(IPrompt::Icon::Question,
                         QStringLiteral("Revert to the saved '%1'?").arg(DocumentName()) +
                             QString::fromUtf8(kRevertLost),
                         IPrompt::Buttons::RevertCancel) != IPrompt::Answer::Ok)
        return false;
    const QString path = currentFile_; // opening replaces it
    // The question above was the one about losing the changes.
    return ReadSettings(path);
}

bool CSonalisView::IsModified() const {
    return history_.Modified(app_.sets());
}

bool CSonalisView::ExportBinary() {
    CommitTypedEdit(); // the block holds what the edit shows
    // The open file's name with the block's extension, beside it; an untitled set's name otherwise.
    const QFileInfo open(currentFile_);
    const QString path = ChooseSaveFile(
        {QStringLiteral("Export"), QString::fromUtf8(kBinaryFilter), QStringLiteral("bin"), true,
         currentFile_.isEmpty() ? QString()
                                : open.dir().filePath(open.completeBaseName() + QStringLiteral(".bin"))},
        SuggestedFileName(QString(), QStringLiteral("bin")));
    if (path.isEmpty())
        return false;
    sonalis::TargetBlock block;
    {
        auto lock = app_.LockBlock();
        block = app_.block();
    }
    const sonalis::FileResult result = sonalis::ExportBinary(LocalPath(path), block);
    if (!result.ok()) {
        Prompt().message(IPrompt::Icon::Error, FileMessage(result, path));
        return false;
    }
    recentFiles_.RememberFolderOf(path);
    emit statusMessage(QStringLiteral("Exported %1").arg(Shown(path)));
    return true;
}

// ---- recovery copy ---------------------------------------------------------------------------

void CSonalisView::SetRecoveryDelay(int milliseconds) {
    recoveryTimer_->setInterval(milliseconds);
}

void CSonalisView::ScheduleRecovery() {
    if (IsModified()) {
        recoveryTimer_->start(); // again: a few seconds after the last edit
        return;
    }
    DiscardRecovery();
}

bool CSonalisView::WriteRecovery() {
    recoveryTimer_->stop();
    if (!IsModified()) {
        recovery_.Remove();
        return true;
    }
    QString error;
    if (!recovery_.Write(app_.sets(), sizeof app_.sets(), currentFile_, openedStamp_, &error)) {
        emit statusMessage(QStringLiteral("Unsaved changes cannot be kept for recovery: %1").arg(error));
        return false;
    }
    return true;
}

void CSonalisView::DiscardRecovery() {
    recoveryTimer_->stop();
    recovery_.Remove();
}

bool CSonalisView::OfferRecovery() {
    for (const CRecoveryStore::LeftOver& copy : recovery_.LeftOvers()) {
        const QString name = copy.sourceFile.isEmpty() ? QString::fromUtf8(kUntitledName)
                                                       : QFileInfo(copy.sourceFile).fileName();
        const QString text =
            QStringLiteral("Unsaved changes to '%1' were kept when the program ended on %2.\r\nRestore them?")
                .arg(name, copy.written.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        switch (Prompt().message(IPrompt::Icon::Question, text, IPrompt::Buttons::RestoreDiscardCancel)) {
        case IPrompt::Answer::Restore:
            if (RestoreLeftOver(copy))
                return true;
            break;
        case IPrompt::Answer::Discard:
            CRecoveryStore::Forget(copy);
            break;
        default:
            break; // kept for the next start
        }
    }
    return false;
}

bool CSonalisView::RestoreLeftOver(const CRecoveryStore::LeftOver& copy) {
    if (!MayDiscardChanges(QStringLiteral("restoring the kept changes")))
        return false;
    sonalis::ParameterSet restored[kSetCount];
    std::copy(std::begin(app_.sets()), std::end(app_.sets()), std::begin(restored));
    const sonalis::FileResult result = sonalis::ReadSettingsFile(LocalPath(copy.copyPath), 0, restored);
    if (!result.ok()) {
        Prompt().message(IPrompt::Icon::Error,
                         QStringLiteral("%1: %2").arg(copy.copyPath, QString::fromStdString(result.message)));
        return false;
    }
    // Unsaved means: different from the file as it is now (or, untitled, from what a fresh start holds).
    sonalis::ParameterSet saved[kSetCount];
    std::copy(std::begin(app_.sets()), std::end(app_.sets()), std::begin(saved));
    sonalis::FileResult source;
    if (!copy.sourceFile.isEmpty())
        source = sonalis::ReadSettingsFile(LocalPath(copy.sourceFile), 0, saved);
    app_.ReplaceSets(restored);
    opening_ = true;
    app_.RebuildBlockFromSet();
    ShowReplacedSets();
    opening_ = false;
    history_.Reset(app_.sets());
    history_.MarkSaved(saved);
    currentFile_ = copy.sourceFile.isEmpty() ? QString() : Shown(copy.sourceFile);
    // A save then asks if the file changed after the earlier run opened it, or drops bytes after its sets.
    openedStamp_ = copy.sourceStamp;
    trailingNote_ =
        source.ok() && source.trailingBytes > 0 ? FileMessage(source, copy.sourceFile) : QString();
    // This run keeps the changes from now on; the old copy goes once the new one is written.
    if (WriteRecovery())
        CRecoveryStore::Forget(copy);
    emit historyChanged();
    emit statusMessage(QStringLiteral("Restored the unsaved changes to '%1'").arg(DocumentName()));
    return true;
}

// ---- undo ------------------------------------------------------------------------------------

void CSonalisView::Committed(int controlId, const QString& what) {
    if (restoring_)
        return;
    if (history_.Commit(HistorySet(), app_.current(), controlId, what.toStdString()))
        emit historyChanged();
}

bool CSonalisView::Undo() {
    return RestoreCurrentSet(history_.Undo(HistorySet()));
}

bool CSonalisView::Redo() {
    return RestoreCurrentSet(history_.Redo(HistorySet()));
}

// The set is replaced as a whole and the block rebuilt from it, so the block is exactly what the
// set stands for whichever pages exist; then every page shows it and live mode sends it.
bool CSonalisView::RestoreCurrentSet(const sonalis::ParameterSet* state) {
    if (state == nullptr)
        return false;
    restoring_ = true;
    {
        auto setLock = app_.LockSetMutex(1000);
        app_.ReplaceSet(app_.currentSet(), *state);
        // The whole restored set into the block (and the stores the curves read), marked for live mode.
        app_.RebuildBlockFromSet();
    }
    ShowReplacedSets();
    restoring_ = false;
    emit historyChanged();
    return true;
}

bool CSonalisView::CanUndo() const {
    return history_.CanUndo(HistorySet());
}

bool CSonalisView::CanRedo() const {
    return history_.CanRedo(HistorySet());
}

namespace {

QString StepText(const char* verb, const std::string& label) {
    const QString name = QString::fromStdString(label);
    return name.isEmpty() ? QString::fromUtf8(verb)
                          : QStringLiteral("%1 %2").arg(QString::fromUtf8(verb), name);
}

} // namespace

QString CSonalisView::UndoText() const {
    return StepText("Undo", history_.UndoLabel(HistorySet()));
}

QString CSonalisView::RedoText() const {
    return StepText("Redo", history_.RedoLabel(HistorySet()));
}

// ---- window ---------------------------------------------------------------------------------

void CSonalisView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintSharedBackground(painter, rect(), palette().color(QPalette::Window));
}

// A right click on a free area of the form opens the chart's context menu; left clicks travel
// on to the frame, which drags the window.
void CSonalisView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && plotWindow_) {
        event->accept();
        if (plotWindow_->chart().InteractiveMenu(this, event->globalPosition().toPoint()) ==
            CChart::kRedraw) {
            update();
            plotWindow_->update();
        }
        return;
    }
    QWidget::mousePressEvent(event);
}

bool CSonalisView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == setNameEdit_ && event->type() == QEvent::FocusOut)
        OnSetNameFocusLost();
    // Closing the plot window with its close box only hides it; the button follows.
    if (watched == plotWindow_ && event->type() == QEvent::Hide && plotVisible_)
        ShowPlotButtonText(false);
    return QWidget::eventFilter(watched, event);
}

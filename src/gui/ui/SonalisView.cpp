#include "ui/SonalisView.h"

#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "controls/BitmapResource.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "ui/Background.h"
#include "ui/PlotDlg.h"
#include "ui/TabCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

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
    return QFile::encodeName(path).toStdString();
}

IPrompt::FileDialog SettingsDialog(const char* title, bool save) {
    return {QString::fromUtf8(title), QString::fromUtf8(kSettingsFilter), QStringLiteral("eqs"), save, {}};
}

} // namespace

CSonalisView::CSonalisView(CSonalisApp& app, QWidget* parent) : QWidget(parent), app_(app) {
    app_.liveMode = 0;
    const PageTemplate& tmpl = FindTemplate(101);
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
    // The generators' one-time warning about a design outside the target's number range.
    app_.SetWarningHandler([](std::string_view text) {
        Prompt().message(IPrompt::Icon::Warning,
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                         IPrompt::Buttons::Ok);
    });
    recentFiles_.Load();
}

CSonalisView::~CSonalisView() {
    // The model outlives the window; it must not call into a destroyed view.
    app_.SetPageFanout(nullptr);
    app_.SetCurveSink(nullptr);
    app_.SetWarningHandler({});
    delete plotWindow_;
}

void CSonalisView::OnInitialUpdate() {
    CreatePlotWindow();
    tabControl_->CreatePages(app_, this, pages_, extraPorts_);

    liveModeDisplay_->SetTextColor(QColor(0, 255, 0));
    liveModeDisplay_->SetBackgroundColor(Qt::black);
    liveModeDisplay_->setText(QString::fromUtf8(kLiveModeOffText));
    liveModeDisplay_->setEnabled(true);

    switchModeButton_->setText(QStringLiteral("Switch Mode"));
    switchModeButton_->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                               BitmapId::ButtonMask);
    switchModeButton_->setEnabled(true);

    FillSetList(0);
    {
        const QSignalBlocker block(modeCombo_);
        modeCombo_->clear();
        for (const char* name : kDesignNames)
            modeCombo_->addItem(QString::fromUtf8(name));
        modeCombo_->setCurrentIndex(0);
    }
    ShowPlotButtonText(false);
    app_.currentSet = static_cast<std::uint32_t>(std::max(0, setCombo_->currentIndex()));
    ShowSetName();
}

void CSonalisView::CreatePlotWindow() {
    plotWindow_ = new CPlotDlg(this);
    plotWindow_->hide();
    plotWindow_->SetModel(&app_);
    plotWindow_->installEventFilter(this);
    app_.SetCurveSink(&plotWindow_->curveSink());
}

CTabDialog* CSonalisView::page(int tab) const {
    return tabControl_ ? tabControl_->page(tab) : nullptr;
}

// ---- page fan-out ----------------------------------------------------------------------

void CSonalisView::RefreshAllPages() {
    for (int tab = 0; tab < tabControl_->pageCount(); ++tab)
        tabControl_->page(tab)->RefreshFromSet();
}

void CSonalisView::ShowSetOnAllPages(int set) {
    for (int tab = 0; tab < tabControl_->pageCount(); ++tab)
        tabControl_->page(tab)->ShowSet(set);
}

// ---- handlers ------------------------------------------------------------------------------

void CSonalisView::OnSwitchMode() {
    const bool on = app_.ToggleLiveMode() == 1;
    liveModeDisplay_->setText(QString::fromUtf8(on ? kLiveModeOnText : kLiveModeOffText));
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

void CSonalisView::OnTabClicked() {
    if (plotWindow_)
        plotWindow_->ShowForTab(tabControl_->current());
}

void CSonalisView::OnMuteClicked(int id) {
    for (int n = 0; n < kOutputCount; ++n) {
        if (kMuteBoxIds[static_cast<std::size_t>(n)] != id)
            continue;
        app_.SetMute(sonalis::channelToRecord[n], muteButtons_[static_cast<std::size_t>(n)]->isChecked() ? 1 : 0);
    }
}

void CSonalisView::OnSetSelected(int index) {
    if (index < 0 || index >= kSetCount)
        return;
    app_.currentSet = static_cast<std::uint32_t>(index);
    app_.ShowSetOnAllPages(index);
    ShowSetName();
}

void CSonalisView::OnSetNameChanged(const QString& text) {
    sonalis::SetText(app_.current().description, text.toStdU16String(), sonalis::kDescriptionMaxChars);
}

void CSonalisView::OnSetNameFocusLost() {
    RefillSetList();
}

void CSonalisView::OnDesignSelected(int index) {
    if (index >= 0 && index < 3)
        app_.transformIndex = static_cast<std::uint32_t>(index);
}

void CSonalisView::RefillSetList() {
    FillSetList(static_cast<int>(app_.currentSet));
}

void CSonalisView::FillSetList(int selected) {
    const QSignalBlocker block(setCombo_);
    setCombo_->clear();
    for (int s = 0; s < kSetCount; ++s)
        setCombo_->insertItem(s, DescriptionText(app_.sets[s]));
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

QString CSonalisView::DescriptionText(const sonalis::ParameterSet& set) {
    return QString::fromStdString(sonalis::TextToUtf8(set.description));
}

// ---- files ---------------------------------------------------------------------------------

bool CSonalisView::OpenSettings() {
    const QString path = Prompt().openFile(SettingsDialog("Open", false));
    if (path.isEmpty())
        return false;
    return OpenSettingsFile(path);
}

bool CSonalisView::OpenSettingsFile(const QString& path) {
    const sonalis::FileResult result = sonalis::ReadSettingsFile(LocalPath(path), app_.currentSet, app_.sets);
    if (!result.ok()) {
        Prompt().message(IPrompt::Icon::Error, QString::fromStdString(result.message));
        return false;
    }
    ApplyLoadedSwitches();
    app_.RefreshAllPages();
    RefillSetList();
    ShowSetName();
    recentFiles_.Add(path);
    emit recentFilesChanged();
    return true;
}

// The switches that the pages' refresh does not rewrite go straight into the block.
void CSonalisView::ApplyLoadedSwitches() {
    {
        auto lock = app_.LockBlock();
        const sonalis::ParameterSet& set = app_.current();
        for (int r = 0; r < kOutputCount; ++r) {
            const sonalis::OutputChannel& channel = set.outputs[r];
            sonalis::OutputBlock& out = app_.targetBlock.outputs[r];
            out.invertPhase = channel.invertPhase;
            out.mute = channel.mute;
            for (int x = 0; x < 2; ++x)
                out.crossovers[x].passMode = channel.crossovers[x].passMode;
            for (int f = 0; f < sonalis::kFiltersPerOutput; ++f)
                out.filters[f].bypass = channel.filters[f].bypass;
        }
    }
    ShowMutes();
}

bool CSonalisView::SaveSettings() {
    const QString path = Prompt().saveFile(SettingsDialog("Save As", true));
    if (path.isEmpty())
        return false;
    // The core replaces the file as a whole through a temporary file in the same folder.
    const sonalis::FileResult result = sonalis::WriteSettingsFile(LocalPath(path), app_.sets);
    if (!result.ok()) {
        Prompt().message(IPrompt::Icon::Error, QString::fromStdString(result.message));
        return false;
    }
    recentFiles_.Add(path);
    emit recentFilesChanged();
    return true;
}

bool CSonalisView::ExportBinary() {
    const QString path = Prompt().saveFile(
        {QStringLiteral("Export"), QString::fromUtf8(kBinaryFilter), QStringLiteral("bin"), true, {}});
    if (path.isEmpty())
        return false;
    sonalis::TargetBlock block;
    {
        auto lock = app_.LockBlock();
        std::memcpy(&block, &app_.targetBlock, sizeof block);
    }
    const sonalis::FileResult result = sonalis::ExportBinary(LocalPath(path), block);
    if (!result.ok()) {
        Prompt().message(IPrompt::Icon::Error, QString::fromStdString(result.message));
        return false;
    }
    return true;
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

// The main window, the form view, the tab control and the File menu, driven
// through the real widgets with the scripted prompt answering.
#include "../../support/ModelState.h"
#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "pages/input/InputEQ.h"
#include "pages/input/InputIds.h"
#include "pages/link/ClipDetectDlg.h"
#include "pages/link/Communication.h"
#include "pages/output/AudioRouter.h"
#include "pages/output/OutputEQ.h"
#include "pages/output/OutputGroup.h"
#include "ui/LocalPath.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include "../../support/BlockDiff.h"
#include "../../support/TestPages.h"
#include "SonalisVersion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using sonalis::CSonalisApp;
using sonalis::ParameterSet;

namespace {

// The tabs the frame gets: the program's layouts, each page replaced as a test needs.
PageTable gPages;
void ClearPageFactories() {
    gPages = PlainProgramPages();
}
void RegisterPageFactory(int tab, PageFactory factory) {
    gPages[static_cast<std::size_t>(tab)].factory = std::move(factory);
}

// Records what the view asks of the pages, in order.
std::vector<std::string> gPageLog;

class RecordingPage : public CTabDialog {
public:
    RecordingPage(const PageContext& context, DialogKeys keys, int tab)
        : CTabDialog(context.layout, context.parent, keys), tab_(tab) {
        gPageLog.push_back("construct " + std::to_string(tab_));
    }
    void OnInitDialog() override { gPageLog.push_back("init " + std::to_string(tab_)); }
    void RefreshFromSet() override { gPageLog.push_back("refresh " + std::to_string(tab_)); }
    void ShowSet(int set) override {
        gPageLog.push_back("show " + std::to_string(tab_) + " " + std::to_string(set));
    }
    int okCount = 0;
    int cancelCount = 0;

protected:
    void OnOK() override { ++okCount; }
    void OnCancel() override { ++cancelCount; }

private:
    int tab_;
};

void WriteFile(const QString& path, const void* data, std::size_t size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(static_cast<const char*>(data), static_cast<qint64>(size)),
              static_cast<qint64>(size));
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearPageFactories();
        gPageLog.clear();
        QSettings(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication)).clear();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        if (frame) {
            // Leave without the close prompt.
            prompt.answer(IPrompt::Answer::Discard);
            frame->close();
        }
        frame.reset();
        ClearPageFactories();
    }

    void RegisterRecordingPages() {
        for (int tab = 0; tab < static_cast<int>(gPages.size()); ++tab) {
            // The clip-detection and group pages leave Enter and Esc to the dialog handling.
            const auto keys =
                (tab == 3 || tab == 4) ? CTabDialog::DialogKeys::Default : CTabDialog::DialogKeys::Ignore;
            RegisterPageFactory(tab, [keys, tab](const PageContext& context) {
                return new RecordingPage(context, keys, tab);
            });
        }
    }

    void Start() {
        frame = std::make_unique<CMainFrame>(app, gPages);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        view = frame->view();
    }

    // A settings file made from the start-up sets with a few marks.
    QString MarkedSettingsFile(const QString& name) {
        auto sets = sonalis::StartupSets(0);
        sets[0].outputs[3].mute = 1; // record 3 = "Channel 5"
        sets[0].outputs[6].invertPhase = 1;
        sets[0].outputs[6].filters[2].bypass = 0;
        sets[0].outputs[1].crossovers[0].passMode = 1;
        sonalis::SetText(sets[0].description, u"Club");
        sets[4].inputGain = 3.5f;
        const QString path = dir.filePath(name);
        WriteFile(path, sets.data(), sizeof(ParameterSet) * sets.size());
        return path;
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    CSonalisApp app;
    std::unique_ptr<CMainFrame> frame;
    CSonalisView* view = nullptr;
};

// A seventh page is one more row of the table: its tab, its page, its start-up, its showing
// and what the plot window shows for it.
TEST_F(ShellTest, ASeventhRowIsASeventhTab) {
    gPages.push_back(gPages[1]);
    gPages.back().tabName = "Seventh";
    gPages.back().plotKind = PlotKind::InputChain;
    gPages.back().plotTitle = "Seventh Graph";
    RegisterRecordingPages();
    Start();
    eqCTabCtrl* tabs = view->tabControl();
    ASSERT_EQ(tabs->pageCount(), 7);
    EXPECT_EQ(tabs->GetItemCount(), 7);
    EXPECT_EQ(tabs->GetItemText(6), QStringLiteral("Seventh"));
    ASSERT_NE(tabs->page(6), nullptr);
    EXPECT_EQ(tabs->page(7), nullptr);
    const auto logged = [](const std::string& line) {
        return std::find(gPageLog.begin(), gPageLog.end(), line) != gPageLog.end();
    };
    EXPECT_TRUE(logged("construct 6"));
    EXPECT_TRUE(logged("init 6"));
    tabs->ShowPage(6);
    EXPECT_TRUE(tabs->page(6)->isVisible());
    EXPECT_EQ(tabs->current(), 6);

    // The row's plot title and kind, not the tab's number, decide what the plot shows.
    CPlotDlg* plot = view->plotWindow();
    ASSERT_NE(plot, nullptr);
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(6).center());
    EXPECT_EQ(plot->shownTab(), 6);
    EXPECT_EQ(plot->shownKind(), PlotKind::InputChain);
    EXPECT_EQ(plot->chartTitle(), QStringLiteral("Seventh Graph"));
    EXPECT_EQ(plot->xyChart().DataCount(), 1); // the input chain, recomputed from the model
}

TEST_F(ShellTest, FrameIsFixedSizeWithTitleAndNoMaximise) {
    Start();
    EXPECT_EQ(frame->size(), QSize(kMainWidth, kMainHeight));
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    // The title as shown: no file open and nothing changed, so no unsaved mark.
    ASSERT_NE(frame->windowHandle(), nullptr);
    EXPECT_EQ(frame->windowHandle()->title(), QStringLiteral("Untitled - Sonalis Aurivox"));
    EXPECT_FALSE(frame->isWindowModified());
    const Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_NE(frame->statusBar(), nullptr);
    EXPECT_EQ(view->size().width(), 1024);
}

TEST_F(ShellTest, MenusCarryTheCommandsWithTheStandardShortcuts) {
    Start();
    std::vector<int> fileIds;
    QStringList shortcuts;
    for (QAction* action : frame->fileMenu()->actions()) {
        if (action->property("commandId").isValid()) {
            fileIds.push_back(action->property("commandId").toInt());
            shortcuts << action->shortcut().toString(QKeySequence::PortableText);
        }
    }
    EXPECT_EQ(fileIds, (std::vector<int>{CommandId::FileOpen, CommandId::FileSave, CommandId::FileSaveAs,
                                         CommandId::FileRevert, CommandId::FileExport, CommandId::AppExit}));
    EXPECT_EQ(shortcuts, (QStringList{"Ctrl+O", "Ctrl+S", "Ctrl+Shift+S", "", "Ctrl+E", "Ctrl+Q"}));
    QStringList menus;
    for (QAction* action : frame->menuBar()->actions())
        menus << action->text().remove('&');
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "Help"}));
    ASSERT_EQ(frame->editMenu()->actions().size(), 2);
    EXPECT_EQ(frame->editMenu()->actions()[0]->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Z")}));
    EXPECT_EQ(frame->editMenu()->actions()[1]->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    // Nothing to undo or redo and no file to revert to yet.
    EXPECT_FALSE(frame->action(CommandId::EditUndo)->isEnabled());
    EXPECT_FALSE(frame->action(CommandId::EditRedo)->isEnabled());
    EXPECT_FALSE(frame->action(CommandId::FileRevert)->isEnabled());
    EXPECT_EQ(frame->action(CommandId::EditUndo)->text(), QStringLiteral("Undo"));

    // Help > About is modal, through the prompt; 32809 runs Export.
    EXPECT_TRUE(frame->OnCommand(CommandId::HelpAbout));
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_TRUE(prompt.messages()[0].text.contains("Sonalis Aurivox"));
    EXPECT_TRUE(frame->OnCommand(CommandId::FileExportAlt));
    ASSERT_EQ(prompt.requests().back().kind, ScriptedPrompt::Kind::SaveFile);
    EXPECT_EQ(prompt.requests().back().dialog.filter, QStringLiteral("Sonalis Binary files (*.bin)|*.bin||"));
    EXPECT_FALSE(frame->OnCommand(4711));
}

TEST_F(ShellTest, SixTabsInOrderWithTheirPages) {
    Start();
    eqCTabCtrl* tabs = view->tabControl();
    ASSERT_EQ(tabs->GetItemCount(), 6);
    const char* names[] = {"Equalizing Input", "Channel Config", "Equalizing Output",
                           "Output Group",     "Clip Detection", "Communication"};
    const int templates[] = {CInputEQ::kTemplateId,       CAudioRouter::kTemplateId,
                             COutputEQ::kTemplateId,      COutputGroup::kTemplateId,
                             CClipDetectDlg::kTemplateId, CCommunication::kTemplateId};
    for (int tab = 0; tab < 6; ++tab) {
        EXPECT_EQ(tabs->GetItemText(tab), QString::fromUtf8(names[tab]));
        ASSERT_NE(tabs->page(tab), nullptr);
        EXPECT_EQ(tabs->page(tab)->templateId(), templates[tab]);
        EXPECT_EQ(tabs->page(tab)->isVisible(), tab == 0);
    }
    // Below the tab strip: left = item left, top = item bottom + 1, one pixel short of the client area.
    const QRect item = tabs->GetItemRect(0);
    const QRect page = tabs->page(1)->geometry();
    EXPECT_EQ(page.left(), item.left());
    EXPECT_EQ(page.top(), item.top() + item.height() + 1);
    EXPECT_EQ(page.left() + page.width(), tabs->width() - 1);
    EXPECT_EQ(page.top() + page.height(), tabs->height() - 1);
    EXPECT_GE(page.width(), 993);
    EXPECT_GE(page.height(), 471);
}

TEST_F(ShellTest, TabClicksSwitchPagesAndTheSelectedTabChangesNothing) {
    Start();
    eqCTabCtrl* tabs = view->tabControl();
    int clicks = 0;
    QObject::connect(tabs, &eqCTabCtrl::tabClicked, [&](int) { ++clicks; });
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    EXPECT_EQ(tabs->current(), 2);
    EXPECT_TRUE(tabs->page(2)->isVisible());
    EXPECT_FALSE(tabs->page(0)->isVisible());
    EXPECT_EQ(clicks, 1);

    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    EXPECT_EQ(tabs->current(), 2);
    EXPECT_TRUE(tabs->page(2)->isVisible());
    for (int tab : {0, 1, 3, 4, 5})
        EXPECT_FALSE(tabs->page(tab)->isVisible()) << tab;
    EXPECT_EQ(clicks, 2); // the view still hears the click (the plot is set up again)

    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(5).center());
    EXPECT_EQ(tabs->current(), 5);
    EXPECT_TRUE(tabs->page(5)->isVisible());
    EXPECT_FALSE(tabs->page(2)->isVisible());
}

// The start builds the page shown; another is built when first shown or asked for. Showing a set
// reaches the pages built so far, in tab order.
TEST_F(ShellTest, PagesComeFromFactoriesAndFanOutInTabOrder) {
    RegisterRecordingPages();
    Start();
    EXPECT_EQ(gPageLog, (std::vector<std::string>{"construct 0", "init 0"}));
    gPageLog.clear();
    view->tabControl()->ShowPage(3);
    EXPECT_EQ(gPageLog, (std::vector<std::string>{"construct 3", "init 3"}));
    gPageLog.clear();
    app.RefreshAllPages();
    EXPECT_EQ(gPageLog, (std::vector<std::string>{"refresh 0", "refresh 3"}));
    gPageLog.clear();
    app.ShowSetOnAllPages(2);
    EXPECT_EQ(gPageLog, (std::vector<std::string>{"show 0 2", "show 3 2"}));
    gPageLog.clear();
    view->tabControl()->BuildAllPages();
    EXPECT_EQ(gPageLog, (std::vector<std::string>{"construct 1", "init 1", "construct 2", "init 2",
                                                  "construct 4", "init 4", "construct 5", "init 5"}));
    gPageLog.clear();
    app.RefreshAllPages();
    EXPECT_EQ(gPageLog, (std::vector<std::string>{"refresh 0", "refresh 1", "refresh 2", "refresh 3",
                                                  "refresh 4", "refresh 5"}));
    gPageLog.clear();
    app.ShowSetOnAllPages(3);
    EXPECT_EQ(gPageLog, (std::vector<std::string>{"show 0 3", "show 1 3", "show 2 3", "show 3 3", "show 4 3",
                                                  "show 5 3"}));
}

TEST_F(ShellTest, UnregisteredTabsGetAPlainPageFromTheirTemplate) {
    RegisterPageFactory(2, [](const PageContext& context) {
        return new RecordingPage(context, CTabDialog::DialogKeys::Ignore, 2);
    });
    Start();
    EXPECT_NE(dynamic_cast<RecordingPage*>(view->page(2)), nullptr);
    EXPECT_EQ(dynamic_cast<RecordingPage*>(view->page(0)), nullptr);
    EXPECT_NE(view->page(0)->control(InputId::kTone[0].slider), nullptr); // the input page's bass slider
    EXPECT_NE(view->page(5)->control(CommId::Log), nullptr);              // the communication log
}

TEST_F(ShellTest, EnterAndEscapeLeaveThePageInPlace) {
    RegisterRecordingPages();
    Start();
    eqCTabCtrl* tabs = view->tabControl();
    // Input page: the keys are ignored.
    auto* edit = view->page(0)->control<QLineEdit>(InputId::kTone[0].edit);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(view->page(0)->isVisible());
    EXPECT_TRUE(frame->isVisible());
    auto* input = static_cast<RecordingPage*>(view->page(0));
    EXPECT_EQ(input->okCount + input->cancelCount, 0);

    // Clip detection page: handed to OnOK / OnCancel, and the page stays.
    tabs->tabBar()->setCurrentIndex(4);
    auto* clip = static_cast<RecordingPage*>(view->page(4));
    QTest::keyClick(clip, Qt::Key_Enter);
    QTest::keyClick(clip, Qt::Key_Escape);
    EXPECT_EQ(clip->okCount, 1);
    EXPECT_EQ(clip->cancelCount, 1);
    EXPECT_TRUE(clip->isVisible());
}

TEST_F(ShellTest, SwitchModeTogglesLiveModeAndItsDisplay) {
    Start();
    auto* button = view->control<CxSkinButton>(ViewId::SwitchMode);
    auto* display = view->control<CReadOnlyEdit>(ViewId::LiveModeDisplay);
    ASSERT_TRUE(button && display);
    EXPECT_EQ(button->text(), QStringLiteral("Switch Mode"));
    EXPECT_EQ(display->text(), QStringLiteral("EQ Mode Off"));
    EXPECT_EQ(display->GetTextColor(), QColor(0, 255, 0));
    app.ClearChanged();

    button->click();
    EXPECT_EQ(display->text(), QStringLiteral("EQ Mode On"));
    EXPECT_EQ(app.liveMode(), 1);
    EXPECT_EQ(app.liveTransfer(), 1);
    EXPECT_EQ(app.blockChanged(), 1);

    button->click();
    EXPECT_EQ(display->text(), QStringLiteral("EQ Mode Off"));
    EXPECT_EQ(app.liveMode(), 0);
    EXPECT_EQ(app.liveTransfer(), 0);
    EXPECT_EQ(app.blockChanged(), 1); // still pending from the first press
}

TEST_F(ShellTest, ShowPlotTogglesThePlotWindowWhichFollowsTheTabs) {
    Start();
    auto* button = view->control<QPushButton>(ViewId::ShowPlot);
    CPlotDlg* plot = view->plotWindow();
    ASSERT_TRUE(button && plot);
    EXPECT_FALSE(plot->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Show Plot"));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Hide Plot"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(plot->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Show Plot"));

    // The close box only hides the window; the button follows and shows it again.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(plot->isVisible());
    plot->close();
    EXPECT_FALSE(plot->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Show Plot"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(plot->isVisible());

    QTabBar* bar = view->tabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(plot->chartTitle(), QStringLiteral("No Plot - Channel Config"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(plot->chartTitle(), QStringLiteral("InputEQ Graph"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(5).center());
    EXPECT_EQ(plot->chartTitle(), QStringLiteral("No Plot - Communication"));
}

// The plot after start-up is the one the shown tab gives: clicking that tab
// changes nothing about title, curve, level range or ticks.
TEST_F(ShellTest, FirstPlotIsWhatTheShownTabGives) {
    Start();
    CPlotDlg* plot = view->plotWindow();
    ASSERT_NE(plot, nullptr);
    auto state = [&] {
        CXYChart& chart = plot->xyChart();
        const CAxis* level = chart.Axis(0);
        std::vector<double> values{static_cast<double>(chart.DataCount()), level->rangeMin, level->rangeMax,
                                   static_cast<double>(level->majorTicks)};
        for (int slot = 0; slot < chart.DataCount(); ++slot)
            for (int k = 0; k < chart.Data(slot)->PointCount(); k += 111)
                values.push_back(chart.Data(slot)->Y(k));
        return std::make_pair(chart.title, values);
    };
    const auto atStart = state();
    EXPECT_EQ(atStart.first, QStringLiteral("InputEQ Graph"));
    EXPECT_EQ(plot->levelMin(), -60); // the preset of the slider's start position
    EXPECT_EQ(plot->levelMax(), 60);
    QTabBar* bar = view->tabControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->currentIndex()).center());
    EXPECT_EQ(state(), atStart);
}

TEST_F(ShellTest, MuteBoxesWriteSetAndBlockAndMarkOnlyInLiveMode) {
    Start();
    for (int n = 1; n <= 8; ++n) {
        auto* box = view->control<QCheckBox>(kMuteBoxIds[n - 1]);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Channel %1").arg(n));
        const int record = sonalis::channelToRecord[n - 1];
        app.ClearChanged();
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(app.current().outputs[record].mute, 1) << "channel " << n;
        EXPECT_EQ(app.block().outputs[record].mute, 1) << "channel " << n;
        EXPECT_EQ(app.blockChanged(), 0) << "live mode off leaves the flag";
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(app.current().outputs[record].mute, 0);
        EXPECT_EQ(app.block().outputs[record].mute, 0);
    }
    // "Channel 5" is record 3; in live mode the click marks the block.
    view->OnSwitchMode();
    app.ClearChanged();
    QTest::mouseClick(view->control<QCheckBox>(kMuteBoxIds[4]), Qt::LeftButton);
    EXPECT_EQ(app.current().outputs[3].mute, 1);
    EXPECT_EQ(app.block().outputs[3].mute, 1);
    EXPECT_EQ(app.blockChanged(), 1);
    // Only the current set changes.
    EXPECT_EQ(app.sets()[1].outputs[3].mute, 0);
}

TEST_F(ShellTest, HiddenSetControlsWorkAndServiceModeShowsThem) {
    RegisterRecordingPages();
    Start();
    view->tabControl()->BuildAllPages(); // every page hears of the switch
    auto* setList = view->control<QComboBox>(ViewId::SetList);
    auto* name = view->control<QLineEdit>(ViewId::SetName);
    auto* design = view->control<QComboBox>(ViewId::DesignList);
    ASSERT_TRUE(setList && name && design);
    EXPECT_FALSE(setList->isVisible() || name->isVisible() || design->isVisible());
    ASSERT_EQ(setList->count(), 5);
    EXPECT_EQ(setList->itemText(0), QString::fromStdString(sonalis::TextToUtf8(app.sets()[0].description)));
    EXPECT_EQ(design->count(), 3);
    EXPECT_EQ(design->itemText(2), QStringLiteral("BZT/MZT"));

    view->SetServiceMode(true);
    EXPECT_TRUE(setList->isVisible() && name->isVisible() && design->isVisible());

    // Picking set 2 makes it current and shows it on every page; the name follows.
    setList->setFocus();
    QTest::keyClick(setList, Qt::Key_Down);
    EXPECT_EQ(app.currentSet(), 1u);
    gPageLog.clear();
    QTest::keyClick(setList, Qt::Key_Down);
    EXPECT_EQ(app.currentSet(), 2u);
    EXPECT_EQ(gPageLog, (std::vector<std::string>{"show 0 2", "show 1 2", "show 2 2", "show 3 2", "show 4 2",
                                                  "show 5 2"}));
    EXPECT_EQ(name->text(), QString::fromStdString(sonalis::TextToUtf8(app.sets()[2].description)));

    // A 40-character name keeps its first 31 characters; leaving the field refills the list.
    name->setFocus();
    const QString typed(40, QLatin1Char('x'));
    name->selectAll();
    QTest::keyClicks(name, typed);
    EXPECT_EQ(sonalis::TextToUtf8(app.sets()[2].description), std::string(31, 'x'));
    EXPECT_NE(setList->itemText(2), QString(31, QLatin1Char('x')));
    design->setFocus();
    EXPECT_EQ(setList->itemText(2), QString(31, QLatin1Char('x')));
    EXPECT_EQ(setList->currentIndex(), 2);

    QTest::keyClick(design, Qt::Key_Down);
    EXPECT_EQ(app.transform(), sonalis::Transform::MatchedZ);

    view->SetServiceMode(false);
    EXPECT_FALSE(setList->isVisible());
}

TEST_F(ShellTest, OpenReadsAllSlotsAndRefreshesPagesMutesAndSetList) {
    RegisterRecordingPages();
    Start();
    view->tabControl()->BuildAllPages(); // every page shows the file
    const QString path = MarkedSettingsFile("club.eqs");
    prompt.path(path);
    gPageLog.clear();
    EXPECT_TRUE(frame->OnCommand(CommandId::FileOpen));
    ASSERT_EQ(prompt.requests().size(), 1u);
    const IPrompt::FileDialog& dialog = prompt.requests()[0].dialog;
    EXPECT_EQ(dialog.filter, QStringLiteral("Sonalis settings files (*.eqs)|*.eqs||"));
    EXPECT_EQ(dialog.defaultExtension, QStringLiteral("eqs"));
    EXPECT_TRUE(prompt.messages().empty());

    const auto expected = ReadFile(path);
    EXPECT_EQ(std::memcmp(app.sets(), expected.constData(), sonalis::kSettingsFileSize), 0);
    EXPECT_TRUE(view->control<QCheckBox>(kMuteBoxIds[4])->isChecked()); // channel 5
    EXPECT_FALSE(view->control<QCheckBox>(kMuteBoxIds[0])->isChecked());
    EXPECT_EQ(app.block().outputs[3].mute, 1);
    EXPECT_EQ(app.block().outputs[6].invertPhase, 1);
    EXPECT_EQ(app.block().outputs[6].filters[2].bypass, 0);
    EXPECT_EQ(app.block().outputs[1].crossovers[0].passMode, 1);
    EXPECT_EQ(view->control<QComboBox>(ViewId::SetList)->itemText(0), QStringLiteral("Club"));
    EXPECT_EQ(gPageLog, (std::vector<std::string>{"refresh 0", "refresh 1", "refresh 2", "refresh 3",
                                                  "refresh 4", "refresh 5"}));
    EXPECT_EQ(view->recentFiles().files(), QStringList{QFileInfo(path).absoluteFilePath()});
}

TEST_F(ShellTest, OpenFailuresShowTheMessageAndChangeNothing) {
    Start();
    ParameterSet before[sonalis::kSetCount];
    std::memcpy(before, app.sets(), sizeof before);

    // Cancelled dialog: no message, nothing read.
    prompt.path(QString());
    EXPECT_FALSE(view->OpenSettings());
    EXPECT_TRUE(prompt.messages().empty());

    struct Case {
        const char* name;
        QByteArray content; // null: file does not exist
        const char* message;
    };
    QByteArray wrongSize(sonalis::kSettingsFileSize, '\0'); // record size 0 in the current slot
    const Case cases[] = {
        {"missing.eqs", QByteArray(),
         "Error opening configuration file!\n\nmissing.eqs cannot be opened: No such file or directory"},
        {"zeros.eqs", wrongSize,
         "Incompatible .eqs file!\n\nzeros.eqs is not a settings file: set 1 does not start with its size "
         "2120"},
        {"empty.eqs", QByteArray(""),
         "Incompatible .eqs file!\n\nempty.eqs is not a settings file: it has 0 bytes, a settings file has "
         "10600"},
    };
    for (const Case& c : cases) {
        prompt.clear();
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        if (!c.content.isNull())
            WriteFile(path, c.content.constData(), static_cast<std::size_t>(c.content.size()));
        prompt.path(path);
        EXPECT_FALSE(view->OpenSettings()) << c.name;
        ASSERT_EQ(prompt.messages().size(), 1u) << c.name;
        EXPECT_EQ(prompt.messages()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompt.messages()[0].icon, IPrompt::Icon::Error);
        EXPECT_EQ(std::memcmp(app.sets(), before, sizeof before), 0) << c.name;
    }
    EXPECT_TRUE(view->recentFiles().files().isEmpty());
}

// A file of one set opens whichever set is current: the others start from
// the defaults, the user is told once, and a save writes five whole sets.
TEST_F(ShellTest, ShortFileFillsTheMissingSetsFromTheDefaults) {
    Start();
    ParameterSet one = app.sets()[0];
    sonalis::SetText(one.description, u"Single");
    const QString path = dir.filePath("one.eqs");
    WriteFile(path, &one, sizeof one);
    const auto startup = sonalis::StartupSets(0);

    app.SelectSet(1);
    EXPECT_TRUE(view->OpenSettingsFile(path));
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text,
              QStringLiteral("one.eqs holds 1 of 5 sets; sets 2 to 5 start from the defaults"));
    EXPECT_EQ(prompt.messages()[0].icon, IPrompt::Icon::Information);
    EXPECT_EQ(sonalis::TextToUtf8(app.sets()[0].description), "Single");
    EXPECT_EQ(std::memcmp(&app.sets()[4], &startup[4], sizeof(ParameterSet)), 0);
    EXPECT_EQ(app.sets()[1].recordSize, sonalis::kParameterSetSize); // never a zero record

    // A file that ends inside a set is refused.
    prompt.clear();
    const QString cut = dir.filePath("cut.eqs");
    WriteFile(cut, app.sets(), 4096);
    EXPECT_FALSE(view->OpenSettingsFile(cut));
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text,
              QStringLiteral(
                  "Incompatible .eqs file!\n\ncut.eqs is cut short: it has 4096 bytes and ends inside set 2 "
                  "(a settings file has 10600)"));
}

TEST_F(ShellTest, SaveAndExportWriteTheImages) {
    Start();
    ChangeSet(app, 3, [](sonalis::ParameterSet& s) { sonalis::SetText(s.description, u"Stage"); });
    const QString settings = dir.filePath("out.eqs");
    const QString binary = dir.filePath("out.bin");

    prompt.path(settings);
    EXPECT_TRUE(frame->OnCommand(CommandId::FileSave));
    ASSERT_EQ(prompt.requests().size(), 1u);
    EXPECT_EQ(prompt.requests()[0].kind, ScriptedPrompt::Kind::SaveFile);
    EXPECT_EQ(prompt.requests()[0].dialog.filter, QStringLiteral("Sonalis settings files (*.eqs)|*.eqs||"));
    EXPECT_TRUE(prompt.requests()[0].dialog.overwritePrompt);
    const QByteArray saved = ReadFile(settings);
    ASSERT_EQ(saved.size(), 10600);
    EXPECT_EQ(std::memcmp(saved.constData(), app.sets(), 10600), 0);

    prompt.path(binary);
    EXPECT_TRUE(frame->OnCommand(CommandId::FileExport));
    EXPECT_EQ(prompt.requests()[1].dialog.defaultExtension, QStringLiteral("bin"));
    EXPECT_TRUE(prompt.requests()[1].dialog.overwritePrompt);
    const QByteArray exported = ReadFile(binary);
    ASSERT_EQ(exported.size(), 3384);
    EXPECT_EQ(QByteArray(exported.constData(), 4), QByteArray("\x38\x0D\x00\x00", 4));
    EXPECT_EQ(std::memcmp(exported.constData(), &app.block(), 3384), 0);
    EXPECT_TRUE(prompt.messages().empty());

    // Cancelled dialogs write nothing.
    prompt.path(QString());
    EXPECT_FALSE(view->SaveSettings());
    prompt.path(QString());
    EXPECT_FALSE(view->ExportBinary());
    EXPECT_TRUE(prompt.messages().empty());
}

// Both replace the file as a whole: a longer old file does not keep its tail.
TEST_F(ShellTest, SaveAndExportReplaceLongerFilesExactly) {
    Start();
    const QString settings = dir.filePath("long.eqs");
    const QString binary = dir.filePath("long.bin");
    const QByteArray old(20000, '\x55');
    WriteFile(settings, old.constData(), static_cast<std::size_t>(old.size()));
    WriteFile(binary, old.constData(), static_cast<std::size_t>(old.size()));
    prompt.path(settings).path(binary);
    EXPECT_TRUE(view->SaveSettings());
    EXPECT_TRUE(view->ExportBinary());
    const QByteArray saved = ReadFile(settings);
    ASSERT_EQ(saved.size(), 10600);
    EXPECT_EQ(std::memcmp(saved.constData(), app.sets(), 10600), 0);
    EXPECT_EQ(ReadFile(binary).size(), 3384);
    // Nothing else is left in the folder (no temporary files).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(ShellTest, SaveAndExportFailuresShowTheirMessages) {
    Start();
    const QString unwritable = dir.filePath("no/such/folder/x");
    prompt.path(unwritable + ".eqs").path(unwritable + ".bin");
    EXPECT_FALSE(view->SaveSettings());
    EXPECT_FALSE(view->ExportBinary());
    ASSERT_EQ(prompt.messages().size(), 2u);
    EXPECT_EQ(prompt.messages()[0].text,
              QStringLiteral(
                  "Error opening configuration file!\n\nx.eqs cannot be created: No such file or directory"));
    EXPECT_EQ(
        prompt.messages()[1].text,
        QStringLiteral("Error opening binary file!\n\nx.bin cannot be created: No such file or directory"));
    EXPECT_EQ(prompt.messages()[0].icon, IPrompt::Icon::Error);
    EXPECT_EQ(prompt.messages()[1].icon, IPrompt::Icon::Error);

    // A folder in the way is not replaced.
    prompt.clear();
    const QString folder = dir.filePath("taken.eqs");
    ASSERT_TRUE(QDir().mkpath(folder));
    prompt.path(folder);
    EXPECT_FALSE(view->SaveSettings());
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text,
              QStringLiteral("Error opening configuration file!\n\ntaken.eqs is not a regular file"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ShellTest, RecentFilesKeepTheFourNewestAndReopen) {
    Start();
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << MarkedSettingsFile(QStringLiteral("set%1.eqs").arg(i));
        ASSERT_TRUE(view->OpenSettingsFile(paths.back()));
    }
    const QStringList expected{paths[4], paths[3], paths[2], paths[1]};
    EXPECT_EQ(view->recentFiles().files(), expected);
    CRecentFileList stored;
    stored.Load(); // persisted in the profile
    EXPECT_EQ(stored.files(), expected);
    QSettings profile(QStringLiteral("Sonalis"), QStringLiteral("Sonalis"));
    EXPECT_EQ(profile.value("Recent File List/File1").toString(), paths[4]);

    // Shown in the File menu; choosing an entry opens it again.
    QStringList shown;
    QAction* oldest = nullptr;
    for (QAction* action : frame->fileMenu()->actions())
        if (action->property("recentFile").isValid()) {
            shown << action->property("recentFile").toString();
            oldest = action;
        }
    EXPECT_EQ(shown, expected);
    ASSERT_NE(oldest, nullptr);
    ChangeSet(app, 0, [&](sonalis::ParameterSet& s) { s.outputs[3].mute = 0; });
    prompt.answer(IPrompt::Answer::Discard); // that change is not kept
    oldest->trigger();
    EXPECT_EQ(app.sets()[0].outputs[3].mute, 1);
    EXPECT_EQ(view->recentFiles().files().front(), paths[1]);

    // An entry whose file has gone shows the error and leaves the list.
    ASSERT_TRUE(QFile::remove(paths[2]));
    for (QAction* action : frame->fileMenu()->actions())
        if (action->property("recentFile").toString() == paths[2])
            action->trigger();
    EXPECT_TRUE(
        prompt.messages().back().text.startsWith(QStringLiteral("Error opening configuration file!\n\n")));
    EXPECT_FALSE(view->recentFiles().files().contains(paths[2]));
}

TEST_F(ShellTest, ClosePromptSaveDiscardCancel) {
    Start();
    const QString promptText = QStringLiteral("Save changes to 'Untitled' before closing?");

    // Nothing changed: the window closes without a question.
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(prompt.messages().empty());
    frame->show();
    view->control<QCheckBox>(kMuteBoxIds[4])->click(); // an edit: "Channel 5" muted

    prompt.answer(IPrompt::Answer::Cancel);
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text, promptText);
    EXPECT_EQ(prompt.messages()[0].icon, IPrompt::Icon::Question);
    EXPECT_EQ(prompt.messages()[0].buttons, IPrompt::Buttons::SaveDiscardCancel);

    // Save with a cancelled dialog saves nothing and keeps the program open, changes and all.
    prompt.clear();
    prompt.answer(IPrompt::Answer::Save).path(QString());
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(prompt.messages().size(), 1u); // the question only
    EXPECT_EQ(app.sets()[0].outputs[3].mute, 1);

    // So does a save that fails: the error is shown and the settings stay.
    prompt.clear();
    prompt.answer(IPrompt::Answer::Save).path(dir.filePath(QStringLiteral("no-such-folder/closing.eqs")));
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(prompt.messages().size(), 2u);
    EXPECT_EQ(
        prompt.messages()[1].text,
        QStringLiteral(
            "Error opening configuration file!\n\nclosing.eqs cannot be created: No such file or directory"));

    // Save saves, then closes; afterwards nothing is unsaved, so the next close asks nothing.
    const QString path = dir.filePath("closing.eqs");
    prompt.answer(IPrompt::Answer::Save).path(path);
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(ReadFile(path).size(), 10600);
    frame->show();
    prompt.clear();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(prompt.messages().empty());
    frame->show();

    // Discard closes without saving; the question names the open file.
    view->control<QCheckBox>(kMuteBoxIds[4])->click();
    prompt.answer(IPrompt::Answer::Discard);
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(prompt.messages().back().text, QStringLiteral("Save changes to 'closing.eqs' before closing?"));
    EXPECT_FALSE(frame->isVisible());
    frame.reset();
}

TEST_F(ShellTest, DroppedFileOpensLikeFileOpen) {
    Start();
    // The application only routes drag events during a platform drag, which the offscreen
    // platform has not; the events go straight to the window's own handler instead.
    QObject* window = frame.get();
    auto drop = [&](const QMimeData& data) {
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        window->event(&enter);
        QDropEvent event(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        window->event(&event);
        return enter.isAccepted();
    };
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(MarkedSettingsFile("dropped.eqs"))});
    EXPECT_TRUE(drop(file));
    EXPECT_EQ(sonalis::TextToUtf8(app.sets()[0].description), "Club");
    EXPECT_TRUE(view->control<QCheckBox>(kMuteBoxIds[4])->isChecked());

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    EXPECT_FALSE(drop(text));

    QMimeData absent;
    absent.setUrls({QUrl::fromLocalFile(dir.filePath("absent.eqs"))});
    drop(absent);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(
        prompt.messages()[0].text,
        QStringLiteral(
            "Error opening configuration file!\n\nabsent.eqs cannot be opened: No such file or directory"));
}

TEST_F(ShellTest, DraggingAFreeAreaOfTheFormMovesTheWindow) {
    Start();
    const QPoint start = frame->pos();
    // The hidden set list's place in the strip below the tabs is free form area.
    const QPoint free(250, 600);
    ASSERT_EQ(view->childAt(free), nullptr);
    QTest::mousePress(view, Qt::LeftButton, {}, free);
    QTest::mouseMove(view, free + QPoint(40, 25));
    QTest::mouseRelease(view, Qt::LeftButton, {}, free + QPoint(40, 25));
    EXPECT_EQ(frame->pos(), start + QPoint(40, 25));
}

// A click that misses a control (a slider handle, say) with a twitch of the
// hand moves nothing; a drag starts once the pointer has moved a few pixels.
TEST_F(ShellTest, WindowDragStartsOnlyAfterThePointerMovedAFewPixels) {
    Start();
    const QPoint start = frame->pos();
    const QPoint free(250, 600);
    ASSERT_EQ(view->childAt(free), nullptr);
    const int few = QApplication::startDragDistance();
    ASSERT_GT(few, 1);
    QTest::mousePress(view, Qt::LeftButton, {}, free);
    QTest::mouseMove(view, free + QPoint(few - 1, 0));
    EXPECT_EQ(frame->pos(), start);
    QTest::mouseRelease(view, Qt::LeftButton, {}, free + QPoint(few - 1, 0));
    EXPECT_EQ(frame->pos(), start);

    // Past the threshold the window follows the whole way, from where the press was.
    QTest::mousePress(view, Qt::LeftButton, {}, free);
    QTest::mouseMove(view, free + QPoint(few, 0));
    EXPECT_EQ(frame->pos(), start + QPoint(few, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, free + QPoint(few, 0));

    // Moving without the button held is no drag.
    const QPoint here = frame->pos();
    QTest::mouseMove(view, free + QPoint(60, 60));
    EXPECT_EQ(frame->pos(), here);
}

// However far up the window is dragged, its top (title and menu bar) stays on the screen.
TEST_F(ShellTest, WindowDragKeepsTheTopOnTheScreen) {
    Start();
    const QRect screen = frame->screen()->availableGeometry();
    frame->move(screen.left() + 40, screen.top() + 100);
    const QPoint free(250, 600);
    const QPoint pressed = view->mapToGlobal(free);
    // The pointer's place on the screen, whatever the window did meanwhile.
    auto moveTo = [&](QPoint delta) { QTest::mouseMove(view, view->mapFromGlobal(pressed + delta)); };
    QTest::mousePress(view, Qt::LeftButton, {}, free);
    moveTo(QPoint(10, -60));
    EXPECT_EQ(frame->frameGeometry().topLeft(), screen.topLeft() + QPoint(50, 40));
    moveTo(QPoint(20, -400));
    EXPECT_EQ(frame->frameGeometry().topLeft(), screen.topLeft() + QPoint(60, 0));
    moveTo(QPoint(30, 50));
    EXPECT_EQ(frame->frameGeometry().topLeft(), screen.topLeft() + QPoint(70, 150));
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->mapFromGlobal(pressed + QPoint(30, 50)));
    EXPECT_GE(frame->menuBar()->mapToGlobal(QPoint(0, 0)).y(), screen.top());

    // Moved there by other means (the window system), it comes back down.
    frame->move(screen.left() + 40, screen.top() - 200);
    EXPECT_EQ(frame->frameGeometry().top(), screen.top());
}

TEST_F(ShellTest, GeneratorWarningShowsOnceThroughThePrompt) {
    Start();
    sonalis::BiquadCoefficients out{};
    // A 40 dB peak at 10 kHz with a wide Q leaves the target's number range.
    const sonalis::FilterParams peak{sonalis::kPeak, 0, 10000, 40.0f, 0.1f, 0, {}};
    app.generator().designEq(peak, out);
    app.generator().designEq(peak, out);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text,
              QString::fromUtf8(sonalis::kUnstableFilterWarning.data(),
                                static_cast<qsizetype>(sonalis::kUnstableFilterWarning.size())));
    EXPECT_EQ(prompt.messages()[0].icon, IPrompt::Icon::Warning);
}

TEST(Program, ScreenshotOptionWritesOnePngPerTab) {
    QTemporaryDir shots;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", shots.filePath("config"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SONALIS_EXECUTABLE), {"--screenshot", shots.filePath("png")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QStringList files = QDir(shots.filePath("png")).entryList({"tab*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 6);
    EXPECT_EQ(files.front(), QStringLiteral("tab0-equalizing-input.png"));
    for (const QString& file : files) {
        const QImage image(shots.filePath("png/" + file));
        EXPECT_EQ(image.size(), QSize(1024, 768)) << file.toStdString();
    }
    // The plot window too, at its template size or larger.
    const QImage plot(shots.filePath("png/plot.png"));
    EXPECT_GE(plot.width(), 630);
    EXPECT_GE(plot.height(), 422);
    EXPECT_TRUE(program.readAllStandardOutput().contains("plot.png"));

    // A bad command line ends with the usage and a non-zero code.
    program.start(QStringLiteral(SONALIS_EXECUTABLE), {"--no-such-option"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
}

// Runs `sonalis --screenshot` into `dir` with the offscreen platform, a fresh
// profile and the extra environment; the images by file name.
std::map<QString, QImage> Screenshots(const QString& dir, const QProcessEnvironment& extra) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir + "/config");
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SONALIS_EXECUTABLE), {"--screenshot", dir + "/png"});
    std::map<QString, QImage> images;
    if (!program.waitForFinished(60000) || program.exitCode() != 0) {
        ADD_FAILURE() << program.readAllStandardError().toStdString();
        return images;
    }
    for (const QString& file : QDir(dir + "/png").entryList({"*.png"}, QDir::Files, QDir::Name))
        images[file] = QImage(dir + "/png/" + file).convertToFormat(QImage::Format_RGB32);
    return images;
}

// The program draws with its built-in fonts: a machine that offers no fonts at
// all shows every tab and the plot exactly as this machine does.
TEST(Program, ScreenshotsDoNotDependOnTheMachinesFonts) {
    QTemporaryDir work;
    QFile config(work.filePath("no-fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                 "<fontconfig><cachedir>" +
                 QFile::encodeName(work.filePath("fc-cache")) + "</cachedir></fontconfig>\n");
    config.close();
    QProcessEnvironment noFonts;
    noFonts.insert("FONTCONFIG_FILE", config.fileName());

    const std::map<QString, QImage> usual = Screenshots(work.filePath("usual"), {});
    const std::map<QString, QImage> bare = Screenshots(work.filePath("bare"), noFonts);
    ASSERT_EQ(usual.size(), 7u); // six tabs and the plot window
    ASSERT_EQ(bare.size(), usual.size());
    for (const auto& [file, image] : usual) {
        const auto other = bare.find(file);
        ASSERT_NE(other, bare.end()) << file.toStdString();
        ASSERT_EQ(other->second.size(), image.size()) << file.toStdString();
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            differing += std::memcmp(image.constScanLine(y), other->second.constScanLine(y),
                                     static_cast<std::size_t>(image.bytesPerLine())) != 0
                             ? 1
                             : 0;
        EXPECT_EQ(differing, 0) << file.toStdString() << ": rows that differ";
    }
}

} // namespace

// Opening a file sends the file: whatever output field differs from the start-up
// sets, the running block afterwards is BuildTargetBlock of the opened set, and the
// set is exactly as the file holds it. The same when the set list switches sets,
// and the mute boxes follow the switch.
TEST_F(ShellTest, OpeningAFileOrSwitchingSetsPutsTheWholeSetIntoTheBlock) {
    using sonalis::ParameterSet;
    struct Case {
        const char* name;
        void (*edit)(ParameterSet&);
    };
    const Case cases[] = {
        {"filter",
         [](ParameterSet& s) { s.outputs[2].filters[3] = {sonalis::kPeak, 0, 1200, 4.5f, 2.0f, 0, {}}; }},
        {"crossover",
         [](ParameterSet& s) {
             s.outputs[5].crossovers[0] = {1, sonalis::kHighPass, 80, 4, 0};
         }},
        {"volume", [](ParameterSet& s) { s.outputs[1].volume = -3.5f; }},
        {"delay", [](ParameterSet& s) { s.outputs[4].delay = 2.0f; }},
        {"output gain and group",
         [](ParameterSet& s) {
             s.outputs[0].outputGain = 1.5f;
             s.outputs[0].outputGainGroup = 2;
         }},
        {"routing", [](ParameterSet& s) { s.routing[3] = 2; }},
        {"surround",
         [](ParameterSet& s) {
             s.surroundOff = 0;
             s.surroundMode = 2;
         }},
        {"limiter", [](ParameterSet& s) { s.limiters[6] = {20, 100, -30, -50, -60, 1, {}}; }},
    };
    gPages = ProgramPages();
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sets = sonalis::StartupSets(0);
        c.edit(sets[0]);
        c.edit(sets[2]);
        sets[2].outputs[sonalis::channelToRecord[0]].mute = 1; // "Channel 1"
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".eqs"));
        WriteFile(path, sets.data(), sizeof(ParameterSet) * sets.size());
        ASSERT_TRUE(view->OpenSettingsFile(path));
        EXPECT_EQ(std::memcmp(app.sets(), sets.data(), sizeof(ParameterSet) * sets.size()), 0);
        EXPECT_EQ(block_diff::BlockDifferences(sonalis::BuildTargetBlock(app.current(), app.generator()),
                                               app.block()),
                  "");
        EXPECT_FALSE(view->control<QCheckBox>(kMuteBoxIds[0])->isChecked());

        view->OnSetSelected(2);
        EXPECT_EQ(std::memcmp(&app.sets()[2], &sets[2], sizeof(ParameterSet)), 0);
        EXPECT_EQ(block_diff::BlockDifferences(sonalis::BuildTargetBlock(app.current(), app.generator()),
                                               app.block()),
                  "");
        EXPECT_TRUE(view->control<QCheckBox>(kMuteBoxIds[0])->isChecked());
        view->OnSetSelected(0);
        EXPECT_FALSE(view->control<QCheckBox>(kMuteBoxIds[0])->isChecked());
    }
}

namespace {

// --version and --help answer on stdout with code 0, also where no display can be
// reached: the toolkit is asked for the X11 platform without an X server.
TEST(Program, VersionAndHelpNeedNoDisplay) {
    struct Case {
        QStringList arguments;
        QString expectedStart;
    };
    const QString version = QStringLiteral("sonalis %1\n").arg(QString::fromLatin1(kSonalisVersion));
    const Case cases[] = {
        {{"--version"}, version},
        {{"-v"}, version},
        {{"club.eqs", "--port", "/dev/ttyUSB0", "--version"}, version},
        {{"--help"}, QStringLiteral("Usage: sonalis [options] [FILE.eqs]\n")},
        {{"-h"}, QStringLiteral("Usage: sonalis [options] [FILE.eqs]\n")},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(SONALIS_EXECUTABLE), c.arguments);
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(program.exitCode(), 0) << qPrintable(c.arguments.join(' '));
        EXPECT_TRUE(out.startsWith(c.expectedStart)) << qPrintable(out);
        if (c.arguments.contains("--help")) {
            for (const char* option : {"--port", "--simulate", "--service", "--screenshot", "--version"})
                EXPECT_TRUE(out.contains(QLatin1String(option))) << option;
        }
    }
}

} // namespace

// The program's start-up, page by page, holds exactly the start-up sets that
// `sonalis-cli new` writes, and the block is BuildTargetBlock of the current one.
TEST_F(ShellTest, ThePagesStartUpWithTheStartupSets) {
    gPages = ProgramPages();
    Start();
    const auto startup = sonalis::StartupSets(0);
    for (int s = 0; s < sonalis::kSetCount; ++s) {
        const auto* e = reinterpret_cast<const unsigned char*>(&startup[static_cast<std::size_t>(s)]);
        const auto* a = reinterpret_cast<const unsigned char*>(&app.sets()[s]);
        std::string first;
        for (std::size_t i = 0; i < sizeof(ParameterSet) && first.empty(); ++i)
            if (e[i] != a[i])
                first =
                    "byte " + std::to_string(i) + ": " + std::to_string(e[i]) + " vs " + std::to_string(a[i]);
        EXPECT_EQ(first, "") << "slot " << s;
    }
    sonalis::TargetBlock expected = sonalis::BuildTargetBlock(app.current(), app.generator());
    EXPECT_EQ(block_diff::BlockDifferences(expected, app.block()), "");
}

// A name that is not UTF-8 (Latin-1 bytes from an old archive) opens and saves
// back to the same bytes: the path keeps the bytes Qt's decoding would lose.
TEST_F(ShellTest, FileNamesThatAreNotUtf8OpenAndSave) {
    Start();
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/r\xE9glage-\xFF.eqs";
    ASSERT_EQ(::rename(QFile::encodeName(MarkedSettingsFile("marked.eqs")).constData(), bytes.constData()),
              0);
    const QString path = PathFromLocal(bytes);
    EXPECT_EQ(LocalFromPath(path), bytes);
    EXPECT_NE(QFile::encodeName(path), bytes); // what the toolkit alone would look for
    ASSERT_TRUE(view->OpenSettingsFile(path));
    EXPECT_EQ(sonalis::TextToUtf8(app.sets()[0].description), "Club");
    ChangeSet(app, 2, [](ParameterSet& s) { s.inputGain = 1.5f; });
    ASSERT_TRUE(view->Save());
    ParameterSet saved[sonalis::kSetCount];
    ASSERT_TRUE(sonalis::ReadSettingsFile(bytes.toStdString(), 0, saved).ok());
    EXPECT_EQ(saved[2].inputGain, 1.5f);
    EXPECT_TRUE(prompt.messages().empty());
}

TEST(LocalPath, EveryByteSequenceComesBackUnchanged) {
    const QByteArray cases[] = {
        "plain.eqs",
        "\xE9\x9F\xB3\xE9\x9F\xBF.eqs",
        "\xF0\x9F\x8E\xB5.eqs", // ASCII, CJK, outside the BMP
        "latin-\xE9.eqs",
        "\xFF\xFE",
        "cut-\xE9\x9F",
        "\xC0\x80overlong",
        "\xED\xA0\x80surrogate",
        "\x80lone-continuation",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(LocalFromPath(PathFromLocal(bytes)), bytes);
    }
    EXPECT_EQ(PathFromLocal("\xE9\x9F\xB3"),
              QString::fromUtf8("\xE9\x9F\xB3")); // valid UTF-8 as the toolkit reads it
}

// The "Communication" and "Clip Detection" pages inside the real main window,
// driven through their widgets against the emulated amplifier on a
// pseudo-terminal. The message boxes are answered by the scripted prompt.
#include "../../../support/ModelState.h"
#include "AurivoxSim.h"
#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Md5.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "link/Link.h"
#include "pages/input/InputIds.h"
#include "pages/link/ClipDetectDlg.h"
#include "pages/link/Communication.h"
#include "pages/table/ProgramPages.h"
#include "ui/CommandLine.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include "../../../support/TestPages.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using sonalis::CSonalisApp;
using sonalis::TargetBlock;
using sonalis::sim::CAurivoxSim;
using sonalis::sim::Fault;

namespace {

constexpr int kWaitMs = 15000;
constexpr int kCommunicationTab = 5;

// The program's layouts, with the communication and clip pages and what a test adds.
PageTable gPages;
void ClearPageFactories() {
    gPages = PlainProgramPages();
}
void RegisterCommunicationPages(const QHash<QString, QString>& portDescriptions = {}) {
    gPages[4] = ClipDetectPageEntry();
    gPages[kCommunicationTab] = CommunicationPageEntry(portDescriptions);
}
void RegisterPageFactory(int tab, PageFactory factory) {
    gPages[static_cast<std::size_t>(tab)].factory = std::move(factory);
}

// A link of a page built alone, its notices shown through the installed prompt.
std::shared_ptr<CLink> MakeLink(CSonalisApp& app, QStringList extraPorts = {},
                                CLink::PortLister lister = {}) {
    if (!lister)
        lister = [] { return std::vector<std::string>{}; };
    auto link = std::make_shared<CLink>(app, std::move(extraPorts), std::move(lister));
    ShowLinkNoticesInPrompts(*link);
    return link;
}

bool SameBlock(const TargetBlock& a, const TargetBlock& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Stands in for an editing page: shows the current set's input gain whenever
// the application asks every page to show the current set again.
class ShowingPage : public CTabDialog {
public:
    explicit ShowingPage(const PageContext& context)
        : CTabDialog(context.layout, context.parent), app_(context.app) {}
    void RefreshFromSet() override {
        ++refreshes;
        shownGain = app_.current().inputGain;
    }
    int refreshes = 0;
    float shownGain = 0.0f;

private:
    CSonalisApp& app_;
};

QStringList Lines(const QListWidget* log) {
    QStringList lines;
    for (int i = 0; i < log->count(); ++i)
        lines << log->item(i)->text();
    return lines;
}

void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// The target-operation buttons: six save, six load, "Flash File", "Update".
std::vector<int> OperationButtonIds() {
    std::vector<int> ids;
    for (int id = CommId::SaveSet1; id <= CommId::LoadDefault; ++id)
        ids.push_back(id);
    ids.push_back(CommId::FlashFile);
    ids.push_back(CommId::Update);
    return ids;
}

// Every indicator as the page lists it: green and red static of each.
std::vector<ClipIndicator> AllIndicators() {
    std::vector<ClipIndicator> all{{ClipId::Amplifier1Green, ClipId::Amplifier1Red},
                                   {ClipId::Amplifier2Green, ClipId::Amplifier2Red}};
    const auto rowsOf = [&all](CClipDetectDlg::Stage stage, int rows) {
        const ClipIndicator first = kClipStages[stage].first;
        for (int row = 0; row < rows; ++row)
            all.push_back({first.greenId + row, first.redId + row});
    };
    rowsOf(CClipDetectDlg::Adc, CClipDetectDlg::kInputRows);
    rowsOf(CClipDetectDlg::InputEq, CClipDetectDlg::kInputRows);
    rowsOf(CClipDetectDlg::SignalProcessing, CClipDetectDlg::kChannelRows);
    rowsOf(CClipDetectDlg::OutputEq, CClipDetectDlg::kChannelRows);
    return all;
}

// The red static of `stage` in row `row` (counted from 1, as the labels are).
int RedOf(CClipDetectDlg::Stage stage, int row) {
    return kClipStages[stage].first.redId + row - 1;
}

// Exactly the indicators whose red static id is in `red` show red.
void ExpectRed(const CClipDetectDlg* page, const std::set<int>& red) {
    for (const ClipIndicator& indicator : AllIndicators()) {
        const bool clipping = red.count(indicator.redId) != 0;
        EXPECT_EQ(page->control(indicator.redId)->isHidden(), !clipping) << "red " << indicator.redId;
        EXPECT_EQ(page->control(indicator.greenId)->isHidden(), clipping) << "green " << indicator.greenId;
    }
}

class CommPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearPageFactories();
        RegisterCommunicationPages();
        RegisterPageFactory(0, [this](const PageContext& context) {
            showing = new ShowingPage(context);
            return showing;
        });
        ASSERT_TRUE(dir.isValid());
    }

    void TearDown() override {
        frame.reset();
        ClearPageFactories();
    }

    void Start(sonalis::sim::SimOptions options = {}) {
        sim = std::make_unique<CAurivoxSim>(options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        const QString port = QString::fromStdString(sim->PortPath());
        frame = std::make_unique<CMainFrame>(app, gPages, QStringList{port});
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        view = frame->view();
        comm = qobject_cast<CCommunication*>(view->page(kCommunicationTab));
        clip = qobject_cast<CClipDetectDlg*>(view->page(4));
        ASSERT_NE(comm, nullptr);
        ASSERT_NE(clip, nullptr);
        log = comm->control<QListWidget>(CommId::Log);
        // The machine's own ports may come first; pick the amplifier's as a user would.
        auto* ports = comm->control<QComboBox>(CommId::PortList);
        const int index = ports->findText(port);
        ASSERT_GE(index, 0);
        ports->setCurrentIndex(index);
        ASSERT_EQ(comm->link().PortName(), sim->PortPath());
        view->tabControl()->ShowPage(kCommunicationTab);
    }

    void Click(int id) {
        auto* button = comm->control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
    void ClickSwitchMode() { view->control<QAbstractButton>(ViewId::SwitchMode)->click(); }

    void WaitIdle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !comm->OperationRunning(); }, kWaitMs));
    }

    // Clicks a target-operation button and waits until its result is shown.
    void RunButton(int id) {
        Click(id);
        WaitIdle();
    }

    QStringList MessageTexts() const {
        QStringList texts;
        for (const auto& request : prompt.messages())
            texts << request.text;
        return texts;
    }

    QString Text(int id) const { return comm->control<QLineEdit>(id)->text(); }

    void SetImagePath(const QString& path) { comm->control<CReadOnlyEdit>(CommId::ImagePath)->setText(path); }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    CSonalisApp app;
    std::unique_ptr<CAurivoxSim> sim;
    std::unique_ptr<CMainFrame> frame;
    CSonalisView* view = nullptr;
    CCommunication* comm = nullptr;
    CClipDetectDlg* clip = nullptr;
    ShowingPage* showing = nullptr;
    QListWidget* log = nullptr;
};

// ---- port list ---------------------------------------------------------------------------

TEST(CommPortList, SortedAsTextNamedPortSelectedRefreshKeepsTheChoice) {
    ScriptedPrompt prompt;
    CSonalisApp app;
    CCommunication page(app, MakeLink(app, {"/dev/ttyS12", "/dev/ttyS1"}, [] {
                            return std::vector<std::string>{"/dev/ttyS3", "/dev/ttyS1", ""};
                        }));
    page.OnInitDialog();
    auto* ports = page.control<QComboBox>(CommId::PortList);
    QStringList items;
    for (int i = 0; i < ports->count(); ++i)
        items << ports->itemText(i);
    EXPECT_EQ(items, (QStringList{"/dev/ttyS1", "/dev/ttyS12", "/dev/ttyS3"}));
    // The first port named on the command line is the one meant, wherever it sorts.
    EXPECT_EQ(ports->currentIndex(), 1);
    EXPECT_EQ(page.link().PortName(), "/dev/ttyS12");

    ports->setCurrentIndex(2);
    EXPECT_EQ(page.link().PortName(), "/dev/ttyS3");
    // Text typed into the edit field is never the port.
    ports->setEditText(QStringLiteral("/dev/typed"));
    EXPECT_EQ(page.link().PortName(), "/dev/ttyS3");

    // Reading the devices again never moves the choice to another port.
    page.control<QAbstractButton>(CommId::Refresh)->click();
    EXPECT_EQ(ports->currentIndex(), 2);
    EXPECT_EQ(page.link().PortName(), "/dev/ttyS3");
}

TEST(CommPortList, MachineWithoutPortsFailsAtOpeningThePort) {
    ScriptedPrompt prompt;
    CSonalisApp app;
    CCommunication page(app, MakeLink(app));
    page.OnInitDialog();
    EXPECT_EQ(page.control<QComboBox>(CommId::PortList)->count(), 0);
    EXPECT_EQ(page.link().PortName(), "");

    page.control<QAbstractButton>(CommId::Update)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.OperationRunning(); }, kWaitMs));
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text, QStringLiteral("Cannot open COM port!"));
    EXPECT_EQ(prompt.messages()[0].buttons, IPrompt::Buttons::Ok);
    // The notice has its log line too.
    EXPECT_EQ(Lines(page.control<QListWidget>(CommId::Log)),
              (QStringList{"ST-->    Prepare XModem2k Message", "ERR-->   Cannot open COM port!"}));
    EXPECT_EQ(page.control<QLineEdit>(CommId::HardwareVersion)->text(), QString());
}

// A machine's serial devices in a folder of its own: the tty class directory (a
// device with a bound driver) and the device nodes, as plugging an adapter in
// and pulling it out changes them.
class FakeDeviceTree {
public:
    FakeDeviceTree() : sys_(dir_.filePath("sys/class/tty")), dev_(dir_.filePath("dev")) {
        QDir().mkpath(sys_);
        QDir().mkpath(dev_);
    }
    // Plugged in; without a driver the enumeration skips it, as the kernel's placeholders.
    void Plug(const QString& name, bool withDriver = true) {
        QDir().mkpath(sys_ + "/" + name + (withDriver ? "/device/driver" : "/device"));
        QFile node(dev_ + "/" + name);
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    }
    // Plugged in as a name for another device (an emulated amplifier's pseudo-terminal).
    void PlugAs(const QString& name, const QString& target) {
        QDir().mkpath(sys_ + "/" + name + "/device/driver");
        ASSERT_TRUE(QFile::link(target, dev_ + "/" + name));
    }
    void Pull(const QString& name) {
        ASSERT_TRUE(QDir(sys_ + "/" + name).removeRecursively());
        ASSERT_TRUE(QFile::remove(dev_ + "/" + name));
    }
    QString Node(const QString& name) const { return dev_ + "/" + name; }
    CLink::PortLister Lister() const {
        return [sys = sys_.toStdString(), dev = dev_.toStdString()] {
            return sonalis::EnumerateComPorts(sys, dev);
        };
    }
    QStringList Directories() const { return {dev_, sys_}; }

private:
    QTemporaryDir dir_;
    QString sys_;
    QString dev_;
};

QStringList PortItems(const QComboBox* ports) {
    QStringList items;
    for (int i = 0; i < ports->count(); ++i)
        items << ports->itemText(i);
    return items;
}

TEST(CommPortList, FollowsDevicesThatComeAndGoAndKeepsTheSelection) {
    ScriptedPrompt prompt;
    CSonalisApp app;
    FakeDeviceTree tree;
    tree.Plug("ttyACM0");
    tree.Plug("ttyUSB0");
    CCommunication page(app, MakeLink(app, {"/dev/pts/9"}, tree.Lister()));
    page.link().WatchPortDirectories(tree.Directories());
    page.OnInitDialog();
    auto* ports = page.control<QComboBox>(CommId::PortList);
    ASSERT_EQ(PortItems(ports), (QStringList{"/dev/pts/9", tree.Node("ttyACM0"), tree.Node("ttyUSB0")}));
    ports->setCurrentIndex(2); // the user picks the adapter
    ASSERT_EQ(page.link().PortName(), tree.Node("ttyUSB0").toStdString());

    struct Step {
        const char* what;
        std::function<void()> change;
        QStringList expected;
        int selectedRow;
    };
    const QString gone = tree.Node("ttyUSB0") + " (gone)";
    const Step steps[] = {
        {"a second adapter appears",
         [&] { tree.Plug("ttyUSB1"); },
         {"/dev/pts/9", tree.Node("ttyACM0"), tree.Node("ttyUSB0"), tree.Node("ttyUSB1")},
         2},
        {"another device disappears",
         [&] { tree.Pull("ttyACM0"); },
         {"/dev/pts/9", tree.Node("ttyUSB0"), tree.Node("ttyUSB1")},
         1},
        // The choice stays with the device that left: nothing goes to another port.
        {"the selected adapter is pulled",
         [&] { tree.Pull("ttyUSB0"); },
         {"/dev/pts/9", gone, tree.Node("ttyUSB1")},
         1},
        {"it is plugged in again",
         [&] { tree.Plug("ttyUSB0"); },
         {"/dev/pts/9", tree.Node("ttyUSB0"), tree.Node("ttyUSB1")},
         1},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_TRUE(QTest::qWaitFor([&] { return PortItems(ports) == step.expected; }, kWaitMs))
            << step.what << ": " << qPrintable(PortItems(ports).join(", "));
        EXPECT_EQ(ports->currentIndex(), step.selectedRow) << step.what;
        EXPECT_EQ(page.link().PortName(), tree.Node("ttyUSB0").toStdString()) << step.what;
    }
}

// A port named with --port whose device leaves is listed as gone and stays the
// choice; once the device is back it is listed as before.
TEST(CommPortList, ANamedPortThatLeavesIsShownAsGone) {
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    const QString named = dir.filePath("ttyNamed");
    const auto plug = [&] {
        QFile node(named);
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    };
    plug();
    CSonalisApp app;
    std::shared_ptr<CLink> link =
        MakeLink(app, {named}, [] { return std::vector<std::string>{"/dev/ttyS1"}; });
    CCommunication page(app, link);
    page.OnInitDialog();
    auto* ports = page.control<QComboBox>(CommId::PortList);
    const struct {
        const char* what;
        std::function<void()> act;
        QString shown;
    } steps[] = {
        {"named and there", [] {}, named},
        {"its device leaves", [&] { ASSERT_TRUE(QFile::remove(named)); }, named + " (gone)"},
        {"it is back", plug, named},
    };
    for (const auto& step : steps) {
        step.act();
        link->FollowPorts();
        EXPECT_EQ(PortItems(ports), (QStringList{"/dev/ttyS1", step.shown})) << step.what;
        EXPECT_EQ(ports->currentText(), step.shown) << step.what;
        EXPECT_EQ(link->PortName(), named.toStdString()) << step.what;
    }
}

TEST(CommPortList, UnchangedDevicesLeaveListAndSelectionAlone) {
    ScriptedPrompt prompt;
    CSonalisApp app;
    FakeDeviceTree tree;
    tree.Plug("ttyUSB0");
    tree.Plug("ttyUSB1");
    CCommunication page(app, MakeLink(app, {}, tree.Lister()));
    page.link().WatchPortDirectories(tree.Directories());
    page.OnInitDialog();
    auto* ports = page.control<QComboBox>(CommId::PortList);
    ports->setCurrentIndex(1);
    int rebuilt = 0;
    QObject::connect(ports->model(), &QAbstractItemModel::rowsRemoved, [&] { ++rebuilt; });
    QObject::connect(ports->model(), &QAbstractItemModel::rowsInserted, [&] { ++rebuilt; });
    QObject::connect(ports->model(), &QAbstractItemModel::modelReset, [&] { ++rebuilt; });

    // A node whose device has no driver changes the folder but not the ports.
    tree.Plug("ttyS3", false);
    QTest::qWait(1500); // past both looks at the change
    page.link().FollowPorts();
    EXPECT_EQ(rebuilt, 0);
    EXPECT_EQ(PortItems(ports), (QStringList{tree.Node("ttyUSB0"), tree.Node("ttyUSB1")}));
    EXPECT_EQ(ports->currentIndex(), 1);
    EXPECT_EQ(page.link().PortName(), tree.Node("ttyUSB1").toStdString());

    // The watch is still there after changes that did not matter.
    tree.Plug("ttyACM0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ports->count() == 3; }, kWaitMs));
    EXPECT_EQ(page.link().PortName(), tree.Node("ttyUSB1").toStdString());
}

TEST(CommPortList, EmulatedAmplifierIsNamedAndItsBarePathIsUsed) {
    ScriptedPrompt prompt;
    CSonalisApp app;
    ClearPageFactories();
    RegisterCommunicationPages({{QStringLiteral("/dev/pts/3"), QStringLiteral("emulated amplifier")}});
    {
        CMainFrame frame(app, gPages, {"/dev/pts/3", "/dev/ttyUSB7"});
        auto* page = qobject_cast<CCommunication*>(frame.view()->page(kCommunicationTab));
        ASSERT_NE(page, nullptr);
        auto* ports = page->control<QComboBox>(CommId::PortList);
        const int emulated = ports->findText("/dev/pts/3 (emulated amplifier)");
        ASSERT_GE(emulated, 0) << qPrintable(PortItems(ports).join(", "));
        EXPECT_GE(ports->findText("/dev/ttyUSB7"), 0); // other ports keep their bare path
        ports->setCurrentIndex(ports->findText("/dev/ttyUSB7"));
        EXPECT_EQ(page->link().PortName(), "/dev/ttyUSB7");
        ports->setCurrentIndex(emulated);
        EXPECT_EQ(page->link().PortName(), "/dev/pts/3");
    }
    ClearPageFactories();
}

// ---- the log -----------------------------------------------------------------------------

// The log's kinds line their texts up: the prefixes are as wide as each other
// in the log's font, a fixed-width one.
TEST(CommLog, PrefixesLineUpInAFixedWidthFont) {
    CSonalisApp app;
    CCommunication page(app, MakeLink(app));
    const QFont font = page.control<QListWidget>(CommId::Log)->font();
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(QStringLiteral("TX-->    "));
    for (const char* prefix : {"RX-->    ", "ST-->    ", "ERR-->   "})
        EXPECT_EQ(metrics.horizontalAdvance(QString::fromLatin1(prefix)), width) << prefix;
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("ERR-->   Wait")),
              metrics.horizontalAdvance(QStringLiteral("TX-->    Send")));
}

TEST(CommLog, FormatsFiltersLeaveEmptyLinesAndClear) {
    ScriptedPrompt prompt;
    CSonalisApp app;
    CCommunication page(app, MakeLink(app));
    page.OnInitDialog();
    auto* log = page.control<QListWidget>(CommId::Log);
    using sonalis::LogKind;
    struct Case {
        int filterBox;                 // unchecked for the case; -1 keeps every filter on
        std::vector<QString> expected; // lines for TX, RX, ST, ERR in that order
    };
    const Case cases[] = {
        {-1, {"TX-->    a", "RX-->    a", "ST-->    a", "ERR-->   a"}},
        {CommId::ShowTx, {"", "RX-->    a", "ST-->    a", "ERR-->   a"}},
        {CommId::ShowRx, {"TX-->    a", "", "ST-->    a", "ERR-->   a"}},
        {CommId::ShowStatus, {"TX-->    a", "RX-->    a", "", "ERR-->   a"}},
        {CommId::ShowError, {"TX-->    a", "RX-->    a", "ST-->    a", ""}},
    };
    for (const Case& c : cases) {
        page.control<QAbstractButton>(CommId::ClearLog)->click();
        ASSERT_EQ(log->count(), 0);
        auto* box = c.filterBox < 0 ? nullptr : page.control<CxSkinButton>(c.filterBox);
        if (box)
            box->click();
        for (LogKind kind : {LogKind::TX, LogKind::RX, LogKind::ST, LogKind::ERR})
            page.link().AddLogLine(kind, "a");
        page.link().AddLogLine(static_cast<LogKind>(4), "not a kind");
        QStringList expected;
        for (const QString& line : c.expected)
            expected << line;
        EXPECT_EQ(Lines(log), expected) << "box " << c.filterBox;
        EXPECT_EQ(log->currentRow(), 3);
        if (box) {
            box->click(); // ticked again; the lines already written stay as they are
            EXPECT_EQ(Lines(log), expected);
        }
    }
    // Lines from another thread arrive in the order they were written, behind
    // the ones already queued, without the writer waiting for the GUI.
    page.control<QAbstractButton>(CommId::ClearLog)->click();
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i)
            page.link().AddLogLine(LogKind::ST, std::to_string(i));
    });
    writer.join();
    page.link().AddLogLine(LogKind::ST, "gui");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->count() == 201; }, kWaitMs));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(log->item(i)->text(), QStringLiteral("ST-->    %1").arg(i));
    EXPECT_EQ(log->item(200)->text(), QStringLiteral("ST-->    gui"));
}

// ---- version -------------------------------------------------------------------------------

TEST_F(CommPagesTest, VersionFieldsWithButtonsDisabledDuringTheExchange) {
    Start();
    SetImagePath(dir.filePath("chosen.bin")); // "Flash File" waits for an image otherwise
    struct Case {
        std::uint32_t hardware, software;
        const char *hardwareText, *softwareText;
    };
    const Case cases[] = {
        {0x12345678u, 255u, "0x12345678", "0x000000FF"},
        {0x0102000Au, 0xABCDEF01u, "0x0102000A", "0xABCDEF01"},
    };
    for (const Case& c : cases) {
        sim->SetVersions(c.hardware, c.software);
        Click(CommId::Update);
        for (int id : OperationButtonIds())
            EXPECT_FALSE(comm->control(id)->isEnabled()) << id;
        EXPECT_TRUE(comm->control(CommId::Refresh)->isEnabled());
        WaitIdle();
        // Idle again with live mode off: everything but the save buttons.
        for (int id : OperationButtonIds())
            EXPECT_EQ(comm->control(id)->isEnabled(), id < CommId::SaveSet1 || id > CommId::SaveDefault)
                << id;
        EXPECT_EQ(Text(CommId::HardwareVersion), QString::fromUtf8(c.hardwareText));
        EXPECT_EQ(Text(CommId::SoftwareVersion), QString::fromUtf8(c.softwareText));
    }

    // A silent target: the fields keep their text and only the log tells why.
    sonalis::TransferTimings quick;
    quick.byteTimeoutMs = 200;
    comm->link().SetTimings(quick);
    sim->InjectFault(Fault::Silence);
    RunButton(CommId::Update);
    EXPECT_EQ(Text(CommId::HardwareVersion), QStringLiteral("0x0102000A"));
    EXPECT_EQ(Lines(log).last(), QStringLiteral("ERR-->   Can't connect to Target"));
    EXPECT_TRUE(prompt.messages().empty());
}

TEST_F(CommPagesTest, HiddenTxLinesLeaveEmptyLinesInTheExchangeLog) {
    Start();
    comm->control<CxSkinButton>(CommId::ShowTx)->click();
    ASSERT_FALSE(comm->control<CxSkinButton>(CommId::ShowTx)->isChecked());
    Click(CommId::ClearLog);
    RunButton(CommId::Update);
    const QStringList expected{
        "ST-->    Prepare XModem2k Message",
        "ST-->    Connecting to Target",
        "RX-->    Wait for REQ",
        "ST-->    Connected to Target",
        "",
        "RX-->    Wait for answer",
        "ST-->    Answer received",
        "RX-->    Receiving XModem message",
        "RX-->    Message received",
        "ST-->    Disconnect from Target",
        "",
        "RX-->    Wait for answer",
        "ST-->    Disconnected from Target",
    };
    EXPECT_EQ(Lines(log), expected);
    EXPECT_EQ(log->currentRow(), log->count() - 1);
}

// ---- save and load -------------------------------------------------------------------------

TEST_F(CommPagesTest, SaveNeedsLiveModeAndStoresTheLiveSet) {
    Start();
    // Live mode off: the save buttons are disabled, the load buttons enabled.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(comm->control(CommId::SaveSet1 + i)->isEnabled()) << i;
        EXPECT_TRUE(comm->control(CommId::LoadSet1 + i)->isEnabled()) << i;
    }
    // The model refuses all the same.
    comm->OnSaveSet(2);
    WaitIdle();
    ASSERT_EQ(MessageTexts(), QStringList{"Please turn on Live Mode"});
    EXPECT_EQ(prompt.messages()[0].buttons, IPrompt::Buttons::Ok);
    EXPECT_EQ(sim->Counters().savesAccepted + sim->Counters().savesRejected, 0);
    EXPECT_EQ(log->count(), 0);

    // Live mode on: the worker sends the current set, then "Default Set" stores it.
    prompt.clear();
    ClickSwitchMode();
    ASSERT_EQ(app.liveMode(), 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(comm->control(CommId::SaveSet1 + i)->isEnabled()) << i;
        EXPECT_FALSE(comm->control(CommId::LoadSet1 + i)->isEnabled()) << i;
    }
    // The worker's pass ends with its receipt request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim->Counters().liveSetsIntact >= 1; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim->Counters().requestsAnswered >= 1; }, kWaitMs));
    RunButton(CommId::SaveDefault);
    EXPECT_EQ(sim->Counters().savesAccepted, 1);
    EXPECT_EQ(sim->Counters().savesRejected, 0);
    TargetBlock block;
    {
        auto lock = app.LockBlock();
        block = app.block();
    }
    EXPECT_TRUE(SameBlock(sim->Slot(0), block));
    EXPECT_TRUE(Lines(log).contains("ST-->    Prepare XModem128 Message"));
    // Loading is refused while live mode is on; nothing goes out.
    const int answered = sim->Counters().requestsAnswered;
    comm->OnLoadSet(3);
    WaitIdle();
    EXPECT_TRUE(MessageTexts().contains("Please turn off Live Mode"));
    EXPECT_EQ(sim->Counters().requestsAnswered, answered);
    ClickSwitchMode();
    // Only the refusal: the worker's receipt check confirmed the set.
    EXPECT_EQ(MessageTexts(), QStringList{"Please turn off Live Mode"});
}

TEST_F(CommPagesTest, LiveWorkerRunsThroughThePageShowsAWrongSetAndSendsItAgain) {
    Start();
    sim->InjectFault(Fault::WrongReceipt);
    ClickSwitchMode();
    // The display says so until the set sent again is confirmed, and its tip says why.
    auto* display = view->control<QLineEdit>(ViewId::LiveModeDisplay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return display->text() == "Not confirmed"; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return display->toolTip() == "Target received wrong set"; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return display->text() == "EQ Mode On"; }, kWaitMs));
    EXPECT_TRUE(display->toolTip().isEmpty());
    ClickSwitchMode();
    EXPECT_TRUE(prompt.messages().empty()); // state, not a question
    EXPECT_TRUE(Lines(log).contains("ERR-->   Target received wrong set"));
    EXPECT_TRUE(Lines(log).contains("ST-->    Live set not confirmed, next try in 500 ms"));
    EXPECT_EQ(sim->Counters().liveSetsIntact, 2);
    EXPECT_TRUE(Lines(log).contains("ST-->    Prepare XModem4k Message"));
}

TEST_F(CommPagesTest, LoadShowsAMatchingSetAndKeepsTheOldOneOnADigestMismatch) {
    Start();
    auto stored = sonalis::StartupSets(0)[0];
    stored.inputGain = 7.0f;
    const TargetBlock storedBlock = sonalis::BuildTargetBlock(stored, app.generator());
    sim->SetSlot(3, storedBlock);
    sim->SetSlot(2, storedBlock);
    ChangeCurrentSet(app, [&](sonalis::ParameterSet& s) { s.inputGain = -3.0f; });
    TargetBlock blockBefore;
    {
        auto lock = app.LockBlock();
        blockBefore = app.block();
    }

    // Digest mismatch: message, set, pages and block unchanged.
    sim->InjectFault(Fault::DigestMismatchOnLoad);
    const int refreshes = showing->refreshes;
    RunButton(CommId::LoadSet1 + 1); // load "Set 2"
    ASSERT_EQ(MessageTexts(), QStringList{"The Parameterset is not right.\n MD5 checksum failed!"});
    EXPECT_EQ(prompt.messages()[0].buttons, IPrompt::Buttons::Ok);
    EXPECT_EQ(Lines(log).last(),
              QStringLiteral("ERR-->   The Parameterset is not right. MD5 checksum failed!"));
    EXPECT_EQ(app.current().inputGain, -3.0f);
    EXPECT_EQ(showing->refreshes, refreshes);
    {
        auto lock = app.LockBlock();
        EXPECT_FALSE(SameBlock(app.block(), storedBlock));
        EXPECT_TRUE(SameBlock(app.block(), blockBefore));
    }

    // Match: the set is rebuilt from the block and every page shows it.
    prompt.clear();
    RunButton(CommId::LoadSet1 + 2); // load "Set 3"
    EXPECT_TRUE(prompt.messages().empty());
    EXPECT_EQ(app.current().inputGain, 7.0f);
    EXPECT_EQ(showing->refreshes, refreshes + 1);
    EXPECT_EQ(showing->shownGain, 7.0f);
    auto lock = app.LockBlock();
    EXPECT_TRUE(SameBlock(app.block(), storedBlock));
}

// ---- software update -----------------------------------------------------------------------

TEST_F(CommPagesTest, FlashFileAsksFirstAndRefusesWhatIsNoImage) {
    Start();
    auto* flash = comm->control<QAbstractButton>(CommId::FlashFile);
    auto* progress = comm->control<QProgressBar>(CommId::FlashProgress);
    ASSERT_NE(progress, nullptr);
    std::vector<int> progressValues;
    int progressMaximum = 0;
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int value) {
        progressValues.push_back(value);
        progressMaximum = progress->maximum();
    });

    // No image chosen: the button is off and says why.
    EXPECT_FALSE(flash->isEnabled());
    EXPECT_EQ(flash->toolTip(), QString::fromUtf8(kFlashNeedsImageTip));

    // Asked first with the warning icon, naming the file, its size and what happens;
    // cancelled, nothing is sent.
    const std::vector<std::uint8_t> image = Pattern(2500);
    const QString small = dir.filePath("small.bin");
    WriteFile(small, image);
    SetImagePath(small);
    EXPECT_TRUE(flash->isEnabled());
    EXPECT_TRUE(flash->toolTip().contains("small.bin"));
    RunButton(CommId::FlashFile);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].icon, IPrompt::Icon::Warning);
    EXPECT_EQ(prompt.messages()[0].buttons, IPrompt::Buttons::FlashCancel);
    EXPECT_EQ(prompt.messages()[0].text, FlashQuestion(small, 2500));
    EXPECT_TRUE(prompt.messages()[0].text.startsWith("Flash small.bin (2500 bytes) to the amplifier?"));
    EXPECT_TRUE(prompt.messages()[0].text.contains("software is replaced"));
    EXPECT_EQ(log->count(), 0);
    EXPECT_FALSE(sim->LastImage().has_value());

    // Confirmed: three frames, with the progress shown in bytes sent of 2500.
    progressValues.clear();
    prompt.clear();
    prompt.answer(IPrompt::Answer::Ok);
    Click(CommId::FlashFile);
    EXPECT_FALSE(progress->isHidden());
    EXPECT_FALSE(flash->isEnabled());
    WaitIdle();
    EXPECT_TRUE(progress->isHidden());
    EXPECT_EQ(MessageTexts(), QStringList{FlashQuestion(small, 2500)});
    ASSERT_TRUE(sim->LastImage().has_value());
    EXPECT_EQ(sim->LastImage()->bytes, image);
    EXPECT_TRUE(sim->LastImage()->checksumVerified);
    EXPECT_EQ(sim->LastImage()->frames, 3u);
    EXPECT_EQ(progressMaximum, 2500);
    EXPECT_EQ(progressValues, (std::vector<int>{0, 1024, 2048, 2500}));
    EXPECT_EQ(Lines(log).last(), QStringLiteral("ST-->    Flash done: 2500 bytes sent"));

    // What cannot be software is refused with its reason, without a question and
    // before anything is sent; the log keeps the reason's first line.
    const QString large = dir.filePath("large.bin");
    WriteFile(large, std::vector<std::uint8_t>(524289, 0x5A));
    const QString empty = dir.filePath("empty.bin");
    WriteFile(empty, {});
    const QString settings = dir.filePath("sets.eqs");
    {
        sonalis::ParameterSet sets[sonalis::kSetCount];
        const auto startup = sonalis::StartupSets(0);
        std::copy(startup.begin(), startup.end(), sets);
        ASSERT_TRUE(sonalis::WriteSettingsFile(QFile::encodeName(settings).toStdString(), sets).ok());
    }
    const QString exported = dir.filePath("block.bin");
    ASSERT_TRUE(sonalis::ExportBinary(QFile::encodeName(exported).toStdString(), app.block()).ok());
    struct Refusal {
        QString path;
        QString text;
    };
    const Refusal refusals[] = {
        {large,
         "File size too large!\r\nlarge.bin has 524289 bytes; the amplifier takes at most 524288 bytes."},
        {empty, "empty.bin is empty, not a software image.\r\nNothing was sent to the amplifier."},
        {settings,
         "sets.eqs is a settings file (10600 bytes), not a software image.\r\nNothing was sent to the "
         "amplifier."},
        {exported, "block.bin has the size of a binary parameter export (3384 bytes), not a software "
                   "image.\r\nNothing was sent to the amplifier."},
    };
    const auto sentBefore = sim->LastImage();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.path.toStdString());
        SetImagePath(r.path);
        Click(CommId::ClearLog);
        prompt.clear();
        RunButton(CommId::FlashFile);
        ASSERT_EQ(MessageTexts(), QStringList{r.text});
        EXPECT_EQ(prompt.messages()[0].icon, IPrompt::Stop);
        EXPECT_EQ(Lines(log), QStringList{"ERR-->   Flash failed: " + r.text.section("\r\n", 0, 0)});
        EXPECT_TRUE(flash->isEnabled());
    }
    EXPECT_EQ(sim->LastImage()->bytes, sentBefore->bytes);
    EXPECT_EQ(sim->Counters().requestsAnswered, 0);

    // A file that cannot be opened: the platform's error, naming the file.
    prompt.clear();
    Click(CommId::ClearLog);
    SetImagePath(dir.filePath("missing.bin"));
    RunButton(CommId::FlashFile);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_TRUE(prompt.messages()[0].text.contains("missing.bin"));
    EXPECT_EQ(prompt.messages()[0].icon, IPrompt::Icon::Error);
    EXPECT_TRUE(flash->isEnabled());
    ASSERT_EQ(log->count(), 1);
    EXPECT_TRUE(Lines(log).last().startsWith("ERR-->   Flash failed: ")) << Lines(log).last().toStdString();
}

// While an image goes out, a bar in the path field's place reads the share and
// the bytes sent; at the end the log and the status bar say how it went.
TEST_F(CommPagesTest, FlashShowsItsProgressAndTellsHowItEnded) {
    Start();
    auto* progress = comm->control<QProgressBar>(CommId::FlashProgress);
    const QString path = dir.filePath("image.bin");
    WriteFile(path, Pattern(5000));
    SetImagePath(path);
    QStringList texts;
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int value) {
        if (value > 0)
            texts << progress->text();
    });
    prompt.answer(IPrompt::Answer::Ok).answer(IPrompt::Answer::Ok);
    Click(CommId::FlashFile);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->isTextVisible());
    EXPECT_GE(progress->height(), 2 * progress->fontMetrics().height() - 4); // a bar, not a strip
    const QRect field = comm->control(CommId::ImagePath)->geometry();
    EXPECT_TRUE(field.contains(progress->geometry().center()));
    WaitIdle();
    EXPECT_FALSE(progress->isVisible());
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), QStringLiteral("20% (1024 of 5000 bytes)"));
    EXPECT_EQ(texts.last(), QStringLiteral("100% (5000 of 5000 bytes)"));
    EXPECT_EQ(Lines(log).last(), QStringLiteral("ST-->    Flash done: 5000 bytes sent"));
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Flash done: 5000 bytes sent"));

    // The amplifier stops answering after the first frame.
    sim->InjectFault(Fault::NakFrame, 100, 2);
    Click(CommId::FlashFile);
    WaitIdle();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(Lines(log).last(), QStringLiteral("ERR-->   Flash failed after 1024 of 5000 bytes"));
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Flash failed after 1024 of 5000 bytes"));
}

TEST_F(CommPagesTest, SelectImageFileAsksForABinaryAndShowsThePath) {
    Start();
    prompt.path(dir.filePath("chosen.bin"));
    Click(CommId::SelectImage);
    ASSERT_EQ(prompt.requests().size(), 1u);
    EXPECT_EQ(prompt.requests()[0].kind, ScriptedPrompt::Kind::OpenFile);
    EXPECT_EQ(prompt.requests()[0].dialog.filter,
              QStringLiteral("Aurivox Software Image File (*.bin)|*.bin||"));
    EXPECT_EQ(prompt.requests()[0].dialog.defaultExtension, QStringLiteral("bin"));
    EXPECT_EQ(Text(CommId::ImagePath), dir.filePath("chosen.bin"));
    Click(CommId::SelectImage); // cancelled: the path stays
    EXPECT_EQ(Text(CommId::ImagePath), dir.filePath("chosen.bin"));
}

TEST_F(CommPagesTest, WindowStaysResponsiveDuringALongFlash) {
    Start();
    const std::vector<std::uint8_t> image = Pattern(12 * 1024);
    const QString path = dir.filePath("long.bin");
    WriteFile(path, image);
    SetImagePath(path);

    // A timer on the GUI thread must keep firing while the image goes out.
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (comm->OperationRunning()) {
            longestGap = std::max(longestGap, now - last);
            ++ticks;
        }
        last = now;
    });
    clock.start();
    timer.start(20);

    prompt.answer(IPrompt::Answer::Ok);
    Click(CommId::FlashFile);
    ASSERT_TRUE(comm->OperationRunning());
    // The flash holds the line: live mode cannot be switched on, by the button
    // or any other way, so no live update trips over the image.
    auto* display = view->control<QLineEdit>(ViewId::LiveModeDisplay);
    auto* switchMode = view->control<QAbstractButton>(ViewId::SwitchMode);
    EXPECT_FALSE(switchMode->isEnabled());
    switchMode->click();
    view->OnSwitchMode();
    EXPECT_EQ(display->text(), QStringLiteral("EQ Mode Off"));
    EXPECT_EQ(app.liveMode(), 0);
    ASSERT_TRUE(comm->OperationRunning());
    WaitIdle();
    timer.stop();
    EXPECT_TRUE(switchMode->isEnabled());
    EXPECT_EQ(sim->Counters().liveSetsReceived, 0);
    EXPECT_EQ(MessageTexts(), QStringList{FlashQuestion(path, 12 * 1024)});

    ASSERT_TRUE(sim->LastImage().has_value());
    EXPECT_EQ(sim->LastImage()->bytes, image);
    // Twelve frames take seconds; a blocked event loop would show one gap that long.
    EXPECT_GT(ticks, 20);
    EXPECT_LT(longestGap, 1000);
}

TEST_F(CommPagesTest, ClosingTheWindowEndsAFlashUnderWay) {
    Start();
    const QString path = dir.filePath("huge.bin");
    WriteFile(path, Pattern(200 * 1024)); // about a minute on the line
    SetImagePath(path);
    auto* progress = comm->control<QProgressBar>(CommId::FlashProgress);
    prompt.answer(IPrompt::Answer::Ok);
    Click(CommId::FlashFile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 1; }, kWaitMs));
    frame.reset();
    // The image never completed: the exchange was cut short, not waited for.
    EXPECT_FALSE(sim->LastImage().has_value());
}

// ---- clip detection ------------------------------------------------------------------------

TEST(ClipMapping, RecordsAppearInTheRowsOfTheirChannelLabels) {
    CClipDetectDlg page;
    page.OnInitDialog();
    ExpectRed(&page, {});
    // Record c shows in row "Kanal" 4, 8, 1, 5, 2, 6, 3, 7.
    const int rowOfRecord[8] = {4, 8, 1, 5, 2, 6, 3, 7};
    for (int record = 0; record < 8; ++record) {
        EXPECT_EQ(CClipDetectDlg::RowOfRecord(record), rowOfRecord[record] - 1);
        for (int stage : {2, 3}) {
            sonalis::ClipStatus status{};
            status[static_cast<std::size_t>(stage * 8 + record)] = 1;
            page.ShowClipStatus(status);
            ExpectRed(&page, {RedOf(static_cast<CClipDetectDlg::Stage>(stage), rowOfRecord[record])});
        }
    }
    // Input columns: flags 0 to 5 are rows 1 to 6; flags 6 and 7 change nothing.
    for (int stage : {0, 1}) {
        for (int flag = 0; flag < 8; ++flag) {
            sonalis::ClipStatus status{};
            status[static_cast<std::size_t>(stage * 8 + flag)] = 0xFF;
            page.ShowClipStatus(status);
            ExpectRed(&page, flag < 6
                                 ? std::set<int>{RedOf(static_cast<CClipDetectDlg::Stage>(stage), flag + 1)}
                                 : std::set<int>{});
        }
    }
    sonalis::ClipStatus amplifiers{};
    amplifiers[32] = 1;
    page.ShowClipStatus(amplifiers);
    ExpectRed(&page, {ClipId::Amplifier1Red});
    amplifiers[33] = 2;
    page.ShowClipStatus(amplifiers);
    ExpectRed(&page, {ClipId::Amplifier1Red, ClipId::Amplifier2Red});
}

TEST_F(CommPagesTest, ClipFlagsFromTheAmplifierAndDetectionOffKeepsThem) {
    Start();
    clip->SetPollInterval(std::chrono::milliseconds(100));
    auto* state = clip->control<QLabel>(ClipId::StateText);
    EXPECT_EQ(state->text(), QStringLiteral("Clip Detection is OFF"));
    ExpectRed(clip, {});

    sonalis::ClipStatus flags{};
    flags[5] = 1;  // "ADC" "Line-In Rechts"
    flags[6] = 1;  // not shown
    flags[10] = 1; // "Input EQ" "Hinten Links"
    flags[16] = 1; // "Signal Processing", record 0 = "Kanal 4"
    flags[25] = 1; // "Output EQ", record 1 = "Kanal 8"
    flags[32] = 1; // amplifier 1
    sim->SetClipFlags(flags);

    // Off: nothing is asked.
    QTest::qWait(350);
    EXPECT_EQ(sim->Counters().requestsAnswered, 0);

    int shown = 0;
    QObject::connect(clip, &CClipDetectDlg::statusShown, [&] { ++shown; });
    view->tabControl()->ShowPage(4);
    clip->control<QAbstractButton>(ClipId::OnOff)->click();
    EXPECT_EQ(state->text(), QStringLiteral("Clip Detection is ON"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown >= 2; }, kWaitMs));
    ExpectRed(clip, {RedOf(CClipDetectDlg::Adc, 6), RedOf(CClipDetectDlg::InputEq, 3),
                     RedOf(CClipDetectDlg::SignalProcessing, 4), RedOf(CClipDetectDlg::OutputEq, 8),
                     ClipId::Amplifier1Red});

    clip->control<QAbstractButton>(ClipId::OnOff)->click();
    EXPECT_EQ(state->text(), QStringLiteral("Clip Detection is OFF"));
    QTest::qWait(150); // a request under way at the click may still be answered
    const int answered = sim->Counters().requestsAnswered;
    sim->SetClipFlags({});
    QTest::qWait(450);
    EXPECT_EQ(sim->Counters().requestsAnswered, answered);
    ExpectRed(clip, {RedOf(CClipDetectDlg::Adc, 6), RedOf(CClipDetectDlg::InputEq, 3),
                     RedOf(CClipDetectDlg::SignalProcessing, 4), RedOf(CClipDetectDlg::OutputEq, 8),
                     ClipId::Amplifier1Red});
}

// A message box that stays open until released, as a modal box does while the user reads it.
class HeldPrompt : public ScriptedPrompt {
public:
    Answer message(Icon icon, const QString& text, Buttons buttons, const QString& title) override {
        ++open;
        maxOpen = std::max(maxOpen, open);
        ScriptedPrompt::message(icon, text, buttons, title);
        QEventLoop loop;
        QTimer::singleShot(holdMs, &loop, &QEventLoop::quit);
        loop.exec();
        --open;
        return Answer::Ok;
    }
    int open = 0;
    int maxOpen = 0;
    int holdMs = 700;
};

// The poller asks every second while the user may be editing elsewhere: a port
// that cannot be opened is written to the log, never put up as a box.
TEST(ClipPoller, CannotOpenPortIsLoggedNotShown) {
    HeldPrompt prompt;
    CSonalisApp app;
    CCommunication comm(app, MakeLink(app));
    comm.OnInitDialog();
    CClipDetectDlg clip;
    clip.OnInitDialog();
    clip.SetEndpoint(&comm.link());
    clip.SetPollInterval(std::chrono::milliseconds(50));
    clip.control<QAbstractButton>(ClipId::OnOff)->click();

    auto* log = comm.control<QListWidget>(CommId::Log);
    auto attempts = [&] { return Lines(log).count("ST-->    Prepare XModem2k Message"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return attempts() > 4; }, kWaitMs));
    clip.control<QAbstractButton>(ClipId::OnOff)->click();
    EXPECT_TRUE(prompt.messages().empty());
    EXPECT_GE(Lines(log).count("ERR-->   Cannot open COM port!"), 4);
    ExpectRed(&clip, {});
}

// Notices of different kinds wait for each other: never two boxes at once, and
// one of a kind already waiting is not queued twice.
TEST(LinkNotices, KindsWaitForEachOtherNeverTwoBoxesAtOnce) {
    HeldPrompt prompt;
    prompt.holdMs = 300;
    CSonalisApp app;
    std::shared_ptr<CLink> link = MakeLink(app);
    using Kind = CLink::NoticeKind;
    std::thread worker([&] {
        link->PostNotice(Kind::Port, CLink::NoticeLevel::Warning, "port");
        link->PostNotice(Kind::Worker, CLink::NoticeLevel::Warning, "no worker");
        link->PostNotice(Kind::Port, CLink::NoticeLevel::Warning, "port again");
    });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.messages().size() == 2 && prompt.open == 0; }, kWaitMs));
    QTest::qWait(400); // nothing else follows
    EXPECT_EQ(prompt.maxOpen, 1);
    QStringList texts;
    for (const auto& request : prompt.messages())
        texts << request.text;
    EXPECT_EQ(texts, (QStringList{"port", "no worker"}));
}

// A wrong set is live mode's state, shown beside it, never a box; each failure has its log line.
TEST_F(CommPagesTest, WrongSetIsShownAsStateAndLogged) {
    Start();
    sim->InjectFault(Fault::WrongReceipt, 2);
    ClickSwitchMode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim->Counters().liveSetsReceived >= 1; }, kWaitMs));
    app.SetInputGain(3.0f, sonalis::Notify::Mark);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(log).count("ERR-->   Target received wrong set") == 2; },
                                kWaitMs));
    EXPECT_EQ(view->link()->liveTrouble(), QStringLiteral("Target received wrong set"));
    EXPECT_EQ(view->control<QLineEdit>(ViewId::LiveModeDisplay)->toolTip(),
              QStringLiteral("Target received wrong set"));
    EXPECT_TRUE(prompt.messages().empty());
    // Confirmed at last: the trouble goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->link()->liveTrouble().isEmpty(); }, 20000));
    ClickSwitchMode();
    EXPECT_TRUE(prompt.messages().empty());
}

TEST(CommLog, KeepsItsNewestLinesOnly) {
    ScriptedPrompt prompt;
    CSonalisApp app;
    CCommunication page(app, MakeLink(app));
    page.OnInitDialog();
    auto* log = page.control<QListWidget>(CommId::Log);
    for (int i = 0; i < kMaxLogLines + 25; ++i)
        page.link().AddLogLine(sonalis::LogKind::ST, std::to_string(i));
    ASSERT_EQ(log->count(), kMaxLogLines);
    EXPECT_EQ(log->item(0)->text(), QStringLiteral("ST-->    25"));
    EXPECT_EQ(log->item(kMaxLogLines - 1)->text(), QStringLiteral("ST-->    %1").arg(kMaxLogLines + 24));
    EXPECT_EQ(log->currentRow(), kMaxLogLines - 1);
}

} // namespace

// In live mode an undo goes to the amplifier like any other change: the emulated
// amplifier ends up running the restored set's block.
TEST_F(CommPagesTest, LiveModeSendsTheSetThatUndoRestores) {
    gPages = ProgramPages();
    Start();
    const int record = sonalis::channelToRecord[0]; // "Channel 1"
    const auto runs = [&](std::uint8_t mute) {
        const std::optional<TargetBlock> live = sim->LiveSet();
        return live.has_value() && live->outputs[record].mute == mute;
    };
    ClickSwitchMode();
    ASSERT_EQ(app.liveMode(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim->Counters().liveSetsIntact >= 1; }, kWaitMs));
    ASSERT_TRUE(runs(0));

    view->control<QCheckBox>(kMuteBoxIds[0])->click(); // one step of the history
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs(1); }, kWaitMs));
    ASSERT_TRUE(view->Undo());
    EXPECT_EQ(app.current().outputs[record].mute, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs(0); }, kWaitMs));
    TargetBlock running;
    {
        auto lock = app.LockBlock();
        running = app.block();
    }
    EXPECT_TRUE(SameBlock(*sim->LiveSet(), running));
    ClickSwitchMode();
}

namespace {

// Two emulated amplifiers as the machine's ttyUSB0 and ttyUSB1, in the real
// window: a device can be pulled and plugged again under its name while live
// mode runs. The live worker's pauses are shortened; its rules are not.
class TwoAmplifiersTest : public ::testing::Test {
protected:
    void SetUp() override {
        gPages = PlainProgramPages();
        RegisterCommunicationPages();
        std::string error;
        ASSERT_TRUE(first.Start(&error)) << error;
        ASSERT_TRUE(second.Start(&error)) << error;
        tree.PlugAs("ttyUSB0", QString::fromStdString(first.PortPath()));
        tree.PlugAs("ttyUSB1", QString::fromStdString(second.PortPath()));
    }
    void TearDown() override {
        frame.reset();
        ClearPageFactories();
    }
    // The program as started with `arguments` on a machine with the two devices.
    // With --simulate, `emulated` stands for the emulated amplifier's port, as the program offers it.
    void StartProgram(const QStringList& arguments, const QString& emulated = {}) {
        const std::optional<ShellOptions> options =
            ParseCommandLine(QStringList{"sonalis"} + arguments, nullptr);
        ASSERT_TRUE(options.has_value());
        frame = std::make_unique<CMainFrame>(
            app, gPages, StartPorts(options->ports, options->simulate ? emulated : QString()));
        frame->show();
        view = frame->view();
        link = view->link();
        ASSERT_NE(link, nullptr);
        link->SetPortLister(tree.Lister());
        sonalis::TransferTimings quick;
        quick.afterFrameSleepMs = 0;
        quick.afterAnswerSleepMs = 0;
        link->SetTimings(quick);
        link->StartLiveWorker({std::chrono::milliseconds(50), std::chrono::milliseconds(100),
                               std::chrono::milliseconds(100), std::chrono::milliseconds(400)});
        comm = qobject_cast<CCommunication*>(view->page(kCommunicationTab));
        ASSERT_NE(comm, nullptr);
        ports = comm->control<QComboBox>(CommId::PortList);
    }
    QString Display() const { return view->control<QLineEdit>(ViewId::LiveModeDisplay)->text(); }
    // Live mode's link trouble as the status bar shows it; empty while none is shown.
    QString StatusTrouble() const {
        const auto* label = frame->statusBar()->findChild<QLabel*>(QStringLiteral("linkState"));
        return label != nullptr && label->isVisibleTo(frame.get()) ? label->text() : QString();
    }
    void ClickSwitchMode() { view->control<QAbstractButton>(ViewId::SwitchMode)->click(); }
    // The amplifier's running set is the block as it stands.
    static bool Runs(const CAurivoxSim& sim, CSonalisApp& app) {
        const std::optional<TargetBlock> live = sim.LiveSet();
        auto lock = app.LockBlock();
        return live.has_value() && SameBlock(*live, app.block());
    }
    void Edit() { view->control<QCheckBox>(kMuteBoxIds[edits++ % 8])->click(); }

    ScriptedPrompt prompt;
    CSonalisApp app;
    CAurivoxSim first, second;
    FakeDeviceTree tree;
    std::unique_ptr<CMainFrame> frame;
    CSonalisView* view = nullptr;
    CLink* link = nullptr;
    CCommunication* comm = nullptr;
    QComboBox* ports = nullptr;
    int edits = 0;
};

// The second device is chosen and live mode runs; then devices leave and come
// back. The choice never moves, nothing reaches the other amplifier, the user
// sees the trouble beside live mode (never a box), and the set shown reaches
// the chosen amplifier once it is back.
TEST_F(TwoAmplifiersTest, TheChosenDeviceLeavesAndComesBack) {
    StartProgram({});
    const QString usb0 = tree.Node("ttyUSB0"), usb1 = tree.Node("ttyUSB1");
    const QString gone = QStringLiteral("Amplifier not reachable on %1: the adapter is unplugged").arg(usb1);
    ports->setCurrentIndex(ports->findData(usb1));
    ASSERT_EQ(link->PortName(), usb1.toStdString());
    ClickSwitchMode();

    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList items; // the port list afterwards
        int selectedRow;   // always ttyUSB1's row
        bool secondRuns;   // the chosen amplifier runs the set shown
        const char* display;
        bool troubleShown; // the status bar says the adapter is unplugged
    };
    const Step steps[] = {
        {"live mode on", [] {}, {usb0, usb1}, 1, true, "EQ Mode On", false},
        {"the chosen device is pulled",
         [&] { tree.Pull("ttyUSB1"); },
         {usb0, usb1 + " (gone)"},
         1,
         true,
         "EQ Mode On",
         false},
        {"an edit finds it gone", [&] { Edit(); }, {usb0, usb1 + " (gone)"}, 1, false, "Not confirmed", true},
        {"another edit", [&] { Edit(); }, {usb0, usb1 + " (gone)"}, 1, false, "Not confirmed", true},
        {"it is plugged in again",
         [&] { tree.PlugAs("ttyUSB1", QString::fromStdString(second.PortPath())); },
         {usb0, usb1},
         1,
         true,
         "EQ Mode On",
         false},
        {"the other device leaves", [&] { tree.Pull("ttyUSB0"); }, {usb1}, 0, true, "EQ Mode On", false},
        {"an edit goes to the chosen one", [&] { Edit(); }, {usb1}, 0, true, "EQ Mode On", false},
    };
    for (const Step& step : steps) {
        step.act();
        link->FollowPorts(); // what the device watch does within a second
        EXPECT_EQ(PortItems(ports), step.items) << step.what;
        EXPECT_EQ(ports->currentIndex(), step.selectedRow) << step.what;
        EXPECT_EQ(link->PortName(), usb1.toStdString()) << step.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Runs(second, app) == step.secondRuns; }, kWaitMs))
            << step.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Display() == step.display; }, kWaitMs))
            << step.what << ": " << qPrintable(Display());
        EXPECT_TRUE(QTest::qWaitFor([&] { return StatusTrouble() == (step.troubleShown ? gone : QString()); },
                                    kWaitMs))
            << step.what << ": " << qPrintable(StatusTrouble());
        EXPECT_TRUE(prompt.messages().empty()) << step.what;
        EXPECT_EQ(first.Counters().liveSetsReceived, 0) << step.what;
    }
    EXPECT_TRUE(Lines(comm->control<QListWidget>(CommId::Log)).contains("ERR-->   " + gone));
    ClickSwitchMode();
    EXPECT_EQ(Display(), QStringLiteral("EQ Mode Off"));
}

// The adapter is out while a live set goes out and back before the receipt is
// asked for: the amplifier then answers for the set it held before, which
// confirms nothing. The set shown goes out again and the amplifier runs it.
TEST_F(TwoAmplifiersTest, AnAdapterBackWithinTheReceiptPauseGetsTheSetAgain) {
    StartProgram({});
    const QString usb1 = tree.Node("ttyUSB1");
    ports->setCurrentIndex(ports->findData(usb1));
    // A receipt pause long enough to plug the adapter in again inside it.
    link->StartLiveWorker({std::chrono::milliseconds(50), std::chrono::milliseconds(1500),
                           std::chrono::milliseconds(100), std::chrono::milliseconds(400)});
    ClickSwitchMode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Runs(second, app) && Display() == "EQ Mode On"; }, kWaitMs));
    auto* log = comm->control<QListWidget>(CommId::Log);
    const auto sends = [&] { return Lines(log).count("ST-->    Prepare XModem4k Message"); };
    const auto before = sends();

    tree.Pull("ttyUSB1");
    Edit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sends() == before + 1; }, kWaitMs));
    QTest::qWait(200); // the send has found no port by now; the receipt is over a second away
    tree.PlugAs("ttyUSB1", QString::fromStdString(second.PortPath()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return Runs(second, app) && Display() == "EQ Mode On"; }, 10000))
        << qPrintable(Display());
    const std::optional<TargetBlock> live = second.LiveSet();
    ASSERT_TRUE(live.has_value());
    {
        auto lock = app.LockBlock();
        EXPECT_EQ(sonalis::Md5(&*live, sizeof *live), sonalis::Md5(&app.block(), sizeof app.block()));
        EXPECT_TRUE(SameBlock(app.block(), sonalis::BuildTargetBlock(app.current(), app.generator())));
    }
    EXPECT_GE(sends(), before + 2);
    EXPECT_TRUE(Lines(log).contains("ST-->    Live set not confirmed, next try in 100 ms"));
    EXPECT_EQ(first.Counters().liveSetsReceived, 0);
    EXPECT_TRUE(prompt.messages().empty());
    ClickSwitchMode();
}

// Live mode with the adapter out: a failed round while the user types into a
// value edit raises no box; the keys reach the edit and the typed value is
// stored, while the status bar says why the amplifier does not follow.
TEST_F(TwoAmplifiersTest, TypingIsNotInterruptedWhileTheAdapterIsOut) {
    gPages[0] = ProgramPages()[0]; // "Equalizing Input", with its value edits
    StartProgram({});
    const QString usb1 = tree.Node("ttyUSB1");
    ports->setCurrentIndex(ports->findData(usb1));
    ClickSwitchMode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Runs(second, app) && Display() == "EQ Mode On"; }, kWaitMs));
    tree.Pull("ttyUSB1");
    link->FollowPorts();

    view->tabControl()->ShowPage(0);
    auto* gain = view->page(0)->control<QLineEdit>(InputId::GainEdit);
    ASSERT_NE(gain, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    gain->setFocus(Qt::MouseFocusReason);
    gain->selectAll();
    Edit(); // a change the worker tries to send, and fails, while the edit has the keyboard
    const QString gone = QStringLiteral("Amplifier not reachable on %1: the adapter is unplugged").arg(usb1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusTrouble() == gone; }, kWaitMs))
        << qPrintable(StatusTrouble());
    QTest::keyClicks(gain, QStringLiteral("7"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(gain->hasFocus());
    EXPECT_EQ(gain->text(), QStringLiteral("7"));
    QTest::keyClick(gain, Qt::Key_Return);
    EXPECT_EQ(app.current().inputGain, 7.0f);
    EXPECT_TRUE(prompt.messages().empty());
    EXPECT_EQ(Display(), QStringLiteral("Not confirmed"));
    EXPECT_EQ(view->control<QLineEdit>(ViewId::LiveModeDisplay)->toolTip(), gone);
    ClickSwitchMode();
    EXPECT_TRUE(QTest::qWaitFor([&] { return StatusTrouble().isEmpty(); }, kWaitMs));
}

// A port named with --port is the one used, wherever it sorts among the machine's.
TEST_F(TwoAmplifiersTest, PortOnTheCommandLineIsSelected) {
    const QString usb1 = tree.Node("ttyUSB1");
    StartProgram({"--port", usb1});
    EXPECT_EQ(PortItems(ports), (QStringList{tree.Node("ttyUSB0"), usb1}));
    EXPECT_EQ(ports->currentIndex(), 1);
    EXPECT_EQ(link->PortName(), usb1.toStdString());
    ClickSwitchMode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Runs(second, app); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Display() == "EQ Mode On"; }, kWaitMs));
    EXPECT_EQ(first.Counters().liveSetsReceived, 0);
    ClickSwitchMode();
}

// With the emulated amplifier running, a port named with --port is still the one selected
// (wherever the options stand); the emulated one is offered beside it and is selected only alone.
TEST_F(TwoAmplifiersTest, PortOnTheCommandLineWinsOverTheEmulatedAmplifier) {
    CAurivoxSim emulatedSim;
    std::string error;
    ASSERT_TRUE(emulatedSim.Start(&error)) << error;
    const QString emulated = QString::fromStdString(emulatedSim.PortPath());
    const QString usb1 = tree.Node("ttyUSB1");
    const struct {
        QStringList arguments;
        QString selected;
    } cases[] = {
        {{"--simulate"}, emulated},
        {{"--simulate", "--port", usb1}, usb1},
        {{"--port", usb1, "--simulate"}, usb1},
    };
    for (const auto& c : cases) {
        const QString what = c.arguments.join(QLatin1Char(' '));
        StartProgram(c.arguments, emulated);
        const QStringList items = PortItems(ports);
        EXPECT_TRUE(items.contains(emulated)) << qPrintable(what);
        EXPECT_TRUE(items.contains(usb1)) << qPrintable(what);
        EXPECT_EQ(ports->currentText(), c.selected) << qPrintable(what);
        EXPECT_EQ(link->PortName(), c.selected.toStdString()) << qPrintable(what);
        frame.reset();
    }
    // Live mode goes to the named amplifier, not to the emulated one.
    StartProgram({"--port", usb1, "--simulate"}, emulated);
    ClickSwitchMode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Runs(second, app); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Display() == "EQ Mode On"; }, kWaitMs));
    EXPECT_EQ(emulatedSim.Counters().liveSetsReceived, 0);
    ClickSwitchMode();
}

} // namespace

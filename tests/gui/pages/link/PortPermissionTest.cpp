// The "Communication" page on a device the user has no right to: the notice
// names the device and the reason, and the log says how to get the right.
// The test runs as an ordinary user: started as root, it gives up root first,
// since root opens any device whatever its mode.
#include "ScriptedPrompt.h"
#include "app/SonalisApp.h"
#include "comm/Serial.h"
#include "link/Link.h"
#include "pages/link/Communication.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <grp.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 15000;
constexpr uid_t kNobody = 65534;

QStringList Lines(const QListWidget* log) {
    QStringList lines;
    for (int i = 0; i < log->count(); ++i)
        lines << log->item(i)->text();
    return lines;
}

// A pseudo-terminal whose device node nobody may open: a serial line of the
// machine that belongs to a group the user is not in.
class LockedTerminal {
public:
    LockedTerminal() {
        char name[128] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        path_ = name;
        if (::chmod(name, 0) != 0)
            path_.clear();
    }
    ~LockedTerminal() {
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    const std::string& Path() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Runs "Update" on a page whose only port is `port`; returns the log lines.
// The notices go to the scripted prompt that the caller holds.
QStringList UpdateOn(const std::string& port) {
    sonalis::CSonalisApp app;
    auto link =
        std::make_shared<CLink>(app, QStringList{}, [port] { return std::vector<std::string>{port}; });
    ShowLinkNoticesInPrompts(*link);
    CCommunication page(app, link);
    page.OnInitDialog();
    EXPECT_EQ(page.link().PortName(), port);
    page.control<QAbstractButton>(CommId::Update)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.OperationRunning(); }, kWaitMs));
    // Lines posted from the exchange's thread arrive with the queued calls.
    QCoreApplication::processEvents();
    return Lines(page.control<QListWidget>(CommId::Log));
}

TEST(PortPermission, RefusedDeviceLogsTheDialoutAdvice) {
    ASSERT_NE(::geteuid(), 0u) << "the test must not run as root";
    LockedTerminal terminal;
    ASSERT_FALSE(terminal.Path().empty()) << "no pseudo-terminal";
    // The serial layer sees the refusal as such.
    sonalis::CSerial probe;
    ASSERT_EQ(probe.Open(terminal.Path()), EACCES);

    ScriptedPrompt prompt;
    const QStringList lines = UpdateOn(terminal.Path());
    const QString advice =
        QStringLiteral("ERR-->   No permission to open %1: add your user to the dialout group "
                       "(sudo adduser $USER dialout), then log out and in again")
            .arg(QString::fromStdString(terminal.Path()));
    EXPECT_TRUE(lines.contains(advice)) << qPrintable(lines.join('\n'));
    // The box names the device and the system's reason.
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text,
              QStringLiteral("Cannot open %1: Permission denied (add yourself to the dialout group)")
                  .arg(QString::fromStdString(terminal.Path())));
}

TEST(PortPermission, OtherOpenFailuresGiveNoAdvice) {
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    const QStringList lines = UpdateOn(dir.filePath("gone").toStdString());
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("dialout"))) << qPrintable(line);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(
        prompt.messages()[0].text,
        QStringLiteral("Amplifier not reachable on %1: the adapter is unplugged").arg(dir.filePath("gone")));
}

// Root may open any node whatever its mode; the test takes the rights of nobody.
bool DropRoot() {
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!DropRoot()) {
        std::perror("cannot give up root");
        return 1;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qtApp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
    return RUN_ALL_TESTS();
}

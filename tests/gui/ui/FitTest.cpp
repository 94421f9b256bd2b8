// The main window on screens smaller than itself and at several scale factors:
// the window stays on the screen's free area, and every control of every tab
// can be scrolled into view whole; where the screen has room, the window is
// 1024 x 768 and nothing scrolls. A screen size and scale factor are fixed when
// the toolkit starts, so each case runs in a process of its own (this test
// program again, with the platform's screen and scale set).
#include "ScriptedPrompt.h"
#include "app/SonalisApp.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"
#include "ui/TabDialog.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kChildVariable = "SONALIS_FIT_CHILD";

std::string Describe(const QWidget* w) {
    return (w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                      : w->objectName().toStdString()) +
           " at " + std::to_string(w->x()) + "," + std::to_string(w->y());
}

// Scrolls `w` into view and tells whether all of it is then inside the visible part of the form.
bool ReachableWhole(QScrollArea* area, QWidget* w) {
    area->ensureWidgetVisible(w, 0, 0);
    QApplication::processEvents();
    const QRect placed(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    return area->viewport()->rect().contains(placed);
}

} // namespace

// Runs in the child process only: the checks for the screen and scale it was started with.
TEST(FitChild, EveryControlOfEveryTabCanBeReached) {
    if (std::getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "runs inside FitsTheScreen, on a screen of its own";
    ScriptedPrompt prompt;
    sonalis::CSonalisApp app;
    CMainFrame frame(app, ProgramPages());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QRect room = frame.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(frame.frameGeometry()))
        << "window " << frame.frameGeometry().width() << "x" << frame.frameGeometry().height() << " on "
        << room.width() << "x" << room.height();
    EXPECT_TRUE(
        room.contains(QRect(frame.statusBar()->mapToGlobal(QPoint(0, 0)), frame.statusBar()->size())));

    QScrollArea* area = frame.formArea();
    ASSERT_NE(area, nullptr);
    const QSize decoration = frame.frameGeometry().size() - frame.size();
    const bool roomForAll =
        room.width() >= kMainWidth + decoration.width() && room.height() >= kMainHeight + decoration.height();
    if (roomForAll) {
        // Nothing clipped and nothing to scroll.
        EXPECT_EQ(frame.size(), QSize(kMainWidth, kMainHeight));
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    }

    CSonalisView* view = frame.view();
    eqCTabCtrl* tabs = view->tabControl();
    for (int tab = 0; tab < tabs->pageCount(); ++tab) {
        tabs->ShowPage(tab);
        QApplication::processEvents();
        std::vector<QWidget*> controls;
        for (QWidget* w : tabs->page(tab)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                controls.push_back(w);
        // The form's own controls below and beside the tabs (live mode, plot, mutes).
        for (QWidget* w : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w != tabs)
                controls.push_back(w);
        ASSERT_FALSE(controls.empty());
        const QSize visible = area->viewport()->size();
        for (QWidget* w : controls) {
            const std::string where = tabs->GetItemText(tab).toStdString() + ": " + Describe(w);
            // A frame or list larger than what the screen shows is scrolled through part by part.
            if (w->width() > visible.width() || w->height() > visible.height())
                EXPECT_TRUE(view->rect().contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size())))
                    << where << " reaches past the form";
            else
                EXPECT_TRUE(ReachableWhole(area, w)) << where << " cannot be seen whole";
            if (roomForAll) {
                EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
                EXPECT_EQ(area->verticalScrollBar()->value(), 0);
            }
        }
    }

    // The plot window too: on the screen, every control of it inside it.
    CPlotDlg* plot = view->plotWindow();
    ASSERT_NE(plot, nullptr);
    plot->ShowPlot(); // as "Show Plot" does
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plot));
    EXPECT_TRUE(room.contains(plot->frameGeometry()))
        << "plot " << plot->frameGeometry().width() << "x" << plot->frameGeometry().height() << " on "
        << room.width() << "x" << room.height();
    for (QWidget* w : plot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible()) {
            EXPECT_TRUE(plot->rect().contains(w->geometry())) << "plot: " << Describe(w) << " is cut off";
        }
    }
    EXPECT_FALSE(plot->chartArea().isEmpty());
}

// Screen sizes x scale factors, each in a process of its own.
TEST(FitsTheScreen, EveryControlReachableOnSmallScreensAndScaledDisplays) {
    if (std::getenv(kChildVariable) != nullptr)
        GTEST_SKIP() << "the child runs the checks";
    struct Case {
        int width, height;
        const char* scale;
    };
    const Case cases[] = {{1024, 600, "1"},    {1920, 1080, "1"},  {1366, 768, "1"},
                          {1920, 1080, "1.5"}, {1024, 600, "1.5"}, {1920, 1080, "2"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        const QString name =
            QStringLiteral("%1x%2 at %3").arg(c.width).arg(c.height).arg(QString::fromUtf8(c.scale));
        const QString config = dir.filePath(QStringLiteral("screen-%1x%2.json").arg(c.width).arg(c.height));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(c.width)
                       .arg(c.height)
                       .toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromUtf8(c.scale));
        env.insert(QString::fromUtf8(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FitChild.*")});
        ASSERT_TRUE(child.waitForFinished(60000)) << name.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << name.toStdString() << "\n" << child.readAll().toStdString();
    }
}

#pragma once
// The whole program as a test drives it: the user's settings cleared, a
// scripted prompt answering every box, a folder of the test's own, a fresh
// model and the main window on the program's page table, shown and active,
// with a driver on its first page. Stopping leaves without saving.
#include "PageDriver.h"
#include "ScriptedPrompt.h"

#include "app/SonalisApp.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/SonalisView.h"

#include <QApplication>
#include <QCheckBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct ProgramWindow {
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<sonalis::CSonalisApp> app;
    std::unique_ptr<CMainFrame> frame;
    CSonalisView* view = nullptr;
    // Drives the first page; leaving an edit moves the focus to the first mute box.
    std::unique_ptr<PageDriver> driver;
    // For the files a test saves and opens.
    std::unique_ptr<QTemporaryDir> dir;

    // False when the folder could not be made or the window did not become active.
    bool start() {
        QSettings(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication)).clear();
        prompt = std::make_unique<ScriptedPrompt>();
        dir = std::make_unique<QTemporaryDir>();
        return dir->isValid() && restart();
    }
    // A program start after an ended run: a fresh model and window, the earlier
    // window gone without closing; the profile, the prompt and the folder stay.
    bool restart() {
        driver.reset();
        frame.reset();
        app = std::make_unique<sonalis::CSonalisApp>();
        frame = std::make_unique<CMainFrame>(*app, ProgramPages());
        view = frame->view();
        frame->show();
        QApplication::setActiveWindow(frame.get());
        if (!QTest::qWaitForWindowActive(frame.get()))
            return false;
        driver = std::make_unique<PageDriver>(*app, view->page(0));
        driver->setFocusSink(view->control<QCheckBox>(kMuteBoxIds[0]));
        return true;
    }
    void stop() {
        prompt->answer(IPrompt::Answer::Discard); // the unsaved changes, if asked
        frame->close();
        driver.reset();
        frame.reset();
        app.reset();
        prompt.reset();
        dir.reset();
        view = nullptr;
    }
};

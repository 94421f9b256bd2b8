#pragma once
// The whole program as a test drives it: the user's settings cleared, a
// scripted prompt answering every box, a fresh model and the main window on
// the program's page table, shown and active. Stopping leaves without saving.
#include "app/SonalisApp.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/RecentFiles.h"
#include "ui/SonalisView.h"

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <memory>

struct ProgramWindow {
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<sonalis::CSonalisApp> app;
    std::unique_ptr<CMainFrame> frame;
    CSonalisView* view = nullptr;

    // False when the window did not become active.
    bool start() {
        QSettings(QString::fromUtf8(kProfileOrganization), QString::fromUtf8(kProfileApplication)).clear();
        prompt = std::make_unique<ScriptedPrompt>();
        app = std::make_unique<sonalis::CSonalisApp>();
        frame = std::make_unique<CMainFrame>(*app, ProgramPages());
        view = frame->view();
        frame->show();
        QApplication::setActiveWindow(frame.get());
        return QTest::qWaitForWindowActive(frame.get());
    }
    void stop() {
        prompt->answer(IPrompt::Answer::No);
        frame->close();
        frame.reset();
        app.reset();
        prompt.reset();
        view = nullptr;
    }
};

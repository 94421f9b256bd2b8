#pragma once
// A page of type `Page` hosted alone for a test: a fresh model, the page in a
// window of its own, the page driver and a curve recorder as the plot window.
#include "CurveRecorder.h"
#include "PageDriver.h"
#include "StartupModel.h"

#include <memory>
#include <utility>

template <typename Page> struct HostedPage {
    std::unique_ptr<sonalis::CSonalisApp> app;
    std::unique_ptr<PageDriver> driver;
    Page* page = nullptr;
    CurveRecorder curves;

    // `startupModel`: the rest of set and block as the program holds them once every
    // page has started; otherwise a bare model. `args` follow the model in the page's
    // constructor. False when the page's window did not become active.
    template <typename... Args> bool startPage(bool startupModel, Args&&... args) {
        driver.reset();
        app = std::make_unique<sonalis::CSonalisApp>();
        if (startupModel)
            LoadStartupModel(*app);
        curves = CurveRecorder{};
        app->SetCurveSink(&curves);
        page = new Page(*app, std::forward<Args>(args)...);
        driver = std::make_unique<PageDriver>(*app, page);
        return driver->host(page);
    }
    void stopPage() {
        driver.reset();
        app.reset();
    }
};

#pragma once
// Runs one target operation at a time off the GUI thread. The work runs on
// its own thread; when it has finished, `done` runs on the GUI thread, where
// results may touch widgets and the model's pages.
#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

class CTargetTask {
public:
    // `context` lives on the GUI thread; `done` runs there and is dropped with it.
    explicit CTargetTask(QObject* context) : context_(context) {}
    CTargetTask(const CTargetTask&) = delete;
    CTargetTask& operator=(const CTargetTask&) = delete;
    // Waits for work under way (the owner interrupts long exchanges first).
    ~CTargetTask() { Wait(); }

    // False (nothing started) while an operation runs.
    bool Start(std::function<void()> work, std::function<void()> done);
    // True from Start until `done` has run.
    bool Busy() const { return busy_; }
    // Blocks until the work has finished; `done` still follows on the GUI thread.
    void Wait();

private:
    QObject* context_;
    std::atomic<bool> busy_{false};
    std::thread thread_;
};

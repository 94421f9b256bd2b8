#include "pages/link/TargetTask.h"

#include "link/GuiThread.h"

#include <utility>

bool CTargetTask::Start(std::function<void()> work, std::function<void()> done) {
    if (busy_)
        return false;
    // The thread of the last operation has posted its completion and is gone or about to be.
    if (thread_.joinable())
        thread_.join();
    busy_ = true;
    thread_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        PostToGui(context_, [this, done = std::move(done)] {
            busy_ = false;
            if (done)
                done();
        });
    });
    return true;
}

void CTargetTask::Wait() {
    if (thread_.joinable())
        thread_.join();
}

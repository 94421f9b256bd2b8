#pragma once
// The live-update worker: while live mode is on it sends every change of the
// target block, with its digest, within a quarter of a second, then asks the
// target whether the set arrived intact.
#include "app/SonalisApp.h"
#include "comm/BlockProtocol.h"
#include "comm/TargetOperations.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace sonalis {

inline constexpr std::string_view kTextNoWorkerThread = "Couldn't create progressThread!";

class CLiveWorker {
public:
    struct Options {
        std::chrono::milliseconds period{250};        // pause between passes
        std::chrono::milliseconds receiptDelay{1000}; // between the send and the receipt request
    };
    // What one send looked like, for the owner's status display and for tests.
    struct Round {
        bool sent = false;
        // Another exchange held the line for send or receipt: nothing is
        // reported and the block goes out again in the next round.
        bool lineBusy = false;
        Receipt receipt = Receipt::NoAnswer;
        std::chrono::steady_clock::duration duration{};
    };
    // Gets kTextWrongSet once per send the target did not confirm. Runs on
    // the worker thread: a GUI must post it on, never block in it.
    using WrongSetHandler = std::function<void(std::string_view message)>;
    using RoundObserver = std::function<void(const Round& round)>;

    CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, WrongSetHandler onWrongSet);
    CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, WrongSetHandler onWrongSet, Options options,
                RoundObserver onRound = {});
    CLiveWorker(const CLiveWorker&) = delete;
    CLiveWorker& operator=(const CLiveWorker&) = delete;
    // Stops the worker; an exchange under way completes first. Not to be
    // called from the worker's own callbacks.
    ~CLiveWorker();

    void Stop();
    // False when the worker thread could not be created.
    bool started() const { return started_; }
    // Starts the next pass now instead of at the end of the pause (for
    // example right after live mode was switched on).
    void Wake();

private:
    void Run();
    // Waits up to `span`; true when asked to stop.
    bool WaitFor(std::chrono::milliseconds span);

    CSonalisApp& app_;
    ITransferEndpoint& endpoint_;
    WrongSetHandler onWrongSet_;
    Options options_;
    RoundObserver onRound_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool woken_ = false;
    std::thread thread_;
    bool started_ = true;
};

} // namespace sonalis

#pragma once
// The live-update worker: while live mode is on it sends every change of the
// target block, with its digest, then asks the target whether the set arrived
// intact. A set the target did not confirm stays pending and goes out again,
// with a growing pause, until the target confirms it or live mode is switched
// off. Between changes the worker sleeps: nothing wakes it but a change of the
// block, a switch of live mode or the pause of a pending set running out. A
// change goes out a quarter of a second after it was made, with every change
// made meanwhile.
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
        std::chrono::milliseconds period{250};         // from a change to its send; later changes join it
        std::chrono::milliseconds receiptDelay{1000};  // between the send and the receipt request
        std::chrono::milliseconds retryDelay{500};     // first pause before a pending set goes out again
        std::chrono::milliseconds retryMaxDelay{8000}; // the pause doubles up to this
    };
    // What one send looked like, for the owner's status display and for tests.
    struct Round {
        bool sent = false;
        // Another exchange held the line for send or receipt: nothing is
        // reported and the block goes out again after a short pause.
        bool lineBusy = false;
        bool retry = false; // a pending set sent again
        Receipt receipt = Receipt::NoAnswer;
        std::chrono::steady_clock::duration duration{};
    };
    // Gets kTextWrongSet when the target answered but did not confirm the
    // set, once until a set is confirmed again (tries in between are quiet).
    // Runs on the worker thread: a GUI must post it on, never block in it.
    using WrongSetHandler = std::function<void(std::string_view message)>;
    using RoundObserver = std::function<void(const Round& round)>;
    // Hears when the target stops or starts running what is shown: true while
    // a set is pending (not confirmed), false once confirmed or live mode is off.
    using PendingObserver = std::function<void(bool pending)>;

    CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, WrongSetHandler onWrongSet);
    CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, WrongSetHandler onWrongSet, Options options,
                RoundObserver onRound = {}, PendingObserver onPending = {});
    CLiveWorker(const CLiveWorker&) = delete;
    CLiveWorker& operator=(const CLiveWorker&) = delete;
    // Stops the worker; an exchange under way completes first. Not to be
    // called from the worker's own callbacks.
    ~CLiveWorker();

    void Stop();
    // False when the worker thread could not be created.
    bool started() const { return started_; }
    // Looks at the model now (the block's change mark already does this).
    void Wake();
    // Times the worker has looked at the model since it started, for the idle measurements.
    std::uint64_t passes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return passes_;
    }

private:
    // The endpoint as the worker's exchanges see it: a port that cannot be
    // opened is told to the user once per failed round, and not at all while
    // a pending set is tried again.
    class QuietEndpoint : public ITransferEndpoint {
    public:
        explicit QuietEndpoint(ITransferEndpoint& inner) : inner_(inner) {}
        std::string PortName() const override { return inner_.PortName(); }
        CSerial& Port() override { return inner_.Port(); }
        void AddLogLine(LogKind kind, const std::string& text) override { inner_.AddLogLine(kind, text); }
        void ShowCannotOpenPort() override;
        void LogCannotOpenPort() override { inner_.LogCannotOpenPort(); }
        TransferTimings Timings() const override { return inner_.Timings(); }

        bool quiet = false;
        int openFailures = 0; // in the present round

    private:
        ITransferEndpoint& inner_;
    };

    void Run();
    // One send and receipt of the block as it stands.
    Round SendRound(LiveMessage& message, bool retry);

    CSonalisApp& app_;
    QuietEndpoint endpoint_;
    WrongSetHandler onWrongSet_;
    Options options_;
    RoundObserver onRound_;
    PendingObserver onPending_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool woken_ = false;
    std::uint64_t passes_ = 0;
    std::thread thread_;
    bool started_ = true;
};

} // namespace sonalis

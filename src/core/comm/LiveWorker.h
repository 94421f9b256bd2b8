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
#include "comm/Endpoint.h"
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
        // Where the send, or else the receipt request, went wrong.
        LinkFault fault = LinkFault::None;
        std::int32_t openError = 0; // the port's error when it could not be opened
        std::chrono::steady_clock::duration duration{};
        // The receipt says only that the amplifier holds an intact set: after
        // a send that did not go through, that is an older one.
        bool confirmed() const { return sent && receipt == Receipt::Confirmed; }
    };
    // Gets what keeps the set from being confirmed: kTextWrongSet when the
    // target answered with another set, a link fault's text (LinkFaultText)
    // otherwise. Told when it changes, until a set is confirmed again; every
    // try also stands in the log. Runs on the worker thread: a GUI must post
    // it on, never block in it, and shows it as state, never as a question.
    using TroubleHandler = std::function<void(std::string_view message)>;
    using RoundObserver = std::function<void(const Round& round)>;
    // Hears when the target stops or starts running what is shown: true while
    // a set is pending (not confirmed), false once confirmed or live mode is off.
    using PendingObserver = std::function<void(bool pending)>;

    // What the worker owes the amplifier and what it has told; changed only
    // through its transitions.
    class State {
    public:
        explicit State(const Options& options) : options_(options), backoff_(options.retryDelay) {}
        bool pending() const { return pending_; }
        // Pending and its pause has run out.
        bool RetryDue(std::chrono::steady_clock::time_point now) const { return pending_ && now >= retryAt_; }
        std::chrono::steady_clock::time_point retryAt() const { return retryAt_; }
        // Confirmed, or live mode is off: nothing is owed any more. True when
        // the observer is to hear that the set is no longer pending.
        bool Settle();
        // Another exchange held the line: no failure, tried again after the first pause.
        void Defer(std::chrono::steady_clock::time_point now);
        // Not confirmed: pending, tried again after the returned pause, which
        // doubles up to the largest. `toldPending` is set when the observer
        // is to hear that a set is now pending.
        std::chrono::milliseconds Fail(std::chrono::steady_clock::time_point now, bool& toldPending);
        // True when `trouble` differs from what the owner heard last.
        bool News(const std::string& trouble);

    private:
        Options options_;
        bool pending_ = false;     // the block as it stands must go out again
        bool toldPending_ = false; // the observer heard that the target does not run it
        std::string told_;         // the trouble the owner heard last
        std::chrono::milliseconds backoff_;
        std::chrono::steady_clock::time_point retryAt_{};
    };

    CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, TroubleHandler onTrouble);
    CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, TroubleHandler onTrouble, Options options,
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
    void Run();
    // One send and receipt of the block as it stands.
    Round SendRound(LiveMessage& message, bool retry);
    // What keeps the round's set from being confirmed, in the user's words.
    std::string TroubleOf(const Round& round) const;

    CSonalisApp& app_;
    // The worker tells a port that cannot be opened as its trouble, in the log and to the owner.
    CBackgroundEndpoint endpoint_;
    TroubleHandler onTrouble_;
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

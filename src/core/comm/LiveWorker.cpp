#include "comm/LiveWorker.h"

#include <algorithm>
#include <memory>
#include <system_error>

namespace sonalis {

void CLiveWorker::QuietEndpoint::ShowCannotOpenPort() {
    // The send and the receipt request of one round both fail on a missing
    // port: one notice is enough, and tries of a pending set give none.
    if (openFailures++ > 0 || quiet)
        inner_.LogCannotOpenPort();
    else
        inner_.ShowCannotOpenPort();
}

CLiveWorker::CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, WrongSetHandler onWrongSet)
    : CLiveWorker(app, endpoint, std::move(onWrongSet), Options{}) {}

CLiveWorker::CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, WrongSetHandler onWrongSet,
                         Options options, RoundObserver onRound, PendingObserver onPending)
    : app_(app), endpoint_(endpoint), onWrongSet_(std::move(onWrongSet)), options_(options),
      onRound_(std::move(onRound)), onPending_(std::move(onPending)) {
    app_.SetChangeListener([this] { Wake(); });
    // Without a thread the program goes on without live updates; the owner
    // tells the user (the core never throws across components).
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        started_ = false;
    }
}

CLiveWorker::~CLiveWorker() {
    Stop();
}

void CLiveWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    app_.SetChangeListener({});
}

void CLiveWorker::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

CLiveWorker::Round CLiveWorker::SendRound(LiveMessage& message, bool retry) {
    const auto start = std::chrono::steady_clock::now();
    Round round;
    round.retry = retry;
    endpoint_.openFailures = 0;
    // The send's result is not examined: the receipt request that follows
    // fails or tells what the target holds.
    const ExchangeOutcome sent = SendLiveSetExchange(endpoint_, message);
    round.sent = sent == ExchangeOutcome::Done;
    round.lineBusy = sent == ExchangeOutcome::LineBusy;
    if (!round.lineBusy) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, options_.receiptDelay, [this] { return stop_; }))
            return round;
    }
    if (!round.lineBusy) {
        round.receipt = CheckLiveSetReceipt(endpoint_);
        round.lineBusy = round.receipt == Receipt::LineBusy;
    }
    round.duration = std::chrono::steady_clock::now() - start;
    return round;
}

void CLiveWorker::Run() {
    // Allocated once; the block and digest of one consistent state go in here.
    auto message = std::make_unique<LiveMessage>();
    bool pending = false;      // the block as it stands must go out again
    bool toldPending = false;  // the observer heard that the target does not run it
    bool wrongSetTold = false; // each kind of failure is told once until a set is confirmed
    bool portTold = false;
    std::chrono::milliseconds backoff = options_.retryDelay;
    std::chrono::steady_clock::time_point retryAt{};
    const auto tell = [&](bool now) {
        if (now == toldPending)
            return;
        toldPending = now;
        if (onPending_)
            onPending_(now);
    };
    // Confirmed, or live mode is off: nothing is owed to the target any more.
    const auto settle = [&] {
        pending = false;
        backoff = options_.retryDelay;
        wrongSetTold = portTold = false;
        tell(false);
    };
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto ready = [this] { return stop_ || woken_; };
            if (pending && app_.liveTransfer() == 1)
                wake_.wait_until(lock, retryAt, ready);
            else
                wake_.wait(lock, ready);
            if (stop_)
                return;
            woken_ = false;
            ++passes_;
        }
        if (app_.liveTransfer() != 1) {
            settle();
            continue;
        }
        const bool retry = pending && std::chrono::steady_clock::now() >= retryAt;
        if (retry) {
            app_.MarkChanged(); // the block as it stands now goes out again
        } else {
            // Changes that follow within the pause go out with this one: a
            // drag is one send of its latest block, not one per step.
            std::unique_lock<std::mutex> lock(mutex_);
            if (wake_.wait_for(lock, options_.period, [this] { return stop_; }))
                return;
            woken_ = false; // the changes of the pause are in this send
        }
        if (app_.liveTransfer() != 1) {
            settle();
            continue;
        }
        if (!app_.TakeLiveSnapshot(*message))
            continue;
        endpoint_.quiet = portTold;
        const Round round = SendRound(*message, pending);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_)
                return;
        }
        if (round.receipt == Receipt::Confirmed) {
            settle();
        } else if (round.lineBusy) {
            // A save, load or flash holds the line: that is no failure, and the
            // target may well run the block already. It goes out once the line is free.
            pending = true;
            retryAt = std::chrono::steady_clock::now() + options_.retryDelay;
        } else {
            if (endpoint_.openFailures > 0) {
                portTold = true; // the port's notice said it all
            } else {
                // The target answered something else, or nothing: it runs another set.
                if (!wrongSetTold && onWrongSet_)
                    onWrongSet_(kTextWrongSet);
                else
                    endpoint_.AddLogLine(LogKind::ERR, std::string(kTextWrongSet));
                wrongSetTold = true;
            }
            endpoint_.AddLogLine(LogKind::ST, "Live set not confirmed, next try in " +
                                                  std::to_string(backoff.count()) + " ms");
            pending = true;
            tell(true);
            retryAt = std::chrono::steady_clock::now() + backoff;
            backoff = std::min(backoff * 2, options_.retryMaxDelay);
        }
        if (onRound_)
            onRound_(round);
    }
}

} // namespace sonalis

#include "comm/LiveWorker.h"

#include <algorithm>
#include <memory>
#include <system_error>

namespace sonalis {

bool CLiveWorker::State::Settle() {
    pending_ = false;
    backoff_ = options_.retryDelay;
    told_.clear();
    const bool tell = toldPending_;
    toldPending_ = false;
    return tell;
}

void CLiveWorker::State::Defer(std::chrono::steady_clock::time_point now) {
    pending_ = true;
    retryAt_ = now + options_.retryDelay;
}

std::chrono::milliseconds CLiveWorker::State::Fail(std::chrono::steady_clock::time_point now,
                                                   bool& toldPending) {
    pending_ = true;
    toldPending = !toldPending_;
    toldPending_ = true;
    const std::chrono::milliseconds pause = backoff_;
    retryAt_ = now + pause;
    backoff_ = std::min(backoff_ * 2, options_.retryMaxDelay);
    return pause;
}

bool CLiveWorker::State::News(const std::string& trouble) {
    if (trouble == told_)
        return false;
    told_ = trouble;
    return true;
}

CLiveWorker::CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, TroubleHandler onTrouble)
    : CLiveWorker(app, endpoint, std::move(onTrouble), Options{}) {}

CLiveWorker::CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, TroubleHandler onTrouble,
                         Options options, RoundObserver onRound, PendingObserver onPending)
    : app_(app), endpoint_(endpoint, false), onTrouble_(std::move(onTrouble)), options_(options),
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
    endpoint_.openError = 0;
    LinkFault sendFault = LinkFault::None;
    const ExchangeOutcome sent = SendLiveSetExchange(endpoint_, message, &sendFault);
    round.sent = sent == ExchangeOutcome::Done;
    round.lineBusy = sent == ExchangeOutcome::LineBusy;
    round.fault = sendFault;
    round.openError = endpoint_.openError;
    // The receipt is asked for after a failed send too: it tells whether an
    // amplifier answers at all, though it cannot confirm this round's set.
    if (!round.lineBusy) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, options_.receiptDelay, [this] { return stop_; }))
            return round;
    }
    if (!round.lineBusy) {
        LinkFault receiptFault = LinkFault::None;
        round.receipt = CheckLiveSetReceipt(endpoint_, &receiptFault);
        round.lineBusy = round.receipt == Receipt::LineBusy;
        if (round.fault == LinkFault::None) {
            round.fault = receiptFault;
            round.openError = endpoint_.openError;
        }
    }
    round.duration = std::chrono::steady_clock::now() - start;
    return round;
}

std::string CLiveWorker::TroubleOf(const Round& round) const {
    if (round.sent && round.receipt == Receipt::WrongSet)
        return std::string(kTextWrongSet);
    // A send that failed without a fault of its own (an answer the protocol
    // took but the receipt refused) still reads as a wrong set.
    if (round.fault == LinkFault::None)
        return std::string(kTextWrongSet);
    return LinkFaultText(round.fault, endpoint_.PortName(), round.openError);
}

void CLiveWorker::Run() {
    // Allocated once; the block and digest of one consistent state go in here.
    auto message = std::make_unique<LiveMessage>();
    State state(options_);
    const auto settle = [&] {
        if (state.Settle() && onPending_)
            onPending_(false);
    };
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto ready = [this] { return stop_ || woken_; };
            if (state.pending() && app_.liveTransfer() == 1)
                wake_.wait_until(lock, state.retryAt(), ready);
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
        const bool retry = state.RetryDue(std::chrono::steady_clock::now());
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
        const Round round = SendRound(*message, state.pending());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_)
                return;
        }
        if (round.confirmed()) {
            settle();
        } else if (round.lineBusy) {
            // A save, load or flash holds the line: that is no failure, and the
            // target may well run the block already. It goes out once the line is free.
            state.Defer(std::chrono::steady_clock::now());
        } else {
            const std::string trouble = TroubleOf(round);
            endpoint_.AddLogLine(LogKind::ERR, trouble);
            if (state.News(trouble) && onTrouble_)
                onTrouble_(trouble);
            bool toldPending = false;
            const std::chrono::milliseconds pause = state.Fail(std::chrono::steady_clock::now(), toldPending);
            endpoint_.AddLogLine(LogKind::ST, "Live set not confirmed, next try in " +
                                                  std::to_string(pause.count()) + " ms");
            if (toldPending && onPending_)
                onPending_(true);
        }
        if (onRound_)
            onRound_(round);
    }
}

} // namespace sonalis

#include "comm/LiveWorker.h"

#include <memory>
#include <system_error>

namespace sonalis {

CLiveWorker::CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, WrongSetHandler onWrongSet)
    : CLiveWorker(app, endpoint, std::move(onWrongSet), Options{}) {}

CLiveWorker::CLiveWorker(CSonalisApp& app, ITransferEndpoint& endpoint, WrongSetHandler onWrongSet,
                         Options options, RoundObserver onRound)
    : app_(app), endpoint_(endpoint), onWrongSet_(std::move(onWrongSet)), options_(options),
      onRound_(std::move(onRound)) {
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
}

void CLiveWorker::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

bool CLiveWorker::WaitFor(std::chrono::milliseconds span) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, span, [this] { return stop_ || woken_; });
    woken_ = false;
    return stop_;
}

void CLiveWorker::Run() {
    // Allocated once; the block and digest of one consistent state go in here.
    auto message = std::make_unique<LiveMessage>();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_)
                return;
        }
        if (app_.TakeLiveSnapshot(*message)) {
            const auto start = std::chrono::steady_clock::now();
            Round round;
            // The send's result is not examined: the receipt request that
            // follows fails or tells what the target holds.
            const ExchangeOutcome sent = SendLiveSetExchange(endpoint_, *message);
            round.sent = sent == ExchangeOutcome::Done;
            round.lineBusy = sent == ExchangeOutcome::LineBusy;
            if (!round.lineBusy) {
                std::unique_lock<std::mutex> lock(mutex_);
                if (wake_.wait_for(lock, options_.receiptDelay, [this] { return stop_; }))
                    return;
            }
            if (!round.lineBusy) {
                round.receipt = CheckLiveSetReceipt(endpoint_);
                round.lineBusy = round.receipt == Receipt::LineBusy;
            }
            round.duration = std::chrono::steady_clock::now() - start;
            // A save, load or flash holds the line: that is no wrong set. The
            // block is marked again, so the next round sends it once the line is free.
            if (round.lineBusy)
                app_.MarkChanged();
            else if (round.receipt != Receipt::Confirmed && onWrongSet_)
                onWrongSet_(kTextWrongSet);
            if (onRound_)
                onRound_(round);
        }
        if (WaitFor(options_.period))
            return;
    }
}

} // namespace sonalis

#pragma once
// A transfer endpoint for owners without a window: the command-line tool and
// tests. Log lines and the port notice go to callbacks, which run on the
// exchange's thread and must not block.
#include "comm/BlockProtocol.h"

#include <functional>
#include <mutex>
#include <string>

namespace sonalis {

class CBasicEndpoint : public ITransferEndpoint {
public:
    using LogSink = std::function<void(LogKind kind, const std::string& text)>;
    using NoticeSink = std::function<void(std::string_view text)>;

    explicit CBasicEndpoint(std::string portName, LogSink log = {}, NoticeSink notice = {},
                            TransferTimings timings = {})
        : portName_(std::move(portName)), log_(std::move(log)), notice_(std::move(notice)),
          timings_(timings) {}

    std::string PortName() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return portName_;
    }
    void SetPortName(std::string name) {
        std::lock_guard<std::mutex> lock(mutex_);
        portName_ = std::move(name);
    }
    CSerial& Port() override { return port_; }
    void AddLogLine(LogKind kind, const std::string& text) override {
        if (log_)
            log_(kind, text);
    }
    void ShowCannotOpenPort() override {
        if (notice_)
            notice_(kCannotOpenPortText);
    }
    TransferTimings Timings() const override { return timings_; }

private:
    mutable std::mutex mutex_;
    std::string portName_;
    LogSink log_;
    NoticeSink notice_;
    TransferTimings timings_;
    CSerial port_;
};

// Another endpoint as an exchange in the background sees it (the live worker,
// the clip poller): a port that cannot be opened never interrupts the user
// with a notice; its error is kept for the owner to show as state, and the
// log hears of it when `logOpenFailures` is set.
class CBackgroundEndpoint : public ITransferEndpoint {
public:
    explicit CBackgroundEndpoint(ITransferEndpoint& inner, bool logOpenFailures)
        : inner_(inner), logOpenFailures_(logOpenFailures) {}
    std::string PortName() const override { return inner_.PortName(); }
    CSerial& Port() override { return inner_.Port(); }
    void AddLogLine(LogKind kind, const std::string& text) override { inner_.AddLogLine(kind, text); }
    void ShowCannotOpenPort() override { LogCannotOpenPort(); }
    void LogCannotOpenPort() override {
        openError = inner_.Port().LastError();
        if (logOpenFailures_)
            inner_.LogCannotOpenPort();
    }
    TransferTimings Timings() const override { return inner_.Timings(); }

    std::int32_t openError = 0; // of the last open that failed

private:
    ITransferEndpoint& inner_;
    bool logOpenFailures_;
};

} // namespace sonalis

#pragma once
// The "block changed" mark the live worker sends on. It reads and writes as
// the atomic byte it replaces, and tells one listener (the worker) each time
// it is raised, so the worker can sleep until there is something to send
// instead of looking every few hundred milliseconds.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace sonalis {

class ChangeFlag {
public:
    ChangeFlag() = default;
    ChangeFlag(const ChangeFlag&) = delete;
    ChangeFlag& operator=(const ChangeFlag&) = delete;

    ChangeFlag& operator=(std::uint8_t value) {
        store(value);
        return *this;
    }
    void store(std::uint8_t value) {
        value_.store(value);
        if (value != 0)
            Notify();
    }
    std::uint8_t load() const { return value_.load(); }
    operator std::uint8_t() const { return value_.load(); }

    // Any thread. The listener runs on the thread that raised the flag and must
    // return at once (it may run while the block lock is held).
    void SetListener(std::function<void()> listener) {
        std::lock_guard<std::mutex> lock(mutex_);
        listener_ = std::move(listener);
    }
    // Tells the listener without raising the flag (live mode was switched).
    void Notify() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (listener_)
            listener_();
    }

private:
    std::atomic<std::uint8_t> value_{0};
    std::mutex mutex_;
    std::function<void()> listener_;
};

} // namespace sonalis

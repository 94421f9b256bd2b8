#pragma once
// A serial port whose exchanges can be cut short. Reads with a long time-out
// (up to 10 s for an answer frame) wait in short slices, so once Interrupt()
// has been called every exchange on the port fails within a few tens of
// milliseconds: closing the program never waits for a silent line or for a
// software image that takes minutes at the real line rate.
#include "comm/Serial.h"

#include <atomic>

class CInterruptibleSerial : public sonalis::CSerial {
public:
    // Wait of one slice of a long read.
    static constexpr std::uint32_t kSliceMs = 50;

    // From now on opens fail and reads and writes return at once. Any thread.
    void Interrupt() { interrupted_ = true; }
    bool Interrupted() const { return interrupted_; }

    std::int32_t Open(const std::string& devicePath, std::uint32_t inputQueue, std::uint32_t outputQueue,
                      bool overlapped) override;
    std::int32_t Write(const void* data, std::uint32_t length, std::uint32_t* bytesWritten,
                       sonalis::SerialOverlapped* overlapped, std::uint32_t timeoutMs) override;
    std::int32_t Read(void* buffer, std::uint32_t length, std::uint32_t* bytesRead,
                      sonalis::SerialOverlapped* overlapped, std::uint32_t timeoutMs) override;

private:
    std::atomic<bool> interrupted_{false};
};

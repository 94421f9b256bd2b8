/*
 * Puts a check of one stop flag in front of the base port's open, write and read, and splits long
 * timed reads so that the flag is seen again between slices. Refused calls return ECANCELED;
 * otherwise the base port's result is passed on. Nothing clears the flag, so an interrupted port
 * object stays refused.
 */
#include "link/InterruptibleSerial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

using sonalis::SerialOverlapped;

std::int32_t CInterruptibleSerial::Open(const std::string& devicePath, std::uint32_t inputQueue,
                                        std::uint32_t outputQueue, bool overlapped) {
    if (interrupted_)
        return ECANCELED;
    return CSerial::Open(devicePath, inputQueue, outputQueue, overlapped);
}

std::int32_t CInterruptibleSerial::Write(const void* data, std::uint32_t length, std::uint32_t* bytesWritten,
                                         SerialOverlapped* overlapped, std::uint32_t timeoutMs) {
    // Checked only before the write starts; an interrupt during the base call does not cut it
    // short.
    if (interrupted_) {
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        return ECANCELED;
    }
    return CSerial::Write(data, length, bytesWritten, overlapped, timeoutMs);
}

std::int32_t CInterruptibleSerial::Read(void* buffer, std::uint32_t length, std::uint32_t* bytesRead,
                                        SerialOverlapped* overlapped, std::uint32_t timeoutMs) {
    std::uint32_t local = 0;
    // Gives the loop a running total even when the caller passes no counter.
    std::uint32_t& count = bytesRead != nullptr ? *bytesRead : local;
    count = 0;
    if (interrupted_)
        return ECANCELED;
    // Short and unlimited waits go to the port as they are.
    if (timeoutMs <= kSliceMs || timeoutMs == sonalis::kSerialInfinite)
        return CSerial::Read(buffer, length, &count, overlapped, timeoutMs);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (;;) {
        // With 120 ms the waits are about 50, 50 and 20; once nothing is left, one last read with
        // zero wait decides the result.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const auto slice = static_cast<std::uint32_t>(std::clamp<long long>(left, 0, kSliceMs));
        std::uint32_t got = 0;
        const std::int32_t rc = CSerial::Read(bytes + count, length - count, &got, overlapped, slice);
        count += got;
        // Reports the total over all slices, not the last slice's share.
        if (overlapped != nullptr)
            overlapped->bytesTransferred = count;
        // The bytes of a slice that timed out stay in the buffer; the next slice goes on behind them.
        if (rc != sonalis::kSerialTimeout || left <= 0)
            return rc;
        if (interrupted_)
            return ECANCELED;
    }
}

#pragma once
// One serial line of the machine, on POSIX termios and poll(). The class keeps
// the error codes and time-out rules that the block protocol is written
// against: every operation returns 0 or an error code, and a blocking-mode
// Read of n bytes succeeds only when all n bytes arrived within its time-out.
#include <cstdint>
#include <string>
#include <vector>

namespace sonalis {

// Error codes of the serial class. They are negative, so none can be taken for
// the platform's errno, which every other code is.
inline constexpr std::int32_t kSerialOk = 0;
inline constexpr std::int32_t kSerialBadCall =
    -1; // caller's record / finite time-out without overlapped mode
inline constexpr std::int32_t kSerialNotOpen = -2;         // port not open
inline constexpr std::int32_t kSerialAlreadyOpen = -3;     // Open on an open port
inline constexpr std::int32_t kSerialTimeout = -4;         // time-out elapsed, I/O abandoned
inline constexpr std::int32_t kSerialInvalidArgument = -5; // unknown read mode

// A time-out of this value waits without limit.
inline constexpr std::uint32_t kSerialInfinite = 0xFFFFFFFFu;

// A caller's record for an overlapped call. POSIX has no pending serial I/O
// that outlives the call, so a call given a record completes (or times out)
// before it returns and leaves its outcome here; `completed` tells the caller
// that nothing is left to wait for.
struct SerialOverlapped {
    std::uint32_t bytesTransferred = 0;
    bool completed = false;
};

enum class SerialParity : std::uint8_t { None, Odd, Even, Mark, Space };
// One and a half stop bits exist only with 5 data bits, as on the usual UARTs.
enum class StopBits : std::uint8_t { One, OneAndHalf, Two };
// Blocking: a Read of n bytes waits (up to its time-out) for all n.
enum class ReadMode : std::uint8_t { NonBlocking, Blocking };
// DtrOnRtsOff raises DTR and drops RTS after the settings; Keep leaves the modem lines.
enum class ModemLines : std::uint8_t { Keep, DtrOnRtsOff };

class CSerial {
public:
    CSerial() = default;
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;
    virtual ~CSerial();

    // Opens the device exclusively (no other process may share the line), raw
    // mode, non-blocking read mode. Queue sizes have no
    // termios twin: non-zero sizes are accepted and leave the kernel's queues as they are.
    virtual std::int32_t Open(const std::string& devicePath, std::uint32_t inputQueue = 0,
                              std::uint32_t outputQueue = 0, bool overlapped = false);
    virtual std::int32_t Close();
    // Values outside the enumerations are refused with EINVAL.
    virtual std::int32_t Configure(std::uint32_t baudRate, std::uint8_t dataBits, SerialParity parity,
                                   StopBits stopBits, ModemLines modemLines);
    // A value outside the enumeration is refused with kSerialInvalidArgument.
    virtual std::int32_t SetReadMode(ReadMode mode);

    virtual std::int32_t Write(const void* data, std::uint32_t length, std::uint32_t* bytesWritten,
                               SerialOverlapped* overlapped, std::uint32_t timeoutMs);
    // The count holds the bytes moved into the buffer, also when the call timed out.
    virtual std::int32_t Read(void* buffer, std::uint32_t length, std::uint32_t* bytesRead,
                              SerialOverlapped* overlapped, std::uint32_t timeoutMs);

    std::int32_t LastError() const { return lastError_; }
    bool IsOpen() const { return fd_ >= 0; }

private:
    std::int32_t Fail(std::int32_t code) { return lastError_ = code; }
    std::int32_t FailErrno();
    // Common start of Read and Write; returns 0 to go on.
    std::int32_t BeginIo(SerialOverlapped* overlapped, std::uint32_t timeoutMs);
    // Waits for `events` on the port until the deadline (-1: no limit); 0,
    // kSerialTimeout or an errno.
    std::int32_t WaitReady(short events, std::int64_t deadlineMs);

    std::int32_t lastError_ = 0;
    int fd_ = -1;
    bool overlapped_ = false;
    ReadMode readMode_ = ReadMode::NonBlocking;
};

// The serial devices of the machine that have a driver: ttyS* that are real
// UARTs, ttyUSB* and ttyACM*, by their device paths (devDir + "/" + name),
// in name order. `sysfsRoot` is the tty class directory, so tests can hand in a tree of their own.
std::vector<std::string> EnumerateComPorts(const std::string& sysfsRoot = "/sys/class/tty",
                                           const std::string& devDir = "/dev");

// What the user can do about an Open that failed with `code` on `devicePath`,
// for the failures they can mend themselves (no right to the device); empty otherwise.
std::string OpenFailureAdvice(std::int32_t code, const std::string& devicePath);

// The notice for an Open that failed with `code`: the device and the system's
// reason ("Cannot open /dev/ttyUSB0: Permission denied (add yourself to the
// dialout group)"); without a device, "Cannot open COM port!".
std::string OpenFailureText(std::int32_t code, const std::string& devicePath);
// The system's reason alone, to follow a colon ("the port is already open").
std::string OpenFailureReason(std::int32_t code);
// Open failures that mean the device node is not there (any more).
bool DeviceMissing(std::int32_t code);

} // namespace sonalis

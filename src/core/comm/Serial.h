#pragma once
// One serial line of the machine, on POSIX termios and poll(). The class keeps
// the error codes and time-out rules that the block protocol is written
// against: every operation returns 0 or an error code, and a blocking-mode
// Read of n bytes succeeds only when all n bytes arrived within its time-out.
#include <cstdint>
#include <string>
#include <vector>

struct termios;

namespace sonalis {

// Error codes of the serial class. Anything else is the platform's errno.
inline constexpr std::int32_t kSerialOk = 0;
inline constexpr std::int32_t kSerialBadCall = 1; // caller's record / finite time-out without overlapped mode
inline constexpr std::int32_t kSerialNotOpen = 6; // port not open
inline constexpr std::int32_t kSerialAlreadyOpen = 1247; // Open on an open port
inline constexpr std::int32_t kSerialTimeout = 1460;     // time-out elapsed, I/O abandoned
inline constexpr std::int32_t kSerialInvalidArgument = static_cast<std::int32_t>(0x80070057u); // unknown mode

// A time-out of this value waits without limit.
inline constexpr std::uint32_t kSerialInfinite = 0xFFFFFFFFu;

// Event bits for SetEventMask / WaitForEvent (the values the serial driver model uses).
inline constexpr std::uint32_t kEventRxChar = 0x0001;
inline constexpr std::uint32_t kEventRxFlag = 0x0002; // event character received
inline constexpr std::uint32_t kEventBreak = 0x0040;
inline constexpr std::uint32_t kEventError = 0x0080;
inline constexpr std::uint32_t kDefaultEventMask = 0x00C1; // character, break, line error

// A caller's record for an overlapped call. POSIX has no pending serial I/O
// that outlives the call, so a call given a record completes (or times out)
// before it returns and leaves its outcome here; `completed` tells the caller
// that nothing is left to wait for.
struct SerialOverlapped {
    std::uint32_t bytesTransferred = 0;
    bool completed = false;
};

class CSerial {
public:
    CSerial() = default;
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;
    virtual ~CSerial();

    // Opens the device exclusively (no other process may share the line), raw
    // mode, non-blocking read mode, default event mask. Queue sizes have no
    // termios twin: non-zero sizes are accepted and leave the kernel's queues as they are.
    virtual std::int32_t Open(const std::string& devicePath, std::uint32_t inputQueue = 0,
                              std::uint32_t outputQueue = 0, bool overlapped = false);
    virtual std::int32_t Close();
    // parity: 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits: 0 one, 1 one and a half, 2 two.
    // One and a half stop bits exist only with 5 data bits, as on the usual UARTs.
    virtual std::int32_t Configure(std::uint32_t baudRate, std::uint8_t dataBits, std::uint8_t parity,
                                   std::uint8_t stopBits, std::int32_t dtrOnRtsOff);
    // termios cannot signal a particular character, so the character is only
    // remembered; with addToMask the event bit is added to the mask as asked.
    virtual std::int32_t SetEventCharacter(std::uint8_t character, bool addToMask);
    virtual std::int32_t SetEventMask(std::uint32_t mask);
    // Waits for received characters (kEventRxChar) or a line error (kEventError),
    // as far as the mask asks for them; other events (the event character among
    // them) cannot be seen on a tty without taking the input off the line.
    virtual std::int32_t WaitForEvent(SerialOverlapped* overlapped, std::uint32_t timeoutMs);
    virtual std::int32_t SetHandshake(std::int32_t mode); // 0 off, 1 hardware, 2 software
    virtual std::int32_t SetReadMode(std::int32_t mode);  // 0 non-blocking, 1 blocking

    virtual std::int32_t GetBaudRate();
    virtual std::int32_t GetDataBits();
    virtual std::int32_t GetParity();
    virtual std::int32_t GetStopBits();
    virtual std::int32_t GetHandshake();
    virtual std::uint32_t GetEventMask();
    virtual std::uint8_t GetEventCharacter();

    virtual std::int32_t WriteString(const char* text, std::uint32_t* bytesWritten,
                                     SerialOverlapped* overlapped, std::uint32_t timeoutMs);
    virtual std::int32_t Write(const void* data, std::uint32_t length, std::uint32_t* bytesWritten,
                               SerialOverlapped* overlapped, std::uint32_t timeoutMs);
    // The count holds the bytes moved into the buffer, also when the call timed out.
    virtual std::int32_t Read(void* buffer, std::uint32_t length, std::uint32_t* bytesRead,
                              SerialOverlapped* overlapped, std::uint32_t timeoutMs);

    std::int32_t LastError() const { return lastError_; }
    std::uint32_t LastEvent() const { return lastEvent_; }
    bool IsOpen() const { return fd_ >= 0; }

private:
    std::int32_t Fail(std::int32_t code) { return lastError_ = code; }
    std::int32_t FailErrno();
    // Current line settings for the getters; false (last error set) when closed or failing.
    bool GetSettings(::termios& tio);
    // Common start of Read, Write and WaitForEvent; returns 0 to go on.
    std::int32_t BeginIo(SerialOverlapped* overlapped, std::uint32_t timeoutMs);
    // Waits for `events` on the port until the deadline (-1: no limit); 0,
    // kSerialTimeout or an errno. The events seen go to `revents` when given.
    std::int32_t WaitReady(short events, std::int64_t deadlineMs, short* revents = nullptr);

    std::int32_t lastError_ = 0;
    int fd_ = -1;
    std::uint32_t lastEvent_ = 0;
    std::uint32_t eventMask_ = 0;
    bool overlapped_ = false;
    std::int32_t readMode_ = 0;
    std::uint8_t eventCharacter_ = 0;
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

} // namespace sonalis

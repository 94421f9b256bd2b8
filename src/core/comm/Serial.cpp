/*
 * Drives a Linux tty through one non-blocking descriptor and does its own waiting, so a read or
 * write can end at a deadline. Open claims the device and puts it into raw mode, Configure then
 * sets speed, framing and modem lines, and Read and Write loop over the system calls, sleeping in
 * poll whenever the kernel queue has nothing to give or no room. Results are 0 for success, an
 * errno value or one of the kSerial codes, and lastError_ is cleared at the start of each public
 * operation. The free functions at the end find usable ports and turn these codes into text for
 * the user.
 */
#include "comm/Serial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sonalis {

namespace {

// The termios speed constants need not equal the numeric rate, so each rate is paired with its
// code.
struct BaudEntry {
    std::uint32_t rate;
    speed_t code;
};
// A rate outside this table makes Configure return EINVAL, so a new speed has to be added here
// first.
constexpr BaudEntry kBaudRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// The steady clock never jumps when the system time is set, so a running deadline keeps its
// length.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Turns a time-out into an absolute time, with -1 for no limit. At NowMs() 10000 a time-out of 800
// gives 10800; a time-out of 0 gives a deadline that is already reached, so WaitReady checks once
// without sleeping.
std::int64_t Deadline(std::uint32_t timeoutMs) {
    return timeoutMs == kSerialInfinite ? -1 : NowMs() + static_cast<std::int64_t>(timeoutMs);
}

} // namespace

CSerial::~CSerial() {
    Close();
}

// Must run straight after the failing call, before anything else can overwrite errno. EIO stands
// in for an errno of 0, which would otherwise read as success.
std::int32_t CSerial::FailErrno() {
    const int code = errno;
    return Fail(code != 0 ? code : EIO);
}

// The members are set only once both exclusive mode and the lock are held, so a failed open leaves
// the object closed and ready for another try.
std::int32_t CSerial::Open(const std::string& devicePath, std::uint32_t inputQueue, std::uint32_t outputQueue,
                           bool overlapped) {
    lastError_ = 0;
    if (fd_ >= 0)
        return Fail(kSerialAlreadyOpen);
    // The kernel sizes tty queues itself; there is nothing to set for these.
    (void)inputQueue;
    (void)outputQueue;

    // O_NOCTTY keeps the device from becoming the controlling terminal, O_NONBLOCK keeps the open
    // from waiting for a carrier and makes later reads and writes return EAGAIN, and O_CLOEXEC
    // keeps the descriptor out of programs started by this one.
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FailErrno();
    // Not shared: TIOCEXCL keeps other openers out of the tty (root excepted),
    // the lock keeps out every cooperating program, root included.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        // Saved first because close may change errno.
        const std::int32_t code = errno;
        ::close(fd);
        return Fail(code);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return Fail(EBUSY);
    }
    fd_ = fd;
    overlapped_ = overlapped;
    readMode_ = ReadMode::NonBlocking;

    // The device's default configuration: a raw line that ignores modem
    // control and takes input. Failures here leave the port usable.
    termios tio{};
    if (::tcgetattr(fd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        // With VMIN 1 an empty queue reads as EAGAIN (the descriptor is
        // non-blocking), so a read of 0 bytes can only mean a hang-up.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        (void)::tcsetattr(fd_, TCSANOW, &tio);
    }
    return lastError_;
}

std::int32_t CSerial::Close() {
    lastError_ = 0;
    if (fd_ >= 0) {
        // Exclusive mode is a property of the tty, not of our descriptor; drop
        // it so that the next opener is not refused while others hold the line.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        // Marks the port as closed; a second Close then does nothing, instead of closing a number
        // the system may have given to another file.
        fd_ = -1;
    }
    overlapped_ = false;
    return 0;
}

// All arguments are checked before tcsetattr, so a rejected value leaves the line as it was. The
// modem lines come last: if they fail, the new speed and framing are already in force.
std::int32_t CSerial::Configure(std::uint32_t baudRate, std::uint8_t dataBits, SerialParity parity,
                                StopBits stopBits, ModemLines modemLines) {
    lastError_ = 0;
    if (fd_ < 0)
        return Fail(kSerialNotOpen);
    // Starts from the current settings so that the raw mode set in Open is kept.
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return FailErrno();

    const auto baud = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                                   [&](const BaudEntry& e) { return e.rate == baudRate; });
    if (baud == std::end(kBaudRates))
        return Fail(EINVAL);
    tcflag_t size = 0;
    switch (dataBits) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return Fail(EINVAL);
    }
    tcflag_t parityBits = 0;
    switch (parity) {
    case SerialParity::None:
        break;
    case SerialParity::Odd:
        parityBits = PARENB | PARODD;
        break;
    case SerialParity::Even:
        parityBits = PARENB;
        break;
    // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
    // (space).
    case SerialParity::Mark:
        parityBits = PARENB | CMSPAR | PARODD;
        break;
    case SerialParity::Space:
        parityBits = PARENB | CMSPAR;
        break;
    default:
        return Fail(EINVAL);
    }
    bool twoStopBits = false;
    switch (stopBits) {
    case StopBits::One:
        break;
    case StopBits::OneAndHalf:
        if (dataBits != 5)
            return Fail(EINVAL);
        twoStopBits = true; // a 5-bit UART sends 1.5 stop bits for CSTOPB
        break;
    case StopBits::Two:
        twoStopBits = true;
        break;
    default:
        return Fail(EINVAL);
    }

    ::cfsetispeed(&tio, baud->code);
    ::cfsetospeed(&tio, baud->code);
    // The old framing bits are cleared first because CSIZE is a field of several bits and OR alone
    // would mix two sizes. Seven data bits, even parity and two stop bits add CS7, PARENB and
    // CSTOPB.
    tio.c_cflag = (tio.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB)) | size |
                  parityBits | (twoStopBits ? CSTOPB : 0);
    if (parity != SerialParity::None)
        tio.c_iflag |= INPCK;
    else
        tio.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
        return FailErrno();

    // These calls touch only the named bits; with another ModemLines value both lines stay as they
    // are.
    if (modemLines == ModemLines::DtrOnRtsOff) {
        int dtr = TIOCM_DTR;
        int rts = TIOCM_RTS;
        if (::ioctl(fd_, TIOCMBIS, &dtr) != 0 || ::ioctl(fd_, TIOCMBIC, &rts) != 0)
            return FailErrno();
    }
    return 0;
}

std::int32_t CSerial::SetReadMode(ReadMode mode) {
    lastError_ = 0;
    if (mode != ReadMode::NonBlocking && mode != ReadMode::Blocking)
        return Fail(kSerialInvalidArgument);
    if (fd_ < 0)
        return Fail(kSerialNotOpen);
    // The descriptor stays non-blocking; Read applies the mode itself.
    readMode_ = mode;
    return 0;
}

// The common gate of Read and Write. A record or a finite time-out is accepted only on a port
// opened as overlapped: without that, a time-out of 2500 returns kSerialBadCall before a byte
// moves.
std::int32_t CSerial::BeginIo(SerialOverlapped* overlapped, std::uint32_t timeoutMs) {
    if (fd_ < 0)
        return Fail(kSerialNotOpen);
    if (!overlapped_ && (overlapped != nullptr || timeoutMs != kSerialInfinite))
        return Fail(kSerialBadCall);
    if (overlapped != nullptr)
        *overlapped = SerialOverlapped{};
    return 0;
}

// Returns 0 when the caller should try its call again, kSerialTimeout, or an errno. As the
// deadline is absolute, a wait restarted after a signal does not grow longer.
std::int32_t CSerial::WaitReady(short events, std::int64_t deadlineMs) {
    for (;;) {
        int waitMs = -1;
        if (deadlineMs >= 0)
            waitMs = static_cast<int>(std::clamp<std::int64_t>(deadlineMs - NowMs(), 0, 1 << 30));
        pollfd pfd{fd_, events, 0};
        const int ready = ::poll(&pfd, 1, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (ready == 0)
            return kSerialTimeout;
        if (pfd.revents & POLLNVAL)
            return EBADF;
        // Hang-ups and errors are for the caller to judge (a read or write shows them).
        return 0;
    }
}

// Returns once the kernel has taken every byte, which may be before they have left on the wire. On
// a time-out or error the count still tells how many were taken.
std::int32_t CSerial::Write(const void* data, std::uint32_t length, std::uint32_t* bytesWritten,
                            SerialOverlapped* overlapped, std::uint32_t timeoutMs) {
    lastError_ = 0;
    std::uint32_t local = 0;
    std::uint32_t& count = bytesWritten != nullptr ? *bytesWritten : local;
    count = 0;
    if (const std::int32_t rc = BeginIo(overlapped, timeoutMs))
        return rc;

    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::int64_t deadline = Deadline(timeoutMs);
    std::int32_t rc = 0;
    while (count < length) {
        const ssize_t n = ::write(fd_, bytes + count, length - count);
        if (n > 0) {
            count += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN means the output queue is full, which is a reason to wait and not a failure.
        if (n < 0 && errno != EAGAIN) {
            rc = errno;
            break;
        }
        if ((rc = WaitReady(POLLOUT, deadline)) != 0)
            break;
    }
    // The work is finished before the call returns, even with a record, so the record is completed
    // here on success and failure alike.
    if (overlapped != nullptr)
        *overlapped = SerialOverlapped{count, true};
    return Fail(rc);
}

// In blocking mode this waits for the full length, and the deadline covers the whole read, not the
// gap between bytes: if 4101 are wanted and 133 arrive in time, the count is 133 and the result
// kSerialTimeout. In non-blocking mode it never waits, whatever the time-out.
std::int32_t CSerial::Read(void* buffer, std::uint32_t length, std::uint32_t* bytesRead,
                           SerialOverlapped* overlapped, std::uint32_t timeoutMs) {
    lastError_ = 0;
    std::uint32_t local = 0;
    std::uint32_t& count = bytesRead != nullptr ? *bytesRead : local;
    count = 0;
    if (const std::int32_t rc = BeginIo(overlapped, timeoutMs))
        return rc;

    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::int64_t deadline = Deadline(timeoutMs);
    std::int32_t rc = 0;
    while (count < length) {
        const ssize_t n = ::read(fd_, bytes + count, length - count);
        if (n > 0) {
            count += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n == 0) {
            // End of file on a tty: the other side hung up (device unplugged).
            rc = EIO;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            rc = errno;
            break;
        }
        // The result stays 0 even when nothing was read, so the caller must look at the count.
        if (readMode_ == ReadMode::NonBlocking)
            break; // non-blocking: what was there is all
        if ((rc = WaitReady(POLLIN, deadline)) != 0)
            break;
    }
    if (overlapped != nullptr)
        *overlapped = SerialOverlapped{count, true};
    return Fail(rc);
}

// Lists names made of a known prefix and digits that have a driver bound to them. An unreadable
// directory gives an empty list. The order is that of text, so ttyUSB10 comes before ttyUSB2.
std::vector<std::string> EnumerateComPorts(const std::string& sysfsRoot, const std::string& devDir) {
    namespace fs = std::filesystem;
    std::vector<std::string> ports;
    std::error_code ec;
    fs::directory_iterator it(sysfsRoot, ec);
    if (ec)
        return ports;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        std::string prefix;
        for (const char* p : {"ttyUSB", "ttyACM", "ttyS"})
            if (name.rfind(p, 0) == 0) {
                prefix = p;
                break;
            }
        // Drops unknown prefixes and a bare prefix; the digit check below then drops names such as
        // ttyS0x.
        if (prefix.empty() || name.size() == prefix.size())
            continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (!fs::exists(entry.path() / "device" / "driver", ec))
            continue;
        if (prefix == "ttyS") {
            // The 8250 driver registers placeholder ports; only those with a
            // detected UART type (non-zero) are real.
            std::ifstream typeFile(entry.path() / "type");
            // A type that cannot be read counts as 0, so the port is left out.
            int type = 0;
            if (!(typeFile >> type) || type == 0)
                continue;
        }
        ports.push_back(devDir + "/" + name);
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

// Empty for every code but the two permission errors, which the user can cure.
std::string OpenFailureAdvice(std::int32_t code, const std::string& devicePath) {
    if (code != EACCES && code != EPERM)
        return {};
    // Debian gives serial devices to the dialout group; membership takes effect at the next login.
    return "No permission to open " + devicePath +
           ": add your user to the dialout group (sudo adduser $USER dialout), then log out and in again";
}

std::string OpenFailureReason(std::int32_t code) {
    switch (code) {
    case kSerialAlreadyOpen:
        return "the port is already open";
    case kSerialTimeout:
        return "no answer in time";
    case kSerialInvalidArgument:
        return "the port refused the settings";
    case EACCES:
    case EPERM:
        return std::generic_category().message(code) + " (add yourself to the dialout group)";
    default:
        return std::generic_category().message(code);
    }
}

// True when the device node is absent or has no device behind it, as opposed to a port that is
// busy or forbidden.
bool DeviceMissing(std::int32_t code) {
    return code == ENOENT || code == ENODEV || code == ENXIO;
}

// Without a path there is no device to name, so the general text is used and the code is dropped.
std::string OpenFailureText(std::int32_t code, const std::string& devicePath) {
    if (devicePath.empty())
        return "Cannot open COM port!";
    return "Cannot open " + devicePath + ": " + OpenFailureReason(code);
}

} // namespace sonalis

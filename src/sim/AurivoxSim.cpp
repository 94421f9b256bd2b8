#include "AurivoxSim.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Md5.h"
#include "comm/BlockProtocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sonalis::sim {

namespace {

constexpr double kByteMs = 1000.0 / 11520.0; // 10 bits a byte at 115200 baud
// The tool never pauses this long inside a message; past it the sim takes the
// exchange as abandoned and announces itself again.
constexpr std::int64_t kAbandonMs = 1000;
// An announcement the tool took but did not follow up is repeated after this.
constexpr std::int64_t kReannounceMs = 1000;
constexpr std::int64_t kQuietAfterMissedEotMs = 3000;
// A pseudo-terminal gives no event when the tool reads the announcement, so
// while one waits unread the line is looked at this often: a quarter of the
// re-announce pause, so a taken announcement is still renewed on time.
constexpr std::int64_t kUnreadCheckMs = kReannounceMs / 4;
constexpr std::size_t kMaxKeptLiveMessages = 64;
constexpr std::uint8_t kWrongRequestByte = 'x';
// Ten characters and two zero bytes; all twelve go into the version answer.
constexpr char kDeviceName[12] = "AURIVOX-A8";

std::int64_t NowMs() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so the time-outs built on it
    // hold.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double NowMsFine() {
    using namespace std::chrono;
    // Fractions are kept because one byte takes less than a millisecond; whole milliseconds would
    // lose the pacing.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SleepUntilMs(double when) {
    const double left = when - NowMsFine();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
}

void PutLittleEndian32(std::uint8_t* p, std::uint32_t v) {
    // Shifting gives the same order on any host: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Length of a software image inside its padded frames: the image, its CRC
// (high byte first) and pad bytes to the end. Without a checksum (an image
// that fills its last frame) the trailing pad bytes are dropped.
ReceivedImage RecoverImage(const std::vector<std::uint8_t>& data, std::size_t frames) {
    ReceivedImage image;
    image.frames = frames;
    // Becomes one past the last byte that is not padding, or 0 when there is nothing but padding.
    std::size_t end = data.size();
    while (end > 0 && data[end - 1] == kPadByte)
        --end;
    // CRC of every prefix, computed once.
    std::vector<std::uint16_t> prefixCrc(data.size() + 1);
    // prefixCrc[n] covers the first n bytes, so testing a length below costs one lookup and not a
    // new pass over the data.
    prefixCrc[0] = kCrc16Initial;
    for (std::size_t i = 0; i < data.size(); ++i)
        prefixCrc[i + 1] = UpdateCrc16(prefixCrc[i], data[i]);
    // Candidates start two bytes before the trailing pad; the first whose
    // checksum matches is taken, as later ones would read pad bytes as a checksum.
    if (data.size() >= 2) {
        // Take three image bytes, a two-byte checksum and three pad bytes: end is 5 and the first
        // length tried is 3, which matches. If the checksum's low byte equals the pad byte, end is
        // 4, so length 2 is tried first and 3 after it.
        for (std::size_t length = end >= 2 ? end - 2 : 0; length + 2 <= data.size(); ++length) {
            const auto received = static_cast<std::uint16_t>((data[length] << 8) | data[length + 1]);
            if (received == prefixCrc[length]) {
                image.bytes.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
                image.checksumVerified = true;
                return image;
            }
        }
    }
    image.bytes.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(end));
    return image;
}

} // namespace

TargetBlock FactoryBlock() {
    const auto sets = StartupSets(0);
    BilinearGenerator bilinear;
    return BuildTargetBlock(sets[0], bilinear);
}

// The versions are read from options_ because the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so options_ must be declared ahead of them.
CAurivoxSim::CAurivoxSim(SimOptions options)
    : options_(std::move(options)), hardwareVersion_(options_.hardwareVersion),
      softwareVersion_(options_.softwareVersion) {
    const TargetBlock factory = FactoryBlock();
    // LoadSlots replaces all slots or none, so a missing or unfit file leaves these factory sets
    // in place.
    slots_.fill(factory);
    if (!options_.slotFile.empty())
        LoadSlots(options_.slotFile);
    // Powered up, the amplifier runs its Default Set until a live set arrives.
    runningSet_ = slots_[0];
}

CAurivoxSim::~CAurivoxSim() {
    // The thread uses this object's members and has to be joined before they go; destroying a
    // joinable std::thread would also end the program.
    Stop();
}

bool CAurivoxSim::Start(std::string* error) {
    auto fail = [&](const char* what) {
        if (error != nullptr)
            *error = std::string(what) + ": " + std::strerror(errno);
        CloseTerminal();
        return false;
    };
    if (thread_.joinable())
        return true;
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0)
        return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail("grantpt");
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0)
        return fail("ptsname");
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0)
        return fail("open terminal");
    // Raw from the start, so nothing the target sends before the tool's
    // first open is echoed or cooked.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe");
    // The tool reading the terminal is the one thing poll() on the master does
    // not report; the file's access events do. Without them the line is looked
    // at every kUnreadCheckMs while an announcement waits.
    readWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (readWatch_ >= 0 && ::inotify_add_watch(readWatch_, slavePath_.c_str(), IN_ACCESS) < 0) {
        ::close(readWatch_);
        readWatch_ = -1;
    }
    if (!options_.linkPath.empty()) {
        ::unlink(options_.linkPath.c_str());
        if (::symlink(slavePath_.c_str(), options_.linkPath.c_str()) != 0)
            return fail("symlink");
    }
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void CAurivoxSim::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        Wake();
        thread_.join();
    }
    CloseTerminal();
}

void CAurivoxSim::CloseTerminal() {
    if (!options_.linkPath.empty() && !slavePath_.empty())
        ::unlink(options_.linkPath.c_str());
    for (int* fd : {&slave_, &master_, &wakePipe_[0], &wakePipe_[1], &readWatch_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

std::string CAurivoxSim::PortPath() const {
    return options_.linkPath.empty() ? slavePath_ : options_.linkPath;
}

// ---- API state -------------------------------------------------------------------

void CAurivoxSim::InjectFault(Fault fault, int count, int frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    faults_[fault] = count;
    if (fault == Fault::NakFrame)
        nakFrameNumber_ = frame;
    // A fault of the announcement also applies to the one already waiting on
    // the line; the target's thread takes that back before this returns.
    if ((fault == Fault::Silence || fault == Fault::WrongRequestByte) && thread_.joinable()) {
        renewRequested_ = true;
        Wake();
        renewed_.wait_for(lock, std::chrono::seconds(2), [this] { return !renewRequested_; });
    }
}

void CAurivoxSim::ClearFaults() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        faults_.clear();
    }
    // A silenced target speaks again at once, not at its next look at the line.
    Wake();
}

void CAurivoxSim::Wake() {
    if (wakePipe_[1] < 0)
        return;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &wake, 1);
}

void CAurivoxSim::Drain(int fd) {
    alignas(inotify_event) char drained[512];
    while (::read(fd, drained, sizeof drained) > 0) {
    }
}

int CAurivoxSim::IdleTimeoutMs(std::int64_t now) const {
    if (link_ == Link::Dead)
        return -1; // only a stop or an API call can change anything
    std::int64_t wait = -1;
    auto until = [&](std::int64_t deadline) {
        const std::int64_t left = std::max<std::int64_t>(deadline - now + 1, 1);
        wait = wait < 0 ? left : std::min(wait, left);
    };
    if (link_ == Link::InSession || !input_.empty())
        until(lastInputMs_ + kAbandonMs);
    if (link_ == Link::Waiting) {
        const bool queued = SlaveQueued() > 0;
        if (quietUntilMs_ > now)
            until(quietUntilMs_);
        else if (!announced_ && !queued && FaultCount(Fault::Silence) == 0)
            return 0;              // an announcement is due now
        if (announced_ && !queued) // taken: renewed after the pause unless the tool follows up
            until(queueEmptySinceMs_ >= 0 ? queueEmptySinceMs_ + kReannounceMs : now);
        else if (queued && readWatch_ < 0)
            until(now + kUnreadCheckMs);
    }
    return static_cast<int>(wait);
}

// Uses up one occurrence: a count of 2 gives true twice, then false. It locks mutex_ itself, so
// code that already holds the lock works on faults_ directly. FaultCount looks without using
// anything up.
bool CAurivoxSim::TakeFault(Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = faults_.find(fault);
    if (it == faults_.end() || it->second <= 0)
        return false;
    if (--it->second == 0)
        faults_.erase(it);
    return true;
}

int CAurivoxSim::FaultCount(Fault fault) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = faults_.find(fault);
    return it == faults_.end() ? 0 : it->second;
}

void CAurivoxSim::SetClipFlags(const ClipStatus& flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    clipOverride_ = flags;
}

void CAurivoxSim::FollowSetClipFlags() {
    std::lock_guard<std::mutex> lock(mutex_);
    clipOverride_.reset();
}

ClipStatus CAurivoxSim::ClipFlags() const {
    // A copy is taken so the calculation can run without the lock. Flags set by SetClipFlags win
    // over it until FollowSetClipFlags.
    TargetBlock running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (clipOverride_)
            return *clipOverride_;
        running = runningSet_;
    }
    // Worked out per request, outside the lock: the poll comes once a second
    // at most, and the live path stays as fast as the line.
    return ClipFlagsOfBlock(running, options_.testTone);
}

void CAurivoxSim::SetVersions(std::uint32_t hardware, std::uint32_t software) {
    std::lock_guard<std::mutex> lock(mutex_);
    hardwareVersion_ = hardware;
    softwareVersion_ = software;
}

void CAurivoxSim::SetSlot(int slot, const TargetBlock& block) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A slot number out of range is ignored here, while Slot throws std::out_of_range for it.
    // Neither the running set nor the slot file changes.
    if (slot >= 0 && slot < kSlotCount)
        slots_[static_cast<std::size_t>(slot)] = block;
}

TargetBlock CAurivoxSim::Slot(int slot) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.at(static_cast<std::size_t>(slot));
}

std::optional<TargetBlock> CAurivoxSim::LiveSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Empty until the first live message. A set with a wrong digest is returned too; LiveSetIntact
    // tells the two apart.
    return liveSet_;
}

bool CAurivoxSim::LiveSetIntact() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return liveIntact_;
}

std::optional<ReceivedImage> CAurivoxSim::LastImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return image_;
}

SimCounters CAurivoxSim::Counters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

std::vector<LiveMessage> CAurivoxSim::LiveMessages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return liveMessages_;
}

bool CAurivoxSim::SaveSlots(const std::string& path) const {
    std::array<TargetBlock, kSlotCount> copy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock and written without it, so a slow disk does not hold up the line.
        copy = slots_;
    }
    // Written beside the target and renamed, so a crash never leaves half a file.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(copy.data()), sizeof copy);
        // Flushing here shows a write error before the rename, so the old file stays in place.
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool CAurivoxSim::LoadSlots(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::array<TargetBlock, kSlotCount> copy;
    in.read(reinterpret_cast<char*>(copy.data()), sizeof copy);
    // The size must match exactly: a short file fails the count, and one with even a single byte
    // more fails the peek.
    if (in.gcount() != static_cast<std::streamsize>(sizeof copy) ||
        in.peek() != std::char_traits<char>::eof())
        return false;
    for (const TargetBlock& block : copy)
        if (block.blockSize != kTargetBlockSize)
            return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Reached only after every block has passed, so a refused file changes no slot.
    slots_ = copy;
    return true;
}

// ---- the line ---------------------------------------------------------------------

std::size_t CAurivoxSim::SlaveQueued() const {
    // Counts the bytes sent to the tool that it has not read yet. A closed line or a failed call
    // counts as 0.
    int queued = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &queued) != 0)
        return 0;
    return static_cast<std::size_t>(queued);
}

bool CAurivoxSim::WriteLine(const std::uint8_t* data, std::size_t size) {
    // Paced output goes out in small pieces, each at the time the line would
    // have finished the one before.
    const std::size_t piece = options_.paceLineRate ? 32 : size;
    std::size_t done = 0;
    // The two seconds are for the whole call, not for each piece.
    const std::int64_t giveUp = NowMs() + 2000;
    while (done < size && !stop_) {
        const std::size_t chunk = std::min(piece, size - done);
        if (options_.paceLineRate) {
            // An idle line starts now, a busy one when its last piece is through. If it was free
            // at 100 and it is now 103, the piece goes out at 103 and 32 bytes keep the line busy
            // until about 105.8.
            outboundFreeMs_ = std::max(outboundFreeMs_, NowMsFine());
            SleepUntilMs(outboundFreeMs_);
        }
        const ssize_t n = ::write(master_, data + done, chunk);
        if (n > 0) {
            // write may take less than the chunk, so both the offset and the line time go by what
            // it took.
            done += static_cast<std::size_t>(n);
            if (options_.paceLineRate)
                outboundFreeMs_ += static_cast<double>(n) * kByteMs;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if ((n < 0 && errno != EAGAIN) || NowMs() > giveUp)
            return false;
        // Waits at most 5 ms, so that stop_ and the deadline are looked at again soon.
        pollfd pfd{master_, POLLOUT, 0};
        ::poll(&pfd, 1, 5);
    }
    return done == size;
}

void CAurivoxSim::WaitInboundLine() {
    // A pseudo-terminal delivers at once; waiting here puts the answer at the time a real line
    // would have carried the last input byte.
    if (options_.paceLineRate)
        SleepUntilMs(inboundDoneMs_);
}

void CAurivoxSim::Announce() {
    // Silence is looked at but not used up, so it lasts until it is cleared. announced_ stays
    // false on this path, and Run tries again on its next round.
    if (FaultCount(Fault::Silence) > 0 || NowMs() < quietUntilMs_)
        return;
    const bool wrong = TakeFault(Fault::WrongRequestByte);
    WriteByte(wrong ? kWrongRequestByte : kRequestByte);
    announced_ = true;
    // Run replaces a wrong byte as soon as the tool has read it, without waiting for
    // kReannounceMs.
    announcedFault_ = wrong;
    queueEmptySinceMs_ = -1;
}

void CAurivoxSim::RenewAnnouncement() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!renewRequested_)
            return;
    }
    // Only an announcement the tool has not read yet can be taken back. During a session the queue
    // holds answers, which must stay.
    if (link_ == Link::Waiting && announced_ && SlaveQueued() > 0) {
        ::tcflush(slave_, TCIFLUSH);
        announced_ = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared after the flush, so when InjectFault sees it the old byte is gone.
        renewRequested_ = false;
    }
    renewed_.notify_all();
}

void CAurivoxSim::Abort() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.exchangesAborted;
    }
    // What the abandoned exchange left for the tool is stale for the next one.
    ::tcflush(slave_, TCIFLUSH);
    // Type 0 means that no message has begun; the next data frame then starts a new one.
    message_ = Message{};
    input_.clear();
    link_ = Link::Waiting;
    announced_ = false;
}

void CAurivoxSim::Run() {
    lastInputMs_ = NowMs();
    while (!stop_) {
        pollfd fds[3] = {{master_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}, {readWatch_, POLLIN, 0}};
        // Sleeps until the tool writes or reads, the API wakes the thread or the
        // next protocol deadline comes; a closed descriptor is -1, which poll skips.
        const int ready = ::poll(fds, 3, IdleTimeoutMs(NowMs()));
        if (stop_)
            break;
        for (int i = 1; i < 3 && ready > 0; ++i)
            if (fds[i].revents & POLLIN)
                Drain(fds[i].fd);
        RenewAnnouncement();
        if (link_ == Link::Dead)
            continue;
        const std::int64_t now = NowMs();
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            std::uint8_t chunk[8192];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n > 0) {
                if (FaultCount(Fault::Silence) == 0) {
                    input_.insert(input_.end(), chunk, chunk + n);
                    inboundDoneMs_ = std::max(inboundDoneMs_, NowMsFine()) + static_cast<double>(n) * kByteMs;
                }
                lastInputMs_ = now;
                HandleInput();
                continue;
            }
        }
        if ((link_ == Link::InSession || !input_.empty()) && now - lastInputMs_ > kAbandonMs)
            Abort();
        if (link_ == Link::Waiting) {
            // Keep one announcement waiting for the tool. One it took without
            // following up (or a wrong byte) is replaced once the queue is empty.
            const std::size_t queued = SlaveQueued();
            if (!announced_) {
                if (queued == 0)
                    Announce();
            } else if (queued == 0) {
                if (queueEmptySinceMs_ < 0)
                    queueEmptySinceMs_ = now;
                if (announcedFault_ || now - queueEmptySinceMs_ > kReannounceMs)
                    Announce();
            } else {
                queueEmptySinceMs_ = -1;
            }
        }
    }
}

void CAurivoxSim::HandleInput() {
    while (!input_.empty() && link_ != Link::Dead) {
        const std::uint8_t first = input_.front();
        // Tested only where a frame could start. The same value inside a frame is data, because
        // frames are removed whole.
        if (first == kEotByte) {
            input_.erase(input_.begin());
            HandleEot();
            continue;
        }
        const std::size_t n = FrameDataSize(first);
        if (n == 0) {
            input_.erase(input_.begin()); // stray byte between frames
            continue;
        }
        // The bytes stay in input_, and the next read tries again from the same start byte.
        if (input_.size() < n + kFrameOverhead)
            return; // rest of the frame still on its way
        link_ = Link::InSession;
        announced_ = false;
        HandleFrame(input_.data(), n + kFrameOverhead);
        if (link_ == Link::Dead)
            return;
        // Erased only after HandleFrame, which reads the frame directly out of input_.
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n + kFrameOverhead));
    }
}

// One complete frame; a damaged one is refused whole and the line goes on after it.
void CAurivoxSim::HandleFrame(const std::uint8_t* raw, std::size_t size) {
    auto frame = std::make_unique<DecodedFrame>();
    const bool intact = ParseFrame(raw, size, *frame);
    WaitInboundLine();
    // Takes mutex_ for the faults and the counter, so it must not be called with the lock held.
    // NAKs to requests are sent by HandleRequest directly and are not counted in framesNakked.
    auto answer = [&](std::uint8_t byte) {
        if (TakeFault(Fault::GarbageBeforeAck))
            WriteByte(0x55);
        WriteByte(byte);
        if (byte == kNakByte) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counters_.framesNakked;
        }
    };
    if (!intact) {
        answer(kNakByte);
        return;
    }
    if (frame->type == kFrame2k) {
        HandleRequest(*frame);
        return;
    }
    Message& m = message_;
    // The first data frame fixes the type for the whole message, and its block number has to be 1.
    if (m.type == 0)
        m = Message{frame->type, 1, 0, {}};
    if (frame->type != m.type) {
        answer(kNakByte);
        return;
    }
    // After blocks 1 and 2, another block 2 means the tool missed the ACK: it is acknowledged
    // again but not stored twice. Requiring a stored frame keeps block 0 at the very start from
    // passing as a repeat.
    if (frame->blockNumber == static_cast<std::uint8_t>(m.nextBlock - 1) && m.frames > 0) {
        answer(kAckByte); // a repeat of the frame just taken
        return;
    }
    if (frame->blockNumber != m.nextBlock) {
        answer(kNakByte);
        return;
    }
    bool nak = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = faults_.find(Fault::NakFrame);
        // Frames count from 1: with number 3 the fault strikes when two frames are stored. It is
        // erased at once, so the repeated frame is taken.
        if (it != faults_.end() && nakFrameNumber_ == static_cast<int>(m.frames + 1)) {
            nak = true;
            faults_.erase(it);
        }
    }
    if (nak) {
        answer(kNakByte);
        return;
    }
    m.data.insert(m.data.end(), frame->data.begin(), frame->data.begin() + frame->dataLength);
    ++m.frames;
    ++m.nextBlock;
    answer(kAckByte);
    return;
}

void CAurivoxSim::HandleRequest(const DecodedFrame& frame) {
    // All pending refusals go out for this one request, ahead of its real answer: a count of 3
    // sends three NAKs.
    while (TakeFault(Fault::NakRequest))
        WriteByte(kNakByte);
    // No value means an unknown request or a slot out of range, which gets a NAK and no frame.
    auto data = BuildAnswer(frame);
    if (!data) {
        WriteByte(kNakByte);
        return;
    }
    WriteByte(kAckByte);
    SendAnswerFrame(std::move(*data));
}

std::optional<std::vector<std::uint8_t>> CAurivoxSim::BuildAnswer(const DecodedFrame& request) {
    std::vector<std::uint8_t> data(kMaxFrameData, kPadByte);
    // Worked out before the lock is taken, because ClipFlags locks the same mutex.
    const ClipStatus clip = request.data[0] == kRequestClipStatus ? ClipFlags() : ClipStatus{};
    std::lock_guard<std::mutex> lock(mutex_);
    switch (request.data[0]) {
    case kRequestLoadSet: {
        const std::uint8_t slot = request.data[1];
        if (slot >= kSlotCount)
            return std::nullopt;
        const TargetBlock& block = slots_[slot];
        std::memcpy(data.data(), &block, sizeof block);
        std::fill(data.begin() + kTargetBlockSize, data.begin() + kLoadAnswerDigestOffset, std::uint8_t{0});
        data[kTargetBlockSize] = slot; // slot number and a used flag ahead of the digest
        data[kTargetBlockSize + 1] = 1;
        Digest digest = Md5(&block, sizeof block);
        auto it = faults_.find(Fault::DigestMismatchOnLoad);
        if (it != faults_.end()) {
            // Flipping all bits of one byte makes the digest differ from the true one in every
            // case.
            digest[0] ^= 0xFF;
            if (--it->second <= 0)
                faults_.erase(it);
        }
        std::memcpy(data.data() + kLoadAnswerDigestOffset, digest.data(), digest.size());
        break;
    }
    case kRequestVersion:
        // Zeroed first so that gaps between the name and the versions read as zero; the rest of
        // the frame keeps its pad bytes.
        std::fill(data.begin(), data.begin() + 36, std::uint8_t{0});
        std::memcpy(data.data(), kDeviceName, sizeof kDeviceName);
        PutLittleEndian32(data.data() + kVersionHardwareOffset, hardwareVersion_);
        PutLittleEndian32(data.data() + kVersionSoftwareOffset, softwareVersion_);
        break;
    case kRequestClipStatus:
        std::memcpy(data.data(), clip.data(), clip.size());
        break;
    case kRequestReceipt: {
        // Confirms the last live set only if its digest matched; before any live set the answer is
        // zero bytes.
        bool confirmed = liveSet_.has_value() && liveIntact_;
        auto it = faults_.find(Fault::WrongReceipt);
        if (it != faults_.end()) {
            confirmed = false;
            if (--it->second <= 0)
                faults_.erase(it);
        }
        std::fill(data.begin(), data.begin() + kReceiptSize, confirmed ? kReceiptConfirmed : std::uint8_t{0});
        break;
    }
    default:
        return std::nullopt;
    }
    ++counters_.requestsAnswered;
    return data;
}

void CAurivoxSim::SendAnswerFrame(std::vector<std::uint8_t> data) {
    std::array<std::uint8_t, kMaxFrameSize> frame{};
    BuildFrame(kFrame4k, 1, data.data(), frame.data());
    // The damage is done after BuildFrame, which would otherwise compute a checksum that fits it.
    if (TakeFault(Fault::CorruptAnswerCrc))
        frame[kMaxFrameSize - 1] ^= 0x5A;
    // A byte never equals its own complement, so this copy is bound to fail the check.
    if (TakeFault(Fault::CorruptAnswerComplement))
        frame[2] = frame[1];
    if (TakeFault(Fault::DropLine)) {
        // Half a frame, then the device is gone, as when a USB adapter is pulled.
        WriteLine(frame.data(), kMaxFrameSize / 2);
        ::close(slave_);
        ::close(master_);
        // With -1, poll skips the line and CloseTerminal does not close the descriptors again.
        slave_ = master_ = -1;
        link_ = Link::Dead;
        return;
    }
    // The short answer starts like a kFrame4k frame but stops after the length of a kFrame2k one.
    const std::size_t length =
        TakeFault(Fault::ShortAnswer) ? FrameDataSize(kFrame2k) + kFrameOverhead : frame.size();
    WriteLine(frame.data(), length);
}

void CAurivoxSim::HandleEot() {
    WaitInboundLine();
    // The message is taken before the ACK, so whoever sees the ACK also sees its effect.
    if (message_.type != 0 && message_.frames > 0)
        Deliver(message_);
    // An EOT with no frames before it delivers nothing but is acknowledged all the same.
    message_ = Message{};
    link_ = Link::Waiting;
    announced_ = false; // the next announcement follows once the tool has taken the ACK
    // The message has been delivered by now; this fault holds back only the answer.
    if (TakeFault(Fault::NoDisconnectAnswer)) {
        // A target that misses the EOT stays quiet past the tool's answer time-out.
        quietUntilMs_ = NowMs() + kQuietAfterMissedEotMs;
        return;
    }
    WriteByte(kAckByte);
}

void CAurivoxSim::Deliver(const Message& message) {
    if (message.type == kFrame4k && message.data.size() >= kLiveMessageSize) {
        TargetBlock block;
        std::memcpy(&block, message.data.data(), sizeof block);
        const Digest digest = Md5(&block, sizeof block);
        const bool intact =
            std::memcmp(digest.data(), message.data.data() + kTargetBlockSize, kDigestSize) == 0;
        LiveMessage raw;
        std::memcpy(raw.data(), message.data.data(), raw.size());
        std::lock_guard<std::mutex> lock(mutex_);
        liveSet_ = block;
        liveIntact_ = intact;
        if (intact)
            runningSet_ = block; // a damaged set is not taken into the signal path
        ++counters_.liveSetsReceived;
        if (intact)
            ++counters_.liveSetsIntact;
        if (liveMessages_.size() == kMaxKeptLiveMessages)
            liveMessages_.erase(liveMessages_.begin());
        liveMessages_.push_back(raw);
        return;
    }
    if (message.type == kFrame128 && message.data.size() >= kSaveMessageSize &&
        message.data[0] == kCommandSaveSet) {
        const std::uint8_t slot = message.data[1];
        bool saved = false;
        const bool forget = TakeFault(Fault::ForgetSave);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The command names the set by its digest; only the set it means is stored.
            if (!forget && slot < kSlotCount && liveSet_ && liveIntact_) {
                const Digest digest = Md5(&*liveSet_, sizeof *liveSet_);
                if (std::memcmp(digest.data(), message.data.data() + 2, kDigestSize) == 0) {
                    slots_[slot] = *liveSet_;
                    saved = true;
                }
            }
            ++(saved ? counters_.savesAccepted : counters_.savesRejected);
        }
        if (saved && !options_.slotFile.empty())
            SaveSlots(options_.slotFile);
        return;
    }
    if (message.type == kFrame1k) {
        ReceivedImage image = RecoverImage(message.data, message.frames);
        std::lock_guard<std::mutex> lock(mutex_);
        image_ = std::move(image);
    }
}

} // namespace sonalis::sim

#pragma once
// An emulated Aurivox amplifier on a pseudo-terminal. It speaks the target
// side of the block protocol: announces itself with "C", takes numbered
// frames, answers requests with 4096-byte frames and acknowledges EOT. It
// keeps the live set and six RAM slots, answers version, clip-status and
// receipt requests, takes software images, and injects faults on demand.
// Its clip flags follow the set it runs (ClipModel.h).
#include "ClipModel.h"
#include "app/SonalisApp.h"
#include "app/TargetBlock.h"
#include "comm/TargetOperations.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sonalis::sim {

struct SimOptions {
    // Emulate the real line rate (115200 baud 8N1: 11520 bytes a second) in both directions.
    bool paceLineRate = false;
    // When set, a symbolic link to the pseudo-terminal is made here (and removed on stop).
    std::string linkPath;
    // When set, the RAM slots are read from this file at start and written after every save.
    std::string slotFile;
    std::uint32_t hardwareVersion = 0x00020001; // board revision 2.1
    std::uint32_t softwareVersion = 0x0103000A; // firmware 1.3, build 10
    TestTone testTone;                          // what the clip flags are computed with
};

enum class Fault {
    Silence,                 // announce nothing, answer nothing (until cleared)
    WrongRequestByte,        // "x" instead of "C", for the next `count` announcements
    NakFrame,                // NAK frame number `frame` (1-based) of the next message
    NakRequest,              // NAK the next request frame `count` times before the ACK
    CorruptAnswerCrc,        // next `count` answer frames carry a wrong CRC
    CorruptAnswerComplement, // next `count` answer frames carry a wrong block complement
    ShortAnswer,             // next `count` answer frames stop after 2053 bytes
    DropLine,                // next answer frame breaks off halfway and the device vanishes
    WrongReceipt,            // next `count` receipt answers do not confirm the set
    DigestMismatchOnLoad,    // next `count` load answers carry a wrong digest
    NoDisconnectAnswer,      // the next `count` EOTs get no ACK
    GarbageBeforeAck,        // next `count` frame answers are preceded by one stray byte
    ForgetSave,              // next `count` save commands are acknowledged but nothing is stored
};

// A software image as it arrived: the bytes before the trailing checksum and
// whether that checksum was found and matched.
struct ReceivedImage {
    std::vector<std::uint8_t> bytes;
    bool checksumVerified = false;
    std::size_t frames = 0;
};

struct SimCounters {
    int liveSetsReceived = 0;
    int liveSetsIntact = 0; // digest matched the block
    int savesAccepted = 0;
    int savesRejected = 0; // digest did not match the live set, or bad slot
    int requestsAnswered = 0;
    int framesNakked = 0;
    int exchangesAborted = 0; // the tool went quiet in the middle of a message
};

class CAurivoxSim {
public:
    explicit CAurivoxSim(SimOptions options = {});
    ~CAurivoxSim();
    CAurivoxSim(const CAurivoxSim&) = delete;
    CAurivoxSim& operator=(const CAurivoxSim&) = delete;

    // Opens the pseudo-terminal and starts the target's thread. False, with
    // the reason in `error`, when the terminal cannot be made.
    bool Start(std::string* error = nullptr);
    // Stops the thread promptly and closes the terminal. Safe to call twice.
    void Stop();
    // Device path the tool opens (the link path when one was asked for).
    std::string PortPath() const;

    void InjectFault(Fault fault, int count = 1, int frame = 1);
    void ClearFaults();

    // Fixed clip flags that replace those of the running set until
    // FollowSetClipFlags() (for tests and demonstrations).
    void SetClipFlags(const ClipStatus& flags);
    void FollowSetClipFlags();
    // The flags a clip-status answer carries now: the fixed ones, or those of
    // the running set (the last intact live set; the Default Set slot before one arrived).
    ClipStatus ClipFlags() const;
    void SetVersions(std::uint32_t hardware, std::uint32_t software);
    void SetSlot(int slot, const TargetBlock& block);
    TargetBlock Slot(int slot) const;
    // The last live set received, if any, and whether its digest matched.
    std::optional<TargetBlock> LiveSet() const;
    bool LiveSetIntact() const;
    std::optional<ReceivedImage> LastImage() const;
    SimCounters Counters() const;
    // Raw bytes of every live message received (block + digest), in order.
    std::vector<LiveMessage> LiveMessages() const;

    bool SaveSlots(const std::string& path) const;
    bool LoadSlots(const std::string& path);

private:
    struct Message {
        std::uint8_t type = 0;
        std::uint8_t nextBlock = 1;
        std::size_t frames = 0;
        std::vector<std::uint8_t> data;
    };
    enum class Link { Waiting, InSession, Dead };

    void Run();
    void HandleInput();
    void HandleFrame(const std::uint8_t* raw, std::size_t size);
    void HandleRequest(const DecodedFrame& frame);
    void HandleEot();
    void Deliver(const Message& message);
    std::optional<std::vector<std::uint8_t>> BuildAnswer(const DecodedFrame& request);
    void SendAnswerFrame(std::vector<std::uint8_t> data);
    void Announce();
    void Abort();
    void RenewAnnouncement();
    bool WriteLine(const std::uint8_t* data, std::size_t size);
    void WriteByte(std::uint8_t byte) { WriteLine(&byte, 1); }
    void WaitInboundLine();
    bool TakeFault(Fault fault);
    int FaultCount(Fault fault) const;
    std::size_t SlaveQueued() const;
    void CloseTerminal();
    void Wake();
    static void Drain(int fd);
    int IdleTimeoutMs(std::int64_t now) const;

    SimOptions options_;
    int master_ = -1;
    int slave_ = -1; // held open so the terminal keeps its settings and queue between the tool's opens
    int wakePipe_[2] = {-1, -1};
    int readWatch_ = -1; // inotify on the terminal: the tool's reads wake the target
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    // Line state, thread-only.
    Link link_ = Link::Waiting;
    std::vector<std::uint8_t> input_;
    Message message_;
    bool announced_ = false;
    bool announcedFault_ = false;
    std::int64_t lastInputMs_ = 0;
    std::int64_t queueEmptySinceMs_ = -1;
    std::int64_t quietUntilMs_ = 0;
    double inboundDoneMs_ = 0;
    double outboundFreeMs_ = 0;

    // Shared with the API, under mutex_.
    mutable std::mutex mutex_;
    std::map<Fault, int> faults_;
    bool renewRequested_ = false;
    std::condition_variable renewed_;
    int nakFrameNumber_ = 1;
    std::optional<ClipStatus> clipOverride_;
    TargetBlock runningSet_{};
    std::uint32_t hardwareVersion_;
    std::uint32_t softwareVersion_;
    std::array<TargetBlock, kSlotCount> slots_{};
    std::optional<TargetBlock> liveSet_;
    bool liveIntact_ = false;
    std::optional<ReceivedImage> image_;
    SimCounters counters_;
    std::vector<LiveMessage> liveMessages_;
};

// The block of the editor's start-up set: what a factory-fresh amplifier holds in every slot.
TargetBlock FactoryBlock();

} // namespace sonalis::sim

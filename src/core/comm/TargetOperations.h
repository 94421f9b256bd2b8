#pragma once
// Every exchange the tool has with the amplifier, as functions over a
// transfer endpoint. They return a status and the text the user should see
// (empty: the log says it all); showing it is the caller's business.
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "comm/BlockProtocol.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonalis {

inline constexpr std::uint32_t kMaxSoftwareImageSize = 524288;
inline constexpr std::uint8_t kSlotCount = 6; // slot 0 is "Default Set", 1..5 "Set 1".."Set 5"

// First bytes of commands and requests.
inline constexpr std::uint8_t kCommandSaveSet = 0x01;
inline constexpr std::uint8_t kRequestLoadSet = 0x04;
inline constexpr std::uint8_t kRequestVersion = 0x05;
inline constexpr std::uint8_t kRequestClipStatus = 0x06;
inline constexpr std::uint8_t kRequestReceipt = 0x08;

// Answer layouts.
inline constexpr std::size_t kSaveMessageSize = 2 + kDigestSize; // 18
inline constexpr std::size_t kLoadAnswerDigestOffset = 3404;     // behind 20 unused bytes
inline constexpr std::size_t kLoadAnswerSize = kLoadAnswerDigestOffset + kDigestSize; // 3420
inline constexpr std::size_t kVersionHardwareOffset = 12;
inline constexpr std::size_t kVersionSoftwareOffset = 16;
inline constexpr std::size_t kVersionAnswerSize = 20;
inline constexpr std::size_t kClipStatusSize = 34;
inline constexpr std::size_t kReceiptSize = 10;
inline constexpr std::uint8_t kReceiptConfirmed = 0x11;

// The system's texts.
inline constexpr std::string_view kTextTurnOnLiveMode = "Please turn on Live Mode";
inline constexpr std::string_view kTextTurnOffLiveMode = "Please turn off Live Mode";
inline constexpr std::string_view kTextDigestFailed = "The Parameterset is not right.\n MD5 checksum failed!";
inline constexpr std::string_view kTextFileTooLarge = "File size too large!";
inline constexpr std::string_view kTextErrorReadingFile = kErrorReadingFile; // app/SettingsFile.h
inline constexpr std::string_view kTextWrongSet = "Target received wrong set";

enum class TargetStatus {
    Ok,
    NothingToDo,    // empty image path
    LiveModeOff,    // save needs live mode
    LiveModeOn,     // load needs live mode off
    InvalidSlot,    // slot code outside 0..5
    TransferFailed, // the exchange failed; the log says why
    InvalidAnswer,  // an intact frame too short for the answer asked for
    DigestMismatch, // loaded block does not match the target's digest
    FileError,      // image cannot be opened
    FileTooLarge,
    FileReadError,
    NotAnImage, // empty, or one of the tool's own files: never sent as software
};

struct TargetResult {
    TargetStatus status = TargetStatus::Ok;
    std::string message; // for a message box; empty when there is nothing to show
    bool ok() const { return status == TargetStatus::Ok; }
};

// Stores the set the target holds in RAM slot `slot`; needs live mode, so the
// target already has the current block. Sends {0x01, slot, digest of the block}.
TargetResult SaveSetToSlot(CSonalisApp& app, ITransferEndpoint& endpoint, std::uint8_t slot);

// What happens with a verified loaded block. A GUI that runs the exchange off
// its own thread hands in a callback that does LoadSetAndRefreshPages on the GUI thread.
using LoadSetCallback = std::function<void(CSonalisApp&)>;
// Loads the block into the current set (each field keeps its value where it packs into
// the bytes the amplifier sent), says in the log how many fields the amplifier changed,
// builds the running block from the merged set and refreshes every page. Returns that number.
int LoadSetAndRefreshPages(CSonalisApp& app, ITransferEndpoint& endpoint);
// The log line for a load that changed `fields` fields.
std::string LoadedSetLogLine(int fields);

// Reads slot `slot` from the target into `block`, checked against the target's
// digest (DigestMismatch otherwise); the model is not touched.
TargetStatus ReadSlot(ITransferEndpoint& endpoint, std::uint8_t slot, TargetBlock& block);

// Reads slot `slot` from the target into the block and checks it against the
// target's digest; only a matching block reaches `loadSet` (without one, it goes
// through LoadSetAndRefreshPages).
TargetResult LoadSetFromSlot(CSonalisApp& app, ITransferEndpoint& endpoint, std::uint8_t slot);
TargetResult LoadSetFromSlot(CSonalisApp& app, ITransferEndpoint& endpoint, std::uint8_t slot,
                             const LoadSetCallback& loadSet);

// Whether `image` may go to the amplifier as software. Refused, naming the file as
// `shownName` and the reason: an empty file, one over 524288 bytes (`fileSize` is its
// size on disk, the bytes may stop one past the limit), a settings file (10600 bytes
// that read as five sets) and a binary parameter export (3384 bytes). Flashing such a
// file could leave the amplifier without working software.
TargetResult CheckSoftwareImage(std::span<const std::uint8_t> image, std::uint64_t fileSize,
                                std::string_view shownName);

// An image file read and checked; `bytes` is what was checked, so it is what goes out.
struct SoftwareImage {
    TargetResult result;
    std::vector<std::uint8_t> bytes;
};
// An empty path gives NothingToDo. Only a regular file is read.
SoftwareImage ReadSoftwareImage(const std::string& path, std::string_view shownName);

// Sends a software image in 1024-byte frames after CheckSoftwareImage;
// `progress` sees frames sent and frames in all.
TargetResult SendSoftwareImage(ITransferEndpoint& endpoint, std::span<const std::uint8_t> image,
                               const TransferProgress& progress = {});
// The same for an image file, named in messages by its path; an empty path does nothing.
TargetResult FlashSoftwareImage(ITransferEndpoint& endpoint, const std::string& path,
                                const TransferProgress& progress = {});

struct VersionInfo {
    std::uint32_t hardware = 0;
    std::uint32_t software = 0;
};
std::optional<VersionInfo> ReadVersionInformation(ITransferEndpoint& endpoint);
// The same with the reason of a failure (TransferFailed or InvalidAnswer), for
// callers that tell a broken line from a target that answered wrongly.
TargetStatus ReadVersionInformation(ITransferEndpoint& endpoint, VersionInfo& out);
// "0x" and eight upper-case hexadecimal digits.
std::string FormatVersion(std::uint32_t value);

using ClipStatus = std::array<std::uint8_t, kClipStatusSize>;
std::optional<ClipStatus> RequestClipStatus(ITransferEndpoint& endpoint);
TargetStatus RequestClipStatus(ITransferEndpoint& endpoint, ClipStatus& out);

// The live set: block and digest in one 4096-byte frame.
bool SendLiveSet(ITransferEndpoint& endpoint, const LiveMessage& message);
// The same, telling a busy line from a failed send, and where a failed one went wrong.
ExchangeOutcome SendLiveSetExchange(ITransferEndpoint& endpoint, const LiveMessage& message,
                                    LinkFault* fault = nullptr);

enum class Receipt {
    Confirmed, // ten bytes 0x11
    WrongSet,  // the target answered something else
    NoAnswer,  // the exchange failed
    LineBusy,  // another exchange held the line: nothing was asked
};
// The ten receipt bytes say only that the amplifier holds an intact set, not
// which: a round counts as confirmed only when its own send went through too.
Receipt CheckLiveSetReceipt(ITransferEndpoint& endpoint, LinkFault* fault = nullptr);

// What the user is told of a link that failed on `port`: "Amplifier not
// reachable on /dev/ttyUSB0: the adapter is unplugged" (`openError` is the
// open's error; `gone`: the device was there and has left), "No answer from
// the amplifier on /dev/ttyS0", a refused, damaged or broken-off answer.
std::string LinkFaultText(LinkFault fault, const std::string& port, std::int32_t openError = 0,
                          bool gone = false);

} // namespace sonalis

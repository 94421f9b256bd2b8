/*
 * Runs the request and answer exchanges with the amplifier: saving and loading set slots, sending
 * a software image, querying versions and clip status, and sending and confirming the live set.
 * Requests that expect data go through Ask, which turns the outcome of the block protocol into a
 * TargetStatus and guarantees a minimum answer length before bytes are decoded. A load moves from
 * ReadSlot, which checks the digest in a local block, to InstallBlock and then to the callback
 * that merges the block into the set. An image passes CheckSoftwareImage before its first frame
 * goes out. Failures come back as a status, in some cases with a text for the user.
 */
#include "comm/TargetOperations.h"

#include "app/Md5.h"
#include "app/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sonalis {

namespace {

// Copies the view into a string, so the result owns its text and may outlive the argument.
TargetResult Result(TargetStatus status, std::string_view message = {}) {
    return TargetResult{status, std::string(message)};
}

// One request and its answer. An intact frame that is too short for the
// answer asked for is refused, so callers never read bytes the target did not send.
TargetStatus Ask(ITransferEndpoint& endpoint, std::span<const std::uint8_t> request, std::size_t answerSize,
                 AnswerBuffer& answer, bool* lineBusy = nullptr, LinkFault* fault = nullptr) {
    std::uint16_t length = 0;
    const ExchangeOutcome outcome = ReceiveXModemExchange(answer, endpoint, request, &length, fault);
    // Set for each outcome, so a caller reads a definite value even when the exchange failed for
    // another reason.
    if (lineBusy != nullptr)
        *lineBusy = outcome == ExchangeOutcome::LineBusy;
    if (outcome != ExchangeOutcome::Done)
        return TargetStatus::TransferFailed;
    // The exchange itself succeeded here, so the fault has to be set by hand. An answer longer
    // than asked for passes; callers look only at the part they know.
    if (length < answerSize) {
        if (fault != nullptr)
            *fault = LinkFault::Damaged;
        endpoint.AddLogLine(LogKind::ERR, "Invalid message received");
        return TargetStatus::InvalidAnswer;
    }
    return TargetStatus::Ok;
}

// Assembles the value byte by byte, so neither host byte order nor alignment matters: 78 56 34 12
// gives 0x12345678. The casts come before the shifts because a byte of 0x80 or more, promoted to
// int and shifted by 24, would reach the sign bit.
std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

TargetResult SaveSetToSlot(CSonalisApp& app, ITransferEndpoint& endpoint, std::uint8_t slot) {
    // Mirrors the test in LoadSetFromSlot: with liveMode() at 1 only a save gets past, with any
    // other value only a load.
    if (app.liveMode() != 1)
        return Result(TargetStatus::LiveModeOff, kTextTurnOnLiveMode);
    if (slot >= kSlotCount)
        return Result(TargetStatus::InvalidSlot);
    std::array<std::uint8_t, kSaveMessageSize> message{kCommandSaveSet, slot};
    {
        // The lock covers just the hashing, so the digest belongs to one consistent state of the
        // block. It is released before the transfer, which would otherwise hold up other users of
        // the block for as long as the line takes.
        auto lock = app.LockBlock();
        const Digest digest = Md5(&app.block(), sizeof app.block());
        std::memcpy(message.data() + 2, digest.data(), kDigestSize);
    }
    if (!SendXModemMessage(message.data(), endpoint, kSaveMessageSize, kFrame128))
        return Result(TargetStatus::TransferFailed);
    return Result(TargetStatus::Ok);
}

std::string LoadedSetLogLine(int fields) {
    return "Set loaded, fields changed on the amplifier: " + std::to_string(fields);
}

// Expects the received block to be installed in the app already, since the merge reads it from
// there. The pages are refreshed last so that they show the merged set and the rebuilt block.
int LoadSetAndRefreshPages(CSonalisApp& app, ITransferEndpoint& endpoint) {
    const int changed = app.LoadSetFromBlock();
    // The amplifier's bytes need not be what the merged set packs into (another program's
    // designs, values between the set's steps): the running block follows the set.
    app.RebuildBlockFromSet();
    endpoint.AddLogLine(LogKind::ST, LoadedSetLogLine(changed));
    app.RefreshAllPages();
    return changed;
}

TargetStatus ReadSlot(ITransferEndpoint& endpoint, std::uint8_t slot, TargetBlock& block) {
    if (slot >= kSlotCount)
        return TargetStatus::InvalidSlot;
    auto answer = std::make_unique<AnswerBuffer>();
    const std::uint8_t request[] = {kRequestLoadSet, slot};
    // Asks for the full 3420 bytes, so both the block at the start and the digest at offset 3404
    // are known to have arrived before they are compared.
    if (const TargetStatus status = Ask(endpoint, request, kLoadAnswerSize, *answer);
        status != TargetStatus::Ok)
        return status;
    // The digest covers only the 3384 block bytes; the 20 bytes between block and digest are not
    // checked. The caller's block is written only after a match and keeps its old content on any
    // failure.
    const Digest digest = Md5(answer->data(), kTargetBlockSize);
    if (std::memcmp(digest.data(), answer->data() + kLoadAnswerDigestOffset, kDigestSize) != 0)
        return TargetStatus::DigestMismatch;
    std::memcpy(&block, answer->data(), kTargetBlockSize);
    return TargetStatus::Ok;
}

TargetResult LoadSetFromSlot(CSonalisApp& app, ITransferEndpoint& endpoint, std::uint8_t slot) {
    return LoadSetFromSlot(app, endpoint, slot,
                           [&endpoint](CSonalisApp& a) { LoadSetAndRefreshPages(a, endpoint); });
}

TargetResult LoadSetFromSlot(CSonalisApp& app, ITransferEndpoint& endpoint, std::uint8_t slot,
                             const LoadSetCallback& loadSet) {
    if (app.liveMode() == 1)
        return Result(TargetStatus::LiveModeOn, kTextTurnOffLiveMode);
    if (slot >= kSlotCount)
        return Result(TargetStatus::InvalidSlot);
    // A local copy takes the answer, so a failed or mismatching read leaves the app's block as it
    // was.
    TargetBlock received;
    const TargetStatus status = ReadSlot(endpoint, slot, received);
    if (status == TargetStatus::DigestMismatch)
        return Result(status, kTextDigestFailed);
    if (status != TargetStatus::Ok)
        return Result(status);
    // Only a block that passes its check replaces the one the pages mirror: a
    // damaged set must reach neither an export nor the next live update.
    app.InstallBlock(received);
    // Runs after InstallBlock because the callback gets only the app and finds the new block
    // there. An empty callback is skipped, as calling it would throw; the block is then installed
    // without being merged into the set.
    if (loadSet)
        loadSet(app);
    return Result(TargetStatus::Ok);
}

TargetResult CheckSoftwareImage(std::span<const std::uint8_t> image, std::uint64_t fileSize,
                                std::string_view shownName) {
    const std::string name(shownName);
    // Both sizes count because the reader stops one byte past the limit: a file of 600000 bytes
    // arrives as 524289, and the larger number is the one reported.
    if (fileSize > kMaxSoftwareImageSize || image.size() > kMaxSoftwareImageSize)
        return Result(TargetStatus::FileTooLarge,
                      std::string(kTextFileTooLarge) + "\r\n" + name + " has " +
                          std::to_string(std::max<std::uint64_t>(fileSize, image.size())) +
                          " bytes; the amplifier takes at most " + std::to_string(kMaxSoftwareImageSize) +
                          " bytes.");
    std::string reason;
    if (image.empty()) {
        reason = " is empty";
    } else if (image.size() == kSettingsFileSize) {
        // The size alone does not condemn a file here: 10600 bytes that do not parse as settings
        // are accepted as an image. An export of 3384 bytes, in contrast, is refused by its size.
        ParameterSet sets[kSetCount];
        if (ParseSettingsImage(image.data(), image.size(), 0, sets).ok())
            reason = " is a settings file (" + std::to_string(kSettingsFileSize) + " bytes)";
    } else if (image.size() == kTargetBlockSize) {
        reason =
            " has the size of a binary parameter export (" + std::to_string(kTargetBlockSize) + " bytes)";
    }
    // An empty reason means that no refusal applied.
    if (reason.empty())
        return Result(TargetStatus::Ok);
    return Result(TargetStatus::NotAnImage,
                  name + reason + ", not a software image.\r\nNothing was sent to the amplifier.");
}

SoftwareImage ReadSoftwareImage(const std::string& path, std::string_view shownName) {
    SoftwareImage image;
    if (path.empty()) {
        image.result = Result(TargetStatus::NothingToDo);
        return image;
    }
    // Only a regular file is an image; a FIFO or device named as one must not stall the exchange.
    // One byte past the largest image tells a too large file from a fitting one.
    RegularFileRead file = ReadRegularFile(path, kMaxSoftwareImageSize + 1);
    // Each failure returns with image.bytes still empty, so a caller that overlooked the result
    // would have no data to send.
    switch (file.status) {
    case RegularFileRead::OpenFailed:
        image.result = Result(TargetStatus::FileError, path + ": " + std::strerror(file.error));
        return image;
    case RegularFileRead::NotRegular:
        image.result = Result(TargetStatus::FileError, path + ": not a regular file");
        return image;
    case RegularFileRead::ReadFailed:
        image.result = Result(TargetStatus::FileReadError, kTextErrorReadingFile);
        return image;
    case RegularFileRead::Ok:
        break;
    }
    image.result = CheckSoftwareImage(file.bytes, file.fileSize, shownName);
    // The size check has passed, so the file fits the read limit and its bytes should have come in
    // full. Fewer than the size on disk means a cut-off read, and a partial image must not be
    // flashed.
    if (image.result.ok() && file.bytes.size() < file.fileSize)
        image.result = Result(TargetStatus::FileReadError, kTextErrorReadingFile);
    if (image.result.ok())
        image.bytes = std::move(file.bytes);
    return image;
}

TargetResult SendSoftwareImage(ITransferEndpoint& endpoint, std::span<const std::uint8_t> image,
                               const TransferProgress& progress) {
    // Checks again because callers can hand in bytes that never went through ReadSoftwareImage.
    // The name completes the sentence, as in "This file is empty, not a software image." Passing
    // also bounds the size to 524288, so the cast to 32 bits below loses nothing.
    if (TargetResult check = CheckSoftwareImage(image, image.size(), "This file"); !check.ok())
        return check;
    if (!SendXModemMessage(image.data(), endpoint, static_cast<std::uint32_t>(image.size()), kFrame1k,
                           progress))
        return Result(TargetStatus::TransferFailed);
    return Result(TargetStatus::Ok);
}

TargetResult FlashSoftwareImage(ITransferEndpoint& endpoint, const std::string& path,
                                const TransferProgress& progress) {
    const SoftwareImage image = ReadSoftwareImage(path, path);
    if (!image.result.ok())
        return image.result;
    return SendSoftwareImage(endpoint, image.bytes, progress);
}

TargetStatus ReadVersionInformation(ITransferEndpoint& endpoint, VersionInfo& out) {
    auto answer = std::make_unique<AnswerBuffer>();
    const std::uint8_t request[] = {kRequestVersion};
    const TargetStatus status = Ask(endpoint, request, kVersionAnswerSize, *answer);
    // Writes out only on success. The two fields take bytes 12 to 15 and 16 to 19, exactly up to
    // the 20 bytes that Ask has assured.
    if (status == TargetStatus::Ok)
        out = VersionInfo{LittleEndian32(answer->data() + kVersionHardwareOffset),
                          LittleEndian32(answer->data() + kVersionSoftwareOffset)};
    return status;
}

std::optional<VersionInfo> ReadVersionInformation(ITransferEndpoint& endpoint) {
    VersionInfo info;
    if (ReadVersionInformation(endpoint, info) != TargetStatus::Ok)
        return std::nullopt;
    return info;
}

std::string FormatVersion(std::uint32_t value) {
    // The text always takes ten characters and a terminator, so 16 bytes suffice: 0x102 becomes
    // "0x00000102".
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

TargetStatus RequestClipStatus(ITransferEndpoint& endpoint, ClipStatus& out) {
    auto answer = std::make_unique<AnswerBuffer>();
    const std::uint8_t request[] = {kRequestClipStatus};
    const TargetStatus status = Ask(endpoint, request, kClipStatusSize, *answer);
    // The array has the same 34 bytes that were asked for, so the copy stays within what was
    // received.
    if (status == TargetStatus::Ok)
        std::memcpy(out.data(), answer->data(), out.size());
    return status;
}

std::optional<ClipStatus> RequestClipStatus(ITransferEndpoint& endpoint) {
    ClipStatus status{};
    if (RequestClipStatus(endpoint, status) != TargetStatus::Ok)
        return std::nullopt;
    return status;
}

ExchangeOutcome SendLiveSetExchange(ITransferEndpoint& endpoint, const LiveMessage& message,
                                    LinkFault* fault) {
    return SendXModemExchange(message.data(), endpoint, static_cast<std::uint32_t>(message.size()), kFrame4k,
                              {}, fault);
}

bool SendLiveSet(ITransferEndpoint& endpoint, const LiveMessage& message) {
    return SendLiveSetExchange(endpoint, message) == ExchangeOutcome::Done;
}

Receipt CheckLiveSetReceipt(ITransferEndpoint& endpoint, LinkFault* fault) {
    auto answer = std::make_unique<AnswerBuffer>();
    const std::uint8_t request[] = {kRequestReceipt};
    bool lineBusy = false;
    // A short answer counts as NoAnswer too, since the line was not busy; only the fault, set to
    // Damaged, tells it from silence.
    if (Ask(endpoint, request, kReceiptSize, *answer, &lineBusy, fault) != TargetStatus::Ok)
        return lineBusy ? Receipt::LineBusy : Receipt::NoAnswer;
    // One differing byte is enough for WrongSet; bytes after the tenth are ignored.
    for (std::size_t i = 0; i < kReceiptSize; ++i)
        if ((*answer)[i] != kReceiptConfirmed)
            return Receipt::WrongSet;
    return Receipt::Confirmed;
}

std::string LinkFaultText(LinkFault fault, const std::string& port, std::int32_t openError, bool gone) {
    // Comes first because without a port the other texts would have no device to name, whatever
    // the fault.
    if (port.empty())
        return "Amplifier not reachable: no port selected";
    switch (fault) {
    case LinkFault::PortUnavailable:
        // A device known to have left is reported as unplugged whatever openError holds; otherwise
        // the open's error decides between that and the system's reason.
        return "Amplifier not reachable on " + port + ": " +
               (gone || DeviceMissing(openError) ? std::string("the adapter is unplugged")
                                                 : OpenFailureReason(openError));
    case LinkFault::Refused:
        return "The amplifier on " + port + " refused the message";
    case LinkFault::Damaged:
        return "Damaged answer from the amplifier on " + port;
    case LinkFault::BrokenOff:
        return "The amplifier's answer on " + port + " broke off";
    case LinkFault::NoAnswer:
    // None shares the general text below, so a failure without a recorded fault still gives a full
    // sentence.
    case LinkFault::None:
        break;
    }
    return "No answer from the amplifier on " + port;
}

} // namespace sonalis

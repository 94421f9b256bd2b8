#pragma once
// Settings files (.eqs: the five sets as raw records) and the binary export
// (.bin: the packed block). Failures come back with the message the user sees.
#include "app/ParameterSet.h"
#include "app/TargetBlock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sonalis {

inline constexpr std::size_t kSettingsFileSize = kSetCount * kParameterSetSize; // 10600

enum class FileStatus { Ok, OpenFailed, Incompatible, ReadFailed, WriteFailed };

struct FileResult {
    FileStatus status = FileStatus::Ok;
    std::string message; // the system's text for the message box; empty on success
    // What the user is told beside it, said of the file: on failure the cause
    // ("cannot be opened: Permission denied", "is not a settings file: it has 512
    // bytes, a settings file has 10600"); on success, something to say once
    // ("holds 1 of 5 sets; sets 2 to 5 start from the defaults"). Often empty.
    std::string detail;
    // Bytes a settings file has after its five sets: read past, and not written back
    // by a save, so the user is told on opening and asked before the first save.
    std::uint64_t trailingBytes = 0;
    bool ok() const { return status == FileStatus::Ok; }
};

// The detail as a sentence about the file as the user named it
// ("one.eqs holds 1 of 5 sets; ..."); empty when there is none.
std::string FileDetailText(const FileResult& result, const std::string& shownName);
// The system's words for an errno value ("Permission denied").
std::string SystemReason(int error);

inline constexpr const char* kErrorOpeningConfiguration = "Error opening configuration file!";
inline constexpr const char* kIncompatibleSettings = "Incompatible .eqs file!\r\n";
inline constexpr const char* kErrorWritingData = "Error writing data!";
inline constexpr const char* kErrorOpeningBinary = "Error opening binary file!";
inline constexpr const char* kErrorReadingFile = "Error reading file!";

// Parses a settings image. Bytes past 10600 are not read; `trailingBytes` and
// `detail` say how many there are. A shorter image of
// whole sets (files of one set exist) fills the sets it lacks with the
// start-up sets and says so in `detail`; one that ends inside a set, or holds
// not even one, is refused. The slot that is current in the program (or, when
// the file is too short for it, the first) must carry the record size.
FileResult ParseSettingsImage(const std::uint8_t* data, std::size_t size, std::uint32_t currentSet,
                              ParameterSet (&sets)[kSetCount]);
// Reads a settings file into all five slots; on failure the slots are unchanged.
// Only a regular file is read; a read error is told apart from a foreign file.
FileResult ReadSettingsFile(const std::string& path, std::uint32_t currentSet,
                            ParameterSet (&sets)[kSetCount]);
// Writes the five slots; the file is replaced as a whole, so a failed save keeps the old one.
// Where the folder does not allow the replacement, the file is rewritten in
// place and its old bytes are put back when that fails. Links are followed.
FileResult WriteSettingsFile(const std::string& path, const ParameterSet (&sets)[kSetCount]);
// Writes the 3384 bytes of the block, replacing the file as a whole.
FileResult ExportBinary(const std::string& path, const TargetBlock& block);
// Any other file written the same way (replaced as a whole); `openError` is the
// message when it cannot be created.
FileResult WriteWholeFile(const std::string& path, const void* data, std::size_t size, const char* openError);

} // namespace sonalis

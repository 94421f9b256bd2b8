#include "app/SettingsFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sonalis {
namespace {

FileResult Fail(FileStatus status, const char* message) { return FileResult{status, message}; }

// Opens for writing without truncating and without following the creation
// race: "r+b" keeps an existing file's tail, "wb" creates a missing one.
std::FILE* OpenForWriting(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file) file = std::fopen(path.c_str(), "wb");
    return file;
}

FileResult WriteImage(const std::string& path, const void* data, std::size_t size, const char* openError) {
    std::FILE* file = OpenForWriting(path);
    if (!file) return Fail(FileStatus::OpenFailed, openError);
    const std::size_t written = std::fwrite(data, 1, size, file);
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written < size || !flushed || !closed) return Fail(FileStatus::WriteFailed, kErrorWritingData);
    return {};
}

} // namespace

FileResult ParseSettingsImage(const std::uint8_t* data, std::size_t size, std::uint32_t currentSet,
                              ParameterSet (&sets)[kSetCount]) {
    std::vector<std::uint8_t> image(kSettingsFileSize, 0);
    if (data && size) std::memcpy(image.data(), data, std::min(size, kSettingsFileSize));
    if (currentSet >= kSetCount) return Fail(FileStatus::Incompatible, kIncompatibleSettings);
    std::uint32_t recordSize;
    std::memcpy(&recordSize, image.data() + kParameterSetSize * currentSet, sizeof recordSize);
    if (recordSize != kParameterSetSize) return Fail(FileStatus::Incompatible, kIncompatibleSettings);
    std::memcpy(sets, image.data(), kSettingsFileSize);
    // Names from a file may lack their terminator; everything that shows them relies on one.
    for (ParameterSet& set : sets) {
        set.description[kTextLength - 1] = 0;
        set.versionText[kTextLength - 1] = 0;
    }
    return {};
}

FileResult ReadSettingsFile(const std::string& path, std::uint32_t currentSet, ParameterSet (&sets)[kSetCount]) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Fail(FileStatus::OpenFailed, kErrorOpeningConfiguration);
    std::vector<std::uint8_t> image(kSettingsFileSize, 0);
    const std::size_t got = std::fread(image.data(), 1, image.size(), file);
    std::fclose(file);
    return ParseSettingsImage(image.data(), got, currentSet, sets);
}

FileResult WriteSettingsFile(const std::string& path, const ParameterSet (&sets)[kSetCount]) {
    return WriteImage(path, sets, kSettingsFileSize, kErrorOpeningConfiguration);
}

FileResult ExportBinary(const std::string& path, const TargetBlock& block) {
    return WriteImage(path, &block, sizeof block, kErrorOpeningBinary);
}

} // namespace sonalis

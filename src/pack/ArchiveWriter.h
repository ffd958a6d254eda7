#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The ZIP archive of one packing run, written through Poco into the target file. Every file is
// deflated at the highest level under its entry name with its local modification time. A file
// that cannot be stored whole is left out of the archive without harming it; a failure to
// write the archive itself is kept and ends every later call.
class ArchiveWriter {
public:
    enum class Result { Added, NotAdded, ArchiveFailed };

    // Files of this size or more need the ZIP64 extension in their local header.
    static constexpr std::uint64_t kZip64FileSize = 0xFFFFFFFFull;

    ArchiveWriter();
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Creates (or empties) the target file and starts the archive, with ZIP64 headers when
    // `zip64` is set. False when the target cannot be created.
    bool Open(const std::wstring& targetFile, bool zip64);

    // Stores a file. NotAdded when it is missing, is no regular file, is the target itself, is
    // too large for an archive without ZIP64, or cannot be read whole.
    Result AddFile(const std::wstring& entryName, const std::wstring& filePath);

    // Writes the central directory and closes the target; false when the archive is not whole.
    bool Close();

    // Closes the target, if open, and deletes it.
    void Discard();

    bool HasFailed() const;

    // For tests: the next file opened fails to read after this many bytes.
    static void FailNextReadAfter(std::optional<std::uint64_t> bytes);

private:
    struct State;
    std::unique_ptr<State> m_p;
};

// The name under which a file is stored: its full path without colons and without leading
// backslashes ("D:\Data\a.ini" becomes "D\Data\a.ini").
std::wstring MakeEntryName(std::wstring path);

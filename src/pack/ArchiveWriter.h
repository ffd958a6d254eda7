#pragma once

#include "pack/ZipCompress.h"
#include "platform/win/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

class WholeDeflater;

// The ZIP archive of one packing run, written through Poco into a new file without a name in the
// target's folder, flushed to the disk and given the target's name only once it is closed and
// whole, so that no broken archive ever carries that name and nothing of a run that ends
// otherwise (a cancel, a failure, a signal, a kill) is left. Every file is deflated at the highest
// level under its entry name with its local modification time. A file that cannot be stored whole
// is left out of the archive without harming it; a failure to write the archive itself is kept and
// ends every later call.
class ArchiveWriter {
public:
    // Stopped: the reading handler asked to stop; the file was left out.
    enum class Result { Added, NotAdded, Stopped, ArchiveFailed };

    // Sizes of this value or more need the ZIP64 extension in an entry's local header.
    static constexpr std::uint64_t kZip64Size = 0xFFFFFFFFull;
    // A file up to this size is read whole into memory and deflated there (DeflateWhole); a
    // larger one is deflated as it is read, through Poco's stream. Which of the two a file
    // takes depends on its size alone, so that an archive is the same whoever deflates it.
    static constexpr std::uint64_t kWholeInMemory = 64ull << 20;
    // In an archive that asks for pieces (SetPieces), a file of this size or more that is read
    // whole is deflated in pieces of kPieceBytes, each primed with the bytes before it
    // (DeflatePiece), so that the pieces can be deflated on several threads at once; whoever
    // deflates them, the entry is the same.
    static constexpr std::uint64_t kPiecesFrom = 4ull << 20;
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

    // One file of the host, whichever path reaches it.
    struct FileId {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileId&) const = default;

        // The file that an open handle reads or writes.
        static std::optional<FileId> Of(win::HANDLE file);
    };

    // Called before each piece of a file is read for the archive, with the bytes of the file
    // read so far, so that the caller can tell the progress and stop within a large file. When
    // it returns false the file is left out and AddFile returns Stopped.
    using ReadingHandler = std::function<bool(std::uint64_t bytesRead)>;

    ArchiveWriter();
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Starts the archive in a new file in the target's folder, with ZIP64 headers when `zip64`
    // is set. False when that file cannot be created.
    bool Open(const std::wstring& targetFile, bool zip64);

    // Stores a file and tells which host file it was and how many bytes it held when it was
    // read to its end. NotAdded when it is missing, is no regular file, is the archive itself
    // or a file kept out with KeepOut, is too large for an archive without ZIP64, or cannot be
    // read whole.
    Result AddFile(const std::wstring& entryName, const std::wstring& filePath,
                   FileId* stored = nullptr, std::uint64_t* bytes = nullptr);

    // A file of the run itself (the report) that is never stored as a source file; AddRunFile
    // stores it from a handle that it closes.
    void KeepOut(FileId file);
    Result AddRunFile(const std::wstring& entryName, win::HANDLE file);

    // True when the path reaches the archive being written (only where it has a stand-in
    // name, CreateUnnamedFileW).
    bool IsArchive(const std::wstring& filePath) const;

    // What a file meets as it is read for the archive where tests inject faults (ArchiveFaults):
    // asked of the faults installed when the archive was opened, once per file, in the order
    // in which the files are taken up. Nothing outside tests.
    struct FileFaults {
        std::optional<std::uint64_t> readableBytes;
        std::optional<std::uint64_t> entryLimit;
        bool deflateFails = false; // DeflateFile throws, as when its memory is refused
    };
    FileFaults NextFileFaults();

    // What DeflateFile must know of the archive, fixed once it is open and its KeepOut calls
    // are made: which files it never stores, and whether it has ZIP64 headers.
    struct Rules {
        FileId archive;
        std::vector<FileId> keptOut;
        bool zip64 = false;
        bool pieces = false; // SetPieces
    };
    Rules GetRules() const;

    // A file read whole and deflated into memory on any thread, for AddDeflated: the entry that
    // AddFile would write for it, byte for byte.
    struct DeflatedFile {
        // InMemory: ready to be stored. Stopped: the reading handler asked to stop.
        // ForAddFile: larger than the memory it may take, or it could not be deflated into
        // memory; AddFile stores it.
        enum class Outcome { InMemory, NotAdded, Stopped, ForAddFile };
        Outcome outcome = Outcome::NotAdded;
        FileId id;                // InMemory, ForAddFile when `identified`
        bool identified = true;   // false: ForAddFile without its id (the writer asks)
        std::uint64_t bytes = 0;  // InMemory: what it held when it was read to its end
        std::uint64_t memory = 0; // InMemory: what `data` takes
        std::tm modified{};
        // The entry from its local header on, at entryStart.
        std::stringbuf data{std::ios::in | std::ios::out};
        std::streamoff entryStart = 0;
    };
    // Asked once a file to be deflated into memory is open, with the memory it will take; it
    // may wait until that memory is free. False: the file is left, as if `reading` said stop.
    using MemoryHandler = std::function<bool(std::uint64_t memory)>;
    // Reads and deflates a file as AddFile would under `entryName` (read once more when it is
    // written over meanwhile), if it holds at most `memoryLimit` and kWholeInMemory bytes (it
    // takes about twice that while it is deflated); a larger one is ForAddFile. `reading` is
    // asked before each piece, as the archive's handler is; `deflater` is the calling thread's.
    // Throws std::bad_alloc when the memory it was let in with is refused.
    static DeflatedFile DeflateFile(const std::wstring& entryName, const std::wstring& filePath,
                                    const Rules& rules, const FileFaults& faults,
                                    std::uint64_t memoryLimit, const MemoryHandler& memory,
                                    const ReadingHandler& reading, WholeDeflater& deflater);
    // The memory that DeflateFile lets a file of `size` bytes in with, whose entry name takes
    // `nameBytes` bytes in UTF-8: the file and its deflated entry, held at once.
    static std::uint64_t MemoryToDeflate(std::uint64_t size, std::size_t nameBytes);
    // The entry that DeflateFile makes of a file, from the file's raw Deflate data made
    // elsewhere (DeflateWhole, or DeflatePiece's pieces in order; joined here): `bytes` bytes
    // whose CRC-32 is `crc`, with the file's `id` and its time as ArchiveEntryTime gives it.
    // InMemory, or NotAdded when the name is refused. Throws std::bad_alloc when its memory is
    // refused.
    static DeflatedFile MakeDeflated(const std::wstring& entryName, const Rules& rules, FileId id,
                                     const std::tm& modified, std::uint32_t crc,
                                     std::uint64_t bytes,
                                     std::span<const std::span<const std::byte>> pieces);
    // Stores a file that DeflateFile left in memory, as it is: Added, NotAdded (its name is
    // refused) or ArchiveFailed.
    Result AddDeflated(const std::wstring& entryName, DeflatedFile& file);

    // The host file that AddFile would read for a path, if it exists.
    static std::optional<FileId> IdentifyFile(const std::wstring& filePath);
    // The archive at `target` that a run would replace, asked as the run asks it (opened for
    // deletion): its identity, or nothing when it is not there or this user may not replace it.
    static std::optional<FileId> ReplaceableTarget(const std::wstring& target);

    // Writes the central directory, flushes the file to the disk and gives it the target's name
    // (replacing whatever entry has that name, a link itself rather than what it points to),
    // then flushes the folder; false when the archive is not whole or any of it fails, in
    // which case nothing of it is left.
    bool Close();

    // Drops the archive's file, if it was not given the target's name yet.
    void Discard();

    bool HasFailed() const;

    void SetReadingHandler(ReadingHandler handler);

    // Whether the files from kPiecesFrom on are deflated in pieces, for a run with the
    // processors to deflate the pieces of one file at once: pieces cost more processor time
    // than one stream. Set before the first file; none without it. A run file (AddRunFile) is
    // always deflated whole.
    void SetPieces(bool pieces);

private:
    // The folder entries above `name` (UTF-8) that the archive does not have yet.
    ZipCompress::Outcome AddFolders(const std::string& name, const std::tm& modified);
    Result Store(const std::wstring& entryName, win::HANDLE file, FileId* stored,
                 std::uint64_t* bytes, bool runFile);
    // What Store returns once Poco wrote the entry of the file `id` with `bytesRead` bytes.
    Result Stored(ZipCompress::Outcome outcome, FileId id, std::uint64_t bytesRead, FileId* stored,
                  std::uint64_t* bytes);

    struct State;
    std::unique_ptr<State> m_p;
};

// The name under which a file is stored: its full path without the drive's colon and without
// leading backslashes ("D:\Data\a.ini" becomes "D\Data\a.ini"). A colon inside a host file's
// name stays, so that no file is stored under another file's name. Bytes of a host name that are
// not UTF-8 become U+FFFD, so that every reader can read the name.
std::wstring MakeEntryName(std::wstring path);

// The time stored for a file: its local modification time, kept within what an entry's DOS
// time can hold (1980-01-01 00:00:00 to 2107-12-31 23:59:58).
std::tm ArchiveEntryTime(const win::FILETIME& modified);

// The most that deflate can make of `bytes` bytes at the default memory level.
std::uint64_t DeflateBound(std::uint64_t bytes);

#include "pack/ArchiveWriter.h"

#include "pack/ArchiveFaults.h"
#include "pack/ArchiveFileBuf.h"
#include "pack/CentralDirectory.h"
#include "pack/CheckedFileBuf.h"
#include "pack/Deflate.h"
#include "pack/ZipCompress.h"
#include "platform/win/FileApi.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <functional>
#include <istream>
#include <new>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

namespace {

// More than the headers of an entry and the folder entries above it take beside their names.
constexpr std::size_t kEntryOverhead = 1024;

ArchiveWriter::FileId IdOf(const win::BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, win::JoinHalves(info.nFileIndexHigh, info.nFileIndexLow)};
}

} // namespace

std::optional<ArchiveWriter::FileId> ArchiveWriter::FileId::Of(win::HANDLE file) {
    win::BY_HANDLE_FILE_INFORMATION info;
    return win::GetFileInformationByHandle(file, &info) ? std::optional<FileId>(IdOf(info))
                                                        : std::nullopt;
}

namespace {

// Shared for writing and deleting too: the suite keeps its logs and databases open while it
// runs, and a file that changes while it is read is read once more (AddFile).
win::HANDLE OpenToRead(const std::wstring& filePath) {
    return win::CreateFileW(filePath.c_str(), win::GENERIC_READ,
                            win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                            nullptr, win::OPEN_EXISTING, 0, nullptr);
}

} // namespace

struct ArchiveWriter::State {
    ~State() {
        if (file != win::INVALID_HANDLE_VALUE) {
            win::CloseHandle(file);
        }
    }
    std::wstring targetPath;
    win::HANDLE file = win::INVALID_HANDLE_VALUE;
    std::unique_ptr<ArchiveFileBuf> buffer;
    std::unique_ptr<std::ostream> out;
    std::unique_ptr<ZipCompress> compress;
    WholeDeflater deflater;
    FileId archive;
    std::vector<FileId> keptOut;
    ReadingHandler reading;
    ArchiveFaults* faults = ArchiveFaults::Installed();
    std::string lastFolder; // of the last entry, whose folder entries Poco has
    bool zip64 = false;
    bool pieces = false;
    bool failed = false;
};

ArchiveWriter::ArchiveWriter() = default;

ArchiveWriter::~ArchiveWriter() {
    Discard();
}

void ArchiveWriter::SetPieces(bool pieces) {
    if (m_p) {
        m_p->pieces = pieces;
    }
}

void ArchiveWriter::SetReadingHandler(ReadingHandler handler) {
    if (m_p) {
        m_p->reading = std::move(handler);
    }
}

bool ArchiveWriter::HasFailed() const {
    return !m_p || m_p->failed;
}

bool ArchiveWriter::Open(const std::wstring& targetFile, bool zip64) {
    m_p = std::make_unique<State>();
    m_p->zip64 = zip64;
    m_p->failed = true;
    std::size_t slash = targetFile.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == targetFile.size()) {
        return false;
    }
    m_p->targetPath = targetFile;
    // A file without a name in the target's folder: nothing of it can be seen, blocked or
    // left behind until Close names it.
    m_p->file = win::CreateUnnamedFileW(targetFile.substr(0, slash + 1).c_str(), 0666);
    win::BY_HANDLE_FILE_INFORMATION info;
    if (m_p->file == win::INVALID_HANDLE_VALUE ||
        !win::GetFileInformationByHandle(m_p->file, &info)) {
        return false;
    }
    m_p->archive = IdOf(info);
    // The archive it replaces stays until this one takes its name; it is never packed into it.
    if (std::optional<FileId> old = ReplaceableTarget(targetFile)) {
        m_p->keptOut.push_back(*old);
    }
    m_p->buffer = std::make_unique<ArchiveFileBuf>(m_p->file);
    m_p->out = std::make_unique<std::ostream>(m_p->buffer.get());
    m_p->compress = std::make_unique<ZipCompress>();
    if (!m_p->compress->Start(*m_p->out, zip64)) {
        return false;
    }
    m_p->failed = false;
    return true;
}

std::optional<ArchiveWriter::FileId> ArchiveWriter::IdentifyFile(const std::wstring& filePath) {
    win::HANDLE file = OpenToRead(filePath);
    if (file == win::INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<FileId> id = FileId::Of(file);
    win::CloseHandle(file);
    return id;
}

std::optional<ArchiveWriter::FileId> ArchiveWriter::ReplaceableTarget(const std::wstring& target) {
    win::HANDLE old =
        win::CreateFileW(target.c_str(), win::DELETE, 0, nullptr, win::OPEN_EXISTING, 0, nullptr);
    if (old == win::INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<FileId> id = FileId::Of(old);
    win::CloseHandle(old);
    return id;
}

void ArchiveWriter::KeepOut(FileId file) {
    if (m_p) {
        m_p->keptOut.push_back(file);
    }
}

ArchiveWriter::Result ArchiveWriter::AddFile(const std::wstring& entryName,
                                             const std::wstring& filePath, FileId* stored,
                                             std::uint64_t* bytes) {
    if (HasFailed() || !m_p->compress) {
        return Result::ArchiveFailed;
    }
    win::HANDLE file = OpenToRead(filePath);
    if (file == win::INVALID_HANDLE_VALUE) {
        return Result::NotAdded;
    }
    return Store(entryName, file, stored, bytes, false);
}

ArchiveWriter::Result ArchiveWriter::AddRunFile(const std::wstring& entryName, win::HANDLE file) {
    if (file == win::INVALID_HANDLE_VALUE) {
        return HasFailed() ? Result::ArchiveFailed : Result::NotAdded;
    }
    if (HasFailed() || !m_p->compress) {
        win::CloseHandle(file);
        return Result::ArchiveFailed;
    }
    return Store(entryName, file, nullptr, nullptr, true);
}

bool ArchiveWriter::IsArchive(const std::wstring& filePath) const {
    return m_p && IdentifyFile(filePath) == m_p->archive;
}

ArchiveWriter::FileFaults ArchiveWriter::NextFileFaults() {
    if (!m_p || m_p->faults == nullptr) {
        return {};
    }
    return {m_p->faults->ReadableBytes(), m_p->faults->EntryLimit(), m_p->faults->DeflateFails()};
}

ArchiveWriter::Rules ArchiveWriter::GetRules() const {
    return m_p ? Rules{m_p->archive, m_p->keptOut, m_p->zip64, m_p->pieces} : Rules{};
}

namespace {

// The archive itself, a file kept out, or one too large for the archive's headers.
bool Refuses(const ArchiveWriter::FileId& archive, std::span<const ArchiveWriter::FileId> keptOut,
             bool zip64, const win::BY_HANDLE_FILE_INFORMATION& info) {
    ArchiveWriter::FileId id = IdOf(info);
    return id == archive || std::find(keptOut.begin(), keptOut.end(), id) != keptOut.end() ||
           (!zip64 && !CheckedFileBuf::FitsWithoutZip64(CheckedFileBuf::FileSizeOf(info)));
}

} // namespace

namespace {

// An entry from its local header on: the header, then the file's raw Deflate data in `parts`,
// joined. Added, Refused (the name) or Failed.
ZipCompress::Outcome MakeEntry(const std::string& name, const std::tm& modified, bool zip64,
                               std::uint32_t crc, std::uint64_t bytes,
                               std::span<const std::span<const std::byte>> parts,
                               std::string& entry) {
    std::size_t deflated = 0;
    for (std::span<const std::byte> part : parts) {
        deflated += part.size();
    }
    ZipCompress::Outcome outcome =
        ZipCompress::LocalHeader(name, modified, zip64, crc, bytes, deflated, entry);
    if (outcome == ZipCompress::Outcome::Added && bytes != 0) {
        // Sized once: the data is copied in at the size it has, never doubled.
        entry.reserve(entry.size() + deflated);
        for (std::span<const std::byte> part : parts) {
            entry.append(reinterpret_cast<const char*>(part.data()), part.size());
        }
    }
    return outcome;
}

// The entry of a file deflated in pieces one after another, as workers deflate them at once:
// the first `used` bytes of `data`, the deflater's input, which it lets go of before the pieces
// are joined.
ZipCompress::Outcome MakePiecedEntry(const std::string& name, const std::tm& modified, bool zip64,
                                     std::span<const std::byte> bytes, WholeDeflater& deflater,
                                     std::string& entry) {
    std::vector<std::vector<std::byte>> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += ArchiveWriter::kPieceBytes) {
        std::size_t primed = std::min(at, kDeflatePrimeBytes);
        std::size_t length = std::min(ArchiveWriter::kPieceBytes, bytes.size() - at);
        if (!DeflatePiece(bytes.subspan(at - primed, primed), bytes.subspan(at, length),
                          at + length == bytes.size(), pieces.emplace_back())) {
            return ZipCompress::Outcome::Failed;
        }
    }
    const std::uint32_t crc = Crc32(bytes);
    const std::size_t used = bytes.size();
    deflater.TrimInput();
    std::vector<std::span<const std::byte>> parts(pieces.begin(), pieces.end());
    return MakeEntry(name, modified, zip64, crc, used, parts, entry);
}

// What became of a file read whole into memory and deflated there.
enum class InMemory { Made, Refused, Stopped, NotAdded, TooLarge, NoMemory };

// Reads a file whole through `buffer` into the deflater's input (read once more when it is
// written over meanwhile; a second time, it is left out) and makes its entry; `info` and
// `modified` are then those of the file as it was read.
InMemory ReadAndDeflate(CheckedFileBuf& buffer, win::BY_HANDLE_FILE_INFORMATION& info,
                        const std::string& name, bool zip64, bool pieces,
                        const ArchiveWriter::FileFaults& faults, WholeDeflater& deflater,
                        std::tm& modified, std::string& entry) {
    constexpr std::size_t kStep = 1 << 16;
    // What is larger than the deflater keeps is let go of however the file ends.
    const TrimOnExit trim{deflater};
    for (bool again = true;; again = false) {
        modified = ArchiveEntryTime(info.ftLastWriteTime);
        std::size_t used = 0;
        std::span<std::byte> data;
        bool read = true;
        try {
            // Room for one more look, the one that finds the end.
            data =
                deflater.Input(static_cast<std::size_t>(CheckedFileBuf::FileSizeOf(info)) + kStep);
            for (;;) {
                if (used == data.size()) {
                    data = deflater.Input(data.size() + kStep, used); // it grew meanwhile
                }
                auto room = static_cast<std::streamsize>(data.size() - used);
                std::streamsize n = buffer.sgetn(reinterpret_cast<char*>(data.data() + used), room);
                used += static_cast<std::size_t>(n);
                if (n < room) {
                    break;
                }
            }
        } catch (const std::ios_base::failure&) {
            read = false; // the buffer tells why
        } catch (const std::bad_alloc&) {
            return InMemory::NoMemory;
        }
        if (read) {
            std::span<const std::byte> bytes = data.first(used);
            ZipCompress::Outcome made = ZipCompress::Outcome::Failed;
            try {
                // Data that looks random is stored whole, which costs no more than a copy.
                const bool mayPiece = pieces && used >= ArchiveWriter::kPiecesFrom;
                if (mayPiece && !LooksRandom(bytes)) {
                    made = MakePiecedEntry(name, modified, zip64, bytes, deflater, entry);
                } else {
                    // A file that may be pieced was judged random just now.
                    std::span<const std::byte> deflated;
                    if (used == 0 || (mayPiece ? deflater.Deflate(bytes, deflated, true)
                                               : deflater.Deflate(bytes, deflated))) {
                        const std::uint32_t crc = Crc32(bytes);
                        deflater.TrimInput(); // the file's bytes are done with
                        const std::span<const std::byte> parts[] = {deflated};
                        made = MakeEntry(name, modified, zip64, crc, used, parts, entry);
                    }
                }
            } catch (const std::bad_alloc&) {
                return InMemory::NoMemory;
            } catch (const std::length_error&) {
                return InMemory::NoMemory;
            }
            if (made == ZipCompress::Outcome::Refused) {
                return InMemory::Refused;
            }
            if (made != ZipCompress::Outcome::Added) {
                return InMemory::NoMemory;
            }
            // An injected limit on what an entry may take without ZIP64 (ArchiveFaults).
            return faults.entryLimit && entry.size() >= *faults.entryLimit ? InMemory::NotAdded
                                                                           : InMemory::Made;
        }
        if (buffer.TooLarge()) {
            return InMemory::TooLarge;
        }
        if (!again || !buffer.Rewritten() || !buffer.Restart()) {
            return buffer.Stopped() ? InMemory::Stopped : InMemory::NotAdded;
        }
        info = buffer.AtStart();
    }
}

} // namespace

ArchiveWriter::DeflatedFile
ArchiveWriter::DeflateFile(const std::wstring& entryName, const std::wstring& filePath,
                           const Rules& rules, const FileFaults& faults, std::uint64_t memoryLimit,
                           const MemoryHandler& memory, const ReadingHandler& reading,
                           WholeDeflater& deflater) {
    using Outcome = DeflatedFile::Outcome;
    DeflatedFile result;
    win::HANDLE file = OpenToRead(filePath);
    if (file == win::INVALID_HANDLE_VALUE) {
        return result;
    }
    win::BY_HANDLE_FILE_INFORMATION info;
    if (!win::GetFileInformationByHandle(file, &info) ||
        Refuses(rules.archive, rules.keptOut, rules.zip64, info)) {
        win::CloseHandle(file);
        return result;
    }
    result.id = IdOf(info);
    const std::uint64_t limit = std::min(memoryLimit, kWholeInMemory);
    const std::uint64_t size = CheckedFileBuf::FileSizeOf(info);
    if (size > limit) {
        win::CloseHandle(file);
        result.outcome = Outcome::ForAddFile;
        return result;
    }
    std::string name = win::WideToUtf8(entryName);
    if (memory && !memory(MemoryToDeflate(size, name.size()))) {
        win::CloseHandle(file);
        result.outcome = Outcome::Stopped;
        return result;
    }
    if (faults.deflateFails) {
        win::CloseHandle(file);
        throw std::bad_alloc(); // as when the room it was let in with cannot be had
    }
    CheckedFileBuf buffer(
        file, info, rules.zip64, [] { return std::uint64_t{0}; }, &reading, faults, limit);
    std::string entry;
    switch (ReadAndDeflate(buffer, info, name, rules.zip64, rules.pieces, faults, deflater,
                           result.modified, entry)) {
    case InMemory::Made:
        result.outcome = Outcome::InMemory;
        result.id = IdOf(info);
        result.bytes = buffer.BytesRead();
        result.memory = entry.capacity();
        result.data = std::stringbuf(std::move(entry), std::ios::in | std::ios::out);
        result.entryStart = 0;
        break;
    case InMemory::Refused: // a name that Poco refuses
    case InMemory::NotAdded:
        break;
    case InMemory::Stopped:
        result.outcome = Outcome::Stopped;
        break;
    case InMemory::TooLarge: // the file outgrew its memory
    case InMemory::NoMemory:
        result.outcome = Outcome::ForAddFile;
        break;
    }
    return result;
}

std::uint64_t ArchiveWriter::MemoryToDeflate(std::uint64_t size, std::size_t nameBytes) {
    return size + DeflateWholeBound(static_cast<std::size_t>(size)) + 3 * nameBytes +
           kEntryOverhead;
}

ArchiveWriter::DeflatedFile
ArchiveWriter::MakeDeflated(const std::wstring& entryName, const Rules& rules, FileId id,
                            const std::tm& modified, std::uint32_t crc, std::uint64_t bytes,
                            std::span<const std::span<const std::byte>> pieces) {
    DeflatedFile result;
    result.id = id;
    std::string entry;
    ZipCompress::Outcome made =
        MakeEntry(win::WideToUtf8(entryName), modified, rules.zip64, crc, bytes, pieces, entry);
    if (made == ZipCompress::Outcome::Failed) {
        throw std::bad_alloc();
    }
    if (made == ZipCompress::Outcome::Added) {
        result.outcome = DeflatedFile::Outcome::InMemory;
        result.bytes = bytes;
        result.modified = modified;
        result.memory = entry.capacity();
        result.data = std::stringbuf(std::move(entry), std::ios::in | std::ios::out);
    }
    return result;
}

ArchiveWriter::Result ArchiveWriter::AddDeflated(const std::wstring& entryName,
                                                 DeflatedFile& file) {
    if (HasFailed() || !m_p->compress) {
        return Result::ArchiveFailed;
    }
    std::ostream& out = *m_p->out;
    ZipCompress& compress = *m_p->compress;
    std::string name = win::WideToUtf8(entryName);
    ZipCompress::Outcome outcome = AddFolders(name, file.modified);
    if (outcome == ZipCompress::Outcome::Added) {
        std::istream in(&file.data);
        in.seekg(file.entryStart);
        outcome = compress.AddRaw(in);
    }
    if (outcome == ZipCompress::Outcome::Refused && out.good()) {
        return Result::NotAdded;
    }
    if (outcome != ZipCompress::Outcome::Added || !out.good()) {
        m_p->failed = true;
        return Result::ArchiveFailed;
    }
    return Result::Added;
}

ZipCompress::Outcome ArchiveWriter::AddFolders(const std::string& name, const std::tm& modified) {
    // Poco adds a folder's entries once; files of one folder come one after another, so the
    // folder of the last entry needs no second look.
    std::string_view folder(name.data(), std::min(name.size(), name.find_last_of('\\') + 1));
    if (folder == m_p->lastFolder) {
        return ZipCompress::Outcome::Added;
    }
    ZipCompress::Outcome outcome = m_p->compress->AddFolders(name, modified);
    if (outcome == ZipCompress::Outcome::Added) {
        m_p->lastFolder = folder;
    }
    return outcome;
}

ArchiveWriter::Result ArchiveWriter::Store(const std::wstring& entryName, win::HANDLE file,
                                           FileId* stored, std::uint64_t* bytes, bool runFile) {
    win::BY_HANDLE_FILE_INFORMATION info;
    if (!win::GetFileInformationByHandle(file, &info) ||
        Refuses(m_p->archive,
                runFile ? std::span<const FileId>() : std::span<const FileId>(m_p->keptOut),
                m_p->zip64, info)) {
        win::CloseHandle(file);
        return Result::NotAdded;
    }
    std::ostream& out = *m_p->out;
    std::streampos start = out.tellp();
    ArchiveFileBuf& archive = *m_p->buffer;
    // While the file is read into memory, nothing of its entry is written yet.
    bool inMemory = CheckedFileBuf::FileSizeOf(info) <= kWholeInMemory;
    FileFaults faults = NextFileFaults();
    CheckedFileBuf buffer(
        file, info, m_p->zip64,
        [&archive, &start, &inMemory] {
            return inMemory ? 0
                            : static_cast<std::uint64_t>(archive.Position() -
                                                         static_cast<win::LONGLONG>(start));
        },
        &m_p->reading, faults, inMemory ? std::optional(kWholeInMemory) : std::nullopt);
    std::tm modified{};
    ZipCompress& compress = *m_p->compress;
    std::string name = win::WideToUtf8(entryName);
    ZipCompress::Outcome outcome = ZipCompress::Outcome::Added;
    if (inMemory) {
        std::string entry;
        switch (
            // The run's own file (the report) is deflated on the writer alone: whole, the fastest.
            ReadAndDeflate(buffer, info, name, m_p->zip64, m_p->pieces && !runFile, faults,
                           m_p->deflater, modified, entry)) {
        case InMemory::Made: {
            outcome = AddFolders(name, modified);
            if (outcome == ZipCompress::Outcome::Added) {
                std::stringbuf data(std::move(entry), std::ios::in);
                std::istream in(&data);
                outcome = compress.AddRaw(in);
            }
            return Stored(outcome, IdOf(info), buffer.BytesRead(), stored, bytes);
        }
        case InMemory::Refused:
        case InMemory::NotAdded:
            return Result::NotAdded;
        case InMemory::Stopped:
            return Result::Stopped;
        case InMemory::TooLarge: // it grew meanwhile, or its memory was refused: streamed
        case InMemory::NoMemory:
            inMemory = false;
            buffer.DropReadLimit();
            if (!buffer.Restart()) {
                return Result::NotAdded;
            }
            info = buffer.AtStart();
            break;
        }
    }
    modified = ArchiveEntryTime(info.ftLastWriteTime);
    outcome = AddFolders(name, modified);
    // A file written over while it is read is read once more; a second time, it is left out.
    for (bool again = true; outcome == ZipCompress::Outcome::Added; again = false) {
        start = out.tellp();
        std::istream in(&buffer);
        in.exceptions(std::ios::badbit);
        outcome = compress.AddFile(in, name, modified);
        if (outcome == ZipCompress::Outcome::Added || !buffer.Failed() || !out.good()) {
            break;
        }
        // The entry was never completed: its bytes are cut off and the next entry is written
        // in its place (Poco finds the end of the file before each entry's data).
        if (!m_p->buffer->Truncate(static_cast<win::LONGLONG>(start))) {
            outcome = ZipCompress::Outcome::Failed;
            break;
        }
        out.seekp(start);
        if (!out.good()) {
            outcome = ZipCompress::Outcome::Failed;
            break;
        }
        if (!again || !buffer.Rewritten() || !buffer.Restart()) {
            return buffer.Stopped() ? Result::Stopped : Result::NotAdded;
        }
        info = buffer.AtStart();
        modified = ArchiveEntryTime(info.ftLastWriteTime);
        outcome = ZipCompress::Outcome::Added;
    }
    return Stored(outcome, IdOf(info), buffer.BytesRead(), stored, bytes);
}

ArchiveWriter::Result ArchiveWriter::Stored(ZipCompress::Outcome outcome, FileId id,
                                            std::uint64_t bytesRead, FileId* stored,
                                            std::uint64_t* bytes) {
    // A name that Poco refuses is found before anything was written.
    if (outcome == ZipCompress::Outcome::Refused && m_p->out->good()) {
        return Result::NotAdded;
    }
    if (outcome != ZipCompress::Outcome::Added || !m_p->out->good()) {
        m_p->failed = true;
        return Result::ArchiveFailed;
    }
    if (stored != nullptr) {
        *stored = id;
    }
    if (bytes != nullptr) {
        *bytes = bytesRead;
    }
    return Result::Added;
}

bool ArchiveWriter::Close() {
    if (!m_p || m_p->file == win::INVALID_HANDLE_VALUE) {
        return false;
    }
    if (!m_p->failed && m_p->compress) {
        // The central directory is written in one piece by close: it is kept back, marked and
        // written then.
        if (!m_p->buffer->Hold() || !m_p->compress->Close()) {
            m_p->failed = true;
        } else {
            MarkUnixEntries(m_p->buffer->Held());
            m_p->failed = !m_p->buffer->Release();
            m_p->out->flush();
        }
    }
    m_p->failed = m_p->failed || !m_p->out || !m_p->out->good();
    m_p->compress.reset();
    m_p->out.reset();
    m_p->buffer.reset();
    // On the disk before it is named, and named only when whole: a power cut leaves either
    // the whole archive under the target's name or nothing.
    if (m_p->failed || !win::FlushFileBuffers(m_p->file) ||
        !win::LinkUnnamedFileW(m_p->file, m_p->targetPath.c_str())) {
        m_p->failed = true;
        Discard();
        return false;
    }
    // The data is on the disk already: what closing could still report has been reported.
    win::CloseHandle(m_p->file);
    m_p->file = win::INVALID_HANDLE_VALUE;
    return true;
}

void ArchiveWriter::Discard() {
    if (!m_p) {
        return;
    }
    m_p->compress.reset();
    m_p->out.reset();
    m_p->buffer.reset();
    if (m_p->file != win::INVALID_HANDLE_VALUE) {
        // A file without a name is gone with its handle; a hidden stand-in name is removed by
        // the folder it was made in, only while it is still this file.
        win::CloseHandle(m_p->file);
        m_p->file = win::INVALID_HANDLE_VALUE;
    }
    m_p->failed = true;
}

std::uint64_t DeflateBound(std::uint64_t bytes) {
    return bytes + (bytes >> 12) + (bytes >> 14) + (bytes >> 25) + 13;
}

std::tm ArchiveEntryTime(const win::FILETIME& modified) {
    auto at = [](int year, int month, int day, int hour, int minute, int second) {
        std::tm t{};
        t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
        t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
        return t;
    };
    const std::tm earliest = at(1980, 1, 1, 0, 0, 0);
    const std::tm latest = at(2107, 12, 31, 23, 59, 58);
    win::FILETIME local;
    win::SYSTEMTIME t;
    if (!win::FileTimeToLocalFileTime(&modified, &local) ||
        !win::FileTimeToSystemTime(&local, &t)) {
        return latest; // beyond every calendar the system knows
    }
    if (t.wYear < 1980) {
        return earliest;
    }
    if (t.wYear > 2107) {
        return latest;
    }
    return at(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

std::wstring MakeEntryName(std::wstring path) {
    if (path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0])) {
        path.erase(1, 1); // the drive's colon; any other belongs to a name
    }
    std::size_t start = path.find_first_not_of(L'\\');
    return start == std::wstring::npos ? std::wstring() : win::ValidUnicode(path.substr(start));
}

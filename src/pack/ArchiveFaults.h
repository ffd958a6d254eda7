#pragma once

#include <cstdint>
#include <optional>

// Failures that a test makes archive writers meet where the host cannot be made to fail on cue:
// a read that breaks off inside a file, an entry that outgrows an archive without ZIP64. A test
// derives its faults and holds a Scope; a writer opened while the scope lives asks them for each
// file it stores. Without a scope nothing is injected.
class ArchiveFaults {
public:
    ArchiveFaults() = default;
    virtual ~ArchiveFaults() = default;
    ArchiveFaults(const ArchiveFaults&) = delete;
    ArchiveFaults& operator=(const ArchiveFaults&) = delete;

    // Asked as a file is opened for the archive: how many of its bytes can be read before
    // reading fails; nothing when reading does not fail.
    virtual std::optional<std::uint64_t> ReadableBytes() { return std::nullopt; }
    // Asked as a file is opened for the archive: the bytes its entry may have written before
    // it is cut off, as one that would need ZIP64 is; nothing for no limit.
    virtual std::optional<std::uint64_t> EntryLimit() { return std::nullopt; }
    // Asked as a file is handed to a worker to be deflated ahead: whether the worker fails with
    // an exception there (an allocation refused, say).
    virtual bool DeflateFails() { return false; }

    // Makes `faults` the ones that writers opened meanwhile ask; the previous ones come back
    // when the scope ends.
    class Scope {
    public:
        explicit Scope(ArchiveFaults& faults);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ArchiveFaults* m_pPrevious;
    };

    // The faults of the innermost scope; null outside every scope.
    static ArchiveFaults* Installed();
};

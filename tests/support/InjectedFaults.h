#pragma once

#include "pack/ArchiveFaults.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace test {

// Faults that a test arms while its writers run: install with ArchiveFaults::Scope before the
// writer is opened, then arm them just before the file that is to meet them.
class InjectedFaults : public ArchiveFaults {
public:
    // The next file stored breaks off after `bytes` bytes; the files after it read whole.
    void FailNextReadAfter(std::uint64_t bytes) { m_failNextAfter = bytes; }
    // Entries are cut off once this many bytes of them are written (nothing: no limit).
    void LimitEntries(std::optional<std::uint64_t> bytes) { m_entryLimit = bytes; }
    // Every file handed to a worker fails there with an exception.
    void FailDeflatingAhead(bool fail) { m_bDeflateFails = fail; }

    std::optional<std::uint64_t> ReadableBytes() override {
        return std::exchange(m_failNextAfter, std::nullopt);
    }
    std::optional<std::uint64_t> EntryLimit() override { return m_entryLimit; }
    bool DeflateFails() override { return m_bDeflateFails; }

private:
    std::optional<std::uint64_t> m_failNextAfter;
    std::optional<std::uint64_t> m_entryLimit;
    bool m_bDeflateFails = false;
};

} // namespace test

#pragma once

#include <cstdint>
#include <ctime>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

// Poco's ZIP writer behind a small interface that lets no exception out. It has a file of its
// own because Poco's headers bring <windows.h> on Windows, whose macros would rename the
// Windows API names that the rest of the archive writer uses.
class ZipCompress {
public:
    // Refused: Poco refused the entry's name before it wrote anything. Failed: anything else
    // went wrong, perhaps in the middle of the entry (the input's stream buffer or the output
    // tell which).
    enum class Outcome { Added, Refused, Failed };

    ZipCompress();
    ~ZipCompress();
    ZipCompress(const ZipCompress&) = delete;
    ZipCompress& operator=(const ZipCompress&) = delete;

    // Starts an archive on `out`, whose stream buffer must be able to seek back.
    bool Start(std::ostream& out, bool zip64);
    // The folder entries above a name (UTF-8, components separated by backslashes), which Poco
    // adds once each.
    Outcome AddFolders(const std::string& name, const std::tm& modified);
    // One file entry, deflated at the highest level.
    Outcome AddFile(std::istream& in, const std::string& name, const std::tm& modified);
    // One entry written by AddFile of another ZipCompress: `entry` holds its bytes from its local
    // header on and can seek. They are copied as they are, through the raw copy that Poco's
    // archive editing uses, and the entry goes into this archive's central directory.
    Outcome AddRaw(std::istream& entry);
    // The local header that AddFile writes for a file of `bytes` bytes whose CRC-32 is `crc`, for
    // raw Deflate data of `deflatedBytes` made elsewhere, into `header`: with it and that data
    // one entry for AddRaw. A file of no bytes is stored without data, as AddFile stores it.
    // Refused: AddFile would refuse the name.
    static Outcome LocalHeader(const std::string& name, const std::tm& modified, bool zip64,
                               std::uint32_t crc, std::uint64_t bytes, std::uint64_t deflatedBytes,
                               std::string& header);
    // Writes the central directory; false when anything failed.
    bool Close();

private:
    struct State;
    std::unique_ptr<State> m_p;
};

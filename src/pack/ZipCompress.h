#pragma once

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
    // Writes the central directory; false when anything failed.
    bool Close();

private:
    struct State;
    std::unique_ptr<State> m_p;
};

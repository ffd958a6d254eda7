#include "pack/ZipCompress.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/Keep.h>
#include <Poco/Zip/SkipCallback.h>
#include <Poco/Zip/ZipException.h>
#include <Poco/Zip/ZipLocalFileHeader.h>
#include <Poco/Zip/ZipUtil.h>

namespace {

Poco::DateTime DateTimeOf(const std::tm& t) {
    // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is January 2024.
    return Poco::DateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

} // namespace

struct ZipCompress::State {
    std::unique_ptr<Poco::Zip::Compress> compress;
};

ZipCompress::ZipCompress() : m_p(std::make_unique<State>()) {}

// Defined here because unique_ptr can delete State only where the type is complete.
ZipCompress::~ZipCompress() = default;

bool ZipCompress::Start(std::ostream& out, bool zip64) {
    try {
        m_p->compress = std::make_unique<Poco::Zip::Compress>(out, true, zip64);
        return true;
    } catch (...) {
        return false;
    }
}

ZipCompress::Outcome ZipCompress::AddFolders(const std::string& name, const std::tm& modified) {
    if (!m_p->compress) {
        return Outcome::Failed;
    }
    try {
        Poco::Path entry(name, Poco::Path::PATH_WINDOWS);
        // "a\b\c.txt" has depth 2 and the parent "a\b\"; a bare "c.txt" has depth 0, so nothing is
        // written and the outcome is still Added.
        if (entry.depth() > 0) {
            m_p->compress->addDirectory(entry.parent(), DateTimeOf(modified));
        }
        return Outcome::Added;
    } catch (const Poco::Zip::ZipException&) {
        return Outcome::Refused;
    } catch (...) {
        return Outcome::Failed;
    }
}

ZipCompress::Outcome ZipCompress::AddFile(std::istream& in, const std::string& name,
                                          const std::tm& modified) {
    if (!m_p->compress) {
        return Outcome::Failed;
    }
    try {
        m_p->compress->addFile(in, DateTimeOf(modified), Poco::Path(name, Poco::Path::PATH_WINDOWS),
                               Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_MAXIMUM);
        return Outcome::Added;
    } catch (const Poco::Zip::ZipException&) {
        return Outcome::Refused;
    } catch (...) {
        return Outcome::Failed;
    }
}

ZipCompress::Outcome ZipCompress::AddRaw(std::istream& entry) {
    if (!m_p->compress) {
        return Outcome::Failed;
    }
    try {
        Poco::Zip::SkipCallback skip;
        // Parsing the header also skips over the entry's data, so Keep needs a stream that can
        // seek back to copy it.
        Poco::Zip::ZipLocalFileHeader header(entry, false, skip);
        Poco::Zip::Keep(header).execute(*m_p->compress, entry);
        return Outcome::Added;
    } catch (const Poco::Zip::ZipException&) {
        return Outcome::Refused;
    } catch (...) {
        return Outcome::Failed;
    }
}

ZipCompress::Outcome ZipCompress::LocalHeader(const std::string& name, const std::tm& modified,
                                              bool zip64, std::uint32_t crc, std::uint64_t bytes,
                                              std::uint64_t deflatedBytes, std::string& header) {
    try {
        Poco::Path path(name, Poco::Path::PATH_WINDOWS);
        Poco::Zip::ZipUtil::validZipEntryFileName(path); // throws where addFile would
        // Poco stores a file of no bytes, so that every reader extracts it.
        const bool empty = bytes == 0;
        Poco::Zip::ZipLocalFileHeader local(
            path, DateTimeOf(modified),
            empty ? Poco::Zip::ZipCommon::CM_STORE : Poco::Zip::ZipCommon::CM_DEFLATE,
            empty ? Poco::Zip::ZipCommon::CL_NORMAL : Poco::Zip::ZipCommon::CL_MAXIMUM, zip64);
        local.setCRC(crc);
        local.setUncompressedSize(bytes);
        local.setCompressedSize(empty ? 0 : deflatedBytes);
        header = local.createHeader();
        return Outcome::Added;
    } catch (const Poco::Zip::ZipException&) {
        return Outcome::Refused;
    } catch (...) {
        return Outcome::Failed;
    }
}

bool ZipCompress::Close() {
    if (!m_p->compress) {
        return false;
    }
    try {
        m_p->compress->close();
        return true;
    } catch (...) {
        return false;
    }
}

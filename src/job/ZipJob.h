#pragma once

#include "job/ZipSource.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

// The one job of a run: the suite's directories, the sources in row order and the archive
// to write. Created and filled with the default job at start; the dialogs change it in place.
struct ZipJob {
    static constexpr std::size_t kMaxSources = 100;

    // Fills the job with the default job of this installation.
    ZipJob();

    // Appends a source unless the job already holds kMaxSources. Returns 0 either way.
    int AddSource(std::wstring label, std::wstring path, std::wstring mask, std::wstring maxCount,
                  bool selected, bool custom, bool maskEditable, bool maxEditable);

    // The selected sources' files and kB, from their last counts: what Start packs.
    struct Totals {
        std::uint32_t m_nFileCount = 0;
        double m_dSizeKB = 0.0;
    };
    Totals SelectedTotals() const;

    // The directory a pattern stands for against the job's current directories.
    std::wstring ExpandPlaceholders(std::wstring pattern) const;

    // The absolute paths of the files below a directory that match the mask, at most
    // maxCount of each file type per directory. Reads nothing of a job: it needs none. A stop
    // request ends the walk early with what it had found.
    static std::vector<std::wstring> CollectFiles(std::wstring directory, std::wstring mask,
                                                  std::wstring maxCount, std::stop_token stop = {});
    // The same, with the size of each file as the listing gave it, in the same order, in
    // `sizes`: what the packing run takes up large files early by.
    static std::vector<std::wstring> CollectFiles(std::wstring directory, std::wstring mask,
                                                  std::wstring maxCount,
                                                  std::vector<std::uint64_t>& sizes,
                                                  std::stop_token stop = {});

    // What a count finds in a directory: the files that CollectFiles would return, their size in
    // kB, and whether the directory exists at all.
    struct FileCount {
        std::uint32_t m_nFileCount = 0;
        double m_dSizeKB = 0.0;
        bool m_bDirectory = false;
    };
    // Counts the files below a directory that match the mask, at most maxCount of each file type
    // per directory. Reads nothing of a job, so that a worker can count with copies; a stop
    // request ends the walk early with what it had found, and one made before the count began
    // keeps it from asking the disk anything.
    static FileCount CountFiles(const std::wstring& directory, const std::wstring& mask,
                                const std::wstring& maxCount, std::stop_token stop = {});

    // Counts source `index`: its number of files and their size in kB.
    void CountSource(int index);

    std::wstring m_strTarvokDir;
    std::wstring m_strDataDir;
    std::wstring m_strAppDataDir;
    bool m_bClassic = false;
    std::vector<ZipSource> m_sources;
    std::wstring m_strTargetFile;
    bool m_bShowAppData = true;
    bool m_bShowTarvokDir = true;
};

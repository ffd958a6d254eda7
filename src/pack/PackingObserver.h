#pragma once

#include <stop_token>
#include <string>

// The one who watches a packing run: told the file in hand and the progress, asked whether to
// stop. The run asks before each file and again and again while a file is read, so that the
// watcher can keep its window answering during a file of any size.
class PackingObserver {
public:
    PackingObserver() = default;
    virtual ~PackingObserver() = default;
    PackingObserver(const PackingObserver&) = delete;
    PackingObserver& operator=(const PackingObserver&) = delete;

    // Before each file, and after each piece of the file in hand is read: whether the run is to
    // stop now. A stop inside a file leaves that file out.
    virtual bool StopRequested() = 0;
    // The file that is packed next, as listed, before it is opened.
    virtual void FileStarted(const std::wstring& path) = 0;
    // kB (1024 bytes) handled so far, every file handled and what was read of the file in
    // hand, of the selected sources' total from their last count.
    virtual void Progressed(double doneKB, double totalKB) = 0;
    // Stopped when the watcher wants the run to stop, for the work in which the run cannot ask
    // (the listing of a source on a slow share); a watcher that only answers StopRequested
    // gives none.
    virtual std::stop_token StopToken() const { return {}; }
};

/*
 * Runs two outside readers over an archive and gathers their verdicts in one ArchiveCheck. The
 * Python script's output is parsed line by line into entries, times and report; unzip adds only
 * its verdict and its text.
 */
#include "ArchiveCheck.h"

#include "HostCommand.h"

#include <cstdio>
#include <sstream>

namespace test {

namespace {

// Makes one shell word. A single quote inside closes the quoting, adds an escaped quote and opens
// it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

ArchiveCheck CheckArchive(const std::filesystem::path& archive,
                          const std::map<std::string, std::filesystem::path>& expected) {
    ArchiveCheck check;
    std::string command = "python3 " + Quote(TARVOK_ZIPCHECK) + " " + Quote(archive.string());
    for (const auto& [entry, host] : expected) {
        command += " " + Quote(entry + "=" + host.string());
    }
    check.valid = RunCommand(command, &check.output) == 0;
    std::istringstream lines(check.output);
    std::string line;
    bool inReport = false;
    while (std::getline(lines, line)) {
        // Tested first, so that a report line that happens to begin with "entry " stays in the
        // report.
        if (inReport) {
            check.report += line + "\n";
        } else if (line.rfind("entry ", 0) == 0) {
            check.entries.push_back(line.substr(6));
        } else if (line.rfind("time ", 0) == 0) {
            std::istringstream fields(line.substr(5));
            std::string name;
            fields >> name;
            std::vector<int> time(6);
            for (int& v : time) {
                fields >> v;
            }
            check.times[name] = time;
        } else if (line == "report") {
            inReport = true;
        }
    }
    std::string unzipOutput;
    check.unzipValid = RunCommand("unzip -tq " + Quote(archive.string()), &unzipOutput) == 0;
    // Appended only after the parsing, so unzip's lines are never taken for entries.
    check.output += unzipOutput;
    return check;
}

} // namespace test

/*
 * Runs outside programs through the shell and turns what they print into an ArchiveCheck.
 * CheckArchive hands the archive and the expected entries to a Python script, takes the verdict
 * from its exit status and the details from its lines, then has unzip test the same archive.
 */
#include "ArchiveCheck.h"

#include <cstdio>
#include <sstream>
#include <sys/wait.h>

namespace test {

namespace {

// Nothing can be escaped inside single quotes, so a quote in the text closes the word, adds an
// escaped quote and opens the word again: `it's` becomes `'it'\''s'`.
std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::string text;
    char buffer[4096];
    // Read to the end before pclose: closing the pipe early could end a command that is still
    // writing and so change its status.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        text.append(buffer, n);
    }
    int status = pclose(pipe);
    if (output != nullptr) {
        *output = text;
    }
    // A command ended by a signal has no exit status and gives -1, as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
        // The report comes last: after its marker each line belongs to it, even one that starts
        // with "entry ".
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
    check.output += unzipOutput;
    return check;
}

std::string ShellQuoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace test

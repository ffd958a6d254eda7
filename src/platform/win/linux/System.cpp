#include "platform/win/System.h"

#include "platform/win/StringTable.h"
#include "platform/win/Text.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <netdb.h>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace win {

namespace {

BOOL CopyName(const std::wstring& name, wchar_t* buffer, DWORD* size, bool countNul) {
    if (name.empty() || buffer == nullptr || size == nullptr || name.size() + 1 > *size) {
        return false;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = L'\0';
    *size = static_cast<DWORD>(name.size() + (countNul ? 1 : 0));
    return true;
}

} // namespace

BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, wchar_t* lpBuffer, DWORD* nSize) {
    if (format != ComputerNameDnsFullyQualified) {
        return false;
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        return false;
    }
    std::string name = host;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &info) == 0 && info != nullptr) {
        if (info->ai_canonname != nullptr && *info->ai_canonname != '\0') {
            name = info->ai_canonname;
        }
        freeaddrinfo(info);
    }
    return CopyName(Utf8ToWide(name), lpBuffer, nSize, false);
}

BOOL GetUserNameW(wchar_t* lpBuffer, DWORD* pcbBuffer) {
    // Asked by the packing run's thread: the reentrant lookup.
    passwd entry{};
    passwd* pw = nullptr;
    std::array<char, 4096> buffer{};
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &pw) != 0 || pw == nullptr ||
        pw->pw_name == nullptr) {
        return false;
    }
    return CopyName(Utf8ToWide(pw->pw_name), lpBuffer, pcbBuffer, true);
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); // as Windows' pseudo handle
}

BOOL GetProcessAffinityMask(HANDLE hProcess, DWORD_PTR* lpProcessAffinityMask,
                            DWORD_PTR* lpSystemAffinityMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (hProcess != GetCurrentProcess() || sched_getaffinity(0, sizeof set, &set) != 0) {
        return false;
    }
    DWORD_PTR process = 0;
    for (unsigned cpu = 0; cpu < 8 * sizeof(DWORD_PTR); ++cpu) {
        process |= CPU_ISSET(cpu, &set) ? DWORD_PTR{1} << cpu : 0;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    unsigned systemCount = online > 0 ? static_cast<unsigned>(online) : 1;
    *lpProcessAffinityMask = process;
    *lpSystemAffinityMask =
        systemCount >= 8 * sizeof(DWORD_PTR) ? ~DWORD_PTR{0} : (DWORD_PTR{1} << systemCount) - 1;
    return true;
}

LANGID GetUserDefaultUILanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).starts_with("de") ? LANG_GERMAN_GERMANY
                                                             : LANG_ENGLISH_US;
        }
    }
    return LANG_ENGLISH_US;
}

} // namespace win

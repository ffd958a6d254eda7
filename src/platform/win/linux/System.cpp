/*
 * Answers questions about the machine, the user and the processors through Linux calls, in the
 * shape of the Windows API. Names go out through CopyName, which writes nothing unless the whole
 * text fits. The processor queries build an AffinitySet for each call, so mask and count both
 * start from what the kernel allows at that moment.
 */
#include "platform/win/System.h"

#include "platform/win/StringTable.h"
#include "platform/win/Text.h"
#include "platform/win/linux/HostFiles.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <netdb.h>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

// The callers report lengths differently: for a text of 4 characters the user name sets the size
// to 5, counting the NUL, and the computer name sets it to 4. On failure neither the buffer nor
// the size changes.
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
    // One byte less than the array, so the last zero byte ends even a name that was cut.
    if (gethostname(host, sizeof host - 1) != 0) {
        return false;
    }
    std::string name = host;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    // A failed lookup is no error: the plain host name is reported instead.
    if (getaddrinfo(host, nullptr, &hints, &info) == 0 && info != nullptr) {
        if (info->ai_canonname != nullptr && *info->ai_canonname != '\0') {
            name = info->ai_canonname;
        }
        freeaddrinfo(info);
    }
    return CopyName(Utf8ToWide(name), lpBuffer, nSize, false);
}

BOOL GetUserNameW(wchar_t* lpBuffer, DWORD* pcbBuffer) {
    std::optional<HostUser> user = EffectiveHostUser();
    if (!user || user->name.empty()) {
        return false;
    }
    return CopyName(Utf8ToWide(user->name), lpBuffer, pcbBuffer, true);
}

std::optional<HostUser> EffectiveHostUser() {
    // Asked by the packing run's thread and the counting workers: the reentrant lookup, with a
    // buffer as large as the entry needs (a directory service's entry may be long).
    std::vector<char> buffer(4096);
    for (;;) {
        passwd entry{};
        passwd* pw = nullptr;
        int error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &pw);
        // ERANGE means that the buffer is too small. It grows fourfold from 4 KiB up to 16 MiB; if
        // even that is too small, the lookup fails.
        if (error == ERANGE && buffer.size() < (std::size_t{1} << 24)) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        // A user without an entry gives error 0 and a null pw, so both must be tested.
        if (error != 0 || pw == nullptr) {
            return std::nullopt;
        }
        return HostUser{pw->pw_name != nullptr ? pw->pw_name : "",
                        pw->pw_dir != nullptr ? pw->pw_dir : ""};
    }
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); // as Windows' pseudo handle
}

namespace {

// The processors the process may run on, in a set as large as the kernel's (more than the
// 1,024 of a cpu_set_t where the machine has them).
struct AffinitySet {
    AffinitySet() {
        // The kernel refuses a set smaller than its own with EINVAL, so the count doubles from
        // CPU_SETSIZE until it is accepted. Any other error, a refusal at 2^20 processors or a
        // failed allocation leaves `set` null, which users of the object must check.
        for (int count = CPU_SETSIZE;; count *= 2) {
            set = CPU_ALLOC(static_cast<std::size_t>(count));
            if (set == nullptr) {
                return;
            }
            size = CPU_ALLOC_SIZE(static_cast<std::size_t>(count));
            CPU_ZERO_S(size, set);
            if (sched_getaffinity(0, size, set) == 0) {
                return;
            }
            const int error = errno; // before CPU_FREE, which may change it
            CPU_FREE(set);
            set = nullptr;
            if (error != EINVAL || count >= (1 << 20)) {
                return;
            }
        }
    }
    ~AffinitySet() {
        if (set != nullptr) {
            CPU_FREE(set);
        }
    }
    // A copy would free the same set twice.
    AffinitySet(const AffinitySet&) = delete;
    AffinitySet& operator=(const AffinitySet&) = delete;

    cpu_set_t* set = nullptr;
    // In bytes, as the CPU_..._S macros expect, not in processors.
    std::size_t size = 0;
};

} // namespace

BOOL GetProcessAffinityMask(HANDLE hProcess, DWORD_PTR* lpProcessAffinityMask,
                            DWORD_PTR* lpSystemAffinityMask) {
    AffinitySet affinity;
    if (hProcess != GetCurrentProcess() || affinity.set == nullptr) {
        return false;
    }
    DWORD_PTR process = 0;
    // A mask has one bit per processor, so with a 64-bit DWORD_PTR processors from number 64 on
    // don't appear in it.
    for (unsigned cpu = 0; cpu < 8 * sizeof(DWORD_PTR); ++cpu) {
        process |= CPU_ISSET_S(cpu, affinity.size, affinity.set) ? DWORD_PTR{1} << cpu : 0;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    // With 4 processors online the system mask is (1 << 4) - 1 = 15. Shifting by the full width is
    // undefined, so from that count on all bits are set directly. A failed sysconf counts as one
    // processor.
    unsigned systemCount = online > 0 ? static_cast<unsigned>(online) : 1;
    *lpProcessAffinityMask = process;
    *lpSystemAffinityMask =
        systemCount >= 8 * sizeof(DWORD_PTR) ? ~DWORD_PTR{0} : (DWORD_PTR{1} << systemCount) - 1;
    return true;
}

DWORD GetActiveProcessorCount(WORD GroupNumber) {
    AffinitySet affinity;
    if (GroupNumber != ALL_PROCESSOR_GROUPS || affinity.set == nullptr) {
        return 0;
    }
    // Counts the whole set, so the result can exceed the number of bits in the process mask.
    return static_cast<DWORD>(CPU_COUNT_S(affinity.size, affinity.set));
}

LANGID GetUserDefaultUILanguage() {
    // The first variable that is set and not empty decides alone: LANGUAGE=en with
    // LANG=de_DE.UTF-8 gives English.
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

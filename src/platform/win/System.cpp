/*
 * Answers who and where the program runs as and in which language it speaks, from the host's own
 * sources: the host name and its resolver entry, the user database and the locale variables. The
 * two name queries turn UTF-8 into wide text and share one helper that applies the buffer and
 * length rules.
 */
#include "platform/win/System.h"

#include "platform/win/StringTable.h"
#include "platform/win/Text.h"

#include <cstdlib>
#include <netdb.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace win {

namespace {

// The buffer must hold the name and its NUL whichever way the length is reported: "anna" needs 5
// characters, and *size becomes 5 with countNul, 4 without. On refusal neither buffer nor *size is
// touched.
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
    // The last byte is kept back because gethostname need not terminate a name it cuts off.
    if (gethostname(host, sizeof host - 1) != 0) {
        return false;
    }
    std::string name = host;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    // A failed lookup is no error: the plain host name then stands.
    if (getaddrinfo(host, nullptr, &hints, &info) == 0 && info != nullptr) {
        if (info->ai_canonname != nullptr && *info->ai_canonname != '\0') {
            name = info->ai_canonname;
        }
        freeaddrinfo(info);
    }
    return CopyName(Utf8ToWide(name), lpBuffer, nSize, false);
}

BOOL GetUserNameW(wchar_t* lpBuffer, DWORD* pcbBuffer) {
    const passwd* pw = getpwuid(geteuid());
    if (pw == nullptr || pw->pw_name == nullptr) {
        return false;
    }
    return CopyName(Utf8ToWide(pw->pw_name), lpBuffer, pcbBuffer, true);
}

LANGID GetUserDefaultUILanguage() {
    // The first variable with a value decides alone, so LANGUAGE="en:de" gives English even when
    // LANG is de_DE.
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

/*
 * Answers questions about the machine, user and process straight from the API, keeping no state;
 * sizes and masks pass through locals of the API's types.
 */
#include "platform/win/System.h"

#include "platform/win/StringTable.h"
#include "platform/win/windows/Native.h"

namespace win {

BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, wchar_t* lpBuffer, DWORD* nSize) {
    if (nSize == nullptr) {
        return false;
    }
    ::DWORD size = *nSize;
    // The size is copied back on failure too: a buffer that is too small yields the length needed,
    // so the caller can retry.
    BOOL ok = ::GetComputerNameExW(static_cast<::COMPUTER_NAME_FORMAT>(format), lpBuffer, &size);
    *nSize = size;
    return ok;
}

BOOL GetUserNameW(wchar_t* lpBuffer, DWORD* pcbBuffer) {
    if (pcbBuffer == nullptr) {
        return false;
    }
    ::DWORD size = *pcbBuffer;
    // On success this count includes the final NUL, unlike the computer name's: "ann" gives 4.
    BOOL ok = ::GetUserNameW(lpBuffer, &size);
    *pcbBuffer = size;
    return ok;
}

HANDLE GetCurrentProcess() {
    return ::GetCurrentProcess();
}

BOOL GetProcessAffinityMask(HANDLE hProcess, DWORD_PTR* lpProcessAffinityMask,
                            DWORD_PTR* lpSystemAffinityMask) {
    ::DWORD_PTR process = 0;
    ::DWORD_PTR system = 0;
    // Neither mask is written on failure.
    if (!::GetProcessAffinityMask(hProcess, &process, &system)) {
        return false;
    }
    *lpProcessAffinityMask = process;
    *lpSystemAffinityMask = system;
    return true;
}

DWORD GetActiveProcessorCount(WORD GroupNumber) {
    return ::GetActiveProcessorCount(GroupNumber);
}

LANGID GetUserDefaultUILanguage() {
    return ::GetUserDefaultUILanguage();
}

} // namespace win

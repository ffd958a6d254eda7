#include "platform/win/NumberLocale.h"
#include "platform/win/Text.h"
#include "platform/win/windows/Native.h"

// The character classes and case rules of wide text as Windows applies them to names (the
// invariant locale, one UTF-16 unit at a time), and the system's ANSI code page.

namespace win {

namespace {

wchar_t MapCase(wchar_t c, ::DWORD flags) {
    wchar_t mapped = c;
    return ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, &c, 1, &mapped, 1, nullptr, nullptr, 0) ==
                   1
               ? mapped
               : c;
}

} // namespace

std::wstring WidenAnsi(const char* text) {
    if (text == nullptr || *text == '\0') {
        return {};
    }
    int length = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, out.data(), length);
    out.resize(static_cast<std::size_t>(length - 1));
    return out;
}

bool IsWideSpace(wchar_t c) {
    ::WORD type = 0;
    return ::GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_SPACE) != 0;
}

wchar_t FoldCase(wchar_t c) {
    if (c < 0x80) {
        return ToUpperAscii(c);
    }
    return MapCase(c, LCMAP_UPPERCASE);
}

std::wstring LowerCase(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c < 0x80) {
            c = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        } else {
            c = MapCase(c, LCMAP_LOWERCASE);
        }
    }
    return out;
}

// Windows' C runtime stays in the "C" locale unless the program sets another, which it never
// does: numbers come out with a point and no grouping as they are.
CNumberLocaleScope::CNumberLocaleScope() = default;
CNumberLocaleScope::~CNumberLocaleScope() = default;

} // namespace win

/*
 * Classifies, folds and widens characters with locales that are passed along or set for the
 * calling thread alone, so the process-wide locale stays untouched. The two cached locales are
 * made on first use and kept; WidenAnsi makes and frees its own in each call.
 */
#include "platform/win/NumberLocale.h"
#include "platform/win/Text.h"

#include <cwchar>
#include <cwctype>
#include <locale.h>

// The character classes and case rules of wide text, from the C library's UTF-8 locale, and
// the environment's narrow encoding; the C locale in which numbers are printed.

namespace win {

namespace {

locale_t Utf8Locale() {
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

} // namespace

std::wstring WidenAnsi(const char* text) {
    if (text == nullptr || *text == '\0') {
        return {};
    }
    locale_t env = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (env == locale_t{}) {
        env = newlocale(LC_CTYPE_MASK, "C", locale_t{});
    }
    locale_t previous = uselocale(env);
    std::mbstate_t state{};
    const char* src = text;
    // The first pass only counts. Bytes that are invalid in the encoding give -1, and the result
    // is then empty. The second pass starts again from the beginning with a fresh state.
    std::size_t n = std::mbsrtowcs(nullptr, &src, 0, &state);
    std::wstring out;
    if (n != static_cast<std::size_t>(-1)) {
        out.resize(n);
        src = text;
        state = {};
        std::mbsrtowcs(out.data(), &src, n, &state);
    }
    // The thread must leave `env` before it is freed.
    uselocale(previous);
    freelocale(env);
    return out;
}

bool IsWideSpace(wchar_t c) {
    locale_t locale = Utf8Locale();
    return locale != locale_t{} ? iswspace_l(static_cast<wint_t>(c), locale) != 0
                                : std::iswspace(static_cast<wint_t>(c)) != 0;
}

wchar_t FoldCase(wchar_t c) {
    // ASCII needs no locale, so it folds even where C.UTF-8 is missing; other characters then stay
    // as they are.
    if (c < 0x80) {
        return ToUpperAscii(c);
    }
    locale_t locale = Utf8Locale();
    return locale == locale_t{} ? c : static_cast<wchar_t>(towupper_l(c, locale));
}

std::wstring LowerCase(std::wstring_view text) {
    std::wstring out(text);
    locale_t locale = Utf8Locale();
    for (wchar_t& c : out) {
        if (c < 0x80) {
            c = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        } else if (locale != locale_t{}) {
            c = static_cast<wchar_t>(towlower_l(c, locale));
        }
    }
    return out;
}

namespace {

locale_t CLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

} // namespace

CNumberLocaleScope::CNumberLocaleScope() : m_previous(uselocale(CLocale())) {}

// Must run on the thread that made the object, because uselocale acts on the calling thread.
CNumberLocaleScope::~CNumberLocaleScope() {
    uselocale(static_cast<locale_t>(m_previous));
}

} // namespace win

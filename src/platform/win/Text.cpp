#include "platform/win/Text.h"

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <locale.h>

namespace win {

namespace {

constexpr char32_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Code point order adjusted to UTF-16 code-unit order: the supplementary planes (surrogate
// pairs) sort between U+D7FF and U+E000.
std::uint32_t Utf16OrderKey(wchar_t c) {
    auto v = static_cast<std::uint32_t>(c);
    return (v >= 0xE000 && v <= 0xFFFF) ? v + 0x200000 : v;
}

locale_t Utf8Locale() {
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

} // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
    std::wstring out;
    AppendUtf8ToWide(utf8, out);
    return out;
}

void AppendUtf8ToWide(std::string_view utf8, std::wstring& out) {
    out.reserve(out.size() + utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        }
        bool valid = len != 0 && i + len <= utf8.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            auto cc = static_cast<unsigned char>(utf8[i + k]);
            valid = IsContinuation(cc);
            cp = (cp << 6) | (cc & 0x3F);
        }
        valid = valid && cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (valid) {
            out.push_back(static_cast<wchar_t>(cp));
            i += len;
        } else {
            out.push_back(static_cast<wchar_t>(kEscapeBase + c));
            ++i;
        }
    }
}

std::string WideToUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t w : wide) {
        auto cp = static_cast<char32_t>(w);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
            out.push_back(static_cast<char>(cp - kEscapeBase));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

std::wstring ValidUnicode(std::wstring text) {
    for (wchar_t& c : text) {
        c = ValidUnicode(c);
    }
    return text;
}

wchar_t ValidUnicode(wchar_t c) {
    auto code = static_cast<std::uint32_t>(c);
    return (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ? L'\uFFFD' : c;
}

std::u16string WideToUtf16(std::wstring_view wide) {
    std::u16string out;
    AppendUtf16(wide, out);
    return out;
}

void AppendUtf16(std::wstring_view wide, std::u16string& out) {
    out.reserve(out.size() + wide.size());
    for (wchar_t w : wide) {
        auto cp = static_cast<char32_t>(w);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else if (cp > 0x10FFFF) {
            out.push_back(u'\xFFFD');
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
}

std::wstring Utf16ToWide(std::u16string_view utf16) {
    std::wstring out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(static_cast<wchar_t>(u));
    }
    return out;
}

std::wstring WideFromUtf16Bytes(const unsigned char* data, std::size_t size) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == u'\0') {
            break;
        }
        units.push_back(unit);
    }
    return Utf16ToWide(units);
}

std::size_t Utf16Length(std::wstring_view wide) {
    std::size_t n = wide.size();
    for (wchar_t w : wide) {
        if (static_cast<char32_t>(w) >= 0x10000 && static_cast<char32_t>(w) <= 0x10FFFF) {
            ++n;
        }
    }
    return n;
}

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
    std::size_t n = std::mbsrtowcs(nullptr, &src, 0, &state);
    std::wstring out;
    if (n != static_cast<std::size_t>(-1)) {
        out.resize(n);
        src = text;
        state = {};
        std::mbsrtowcs(out.data(), &src, n, &state);
    }
    uselocale(previous);
    freelocale(env);
    return out;
}

bool IsWideSpace(wchar_t c) {
    locale_t locale = Utf8Locale();
    return locale != locale_t{} ? iswspace_l(static_cast<wint_t>(c), locale) != 0
                                : std::iswspace(static_cast<wint_t>(c)) != 0;
}

std::wstring ToUpperAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return text;
}

bool EqualsNoCaseAscii(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i] >= L'a' && a[i] <= L'z' ? a[i] - L'a' + L'A' : a[i];
        wchar_t y = b[i] >= L'a' && b[i] <= L'z' ? b[i] - L'a' + L'A' : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

wchar_t FoldCase(wchar_t c) {
    if (c < 0x80) {
        return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    locale_t locale = Utf8Locale();
    return locale == locale_t{} ? c : static_cast<wchar_t>(towupper_l(c, locale));
}

std::wstring FoldCase(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = FoldCase(c);
    }
    return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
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

int CompareUtf16(std::wstring_view a, std::wstring_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = Utf16OrderKey(a[i]);
        auto y = Utf16OrderKey(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareUtf16NoCase(std::wstring_view a, std::wstring_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        auto x = Utf16OrderKey(FoldCase(a[i]));
        auto y = Utf16OrderKey(FoldCase(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace win

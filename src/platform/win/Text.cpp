/*
 * Converts between wide text, UTF-8 and UTF-16, and compares wide text by Windows' rules. The code
 * serves both widths of wchar_t: kWideIsUtf16 decides whether a supplementary character is a
 * surrogate pair or a single unit. Bytes that are not UTF-8 travel through wide text as lone low
 * surrogates, which WideToUtf8 turns back into bytes and MakeValidUnicode replaces. The
 * comparisons work unit by unit, with Utf16OrderKey giving both widths the same order.
 */
#include "platform/win/Text.h"

#include <cstdint>

namespace win {

namespace {

// Only bytes from 0x80 up are escaped, so the escapes fill 0xDC80 to 0xDCFF.
constexpr char32_t kEscapeBase = 0xDC00;

// Wide text is UTF-16 where wchar_t has 16 bits (Windows), UTF-32 otherwise.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

// A code point beyond the first plane: a surrogate pair in UTF-16.
bool IsSupplementary(char32_t cp) {
    return cp >= 0x10000 && cp <= 0x10FFFF;
}

bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The code point that starts at text[i], and how many units it takes.
char32_t CodePointAt(std::wstring_view text, std::size_t i, std::size_t& units) {
    auto u = static_cast<char32_t>(text[i]);
    units = 1;
    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
    // partner is returned as it is, one unit long, and the callers deal with it.
    if (kWideIsUtf16 && IsHighSurrogate(u) && i + 1 < text.size() &&
        IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
        units = 2;
        return 0x10000 + ((u - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
    }
    return u;
}

void AppendCodePoint(char32_t cp, std::wstring& out) {
    if (kWideIsUtf16 && cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(cp));
    }
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Code point order adjusted to UTF-16 code-unit order: the supplementary planes (surrogate
// pairs) sort between U+D7FF and U+E000. UTF-16 units are in that order already.
std::uint32_t Utf16OrderKey(wchar_t c) {
    auto v = static_cast<std::uint32_t>(c);
    // The offset lifts these values above 0x10FFFF: U+FF5E becomes 0x20FF5E and sorts after
    // U+10000, as it does against the lead unit 0xD800.
    return (!kWideIsUtf16 && v >= 0xE000 && v <= 0xFFFF) ? v + 0x200000 : v;
}

} // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
    std::wstring out;
    AppendUtf8ToWide(utf8, out);
    return out;
}

void AppendUtf8ToWide(std::string_view utf8, std::wstring& out) {
    // No sequence yields more units than it has bytes, so this is enough for the whole text.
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
        // The smallest value that needs a sequence of this length; anything below is an overlong
        // form. C0 AF decodes to 0x2F, less than 0x80, and is rejected.
        char32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        }
        // len is still 0 for a stray continuation byte and for F8 to FF. A sequence cut off by the
        // end of the text is invalid as well, and its missing bytes are not read.
        bool valid = len != 0 && i + len <= utf8.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            auto cc = static_cast<unsigned char>(utf8[i + k]);
            valid = IsContinuation(cc);
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Encoded surrogates must fail here, or they would be mistaken for escapes: ED B2 80 would
        // decode to 0xDC80 and come back as the single byte 80. Instead each of the three bytes is
        // escaped.
        valid = valid && cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (valid) {
            AppendCodePoint(cp, out);
            i += len;
        } else {
            // Only one byte is consumed, so decoding resumes at the next: E2 41 gives 0xDCE2 and
            // then the letter A.
            out.push_back(static_cast<wchar_t>(kEscapeBase + c));
            ++i;
        }
    }
}

std::string WideToUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0, units = 1; i < wide.size(); i += units) {
        char32_t cp = CodePointAt(wide, i, units);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
            // This case has to precede the three-byte one, where the escape would be taken for a
            // lone surrogate and lost as U+FFFD.
            out.push_back(static_cast<char>(cp - kEscapeBase));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Surrogates that are neither paired nor an escape have no UTF-8 form.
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
            // U+FFFD in UTF-8, for a 32-bit unit beyond the Unicode range.
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

std::wstring ValidUnicode(std::wstring text) {
    MakeValidUnicode(text, 0);
    return text;
}

void MakeValidUnicode(std::wstring& text, std::size_t from) {
    // With 16-bit units `from` must not point between the halves of a pair, as the second half
    // would then count as lone. Each replacement is one unit for one, so the length does not
    // change.
    for (std::size_t i = from, units = 1; i < text.size(); i += units) {
        char32_t cp = CodePointAt(text, i, units);
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            text[i] = L'\uFFFD';
        }
    }
}

std::u16string WideToUtf16(std::wstring_view wide) {
    std::u16string out;
    AppendUtf16(wide, out);
    return out;
}

void AppendUtf16(std::wstring_view wide, std::u16string& out) {
    if constexpr (kWideIsUtf16) {
        out.append(wide.begin(), wide.end());
        return;
    }
    out.reserve(out.size() + wide.size());
    for (wchar_t w : wide) {
        auto cp = static_cast<char32_t>(w);
        // U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00. Lone surrogates, byte
        // escapes among them, take the last branch and pass unchanged.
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
    if constexpr (kWideIsUtf16) {
        return std::wstring(utf16.begin(), utf16.end());
    }
    std::wstring out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t u = utf16[i];
        // An unpaired surrogate is kept as a unit of its own, so AppendUtf16 can write it back.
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
    // Low byte first: 41 00 is the letter A. An odd byte at the end is ignored.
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
    if constexpr (kWideIsUtf16) {
        return n;
    }
    for (wchar_t w : wide) {
        // A 32-bit unit beyond the first plane counts twice: the letter a and U+1F600 make 3.
        n += IsSupplementary(static_cast<char32_t>(w)) ? 1 : 0;
    }
    return n;
}

std::wstring ToUpperAscii(std::wstring text) {
    for (wchar_t& c : text) {
        c = ToUpperAscii(c);
    }
    return text;
}

bool EqualsNoCaseAscii(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::wstring FoldCase(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = FoldCase(c);
    }
    return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    // Folding maps one unit to one unit, so texts of different lengths cannot be equal.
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

int CompareUtf16(std::wstring_view a, std::wstring_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = Utf16OrderKey(a[i]);
        auto y = Utf16OrderKey(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // With a common beginning the shorter text comes first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareUtf16NoCase(std::wstring_view a, std::wstring_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        // Folding comes before the order key, since the upper-case form decides: "a" (0x41) sorts
        // before "_" (0x5F), though CompareUtf16 puts it after.
        auto x = Utf16OrderKey(FoldCase(a[i]));
        auto y = Utf16OrderKey(FoldCase(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace win

#pragma once

// Conversions between the program's wide text and the encodings at its edges, and the
// case rules that Windows applies to names.

#include <string>
#include <string_view>

namespace win {

// UTF-8 host bytes to wide text. A byte that is not part of valid UTF-8 becomes the lone
// code point 0xDC00 + byte, so that every host name survives the round trip through
// WideToUtf8 unchanged.
std::wstring Utf8ToWide(std::string_view utf8);
// The same, appended to `out`.
void AppendUtf8ToWide(std::string_view utf8, std::wstring& out);
std::string WideToUtf8(std::wstring_view wide);

// The text with every code point that is no Unicode scalar value (a lone surrogate, such as
// the stand-in for a byte that was not UTF-8) replaced by U+FFFD.
std::wstring ValidUnicode(std::wstring text);
// The same in place, from `from` on.
void MakeValidUnicode(std::wstring& text, std::size_t from);

std::u16string WideToUtf16(std::wstring_view wide);
// The same, appended to `out`.
void AppendUtf16(std::wstring_view wide, std::u16string& out);
std::wstring Utf16ToWide(std::u16string_view utf16);

// UTF-16LE bytes up to the first NUL unit, or all of them when none holds NUL.
std::wstring WideFromUtf16Bytes(const unsigned char* data, std::size_t size);

// Length of the text in UTF-16 code units, the unit of every length limit of the API.
std::size_t Utf16Length(std::wstring_view wide);

// Narrow text in the encoding of the environment's locale (the "ANSI code page"); empty for
// a null pointer, an empty text or text that does not decode.
std::wstring WidenAnsi(const char* text);

// The C library's wide space class (as in a UTF-8 locale), whatever the process locale.
bool IsWideSpace(wchar_t c);

// Upper-cases the ASCII letters a-z only.
constexpr wchar_t ToUpperAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}
std::wstring ToUpperAscii(std::wstring text);
bool EqualsNoCaseAscii(std::wstring_view a, std::wstring_view b);

// Full Unicode upper-casing, as file names and registry names are compared.
wchar_t FoldCase(wchar_t c);
std::wstring FoldCase(std::wstring_view text);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
std::wstring LowerCase(std::wstring_view text);

// Orders wide texts as UTF-16 code units order them.
int CompareUtf16(std::wstring_view a, std::wstring_view b);
// CompareUtf16(FoldCase(a), FoldCase(b)) without making either text.
int CompareUtf16NoCase(std::wstring_view a, std::wstring_view b);

} // namespace win

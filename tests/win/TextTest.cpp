/*
 * Checks the conversions between UTF-8, wide text and UTF-16, the replacement of lone surrogates,
 * and the two sets of case rules, ASCII and full.
 */
#include "platform/win/Text.h"

#include <gtest/gtest.h>

using namespace win;

TEST(Text, HostNamesSurviveTheRoundTripThroughWideText) {
    // The last three names are not valid UTF-8, yet must come back byte for byte, or the file
    // could not be found again. Literals are split before "e" because \x9f would take it in as a
    // hex digit.
    for (std::string name : {"plain",
                             "Gr\xc3\xb6\xc3\x9f"
                             "e",
                             "\xe6\x9d\xb1\xe4\xba\xac", "emoji \xf0\x9f\x98\x80",
                             "latin1 \xf6 byte", "\xc3", "\xed\xa0\x80"}) {
        EXPECT_EQ(WideToUtf8(Utf8ToWide(name)), name);
    }
    EXPECT_EQ(Utf8ToWide("Gr\xc3\xb6\xc3\x9f"
                         "e"),
              L"Größe");
}

TEST(Text, Utf16LengthsAndOrder) {
    EXPECT_EQ(Utf16Length(L"abc"), 3u);
    // The emoji needs two UTF-16 units, so 1 + 2 = 3.
    EXPECT_EQ(Utf16Length(L"a\U0001F600"), 3u);
    EXPECT_EQ(Utf16ToWide(WideToUtf16(L"x\U0001F600y")), L"x\U0001F600y");
    // A surrogate pair sorts below U+E000..U+FFFF in UTF-16 order.
    EXPECT_LT(CompareUtf16(L"\U0001F600", L"\uFF21"), 0);
    EXPECT_LT(CompareUtf16(L"AB", L"ABC"), 0);
    EXPECT_EQ(CompareUtf16(L"AB", L"AB"), 0);
    EXPECT_EQ(WideToUtf16(L"\U0001F600"), u"\U0001F600");
    EXPECT_EQ(WideToUtf8(L"\U0001F600"), "\xf0\x9f\x98\x80");
}

TEST(Text, OnlyWhatIsNoScalarValueIsReplaced) {
    std::wstring lone = L"a";
    lone.push_back(static_cast<wchar_t>(0xD800));
    lone += L"b";
    lone.push_back(static_cast<wchar_t>(0xDC41));
    EXPECT_EQ(ValidUnicode(lone), L"a\uFFFDb\uFFFD");
    EXPECT_EQ(ValidUnicode(L"x\U0001F600\u00E4"), L"x\U0001F600\u00E4");
    std::wstring report = L"kept ";
    report += lone;
    // 5 is the length of "kept ", where checking starts.
    MakeValidUnicode(report, 5);
    EXPECT_EQ(report, L"kept a\uFFFDb\uFFFD");
}

TEST(Text, CaseRules) {
    EXPECT_EQ(ToUpperAscii(L"abc.äz"), L"ABC.äZ");
    EXPECT_TRUE(EqualsNoCaseAscii(L"daten", L"DATEN"));
    EXPECT_FALSE(EqualsNoCaseAscii(L"ä", L"Ä"));
    EXPECT_TRUE(EqualsNoCase(L"schlüssel", L"SCHLÜSSEL"));
    EXPECT_EQ(LowerCase(L"ZetA_Ä"), L"zeta_ä");
}

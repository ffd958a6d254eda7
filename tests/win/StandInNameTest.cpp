/*
 * Checks that eight bytes become a hidden temporary name with sixteen lower-case hex digits, and
 * that wide and narrow paths ending in such a name are recognised.
 */
#include "platform/win/StandInName.h"

#include <gtest/gtest.h>

#include <string>

TEST(StandInName, IsHiddenRandomAndKnownAgainInAnyPath) {
    const std::string name = win::StandInName({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef});
    EXPECT_EQ(name, ".~0123456789abcdef.tmp");

    struct Case {
        std::wstring path;
        bool standIn;
    };
    // The last component decides, so a file inside a folder of that name is refused. The form must
    // match exactly: fifteen digits or a missing dot fail.
    for (const Case& c : {
             Case{L".~0123456789abcdef.tmp", true},
             Case{L"C:\\Users\\me\\AppData\\Local\\Temp\\.~0123456789abcdef.tmp", true},
             Case{L"/tmp/x/.~ffffffffffffffff.tmp", true},
             Case{L"C:\\Temp\\.~0123456789ABCDEF.tmp", false}, // not a name it makes
             Case{L"C:\\Temp\\.~0123456789abcde.tmp", false},
             Case{L"C:\\Temp\\~0123456789abcdef.tmp", false},
             Case{L"C:\\Temp\\.~0123456789abcdef.txt", false},
             Case{L"C:\\.~0123456789abcdef.tmp\\Setup.ini", false},
             Case{L"", false},
         }) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(win::IsStandInName(c.path), c.standIn);
        EXPECT_EQ(win::IsStandInName(std::string(c.path.begin(), c.path.end())), c.standIn);
    }
}

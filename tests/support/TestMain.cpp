// Test main of the suites without windows: the program's string table is installed first, as
// the program does at start-up.

#include "res/ProgramStringTable.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    win::RegisterStringTable(ProgramStringTable());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Test main of the suites that need a Qt application: the offscreen platform unless another
// one is asked for, and the program's resources installed first, as the program does.

#include "res/ProgramStringTable.h"
#ifdef TARVOK_PROGRAM_RESOURCES
#include "ui/ProgramResources.h"
#endif

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#ifdef TARVOK_PROGRAM_RESOURCES
    InstallProgramResources();
#else
    win::RegisterStringTable(ProgramStringTable());
#endif
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

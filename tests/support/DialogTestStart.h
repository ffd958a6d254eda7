#pragma once

// The start both test mains of the dialog suites share: the program's resources installed first,
// as the program does (the ui suites, TARVOK_PROGRAM_RESOURCES, take all of them; the others the
// string table), then the test framework takes its options.

#include "res/ProgramStringTable.h"
#ifdef TARVOK_PROGRAM_RESOURCES
#include "ui/ProgramResources.h"
#endif

#include <gtest/gtest.h>

inline void StartDialogTests(int& argc, char** argv) {
#ifdef TARVOK_PROGRAM_RESOURCES
    InstallProgramResources();
#else
    win::RegisterStringTable(ProgramStringTable());
#endif
    ::testing::InitGoogleTest(&argc, argv);
}

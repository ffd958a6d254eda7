// Test main of the suites that need a Qt application: the offscreen platform unless another
// one is asked for, with the screens of fixtures/screens.json (the first as the platform's own,
// then screens at 125, 150 and 200 %), and the program's resources installed first, as the
// program does.

#include "DialogTestStart.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::strcmp(platform, "offscreen") == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TARVOK_FIXTURES_DIR "/screens.json", 1);
    }
    StartDialogTests(argc, argv);
    // Listing the tests (CTest's discovery, run by the build) needs no application; Qt's note
    // on a missing runtime folder would be the build's only output.
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

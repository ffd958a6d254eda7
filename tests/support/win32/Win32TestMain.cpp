// Test main of the dialog suites on the Win32 half: the program's resources installed first,
// as the program does, the thread a single-threaded apartment and the common controls loaded,
// as the program's start makes them.
#include "DialogTestStart.h"
#include "platform/afx/win32/Native.h"

#include <gtest/gtest.h>

#include <objbase.h>

int main(int argc, char** argv) {
    StartDialogTests(argc, argv);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ::INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    int status = RUN_ALL_TESTS();
    ::CoUninitialize();
    return status;
}

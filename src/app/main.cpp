/*
 * Starts the program: resources are installed before the framework runs theApp.
 */
#include "app/TarvokZIPApp.h"
#include "ui/ProgramResources.h"

int main(int argc, char** argv) {
    InstallProgramResources();
    return afx::AfxWinMain(argc, argv, theApp);
}

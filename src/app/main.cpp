#include "app/TarvokZIPApp.h"
#include "ui/Resources.h"

int main(int argc, char** argv) {
    InstallProgramResources();
    return afx::AfxWinMain(argc, argv, theApp);
}

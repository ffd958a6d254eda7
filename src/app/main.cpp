#include "app/TarvokZIPApp.h"

int main(int argc, char** argv) {
    return afx::AfxWinMain(argc, argv, theApp);
}

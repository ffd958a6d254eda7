#pragma once

#include "platform/afx/WinApp.h"

// The application: sets up the framework, fills the one job and runs the main dialog on it.
// The framework's message loop is never entered.
class CTarvokZIPApp : public afx::CWinApp {
public:
    CTarvokZIPApp();
    afx::BOOL InitInstance() override;
};

extern CTarvokZIPApp theApp;

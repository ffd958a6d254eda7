// The program's dialog templates and icon.

#include "ui/ProgramResources.h"

#include "Resource.h"
#include "platform/afx/ResourceTables.h"
#include "res/ProgramStringTable.h"

using namespace afx;

namespace {

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kEditField = WS_VISIBLE | WS_BORDER | WS_TABSTOP;

// The main dialog: the form above, row 1 of the table below it.
const DialogItem kMainDialogItems[] = {
    {IDC_START, ControlKind::PushButton, 429, 12, 50, 14, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, ControlKind::PushButton, 429, 30, 50, 14, kShown | WS_TABSTOP},
    {IDC_TARGET_LABEL, ControlKind::Static, 10, 14, 80, 8, kShown},
    {IDC_TARGET_FILE, ControlKind::EditBrowse, 93, 12, 275, 14, kEditField | ES_AUTOHSCROLL,
     BrowseMode::File},
    {IDC_DATA_LABEL, ControlKind::Static, 10, 32, 80, 8, kShown},
    {IDC_DATA_DIR, ControlKind::EditBrowse, 93, 30, 275, 14, kEditField | ES_READONLY,
     BrowseMode::Folder},
    {IDC_TARVOK_LABEL, ControlKind::Static, 10, 50, 80, 8, kShown},
    {IDC_TARVOK_DIR, ControlKind::EditBrowse, 93, 48, 275, 14, kEditField | ES_READONLY,
     BrowseMode::Folder},
    {IDC_APPDATA_LABEL, ControlKind::Static, 10, 68, 80, 8, kShown},
    {IDC_APPDATA_DIR, ControlKind::EditBrowse, 93, 66, 275, 14, kEditField | ES_READONLY,
     BrowseMode::Folder},
    {IDC_CLASSIC, ControlKind::CheckBox, 327, 68, 98, 10, WS_TABSTOP | BS_AUTOCHECKBOX},
    {IDC_HEADER_DIRECTORY, ControlKind::Static, 96, 98, 174, 8, kShown},
    {IDC_HEADER_FILETYPE, ControlKind::Static, 306, 98, 51, 8, kShown},
    {IDC_HEADER_MAX_COUNT, ControlKind::Static, 361, 98, 49, 8, kShown | SS_CENTER},
    {IDC_HEADER_SIZE, ControlKind::Static, 413, 98, 50, 8, kShown | SS_CENTER},
    {IDC_ROW_LABEL, ControlKind::Static, 10, 112, 80, 8, kShown | SS_NOTIFY},
    {IDC_ROW_PATH, ControlKind::EditBrowse, 93, 110, 206, 14,
     kEditField | WS_DISABLED | ES_READONLY},
    {IDC_ROW_MASK, ControlKind::Edit, 303, 110, 56, 14, kEditField | WS_DISABLED | ES_AUTOHSCROLL},
    {IDC_ROW_MAX_COUNT, ControlKind::Edit, 363, 110, 45, 14,
     kEditField | WS_DISABLED | ES_RIGHT | ES_AUTOHSCROLL},
    {IDC_ROW_SIZE, ControlKind::Edit, 412, 110, 52, 14,
     kEditField | WS_DISABLED | ES_RIGHT | ES_AUTOHSCROLL},
    {IDC_SELECT_ALL, ControlKind::CheckBox, 469, 96, 8, 10, kShown | WS_TABSTOP | BS_AUTOCHECKBOX},
    {IDC_ROW_CHECK, ControlKind::CheckBox, 469, 113, 8, 10, kShown | WS_TABSTOP | BS_AUTOCHECKBOX},
    {IDC_TOTALS, ControlKind::Static, 403, 59, 75, 33, kShown},
};

// The progress dialog of a packing run.
const DialogItem kWaitDialogItems[] = {
    {IDCANCEL, ControlKind::PushButton, 260, 66, 50, 14, kShown | WS_TABSTOP},
    {IDC_WAIT_TEXT, ControlKind::Static, 11, 9, 300, 35, kShown | SS_PATHELLIPSIS},
    {IDC_WAIT_PROGRESS, ControlKind::Progress, 10, 49, 300, 9, kShown},
};

const DialogTemplate kDialogs[] = {
    {IDD_TARVOKZIP_DIALOG, 504, 325,
     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VSCROLL |
         DS_CENTER,
     WS_EX_APPWINDOW, L"TarvokZIP", 8, kMainDialogItems},
    {IDD_TARVOKZIP_WAIT, 321, 86, WS_CAPTION | WS_THICKFRAME | DS_CENTER, 0, L"TarvokZIP", 8,
     kWaitDialogItems},
};

// The program's icon at every size the desktop draws it, rendered from
// data/icons/<id>.svg at build time (kProgramIconImages).
#include "ui/ProgramIcon.inc"

const IconResource kIcons[] = {{IDR_MAINFRAME, kProgramIconImages}};

} // namespace

void InstallProgramResources() {
    win::RegisterStringTable(ProgramStringTable());
    afx::RegisterResources(kDialogs, kIcons);
}

// The program's dialog templates and icon.

#include "ui/ProgramResources.h"

#include "Resource.h"
#include "platform/afx/ResourceTables.h"
#include "res/ProgramStringTable.h"
#include "ui/RowColumns.h"

#include <iterator>
#include <span>
#include <vector>

using namespace afx;

namespace {

// The main dialog: the form above the table, and the totals beside it. The table's headers and
// row 1 come from RowColumns().
const DialogItem kFormItems[] = {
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
};
const DialogItem kTotals = {IDC_TOTALS, ControlKind::Static, 403, 59, 75, 33, kShown};

// The template's items in the order of Tab: the form; the headers that take no focus; row 1 from
// left to right, a header that takes the focus ("Select all") just before its column; the totals.
std::span<const DialogItem> MainDialogItems() {
    static const std::vector<DialogItem> items = [] {
        std::vector<DialogItem> all(std::begin(kFormItems), std::end(kFormItems));
        auto takesFocus = [](const DialogItem& item) { return (item.style & WS_TABSTOP) != 0; };
        for (const RowColumn& column : RowColumns()) {
            if (column.header.id != 0 && !takesFocus(column.header)) {
                all.push_back(column.header);
            }
        }
        for (const RowColumn& column : RowColumns()) {
            if (column.header.id != 0 && takesFocus(column.header)) {
                all.push_back(column.header);
            }
            all.push_back(column.first);
        }
        all.push_back(kTotals);
        return all;
    }();
    return items;
}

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
     WS_EX_APPWINDOW, L"TarvokZIP", 8, MainDialogItems()},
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

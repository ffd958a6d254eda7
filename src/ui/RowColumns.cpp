#include "ui/RowColumns.h"

#include "Resource.h"

using namespace afx;

namespace {

// The rows made at run time: fields with a client edge rather than a border; every one but the
// size takes the focus.
constexpr DWORD kMadeField = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED;

constexpr RowColumn kRowColumns[] = {
    {{},
     0,
     {IDC_ROW_LABEL, ControlKind::Static, 10, 112, 80, 8, kShown | SS_NOTIFY},
     WS_CHILD | WS_VISIBLE | SS_NOTIFY,
     L""},
    {{IDC_HEADER_DIRECTORY, ControlKind::Static, 96, 98, 174, 8, kShown},
     IDS_DIRECTORY,
     {IDC_ROW_PATH, ControlKind::EditBrowse, 93, 110, 206, 14,
      kEditField | WS_DISABLED | ES_READONLY},
     kMadeField | ES_READONLY,
     L""},
    // Row 1's mask scrolls its text; the made rows' masks do not.
    {{IDC_HEADER_FILETYPE, ControlKind::Static, 306, 98, 51, 8, kShown},
     IDS_FILETYPE,
     {IDC_ROW_MASK, ControlKind::Edit, 303, 110, 56, 14, kEditField | WS_DISABLED | ES_AUTOHSCROLL},
     kMadeField,
     L""},
    // Row 1's maximum number is right-aligned, the made rows' are left-aligned.
    {{IDC_HEADER_MAX_COUNT, ControlKind::Static, 361, 98, 49, 8, kShown | SS_CENTER},
     IDS_MAX_NUMBER,
     {IDC_ROW_MAX_COUNT, ControlKind::Edit, 363, 110, 45, 14,
      kEditField | WS_DISABLED | ES_RIGHT | ES_AUTOHSCROLL},
     kMadeField,
     L""},
    // The size is read-only; the made rows' sizes take no focus and show "..." until counted.
    {{IDC_HEADER_SIZE, ControlKind::Static, 413, 98, 50, 8, kShown | SS_CENTER},
     IDS_SIZE,
     {IDC_ROW_SIZE, ControlKind::Edit, 412, 110, 52, 14,
      kEditField | WS_DISABLED | ES_RIGHT | ES_AUTOHSCROLL},
     WS_CHILD | WS_VISIBLE | WS_DISABLED | ES_RIGHT,
     kCounting},
    // The selection: "Select all" above the rows' check boxes, named by the row alone.
    {{IDC_SELECT_ALL, ControlKind::CheckBox, 469, 96, 8, 10, kShown | WS_TABSTOP | BS_AUTOCHECKBOX},
     0,
     {IDC_ROW_CHECK, ControlKind::CheckBox, 469, 113, 8, 10, kShown | WS_TABSTOP | BS_AUTOCHECKBOX},
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
     L""},
};

} // namespace

std::span<const RowColumn> RowColumns() {
    return kRowColumns;
}

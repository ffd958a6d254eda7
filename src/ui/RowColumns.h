#pragma once

// The columns of the main dialog's table, left to right, which is also the order of Tab. The
// dialog's template (its headers and row 1), the headers' texts, the fields' names, the moving
// of the table when header rows are left out and the rows made at run time all read this one
// table.

#include "platform/afx/ResourceTables.h"

#include <span>

// The styles the templates' items share: shown, and a field a user can type in.
inline constexpr afx::DWORD kShown = afx::WS_VISIBLE;
inline constexpr afx::DWORD kEditField = afx::WS_VISIBLE | afx::WS_BORDER | afx::WS_TABSTOP;

struct RowColumn {
    afx::DialogItem header;  // above the column, in the template; id 0: none
    afx::UINT text;          // the header's text and the column's part of its fields' names
                             // ("Config: Directory"); 0: none
    afx::DialogItem first;   // row 1's control, in the template; row i's identifier is first.id + i
    afx::DWORD madeStyle;    // the style of the control in the rows made at run time
    const wchar_t* madeText; // and its first text
};

std::span<const RowColumn> RowColumns();

// A size field's text while its row is counted.
inline constexpr const wchar_t* kCounting = L"...";

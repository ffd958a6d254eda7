/*
 * Gives the dialog code the Win32 vocabulary it is written in: message numbers, flag bits, plain
 * structs and the helpers that pack values into them. A message travels as a number with a WPARAM
 * and an LPARAM, often two 16-bit halves packed into one, which CDialogEx::SendMessageW takes
 * apart again with LOWORD and HIWORD. Handles are opaque pointers, and the code that creates one
 * decides what it points to. Many of these names are macros in <windows.h>, so including that
 * header first would break the declarations here.
 */
#pragma once

// The window system's types and constants, as far as the program's dialogs use them.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace afx {

using win::BOOL;
using win::DWORD;
using win::HWND;
using win::LONG;
using win::UINT;
using win::WORD;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using COLORREF = DWORD;

// The tag struct is only declared, so the compiler refuses to mix a brush handle with an icon
// handle, which two void pointers would allow.
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
// HICON and HCURSOR are one type but not interchangeable: LoadIconW hands out a pointer to a
// QIcon, LoadCursorW a pointer to the cursor's name.
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;

// Packs red into the lowest byte and blue into the third, the reverse of the usual web order:
// RGB(255, 128, 0) is 0x0080FF. Each channel is masked to 8 bits, so 256 wraps to 0 instead of
// spilling into the next channel.
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

struct CPoint {
    LONG x = 0;
    LONG y = 0;
};

// The right and bottom edges lie just outside the rectangle: left 10 and right 110 make a width of
// 100. Nothing orders the edges, so swapped ones give a negative width or height.
struct CRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    void OffsetRect(LONG dx, LONG dy) {
        left += dx, right += dx;
        top += dy, bottom += dy;
    }
    bool operator==(const CRect&) const = default;
};

// InitCommonControlsEx in App.cpp checks only that it is given such a struct and reads neither
// field.
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A window's size limits: the dialog fills in ptMinTrackSize (pixels) when asked.
struct MINMAXINFO {
    CPoint ptReserved;
    CPoint ptMaxSize;
    CPoint ptMaxPosition;
    CPoint ptMinTrackSize;
    CPoint ptMaxTrackSize;
};

// In Win32 the SIF_ bits in fMask say which fields count, and nMax is itself part of the range:
// with 0 to 99 and a page of 10, the last position that can be reached is 90.
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// Messages
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
// The low word of wParam is an SB_ code and the high word a position, so a position above 65535
// does not fit.
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_DPICHANGED = 0x02E0;
// The first message that a program may define for its own windows.
inline constexpr UINT WM_APP = 0x8000;

// Notifications
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EN_UPDATE = 0x0400;

// Dialog results and buttons
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Message boxes
inline constexpr UINT MB_OK = 0x0;
// The button set is a number in the low four bits, not a flag; AfxMessageBox masks with 0xF before
// comparing, and with 0xF0 for the icon.
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ICONINFORMATION = 0x40;

// Window styles
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
// Contains the WS_BORDER bit, so a test for a caption has to compare both bits, not just look for
// a nonzero result.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The same bit as WS_MAXIMIZEBOX: it means a tab stop on a control and a maximize box on a
// top-level window.
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD SS_PATHELLIPSIS = 0x8000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
// Button kinds are numbers, not flags: 3 also contains the bit of BS_DEFPUSHBUTTON, so compare the
// whole low nibble.
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;

// ShowWindow
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// Check boxes
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Scroll bars
inline constexpr int SB_VERT = 1;
inline constexpr UINT SB_LINEUP = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_PAGEUP = 2;
inline constexpr UINT SB_PAGEDOWN = 3;
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_TOP = 6;
inline constexpr UINT SB_BOTTOM = 7;
inline constexpr UINT SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SW_SCROLLCHILDREN = 0x0001;
inline constexpr UINT SW_INVALIDATE = 0x0002;
inline constexpr UINT SW_ERASE = 0x0004;

// RedrawWindow
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_UPDATENOW = 0x0100;

// Which icon SetIcon sets
inline constexpr BOOL ICON_SMALL = 0;
inline constexpr BOOL ICON_BIG = 1;

// Keys
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
// VK_PRIOR and VK_NEXT are the Page Up and Page Down keys.
inline constexpr WPARAM VK_PRIOR = 0x21;
inline constexpr WPARAM VK_NEXT = 0x22;
inline constexpr WPARAM VK_F8 = 0x77;

// WM_CTLCOLOR kinds
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_STATIC = 6;

// Folder browsing
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;

// Common controls
inline constexpr DWORD ICC_WIN95_CLASSES = 0xFF;

constexpr WORD LOWORD(WPARAM v) {
    return static_cast<WORD>(v & 0xFFFF);
}
// The result is unsigned: a wheel step of -120 packed here comes back as 65416 until it is cast to
// a signed 16-bit type.
constexpr WORD HIWORD(WPARAM v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
// The high half is widened before the shift, so its top bit can't land in the sign of an int.
// MAKEWPARAM(5, 2) gives 0x20005.
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}

} // namespace afx

#pragma once

// What the Win32 half's files share: <windows.h>, the common controls and the conversions
// between the layer's types and the API's. Included last in those files, after the layer's own
// headers, so that the API's macros never meet a declaration of the layer.

#include "platform/afx/AfxTypes.h"

#include <string>
// The common controls' header needs <windows.h> before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

namespace afx {

class CDialogEx;
class CWnd;

namespace native {

inline ::HWND H(afx::HWND handle) {
    return reinterpret_cast<::HWND>(handle);
}
inline afx::HWND A(::HWND handle) {
    return reinterpret_cast<afx::HWND>(handle);
}
inline ::RECT ToRect(const CRect& r) {
    return ::RECT{r.left, r.top, r.right, r.bottom};
}
inline CRect FromRect(const ::RECT& r) {
    return CRect{static_cast<afx::LONG>(r.left), static_cast<afx::LONG>(r.top),
                 static_cast<afx::LONG>(r.right), static_cast<afx::LONG>(r.bottom)};
}

::HINSTANCE Instance();
std::wstring TextOf(::HWND window);

// The control `id` of the dialog `parent`: the one its template made, or a new one of `cls`
// with these styles and this place (in the dialog's client pixels). Null when `parent` holds
// no window.
::HWND ControlOf(CWnd* parent, afx::UINT id, const wchar_t* cls, const std::wstring& text,
                 afx::DWORD style, afx::DWORD exStyle, const CRect& rect, bool* made);

// Sets a window's accessible name (or else its description) through Windows' annotation
// service (IAccPropServices).
void Annotate(::HWND hwnd, bool name, const std::wstring& text);

// The cursor that the program's windows show while it waits; null for none.
::HCURSOR WaitCursor();

// Dimmed text on `background` that keeps a contrast of 7 : 1 to it.
afx::COLORREF DimmedLegibleOn(afx::COLORREF background);

// The taskbar object, once made; released as the program ends.
void ReleaseTaskbar();

} // namespace native
} // namespace afx

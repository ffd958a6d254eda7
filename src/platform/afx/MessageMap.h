/*
 * Turns typed member functions into uniform table entries that can be matched by message, code and
 * identifier, then called with a window and two raw parameters. Each helper wraps the member
 * function in a lambda that casts the CWnd down to T, unpacks WPARAM and LPARAM into the handler's
 * arguments and returns an LRESULT. The notification helpers go through OnCommandEntry or
 * OnCommandRangeEntry, while the window message helpers set the code and both identifiers to 0.
 */
#pragma once

// Message maps: the table that binds a dialog's notifications, commands and window messages to
// its handlers, and the entries named after what they bind.

#include "platform/afx/AfxTypes.h"

#include <functional>
#include <vector>

namespace afx {

class CDC;
class CScrollBar;
// A forward declaration is enough for the downcasts, which compile only where a helper is
// instantiated; there T must be a complete class derived from CWnd.
class CWnd;

struct MessageMapEntry {
    UINT message; // WM_COMMAND for notifications, else the window message
    UINT code;    // the notification of WM_COMMAND
    UINT idFirst;
    UINT idLast;
    std::function<LRESULT(CWnd& self, WPARAM, LPARAM)> handler;
};
using MessageMap = std::vector<MessageMapEntry>;

// Message map entries, named after the notifications and messages they bind.
template <class T>
MessageMapEntry OnCommandEntry(UINT code, UINT id, void (T::*fn)()) {
    // A single identifier is a range with equal ends, so idLast is inclusive: 1001 is stored as
    // 1001 to 1001. The cast to T is unchecked, so the entry may run only on a window that really
    // is a T.
    return {WM_COMMAND, code, id, id, [fn](CWnd& self, WPARAM, LPARAM) {
                (static_cast<T&>(self).*fn)();
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnCommandRangeEntry(UINT code, UINT first, UINT last, void (T::*fn)(UINT)) {
    // The whole WPARAM is taken as the identifier, so whoever calls the entry must pass it without
    // a notification code in the high word.
    return {WM_COMMAND, code, first, last, [fn](CWnd& self, WPARAM id, LPARAM) {
                (static_cast<T&>(self).*fn)(static_cast<UINT>(id));
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnBnClicked(UINT id, void (T::*fn)()) {
    return OnCommandEntry(BN_CLICKED, id, fn);
}
template <class T>
MessageMapEntry OnBnClickedRange(UINT first, UINT last, void (T::*fn)(UINT)) {
    return OnCommandRangeEntry(BN_CLICKED, first, last, fn);
}
template <class T>
MessageMapEntry OnEnChange(UINT id, void (T::*fn)()) {
    return OnCommandEntry(EN_CHANGE, id, fn);
}
template <class T>
MessageMapEntry OnEnKillFocus(UINT id, void (T::*fn)()) {
    return OnCommandEntry(EN_KILLFOCUS, id, fn);
}
template <class T>
MessageMapEntry OnEnKillFocusRange(UINT first, UINT last, void (T::*fn)(UINT)) {
    return OnCommandRangeEntry(EN_KILLFOCUS, first, last, fn);
}
template <class T>
MessageMapEntry OnEnUpdateRange(UINT first, UINT last, void (T::*fn)(UINT)) {
    return OnCommandRangeEntry(EN_UPDATE, first, last, fn);
}
// A message of the program's own (WM_APP + n), as ON_MESSAGE binds it.
template <class T>
MessageMapEntry OnMessage(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    return {message, 0, 0, 0, [fn](CWnd& self, WPARAM wParam, LPARAM lParam) {
                // The handler's own result is passed back, whereas the entries for void handlers
                // return 0.
                return (static_cast<T&>(self).*fn)(wParam, lParam);
            }};
}
template <class T>
MessageMapEntry OnWmPaint(void (T::*fn)()) {
    return {WM_PAINT, 0, 0, 0, [fn](CWnd& self, WPARAM, LPARAM) {
                (static_cast<T&>(self).*fn)();
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnWmQueryDragIcon(HCURSOR (T::*fn)()) {
    return {WM_QUERYDRAGICON, 0, 0, 0, [fn](CWnd& self, WPARAM, LPARAM) {
                return reinterpret_cast<LRESULT>((static_cast<T&>(self).*fn)());
            }};
}
template <class T>
MessageMapEntry OnWmVScroll(void (T::*fn)(UINT, UINT, CScrollBar*)) {
    // Code and position share wParam as 16-bit halves, so the position stays within 0 to 65535.
    return {WM_VSCROLL, 0, 0, 0, [fn](CWnd& self, WPARAM wParam, LPARAM lParam) {
                (static_cast<T&>(self).*fn)(LOWORD(wParam), HIWORD(wParam),
                                            reinterpret_cast<CScrollBar*>(lParam));
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnWmSize(void (T::*fn)(UINT, int, int)) {
    // The size is packed into lParam, width low and height high: 0x01E00280 arrives as 640 by 480.
    return {WM_SIZE, 0, 0, 0, [fn](CWnd& self, WPARAM wParam, LPARAM lParam) {
                (static_cast<T&>(self).*fn)(static_cast<UINT>(wParam), LOWORD(lParam),
                                            HIWORD(lParam));
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnWmGetMinMaxInfo(void (T::*fn)(MINMAXINFO*)) {
    // The handler answers by writing into the caller's structure, since the result is always 0.
    return {WM_GETMINMAXINFO, 0, 0, 0, [fn](CWnd& self, WPARAM, LPARAM lParam) {
                (static_cast<T&>(self).*fn)(reinterpret_cast<MINMAXINFO*>(lParam));
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnWmDpiChanged(void (T::*fn)(UINT, const CRect*)) {
    return {WM_DPICHANGED, 0, 0, 0, [fn](CWnd& self, WPARAM wParam, LPARAM lParam) {
                (static_cast<T&>(self).*fn)(LOWORD(wParam), reinterpret_cast<const CRect*>(lParam));
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnWmTimer(void (T::*fn)(UINT_PTR)) {
    return {WM_TIMER, 0, 0, 0, [fn](CWnd& self, WPARAM wParam, LPARAM) {
                (static_cast<T&>(self).*fn)(static_cast<UINT_PTR>(wParam));
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnWmCtlColor(HBRUSH (T::*fn)(CDC*, CWnd*, UINT)) {
    return {WM_CTLCOLOR, 0, 0, 0, [fn](CWnd& self, WPARAM wParam, LPARAM lParam) {
                // This CDC lives only for the call, so the handler must not keep its address.
                CDC dc;
                return reinterpret_cast<LRESULT>((static_cast<T&>(self).*fn)(
                    &dc, reinterpret_cast<CWnd*>(lParam), static_cast<UINT>(wParam)));
            }};
}

} // namespace afx

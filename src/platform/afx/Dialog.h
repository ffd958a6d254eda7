#pragma once

// Dialogs built from templates, with message maps that bind notifications, commands and window
// messages to the program's handlers.

#include "platform/afx/Wnd.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QDialog;
class QScrollBar;

namespace afx {

class EventHub;

struct MessageMapEntry {
    UINT message; // WM_COMMAND for notifications, else the window message
    UINT code;    // the notification of WM_COMMAND
    UINT idFirst;
    UINT idLast;
    std::function<LRESULT(CWnd& self, WPARAM, LPARAM)> handler;
};
using MessageMap = std::vector<MessageMapEntry>;

class CDialogEx : public CWnd {
public:
    CDialogEx(UINT templateId, CWnd* parent = nullptr);
    ~CDialogEx() override;

    // Modal run: creates the dialog, runs OnInitDialog (which may end the dialog before any
    // loop starts), then runs until EndDialog. Returns the end code, or -1 when the template
    // is missing.
    INT_PTR DoModal();
    // Modeless: creates the dialog and runs OnInitDialog.
    BOOL Create(UINT templateId = 0, CWnd* parent = nullptr);
    BOOL DestroyWindow();

    void EndDialog(int result);
    bool HasEnded() const { return m_bEnded; }

    virtual BOOL OnInitDialog();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual void OnOK();
    virtual void OnCancel();

    // Delivers a notification or command of control `id` through the message map.
    void SendCommand(UINT id, UINT code);
    // Delivers a window message through the message map (WM_VSCROLL, WM_SIZE, WM_PAINT,
    // WM_GETMINMAXINFO).
    LRESULT SendMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The colour hook, asked for every control as it is painted.
    HBRUSH CtlColor(CWnd* control, UINT kind);

    int SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = 1);
    int SetScrollPos(int bar, int pos, BOOL redraw = 1);
    int GetScrollPos(int bar) const;
    // Moves every child control by dy pixels (SW_SCROLLCHILDREN) and repaints.
    int ScrollWindowEx(int dx, int dy, const CRect* scroll, const CRect* clip, void* update,
                       CRect* updateRect, UINT flags);

    HICON SetIcon(HICON icon, BOOL big);
    // The scroll bar along the dialog's right edge, for the layer and tests.
    QScrollBar* GetVerticalScrollBar() const { return m_pScrollBar; }

    // Registers a control object created at run time (CStatic::Create and the like).
    void RegisterControl(CWnd* control);
    void UnregisterControl(UINT id);
    CWnd* FindControl(UINT id) const;
    CFont* GetDialogFont() { return &m_font; }
    // Dialog units to pixels, as MapDialogRect does.
    CRect MapDialogRect(const CRect& units) const;

protected:
    virtual const MessageMap& GetMessageMap() const;

    // Default handling of window messages, for handlers that pass a message on.
    virtual void OnPaint() {}
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    virtual void OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    virtual void OnSize(UINT type, int cx, int cy);

private:
    friend class DialogWindow;
    friend class EventHub;
    bool CreateWindowFromTemplate(bool modal);
    void OnScrollAction(int action);
    void PlaceOnScreen(bool resizable, bool centred);
    // Scrolls a dialog that scrolls until a control that got the focus is on the screen.
    void ScrollIntoView(QWidget* control);
    void LayoutFrame();

    UINT m_nTemplateId;
    CWnd* m_pParent;
    QDialog* m_pWindow = nullptr;
    QWidget* m_pClient = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    CFont m_font;
    std::vector<std::unique_ptr<CWnd>> m_templateControls;
    std::map<UINT, CWnd*> m_controls;
    int m_nBaseX = 6;
    int m_nBaseY = 13;
    int m_nScrollPos = 0;
    bool m_bEnded = false;
    bool m_bInLoop = false;
    int m_nResult = IDCANCEL;
    EventHub* m_pEventHub = nullptr; // both owned by the window
    EventHub* m_pInputHub = nullptr;
};

// Message map entries, named after the notifications and messages they bind.
template <class T>
MessageMapEntry OnCommandEntry(UINT code, UINT id, void (T::*fn)()) {
    return {WM_COMMAND, code, id, id, [fn](CWnd& self, WPARAM, LPARAM) {
                (static_cast<T&>(self).*fn)();
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnCommandRangeEntry(UINT code, UINT first, UINT last, void (T::*fn)(UINT)) {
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
    return {WM_VSCROLL, 0, 0, 0, [fn](CWnd& self, WPARAM wParam, LPARAM lParam) {
                (static_cast<T&>(self).*fn)(LOWORD(wParam), HIWORD(wParam),
                                            reinterpret_cast<CScrollBar*>(lParam));
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnWmSize(void (T::*fn)(UINT, int, int)) {
    return {WM_SIZE, 0, 0, 0, [fn](CWnd& self, WPARAM wParam, LPARAM lParam) {
                (static_cast<T&>(self).*fn)(static_cast<UINT>(wParam), LOWORD(lParam),
                                            HIWORD(lParam));
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnWmGetMinMaxInfo(void (T::*fn)(MINMAXINFO*)) {
    return {WM_GETMINMAXINFO, 0, 0, 0, [fn](CWnd& self, WPARAM, LPARAM lParam) {
                (static_cast<T&>(self).*fn)(reinterpret_cast<MINMAXINFO*>(lParam));
                return LRESULT{0};
            }};
}
template <class T>
MessageMapEntry OnWmCtlColor(HBRUSH (T::*fn)(CDC*, CWnd*, UINT)) {
    return {WM_CTLCOLOR, 0, 0, 0, [fn](CWnd& self, WPARAM wParam, LPARAM lParam) {
                CDC dc;
                return reinterpret_cast<LRESULT>((static_cast<T&>(self).*fn)(
                    &dc, reinterpret_cast<CWnd*>(lParam), static_cast<UINT>(wParam)));
            }};
}

} // namespace afx

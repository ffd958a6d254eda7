#pragma once

// Windows by identifier: the framework's window object over the half's own window (a widget on
// Qt, a window of the system on Windows). Every control of a dialog is found by its identifier;
// texts, enabling, visibility and placement are set through these objects only. What differs
// between kinds of window (their text, placement and painting) each kind implements in its own
// class.

#include "platform/afx/AfxTypes.h"

#include <memory>
#include <string>

namespace afx {

class CControlSite;
class CFont;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window's handle: never that of another window of the process, even of one that is
    // gone, so that a message posted to a window that is gone reaches no other.
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The window object of a handle, as long as the window exists; on the windows' thread.
    static CWnd* FromHandle(HWND handle);

    UINT GetDlgCtrlID() const { return m_nID; }
    // A dialog's control by identifier; a window that holds no controls has none.
    virtual CWnd* GetDlgItem(UINT id) const;

    // The window's text: a dialog's title, a control's caption or contents.
    virtual void SetWindowTextW(const std::wstring& text);
    virtual std::wstring GetWindowTextW() const;

    BOOL EnableWindow(BOOL enable = 1);
    BOOL IsWindowEnabled() const;
    virtual BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;

    // Screen pixels.
    virtual void GetWindowRect(CRect* rect) const;
    void ScreenToClient(CRect* rect) const;
    // In the parent's client coordinates.
    virtual void MoveWindow(const CRect& rect, BOOL repaint = 1);

    // With RDW_UPDATENOW the window is painted before the call returns, with every text it
    // holds.
    virtual BOOL RedrawWindow(const CRect* update = nullptr, void* region = nullptr,
                              UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

    // The name an assistive technology reads for the window (the role follows the kind of
    // control), as set through IAccPropServices on Windows. Without one, a control without a
    // text of its own is named by the static that comes before it in its dialog, which is
    // also its label (the labelled-by relation), as Windows names controls.
    void SetAccessibleName(const std::wstring& name);

    virtual CFont* GetFont() const;
    void SetFont(CFont* font, BOOL redraw = 1);
    BOOL SetForegroundWindow();

    // The kind of control the colour hook is asked for (CTLCOLOR_STATIC, _EDIT, _BTN).
    virtual UINT GetCtlColorKind() const { return CTLCOLOR_STATIC; }
    // The control lost the keyboard focus (not to a popup of its own).
    virtual void OnFocusLost() {}

    // The half's own state of the window (on Qt its widget), defined by each half; for the
    // layer.
    struct Impl;

protected:
    void NotifyParent(UINT code);
    // The dialog that `parent` is, for a control made in it; null when it is none.
    static CControlSite* SiteOf(CWnd* parent);
    // Whether the control shows a text that names it (a static, a button); one that does not
    // is named by its label.
    virtual bool HasOwnName() const { return false; }
    // The dialog a window holds its controls for; none for a control.
    virtual CControlSite* GetControlSite() { return nullptr; }

    UINT m_nID = 0;
    CControlSite* m_pSite = nullptr;

private:
    std::unique_ptr<Impl> m_pImpl;
    HWND m_hWnd;
};

} // namespace afx

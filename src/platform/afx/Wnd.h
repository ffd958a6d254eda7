#pragma once

// Windows by identifier: the framework's window object over a Qt widget. Every control of a
// dialog is found by its identifier; texts, enabling, visibility and placement are set
// through these objects only. What differs between kinds of window (their text, placement
// and painting) each kind implements in its own class.

#include "platform/afx/AfxTypes.h"

#include <memory>
#include <string>

class QObject;
class QWidget;

namespace afx {

class CControlSite;
class CFont;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The Qt widget behind the window (null once it is gone); for the layer and for tests.
    QWidget* GetWidget() const;
    // The window's handle: never that of another window of the process, even of one that is
    // gone, so that a message posted to a window that is gone reaches no other.
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The window object of a handle, as long as the window exists; on the windows' thread.
    static CWnd* FromHandle(HWND handle);
    // The window object of a widget, or of its nearest ancestor that has one (as FromHandle
    // finds the object of a window handle); for the layer.
    static CWnd* FromObject(const QObject* object);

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

    // A paint that the window holds back (a static's, within a frame of its last) happens at
    // its next chance; for a dialog that repaints its controls now.
    virtual void ReleaseHeldPaint() {}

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

protected:
    // Makes this object the window of `widget`, control `id` of the dialog `site` (none for a
    // top-level window), whose notifications go to that dialog's message map.
    void Attach(QWidget* widget, UINT id, CControlSite* site, bool ownsWidget);
    // The Win32 half's: makes this object the window of `handle`, control `id` of `site`.
    void AttachHandle(HWND handle, UINT id, CControlSite* site, bool ownsWindow);
    void NotifyParent(UINT code);
    // The dialog that `parent` is, for a control made in it; null when it is none.
    static CControlSite* SiteOf(CWnd* parent);
    // Places a new control's widget and applies the style bits that every control shares.
    static void PlaceControl(QWidget* widget, DWORD style, const CRect& rect);
    // The widget that holds a window's controls; the widget itself for a control.
    virtual QWidget* ClientWidget() const;
    // Whether the control shows a text that names it (a static, a button); one that does not
    // is named by its label.
    virtual bool HasOwnName() const { return false; }
    // The dialog a window holds its controls for; none for a control.
    virtual CControlSite* GetControlSite() { return nullptr; }
    // Shows a top-level window and returns once it is on the screen.
    static void ShowTopLevel(QWidget* widget);

    UINT m_nID = 0;
    CControlSite* m_pSite = nullptr;
    bool m_bOwnsWidget = false;

private:
    struct WidgetRef;
    std::unique_ptr<WidgetRef> m_pRef;
    HWND m_hWnd;
};

} // namespace afx

#pragma once

// Windows by identifier: the framework's window objects over Qt widgets. Every control of a
// dialog is found by its identifier; texts, enabling, visibility and placement are set
// through these objects only.

#include "platform/afx/AfxTypes.h"

#include <memory>
#include <string>

class QAction;
class QObject;
class QFont;
class QWidget;

namespace afx {

class CDialogEx;
class CFont;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The Qt widget behind the window (null once it is gone); for the layer and for tests.
    QWidget* GetWidget() const;
    HWND GetSafeHwnd() const { return reinterpret_cast<HWND>(const_cast<CWnd*>(this)); }

    UINT GetDlgCtrlID() const { return m_nID; }
    CWnd* GetDlgItem(UINT id) const;

    // Setting an edit's text raises its EN_UPDATE and EN_CHANGE notifications at once.
    virtual void SetWindowTextW(const std::wstring& text);
    std::wstring GetWindowTextW() const;

    BOOL EnableWindow(BOOL enable = 1);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;

    // Screen pixels.
    void GetWindowRect(CRect* rect) const;
    void ScreenToClient(CRect* rect) const;
    // In the parent's client coordinates.
    void MoveWindow(const CRect& rect, BOOL repaint = 1);

    // With RDW_UPDATENOW the window is painted before the call returns.
    BOOL RedrawWindow(const CRect* update = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

    // Paints what waits to be painted now: a static's text held for its frame, once the frame
    // has come. For a caller that handles no events for a while.
    void UpdateWindow();

    // The name an assistive technology reads for the window (the role follows the kind of
    // control), as set through IAccPropServices on Windows. Without one, a control without a
    // text of its own is named by the static that comes before it in its dialog, which is
    // also its label (the labelled-by relation), as Windows names controls.
    void SetAccessibleName(const std::wstring& name);

    CFont* GetFont() const;
    void SetFont(CFont* font, BOOL redraw = 1);
    BOOL SetForegroundWindow();

protected:
    friend class CDialogEx;
    // Makes this object the window of `widget`, control `id` of `dialog`, whose notifications
    // go to that dialog's message map.
    void Attach(QWidget* widget, UINT id, CDialogEx* dialog, bool ownsWidget);
    void NotifyParent(UINT code);
    // The widget that holds a dialog's controls; the widget itself for a control.
    QWidget* ClientWidget() const;
    // Shows a top-level window and returns once it is on the screen.
    static void ShowTopLevel(QWidget* widget);

    UINT m_nID = 0;
    CDialogEx* m_pDialog = nullptr;
    bool m_bOwnsWidget = false;

private:
    struct WidgetRef;
    std::unique_ptr<WidgetRef> m_pRef;
};

class CFont {
public:
    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    std::unique_ptr<QFont> m_pFont; // the dialog's font
};

class CStatic : public CWnd {
public:
    BOOL Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent, UINT id);
};

class CEdit : public CWnd {
public:
    // Creates an edit (class "EDIT") with extended and plain styles.
    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const std::wstring& text, DWORD style,
                  const CRect& rect, CWnd* parent, UINT id);
};

class CButton : public CWnd {
public:
    BOOL Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int state);
};

// An edit with a browse button inside its right edge that opens a file or folder picker; the
// chosen path becomes the edit's text, with the usual notifications. From the keyboard, F4 or
// Alt+Down in the edit opens the picker, as they open a combo box's list.
class CMFCEditBrowseCtrl : public CEdit {
public:
    ~CMFCEditBrowseCtrl() override { EnableBrowseButton(0); }
    void EnableFileBrowseButton(const std::wstring& defaultExtension = L"",
                                const std::wstring& filter = L"");
    void EnableFolderBrowseButton(const std::wstring& title = L"", UINT flags = 0);
    void EnableBrowseButton(BOOL enable = 1);
    BOOL HasBrowseButton() const;
    // The name an assistive technology reads for the browse button ("Browse: Target File").
    void SetBrowseButtonName(const std::wstring& name);

    // What the browse button does (the layer's part; tests may call it).
    void OnBrowse();

private:
    void UpdateButton();
    enum class Mode { None, File, Folder } m_mode = Mode::None;
    std::wstring m_strFilter;
    std::wstring m_strDefaultExtension;
    std::wstring m_strBrowseName;
    QAction* m_pAction = nullptr; // the browse button, owned by the edit
    QObject* m_pKeys = nullptr;   // opens the picker on F4 and Alt+Down, owned by the edit
};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    int SetPos(int pos);
    int GetPos() const;
};

class CScrollBar : public CWnd {};

class CDC {};

class CBrush {
public:
    CBrush() = default;
    ~CBrush();
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;
    BOOL CreateSolidBrush(COLORREF color);
    void DeleteObject();
    operator HBRUSH() const { return m_hBrush; }
    static COLORREF ColorOf(HBRUSH brush);

private:
    HBRUSH m_hBrush = nullptr;
};

} // namespace afx

#pragma once

// Dialogs built from templates, with message maps that bind notifications, commands and window
// messages to the program's handlers.

#include "platform/afx/ControlSite.h"
#include "platform/afx/DC.h"
#include "platform/afx/Font.h"
#include "platform/afx/MessageMap.h"
#include "platform/afx/ScrollBar.h"
#include "platform/afx/Wnd.h"

#include <map>
#include <memory>
#include <vector>

namespace afx {

struct DialogItem;
enum class ControlKind;

// A dialog made from its template, run modal or modeless; the site of its controls, which
// reach it through CControlSite only.
class CDialogEx : public CWnd, private CControlSite {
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
    void SendCommand(UINT id, UINT code) override;
    // Delivers a window message through the message map (WM_VSCROLL, WM_SIZE, WM_PAINT,
    // WM_GETMINMAXINFO, and the program's own from WM_APP on).
    LRESULT SendMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // A timer of the window: WM_TIMER with `id` every `elapse` ms until KillTimer, or until the
    // window goes. Setting an id that runs starts it anew. Returns `id`; 0 without a window.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* timerProc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // The colour hook, asked for every control as it is painted.
    HBRUSH CtlColor(CWnd* control, UINT kind);

    // The vertical scroll bar shows what the dialog gives it: the range, the page and the
    // position, kept within the range as Windows keeps it. What scrolling means (positions in
    // pixels, steps, what moves) is the dialog's own; its input comes back as WM_VSCROLL.
    int SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = 1);
    int SetScrollPos(int bar, int pos, BOOL redraw = 1);
    int GetScrollPos(int bar) const;
    // Moves every child control by dy pixels (SW_SCROLLCHILDREN) and repaints.
    int ScrollWindowEx(int dx, int dy, const CRect* scroll, const CRect* clip, void* update,
                       CRect* updateRect, UINT flags);

    HICON SetIcon(HICON icon, BOOL big);

    // Dialog units to the window's pixels: as MapDialogRect does in device pixels, with the
    // base units of the dialog font at the window's scale.
    CRect MapDialogRect(const CRect& units) const;

    // What a dialog does as a window, apart from its controls.
    CWnd* GetDlgItem(UINT id) const override;
    void SetWindowTextW(const std::wstring& text) override;
    std::wstring GetWindowTextW() const override;
    BOOL ShowWindow(int command) override;
    void GetWindowRect(CRect* rect) const override;
    void MoveWindow(const CRect& rect, BOOL repaint = 1) override;
    // With RDW_UPDATENOW the dialog and every control are painted now, with every text they
    // hold.
    BOOL RedrawWindow(const CRect* update = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW) override;
    CFont* GetFont() const override;

protected:
    virtual const MessageMap& GetMessageMap() const;

    // Default handling of window messages: what a message without an entry in the message map
    // gets, and what a handler of the map calls to pass a message on. A dialog reaches its own
    // handlers through its message map alone.
    void OnPaint() {}
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    void OnSize(UINT type, int cx, int cy);
    // The window has come to a screen of another scale (`dpi`): every control is placed again
    // with the new base units, and the window takes the size `suggested`, in its own pixels.
    void OnDpiChanged(UINT dpi, const CRect* suggested);

    CControlSite* GetControlSite() override { return this; }

    // Makes a control of the dialog, of the class for its kind, as the template's are made;
    // for controls that the dialog adds at run time.
    std::unique_ptr<CWnd> MakeControl(ControlKind kind, UINT id, DWORD style, const CRect& rect,
                                      const wchar_t* text);

private:
    // The dialog as its controls' site.
    void RegisterControl(CWnd* control) override;
    void UnregisterControl(CWnd* control) override;
    CFont* GetDialogFont() override { return &m_fntDialog; }

    UINT m_nTemplateId;
    CWnd* m_pParent;
    CFont m_fntDialog;
    std::vector<std::unique_ptr<CWnd>> m_lstTemplateControls;
    std::map<UINT, CWnd*> m_mapControls;
    bool m_bEnded = false;
    bool m_bInLoop = false;
    int m_nResult = IDCANCEL;

public:
    // The half's own state of the dialog (on Qt its window, scroll bar, timers and the units it
    // was laid out in), defined by each half; for the layer.
    struct Impl;

private:
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace afx

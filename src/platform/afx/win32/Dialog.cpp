#include "platform/afx/Dialog.h"

#include "platform/afx/Brush.h"
#include "platform/afx/Button.h"
#include "platform/afx/Edit.h"
#include "platform/afx/EditBrowseCtrl.h"
#include "platform/afx/ProgressCtrl.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/Static.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/win32/DialogImpl.h"
#include "platform/afx/win32/DialogTemplateEx.h"
#include "platform/afx/win32/FontImpl.h"
#include "platform/afx/win32/Native.h"
#include "platform/afx/win32/WndImpl.h"

#include <algorithm>
#include <cmath>

namespace afx {

namespace {

// What a child window shows of the dialog's colour hook: the kinds of WM_CTLCOLOR.
constexpr UINT kCtlColorEdit = 1;
constexpr UINT kCtlColorButton = 3;
constexpr UINT kCtlColorStatic = 6;

// Windows 10 (1703 on) scales a dialog and its controls by itself when the dialog moves to a
// screen of another scale; the dialog relayouts itself on WM_DPICHANGED instead, as the
// program's handler expects. The call is looked up: not every system has it.
void TakeOverDpiChanges(::HWND hwnd) {
    using SetBehavior = BOOL(WINAPI*)(::HWND, int, int);
    constexpr int kDisableAll = 0x0001; // DDC_DISABLE_ALL
    static const auto setBehavior = reinterpret_cast<SetBehavior>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior")));
    if (setBehavior != nullptr) {
        setBehavior(hwnd, kDisableAll, kDisableAll);
    }
}

::UINT DpiOf(::HWND hwnd) {
    ::UINT dpi = ::GetDpiForWindow(hwnd);
    return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The base units of a font as Windows measures them for dialogs: the average width of the
// alphabet and the height of the font.
void MeasureUnits(::HWND hwnd, ::HFONT font, int& x, int& y) {
    ::HDC dc = ::GetDC(hwnd);
    ::HGDIOBJ previous = ::SelectObject(dc, font);
    ::TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SIZE size{};
    const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    ::GetTextExtentPoint32W(dc, alphabet, 52, &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(hwnd, dc);
    x = static_cast<int>((size.cx / 26 + 1) / 2);
    y = static_cast<int>(metrics.tmHeight);
}

// Whether the dialog's own vertical scroll bar is there and can scroll.
bool ScrollsNow(::HWND hwnd) {
    ::SCROLLBARINFO bar{};
    bar.cbSize = sizeof(bar);
    return (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VSCROLL) != 0 &&
           ::GetScrollBarInfo(hwnd, OBJID_VSCROLL, &bar) &&
           (bar.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) == 0;
}

} // namespace

CDialogEx::CDialogEx(UINT templateId, CWnd* parent)
    : m_nTemplateId(templateId), m_pParent(parent), m_pImpl(std::make_unique<Impl>()) {}

CDialogEx::~CDialogEx() {
    DestroyWindow();
}

CDialogEx* CDialogEx::Impl::DialogOf(::HWND hwnd) {
    for (; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        if (auto* dialog = dynamic_cast<CDialogEx*>(CWnd::FromHandle(native::A(hwnd)))) {
            return dialog;
        }
        if ((::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) == 0) {
            return nullptr;
        }
    }
    return nullptr;
}

bool CDialogEx::Impl::CreateFromTemplate(CDialogEx& dialog) {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(dialog.m_nTemplateId);
    if (dialogTemplate == nullptr || dialog.GetSafeHwnd() != nullptr) {
        return false;
    }
    const std::vector<DWORD> bytes = BuildDialogTemplateEx(*dialogTemplate);
    ::HWND owner =
        dialog.m_pParent != nullptr ? native::H(dialog.m_pParent->GetSafeHwnd()) : nullptr;
    ::HWND hwnd = ::CreateDialogIndirectParamW(
        native::Instance(), reinterpret_cast<const ::DLGTEMPLATE*>(bytes.data()),
        owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr, &Impl::Proc,
        reinterpret_cast<::LPARAM>(&dialog));
    return hwnd != nullptr;
}

// WM_INITDIALOG: the window becomes the dialog's, its template's controls become the dialog's
// control objects, and the program's OnInitDialog runs.
BOOL CDialogEx::Impl::Initialise(CDialogEx& dialog, ::HWND hwnd) {
    CWnd::Impl::Attach(dialog, hwnd, 0, nullptr, true);
    TakeOverDpiChanges(hwnd);
    const DialogTemplate* dialogTemplate = FindDialogTemplate(dialog.m_nTemplateId);
    dialog.m_fntDialog.m_pImpl = std::make_unique<CFont::Impl>();
    dialog.m_fntDialog.m_pImpl->font =
        reinterpret_cast<::HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
    // Windows' own mapping of the template's units, which the controls made later follow.
    ::RECT units{0, 0, 4, 8};
    ::MapDialogRect(hwnd, &units);
    dialog.m_pImpl->units = {static_cast<int>(units.right), static_cast<int>(units.bottom)};
    dialog.m_pImpl->laidOut = dialog.m_pImpl->units;
    for (const DialogItem& item : dialogTemplate->items) {
        if (std::unique_ptr<CWnd> control = CreateControl(dialog, item);
            control != nullptr && control->GetSafeHwnd() != nullptr) {
            dialog.m_lstTemplateControls.push_back(std::move(control));
        }
    }
    if ((dialogTemplate->style & WS_VSCROLL) != 0) {
        // The template's width is the client's; the scroll bar stands beside it.
        ::RECT frame{};
        ::GetWindowRect(hwnd, &frame);
        int bar = ::GetSystemMetricsForDpi(SM_CXVSCROLL, DpiOf(hwnd));
        ::SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left + bar,
                       frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    PlaceOnScreen(dialog, *dialogTemplate);
    return dialog.OnInitDialog();
}

// A dialog opens on the available area of its screen (without the taskbar): one that is
// higher or wider than the area opens as large as fits if it can be resized, never smaller
// than its WM_GETMINMAXINFO allows; then it is moved onto the area, its title bar first.
void CDialogEx::Impl::PlaceOnScreen(CDialogEx& dialog, const DialogTemplate& dialogTemplate) {
    ::HWND hwnd = native::H(dialog.GetSafeHwnd());
    ::MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return;
    }
    const ::RECT area = monitor.rcWork;
    ::RECT frame{};
    ::GetWindowRect(hwnd, &frame);
    LONG width = frame.right - frame.left;
    LONG height = frame.bottom - frame.top;
    if ((dialogTemplate.style & WS_THICKFRAME) != 0) {
        ::MINMAXINFO limits{};
        ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<::LPARAM>(&limits));
        width =
            std::max<LONG>(std::min<LONG>(width, area.right - area.left), limits.ptMinTrackSize.x);
        height =
            std::max<LONG>(std::min<LONG>(height, area.bottom - area.top), limits.ptMinTrackSize.y);
    }
    LONG left = frame.left;
    LONG top = frame.top;
    if ((dialogTemplate.style & DS_CENTER) != 0) {
        left = area.left + std::max<LONG>(0, (area.right - area.left - width) / 2);
        top = area.top + std::max<LONG>(0, (area.bottom - area.top - height) / 2);
    }
    left = std::max<LONG>(area.left, std::min<LONG>(left, area.right - width));
    top = std::max<LONG>(area.top, std::min<LONG>(top, area.bottom - height));
    ::SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A template item's control, with its browse button where the item asks for one.
std::unique_ptr<CWnd> CDialogEx::Impl::CreateControl(CDialogEx& dialog, const DialogItem& item) {
    CRect rect = dialog.MapDialogRect({item.x, item.y, item.x + item.cx, item.y + item.cy});
    std::unique_ptr<CWnd> control = dialog.MakeControl(item.kind, item.id, item.style, rect, L"");
    if (auto* browse = dynamic_cast<CMFCEditBrowseCtrl*>(control.get())) {
        if (item.browse == BrowseMode::File) {
            browse->EnableFileBrowseButton();
        } else if (item.browse == BrowseMode::Folder) {
            browse->EnableFolderBrowseButton();
        }
    }
    return control;
}

// The control factory: the one place that knows which class makes which kind of control. A
// control that the template made is found by its identifier; one the dialog adds is made of
// the same class with the same styles, after the others in the order of Tab.
std::unique_ptr<CWnd> CDialogEx::MakeControl(ControlKind kind, UINT id, DWORD style,
                                             const CRect& rect, const wchar_t* text) {
    const DWORD own = ControlStyleOf(kind, style);
    switch (kind) {
    case ControlKind::Static: {
        auto control = std::make_unique<CStatic>();
        control->Create(text, own, rect, this, id);
        return control;
    }
    case ControlKind::Edit: {
        auto control = std::make_unique<CEdit>();
        control->CreateEx(ControlExStyleOf(kind), WC_EDITW, text, own, rect, this, id);
        return control;
    }
    case ControlKind::EditBrowse: {
        auto control = std::make_unique<CMFCEditBrowseCtrl>();
        control->CreateEx(ControlExStyleOf(kind), WC_EDITW, text, own, rect, this, id);
        return control;
    }
    case ControlKind::PushButton:
    case ControlKind::CheckBox: {
        auto control = std::make_unique<CButton>();
        control->Create(text, own, rect, this, id);
        return control;
    }
    case ControlKind::Progress: {
        auto control = std::make_unique<CProgressCtrl>();
        control->Create(own, rect, this, id);
        return control;
    }
    }
    return nullptr;
}

void CDialogEx::RegisterControl(CWnd* control) {
    m_mapControls[control->GetDlgCtrlID()] = control;
    Impl::WatchPaint(native::H(control->GetSafeHwnd()));
}

CWnd* CDialogEx::GetDlgItem(UINT id) const {
    auto it = m_mapControls.find(id);
    return it != m_mapControls.end() && it->second->GetSafeHwnd() != nullptr ? it->second : nullptr;
}

void CDialogEx::SetWindowTextW(const std::wstring& text) {
    CWnd::SetWindowTextW(text);
}

std::wstring CDialogEx::GetWindowTextW() const {
    return CWnd::GetWindowTextW();
}

BOOL CDialogEx::ShowWindow(int command) {
    return CWnd::ShowWindow(command);
}

void CDialogEx::GetWindowRect(CRect* rect) const {
    CWnd::GetWindowRect(rect);
}

void CDialogEx::MoveWindow(const CRect& rect, BOOL repaint) {
    CWnd::MoveWindow(rect, repaint);
}

BOOL CDialogEx::RedrawWindow(const CRect* update, void* region, UINT flags) {
    return CWnd::RedrawWindow(update, region, flags | RDW_ALLCHILDREN);
}

CRect CDialogEx::MapDialogRect(const CRect& units) const {
    auto x = [this](LONG v) { return static_cast<LONG>(::MulDiv(v, m_pImpl->units.x, 4)); };
    auto y = [this](LONG v) { return static_cast<LONG>(::MulDiv(v, m_pImpl->units.y, 8)); };
    return CRect{x(units.left), y(units.top), x(units.right), y(units.bottom)};
}

INT_PTR CDialogEx::DoModal() {
    // The framework's modal run: the owner is disabled while the dialog runs, the dialog made
    // (OnInitDialog may end it before any loop starts), then the loop runs until EndDialog.
    ::HWND owner = m_pParent != nullptr ? native::H(m_pParent->GetSafeHwnd()) : nullptr;
    owner = owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    const bool enableOwner = owner != nullptr && ::IsWindowEnabled(owner);
    if (enableOwner) {
        ::EnableWindow(owner, FALSE);
    }
    m_bEnded = false;
    m_nResult = IDCANCEL;
    if (!Impl::CreateFromTemplate(*this)) {
        if (enableOwner) {
            ::EnableWindow(owner, TRUE);
        }
        return -1;
    }
    ::HWND hwnd = native::H(GetSafeHwnd());
    if (!m_bEnded) {
        ::ShowWindow(hwnd, SW_SHOW);
        ::UpdateWindow(hwnd);
        if (hooks::DialogAction action = hooks::TakeDialogAction(m_nTemplateId)) {
            action(*this);
        }
    }
    m_bInLoop = true;
    while (!m_bEnded) {
        ::MSG msg{};
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT ends every loop: the outer ones see it again.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) {
            break;
        }
        Impl::Route(msg);
    }
    m_bInLoop = false;
    // The owner comes back before the dialog goes, so that Windows activates it.
    if (enableOwner) {
        ::EnableWindow(owner, TRUE);
    }
    INT_PTR result = m_nResult;
    DestroyWindow();
    return result;
}

BOOL CDialogEx::Create(UINT templateId, CWnd* parent) {
    if (templateId != 0) {
        m_nTemplateId = templateId;
    }
    if (parent != nullptr) {
        m_pParent = parent;
    }
    m_bEnded = false;
    if (!Impl::CreateFromTemplate(*this)) {
        return 0;
    }
    if (!m_bEnded) {
        ::ShowWindow(native::H(GetSafeHwnd()), SW_SHOW);
    }
    return 1;
}

BOOL CDialogEx::DestroyWindow() {
    ::HWND hwnd = native::H(GetSafeHwnd());
    if (hwnd == nullptr) {
        return 0;
    }
    for (UINT_PTR id : m_pImpl->timers) {
        ::KillTimer(hwnd, id);
    }
    m_pImpl->timers.clear();
    m_lstTemplateControls.clear();
    m_mapControls.clear();
    CWnd::Impl::Attach(*this, nullptr, 0, nullptr, false);
    ::DestroyWindow(hwnd);
    m_fntDialog.m_pImpl.reset();
    return 1;
}

void CDialogEx::EndDialog(int result) {
    m_nResult = result;
    m_bEnded = true;
    if (::HWND hwnd = native::H(GetSafeHwnd())) {
        ::ShowWindow(hwnd, SW_HIDE);
        // Wakes the loop, which ends once it sees the dialog ended.
        ::PostMessageW(hwnd, WM_NULL, 0, 0);
    }
}

UINT_PTR CDialogEx::SetTimer(UINT_PTR id, UINT elapse, void* /*timerProc*/) {
    ::HWND hwnd = native::H(GetSafeHwnd());
    if (hwnd == nullptr || ::SetTimer(hwnd, id, elapse, nullptr) == 0) {
        return 0;
    }
    m_pImpl->timers.insert(id);
    return id;
}

BOOL CDialogEx::KillTimer(UINT_PTR id) {
    if (m_pImpl->timers.erase(id) == 0) {
        return 0;
    }
    return ::KillTimer(native::H(GetSafeHwnd()), id);
}

HBRUSH CDialogEx::CtlColor(CWnd* control, UINT kind) {
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (entry.message == 0x0019) { // the message map's WM_CTLCOLOR
            return reinterpret_cast<HBRUSH>(
                entry.handler(*this, kind, reinterpret_cast<LPARAM>(control)));
        }
    }
    CDC dc;
    return OnCtlColor(&dc, control, kind);
}

// The window has come to a screen of another scale: the dialog font is made anew at the new
// scale, every control takes it and is placed again with the new base units, and the window
// takes the size Windows suggests.
void CDialogEx::OnDpiChanged(UINT dpi, const CRect* suggested) {
    ::HWND hwnd = native::H(GetSafeHwnd());
    const DialogTemplate* dialogTemplate = FindDialogTemplate(m_nTemplateId);
    if (hwnd == nullptr || dialogTemplate == nullptr || m_fntDialog.m_pImpl == nullptr) {
        return;
    }
    ::LOGFONTW logical{};
    ::GetObjectW(m_fntDialog.m_pImpl->font, sizeof(logical), &logical);
    logical.lfHeight = -::MulDiv(dialogTemplate->pointSize, static_cast<int>(dpi), 72);
    auto font = std::make_unique<CFont::Impl>();
    font->font = ::CreateFontIndirectW(&logical);
    font->owned = true;
    if (font->font == nullptr) {
        return;
    }
    Impl::Units& units = m_pImpl->units;
    MeasureUnits(hwnd, font->font, units.x, units.y);
    const double fx = static_cast<double>(units.x) / m_pImpl->laidOut.x;
    const double fy = static_cast<double>(units.y) / m_pImpl->laidOut.y;
    auto sx = [fx](LONG v) { return static_cast<int>(std::lround(v * fx)); };
    auto sy = [fy](LONG v) { return static_cast<int>(std::lround(v * fy)); };
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<::WPARAM>(font->font), FALSE);
    for (::HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::RECT placed{};
        ::GetWindowRect(child, &placed);
        ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<::POINT*>(&placed), 2);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<::WPARAM>(font->font), FALSE);
        ::SetWindowPos(child, nullptr, sx(placed.left), sy(placed.top),
                       sx(placed.right) - sx(placed.left), sy(placed.bottom) - sy(placed.top),
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    m_fntDialog.m_pImpl = std::move(font);
    m_pImpl->laidOut = units;
    if (suggested != nullptr) {
        ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->Width(),
                       suggested->Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

int CDialogEx::SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw) {
    ::HWND hwnd = native::H(GetSafeHwnd());
    if (hwnd == nullptr || info == nullptr) {
        return 0;
    }
    static_assert(sizeof(SCROLLINFO) == sizeof(::SCROLLINFO));
    return ::SetScrollInfo(hwnd, bar, reinterpret_cast<::SCROLLINFO*>(info), redraw);
}

int CDialogEx::SetScrollPos(int bar, int pos, BOOL redraw) {
    ::HWND hwnd = native::H(GetSafeHwnd());
    return hwnd != nullptr ? ::SetScrollPos(hwnd, bar, pos, redraw) : 0;
}

int CDialogEx::GetScrollPos(int bar) const {
    ::HWND hwnd = native::H(GetSafeHwnd());
    return hwnd != nullptr ? ::GetScrollPos(hwnd, bar) : 0;
}

int CDialogEx::ScrollWindowEx(int dx, int dy, const CRect* /*scroll*/, const CRect* /*clip*/,
                              void* /*update*/, CRect* /*updateRect*/, UINT flags) {
    ::HWND hwnd = native::H(GetSafeHwnd());
    return hwnd != nullptr
               ? ::ScrollWindowEx(hwnd, dx, dy, nullptr, nullptr, nullptr, nullptr, flags)
               : 0;
}

HICON CDialogEx::SetIcon(HICON icon, BOOL big) {
    ::HWND hwnd = native::H(GetSafeHwnd());
    if (hwnd == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                                                  reinterpret_cast<::LPARAM>(icon)));
}

// A control that got the focus in a dialog that scrolls is scrolled onto the screen, with a
// little room around it so that its frame and its neighbour's edge show.
void CDialogEx::Impl::ScrollIntoView(CDialogEx& dialog, ::HWND control) {
    ::HWND hwnd = native::H(dialog.GetSafeHwnd());
    if (::GetParent(control) != hwnd || (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VSCROLL) == 0) {
        return;
    }
    ::SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(hwnd, SB_VERT, &info) ||
        info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0) <= info.nMin) {
        return;
    }
    const int margin = dialog.MapDialogRect({0, 0, 0, 4}).Height();
    ::RECT placed{};
    ::RECT client{};
    ::GetWindowRect(control, &placed);
    ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<::POINT*>(&placed), 2);
    ::GetClientRect(hwnd, &client);
    int d = 0;
    if (placed.top < margin) {
        d = static_cast<int>(placed.top) - margin;
    } else if (placed.bottom + margin > client.bottom) {
        d = static_cast<int>(placed.bottom - client.bottom) + margin;
    }
    if (d != 0) {
        const int limit = info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0);
        const int target = std::clamp(info.nPos + d, info.nMin, limit);
        dialog.SendMessageW(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, target));
    }
}

void CDialogEx::Impl::Route(::MSG& msg) {
    CDialogEx* dialog = DialogOf(msg.hwnd);
    if (dialog == nullptr) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        return;
    }
    ::HWND hwnd = native::H(dialog->GetSafeHwnd());
    MSG framework{native::A(msg.hwnd), msg.message, msg.wParam, msg.lParam};
    if (dialog->PreTranslateMessage(&framework)) {
        return;
    }
    // Page Up and Page Down scroll a dialog that scrolls, whichever control has the focus.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_PRIOR || msg.wParam == VK_NEXT) &&
        ::GetKeyState(VK_SHIFT) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 &&
        ::GetKeyState(VK_MENU) >= 0 && ScrollsNow(hwnd)) {
        dialog->SendMessageW(WM_VSCROLL,
                             MAKEWPARAM(msg.wParam == VK_NEXT ? SB_PAGEDOWN : SB_PAGEUP, 0));
        return;
    }
    if (!::IsDialogMessageW(hwnd, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // The focus may have moved (Tab, a click, a mnemonic): a control that has it is shown.
    static ::HWND lastFocus = nullptr;
    if (::HWND focus = ::GetFocus(); focus != lastFocus) {
        lastFocus = focus;
        if (focus != nullptr && DialogOf(focus) == dialog && dialog->GetSafeHwnd() != nullptr) {
            ScrollIntoView(*dialog, focus);
        }
    }
}

INT_PTR CDialogEx::Impl::ColorControl(CDialogEx& dialog, ::UINT message, ::HDC dc, ::HWND control) {
    CWnd* window = CWnd::FromHandle(native::A(control));
    if (window == nullptr) {
        return FALSE;
    }
    UINT kind = message == WM_CTLCOLOREDIT  ? kCtlColorEdit
                : message == WM_CTLCOLORBTN ? kCtlColorButton
                                            : kCtlColorStatic;
    HBRUSH brush = dialog.CtlColor(window, kind);
    if (brush == nullptr) {
        return FALSE;
    }
    const COLORREF background = CBrush::ColorOf(brush);
    ::SetBkColor(dc, background);
    if (!::IsWindowEnabled(control) ||
        (::GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY) != 0) {
        ::SetTextColor(dc, ::IsWindowEnabled(control) ? ::GetSysColor(COLOR_WINDOWTEXT)
                                                      : native::DimmedLegibleOn(background));
    }
    return reinterpret_cast<INT_PTR>(brush);
}

INT_PTR CALLBACK CDialogEx::Impl::Proc(::HWND hwnd, ::UINT message, ::WPARAM wParam,
                                       ::LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        return Initialise(*reinterpret_cast<CDialogEx*>(lParam), hwnd);
    }
    auto* dialog = dynamic_cast<CDialogEx*>(CWnd::FromHandle(native::A(hwnd)));
    if (dialog == nullptr) {
        return FALSE;
    }
    auto result = [hwnd](LRESULT value) {
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
        return TRUE;
    };
    switch (message) {
    case WM_COMMAND: {
        const auto id = static_cast<UINT>(LOWORD(wParam));
        const auto code = static_cast<UINT>(HIWORD(wParam));
        // Escape and the close box send IDCANCEL; a disabled Cancel button refuses it.
        if (id == IDCANCEL && code == BN_CLICKED) {
            ::HWND cancel = ::GetDlgItem(hwnd, IDCANCEL);
            if (cancel != nullptr && !::IsWindowEnabled(cancel)) {
                return TRUE;
            }
        }
        // A control whose object has gone (a row's, as the dialog goes) notifies no handler.
        if (lParam != 0 &&
            CWnd::FromHandle(native::A(reinterpret_cast<::HWND>(lParam))) == nullptr) {
            return TRUE;
        }
        dialog->SendCommand(id, code);
        return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return ColorControl(*dialog, message, reinterpret_cast<::HDC>(wParam),
                            reinterpret_cast<::HWND>(lParam));
    case WM_VSCROLL:
        if (lParam != 0) {
            return FALSE;
        }
        dialog->SendMessageW(WM_VSCROLL, wParam, 0);
        return result(0);
    case WM_SIZE:
        dialog->SendMessageW(WM_SIZE, wParam, lParam);
        return result(0);
    case WM_PAINT:
        // The dialog's handler first; Windows paints the dialog itself.
        dialog->SendMessageW(WM_PAINT);
        return FALSE;
    case WM_GETMINMAXINFO:
        static_assert(sizeof(MINMAXINFO) == sizeof(::MINMAXINFO));
        dialog->SendMessageW(WM_GETMINMAXINFO, 0, lParam);
        return result(0);
    case WM_TIMER:
        dialog->SendMessageW(WM_TIMER, wParam);
        return result(0);
    case WM_DPICHANGED:
        static_assert(sizeof(CRect) == sizeof(::RECT));
        dialog->SendMessageW(WM_DPICHANGED, wParam, lParam);
        return result(0);
    case WM_SETCURSOR:
        if (::HCURSOR wait = native::WaitCursor()) {
            ::SetCursor(wait);
            return result(TRUE);
        }
        return FALSE;
    default:
        if (message >= WM_APP && message <= 0xBFFF) {
            return result(dialog->SendMessageW(message, wParam, lParam));
        }
        return FALSE;
    }
}

} // namespace afx

#include "platform/afx/Wnd.h"

#include "platform/afx/ControlSite.h"
#include "platform/afx/Font.h"
#include "platform/afx/win32/FontImpl.h"
#include "platform/afx/win32/Native.h"
#include "platform/afx/win32/WndImpl.h"

#include <oleacc.h>

namespace afx {

namespace {

// The window object of a handle, as a property of the window.
constexpr const wchar_t* kWndProperty = L"afxWnd";

} // namespace

::HINSTANCE native::Instance() {
    return ::GetModuleHandleW(nullptr);
}

std::wstring native::TextOf(::HWND window) {
    if (window == nullptr) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
}

::HWND native::ControlOf(CWnd* parent, UINT id, const wchar_t* cls, const std::wstring& text,
                         DWORD style, DWORD exStyle, const CRect& rect, bool* made) {
    *made = false;
    ::HWND dialog = parent != nullptr ? H(parent->GetSafeHwnd()) : nullptr;
    if (dialog == nullptr) {
        return nullptr;
    }
    if (::HWND existing = ::GetDlgItem(dialog, static_cast<int>(id))) {
        return existing;
    }
    ::HWND control = ::CreateWindowExW(exStyle, cls, text.c_str(), style | WS_CHILD, rect.left,
                                       rect.top, rect.Width(), rect.Height(), dialog,
                                       reinterpret_cast<::HMENU>(static_cast<UINT_PTR>(id)),
                                       Instance(), nullptr);
    if (control != nullptr) {
        // The dialog's font as it is now: the template's, or the one of a later scale.
        CFont* font = parent->GetFont();
        ::WPARAM handle = font != nullptr && font->m_pImpl != nullptr
                              ? reinterpret_cast<::WPARAM>(font->m_pImpl->font)
                              : static_cast<::WPARAM>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
        ::SendMessageW(control, WM_SETFONT, handle, FALSE);
        *made = true;
    }
    return control;
}

CWnd::CWnd() : m_pImpl(std::make_unique<Impl>()), m_hWnd(nullptr) {}

CWnd::~CWnd() {
    if (m_pSite != nullptr) {
        m_pSite->UnregisterControl(this);
    }
    if (::HWND hwnd = native::H(m_hWnd); hwnd != nullptr && ::IsWindow(hwnd)) {
        if (::GetPropW(hwnd, kWndProperty) == this) {
            ::RemovePropW(hwnd, kWndProperty);
        }
        if (m_pImpl->ownsWindow) {
            ::DestroyWindow(hwnd);
        }
    }
}

CWnd* CWnd::FromHandle(HWND handle) {
    ::HWND hwnd = native::H(handle);
    return hwnd != nullptr && ::IsWindow(hwnd) ? static_cast<CWnd*>(::GetPropW(hwnd, kWndProperty))
                                               : nullptr;
}

BOOL CWnd::Impl::Create(CWnd& wnd, CWnd* parent, UINT id, const wchar_t* cls,
                        const std::wstring& text, DWORD style, DWORD exStyle, const CRect& rect) {
    bool made = false;
    ::HWND hwnd = native::ControlOf(parent, id, cls, text, style, exStyle, rect, &made);
    if (hwnd == nullptr) {
        return 0;
    }
    Attach(wnd, hwnd, id, SiteOf(parent), made);
    return 1;
}

void CWnd::Impl::Attach(CWnd& wnd, ::HWND hwnd, UINT id, CControlSite* site, bool ownsWindow) {
    if (::HWND previous = native::H(wnd.m_hWnd);
        previous != nullptr && ::GetPropW(previous, kWndProperty) == &wnd) {
        ::RemovePropW(previous, kWndProperty);
    }
    wnd.m_hWnd = native::A(hwnd);
    wnd.m_nID = id;
    wnd.m_pSite = site;
    wnd.m_pImpl->ownsWindow = ownsWindow;
    if (hwnd == nullptr) {
        return;
    }
    ::SetPropW(hwnd, kWndProperty, &wnd);
    if (site != nullptr) {
        site->RegisterControl(&wnd);
    }
}

void CWnd::SetWindowTextW(const std::wstring& text) {
    if (::HWND hwnd = native::H(m_hWnd)) {
        ::SetWindowTextW(hwnd, text.c_str());
    }
}

std::wstring CWnd::GetWindowTextW() const {
    return native::TextOf(native::H(m_hWnd));
}

BOOL CWnd::EnableWindow(BOOL enable) {
    ::HWND hwnd = native::H(m_hWnd);
    return hwnd != nullptr ? ::EnableWindow(hwnd, enable) : 0;
}

BOOL CWnd::IsWindowEnabled() const {
    ::HWND hwnd = native::H(m_hWnd);
    return hwnd != nullptr && ::IsWindowEnabled(hwnd);
}

BOOL CWnd::ShowWindow(int command) {
    ::HWND hwnd = native::H(m_hWnd);
    return hwnd != nullptr ? ::ShowWindow(hwnd, command) : 0;
}

BOOL CWnd::IsWindowVisible() const {
    ::HWND hwnd = native::H(m_hWnd);
    return hwnd != nullptr && ::IsWindowVisible(hwnd);
}

BOOL CWnd::IsIconic() const {
    ::HWND hwnd = native::H(m_hWnd);
    return hwnd != nullptr && ::IsIconic(::GetAncestor(hwnd, GA_ROOT));
}

void CWnd::GetWindowRect(CRect* rect) const {
    ::RECT r{};
    if (rect != nullptr && m_hWnd != nullptr && ::GetWindowRect(native::H(m_hWnd), &r)) {
        *rect = native::FromRect(r);
    }
}

void CWnd::ScreenToClient(CRect* rect) const {
    if (rect == nullptr || m_hWnd == nullptr) {
        return;
    }
    ::POINT corner{rect->left, rect->top};
    ::ScreenToClient(native::H(m_hWnd), &corner);
    rect->OffsetRect(static_cast<LONG>(corner.x) - rect->left,
                     static_cast<LONG>(corner.y) - rect->top);
}

void CWnd::MoveWindow(const CRect& rect, BOOL repaint) {
    if (::HWND hwnd = native::H(m_hWnd)) {
        ::MoveWindow(hwnd, rect.left, rect.top, rect.Width(), rect.Height(), repaint);
    }
}

BOOL CWnd::RedrawWindow(const CRect* update, void* /*region*/, UINT flags) {
    ::HWND hwnd = native::H(m_hWnd);
    if (hwnd == nullptr) {
        return 0;
    }
    ::RECT r{};
    if (update != nullptr) {
        r = native::ToRect(*update);
    }
    return ::RedrawWindow(hwnd, update != nullptr ? &r : nullptr, nullptr, flags);
}

// Assistive technologies read a window's properties through its accessible object; Windows'
// annotation service sets them without an object of our own.
void native::Annotate(::HWND hwnd, bool name, const std::wstring& text) {
    IAccPropServices* services = nullptr;
    if (hwnd == nullptr ||
        FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        return;
    }
    services->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             name ? PROPID_ACC_NAME : PROPID_ACC_DESCRIPTION, text.c_str());
    services->Release();
}

void CWnd::SetAccessibleName(const std::wstring& name) {
    native::Annotate(native::H(m_hWnd), true, name);
}

BOOL CWnd::SetForegroundWindow() {
    ::HWND hwnd = native::H(m_hWnd);
    return hwnd != nullptr && ::SetForegroundWindow(::GetAncestor(hwnd, GA_ROOT));
}

} // namespace afx

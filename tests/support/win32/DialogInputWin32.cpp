// The dialog suites' input and readings on the Win32 half: input is posted to the window's
// queue as the window system posts it and taken out through the framework's routing (the
// pre-translate hook, then IsDialogMessageW), and readings come from the system's windows.

#include "DialogInput.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/UserApi.h"
#include "platform/afx/win32/Native.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <oleacc.h>
#include <utility>
#include <vector>

using afx::CDialogEx;
using afx::CRect;
using afx::CWnd;
using afx::UINT;

namespace test {

namespace {

::HWND H(const CWnd* window) {
    // Null stands for no window, so callers can pass the result on to the system without a check
    // of their own.
    return window != nullptr ? afx::native::H(window->GetSafeHwnd()) : nullptr;
}

::HWND RootOf(const CWnd* window) {
    // Follows parents and not owners: a control leads to its dialog, and a dialog that another
    // window owns leads to itself.
    return ::GetAncestor(H(window), GA_ROOT);
}

bool IsTopLevel(const CWnd* window) {
    return (::GetWindowLongPtrW(H(window), GWL_STYLE) & WS_CHILD) == 0;
}

bool HasClass(::HWND hwnd, const wchar_t* name) {
    // Holds names of up to 31 characters; the comparison below ignores case, as window class names
    // do.
    wchar_t className[32] = {};
    ::GetClassNameW(hwnd, className, 32);
    return ::lstrcmpiW(className, name) == 0;
}

// The key's lParam as the window system fills it: a repeat count of one, the scan code, and
// for a release the previous state and the transition bits.
::LPARAM KeyParam(UINT key, bool down, bool alt) {
    // For Return, with scan code 0x1C, the press becomes 0x001C0001 and the release 0xC01C0001.
    auto scan = static_cast<::LPARAM>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    ::LPARAM param = 1 | (scan << 16);
    if (alt) {
        // Bit 29 tells that Alt is down.
        param |= ::LPARAM{1} << 29;
    }
    if (!down) {
        param |= (::LPARAM{1} << 30) | (::LPARAM{1} << 31);
    }
    return param;
}

// Holds modifiers down in the thread's keyboard state while a key is delivered.
class HeldModifiers {
public:
    // Handlers that ask GetKeyState read this thread's table, so they see the modifiers although
    // no modifier key message is sent.
    explicit HeldModifiers(unsigned modifiers) {
        ::GetKeyboardState(m_saved);
        BYTE state[256];
        std::copy(std::begin(m_saved), std::end(m_saved), std::begin(state));
        // The high bit means that the key is down. Assigning the whole byte also clears the toggle
        // bit for the time being.
        auto hold = [&state](int key) { state[key] = 0x80; };
        if ((modifiers & kShift) != 0) {
            hold(VK_SHIFT);
        }
        if ((modifiers & kControl) != 0) {
            hold(VK_CONTROL);
        }
        if ((modifiers & kAlt) != 0) {
            hold(VK_MENU);
        }
        ::SetKeyboardState(state);
    }
    // Puts the whole table back, so the object has to live until the key's messages have been
    // handled.
    ~HeldModifiers() { ::SetKeyboardState(m_saved); }
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;

private:
    BYTE m_saved[256] = {};
};

void FocusIn(CWnd* in) {
    // Dialog keys such as Tab move on from the focused control, so the focus must be right before
    // the key is routed.
    if (::GetFocus() != H(in)) {
        ::SetFocus(H(in));
    }
}

void PostKey(CWnd* in, UINT key, bool down, bool alt) {
    FocusIn(in);
    // A key pressed while Alt is down arrives as a WM_SYSKEY message, which is what menu and
    // mnemonic handling looks for.
    const ::UINT message =
        alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    ::PostMessageW(H(in), message, key, KeyParam(key, down, alt));
    Pump();
}

// The vertical scroll bar's state as the system keeps it.
::SCROLLBARINFO ScrollBarInfo(CDialogEx& dialog) {
    ::SCROLLBARINFO info{};
    // The call fails unless the structure states its size.
    info.cbSize = sizeof(info);
    ::GetScrollBarInfo(H(&dialog), OBJID_VSCROLL, &info);
    return info;
}

bool ShowsScrollBar(CDialogEx& dialog) {
    // rgstate[0] describes the bar as a whole, the further entries its parts. The window style is
    // asked as well, and both must agree that there is a bar.
    return (ScrollBarInfo(dialog).rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0 &&
           (::GetWindowLongPtrW(H(&dialog), GWL_STYLE) & WS_VSCROLL) != 0;
}

int ShownBarWidth(::HWND hwnd) {
    // Measured for the window's own DPI, as windows on monitors of different scales have bars of
    // different widths.
    return (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VSCROLL) != 0
               ? ::GetSystemMetricsForDpi(SM_CXVSCROLL, ::GetDpiForWindow(hwnd))
               : 0;
}

// The message carries the position in 16 bits, so 70000 would arrive as 4464. The last argument is
// 0 because the bar belongs to the window and is no control.
void SendScroll(CDialogEx& dialog, UINT code, int pos) {
    ::SendMessageW(H(&dialog), WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// Links EveryTurn, which stores a callback under its timer id, with Tick, which gets nothing but
// that id to find it by.
std::map<::UINT_PTR, std::function<void()>>& Ticks() {
    static std::map<::UINT_PTR, std::function<void()>> ticks;
    return ticks;
}

void CALLBACK Tick(::HWND /*hwnd*/, ::UINT /*message*/, ::UINT_PTR id, ::DWORD /*time*/) {
    if (auto it = Ticks().find(id); it != Ticks().end()) {
        it->second();
    }
}

} // namespace

// The root window is activated, so a control can be passed as well as its dialog.
void Activate(CWnd* window) {
    ::HWND root = RootOf(window);
    ::SetForegroundWindow(root);
    ::SetActiveWindow(root);
    Pump();
}

void Click(CWnd* control) {
    ::HWND hwnd = H(control);
    // Check boxes and radio buttons are of the button class too. The click is sent and not posted,
    // so it returns after the handler has run, and after a modal dialog that the handler opens.
    if (HasClass(hwnd, WC_BUTTONW)) {
        // The button's own simulation of a click: the press and the release at its place.
        ::SendMessageW(hwnd, BM_CLICK, 0, 0);
    } else {
        ::RECT client{};
        ::GetClientRect(hwnd, &client);
        ::LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
        ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
    }
    // Handles the posted press and release, and whatever a button's handler has left in the queue.
    Pump();
}

void Focus(CWnd* control) {
    ::SetFocus(H(control));
    Pump();
}

void KeyDown(CWnd* in, UINT key) {
    PostKey(in, key, true, false);
}

void KeyUp(CWnd* in, UINT key) {
    PostKey(in, key, false, false);
}

void KeyPress(CWnd* in, UINT key, unsigned modifiers) {
    // Declared before both posts, so that the modifiers are released after the key's release has
    // been handled.
    HeldModifiers held(modifiers);
    const bool alt = (modifiers & kAlt) != 0;
    PostKey(in, key, true, alt);
    PostKey(in, key, false, alt);
}

void Type(CWnd* in, const std::wstring& text) {
    FocusIn(in);
    // The characters come as WM_CHAR without key messages. Pumping after each one lets handlers
    // see the text grow: "ab" is first "a", then "ab".
    for (wchar_t c : text) {
        ::PostMessageW(H(in), WM_CHAR, c, 1);
        Pump();
    }
}

void Wheel(CWnd* over, int delta, int notches) {
    ::RECT place{};
    ::GetWindowRect(H(over), &place);
    // The middle of the window in screen coordinates, as the wheel message wants them, while the
    // mouse messages in Click take client coordinates: edges 100 and 300 give 200.
    const ::LPARAM at = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    // The notches are all posted before the pump, so several can wait in the queue at once, as
    // when a user turns the wheel fast.
    for (int notch = 0; notch < notches; ++notch) {
        ::PostMessageW(H(over), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(delta)), at);
    }
    Pump();
}

// Takes the way of the system menu's Close command, so the window's own close handling runs and
// may refuse.
void Close(CWnd* window) {
    ::PostMessageW(RootOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
}

void Pump() {
    // This is the framework's PeekMessageW and not the system's, so that messages take the
    // framework's routing. What it leaves in msg is not used here.
    afx::MSG msg;
    afx::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
}

bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Pumps, then asks, then looks at the clock: the condition is asked at least once even with a
    // time of 0, and one that comes true in the last round still counts. Between rounds the thread
    // sleeps until a message arrives, at most 10 ms.
    for (;;) {
        Pump();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void EveryTurn(CWnd* window, std::function<void()> tick) {
    // The ids start at 0x7001 and grow with each call. A repeated id would replace the window's
    // earlier timer and its callback.
    static ::UINT_PTR next = 0x7000;
    const ::UINT_PTR id = ++next;
    Ticks()[id] = std::move(tick);
    // A timer of the window goes with the window.
    ::SetTimer(H(window), id, USER_TIMER_MINIMUM, &Tick);
}

void ScrollBy(CDialogEx& dialog, UINT code) {
    SendScroll(dialog, code, 0);
    // The bar ends a scroll with this code when the mouse button is let go, and handlers may wait
    // for it.
    SendScroll(dialog, SB_ENDSCROLL, 0);
}

void DragThumb(CDialogEx& dialog, int pos) {
    // The order of a real drag: moving, letting go, end. The bar itself is not moved here; the
    // position reaches the dialog in the messages alone.
    SendScroll(dialog, SB_THUMBTRACK, pos);
    SendScroll(dialog, SB_THUMBPOSITION, pos);
    SendScroll(dialog, SB_ENDSCROLL, 0);
}

bool IsScrollBarEnabled(CDialogEx& dialog) {
    // A bar that is not shown counts as not enabled.
    return ShowsScrollBar(dialog) &&
           (ScrollBarInfo(dialog).rgstate[0] & STATE_SYSTEM_UNAVAILABLE) == 0;
}

int ScrollBarWidth(CDialogEx& dialog) {
    return ShownBarWidth(H(&dialog));
}

Extent WindowSize(CWnd* window) {
    ::RECT r{};
    if (IsTopLevel(window)) {
        // The client area with the scroll bar beside it, as the dialog's template measures it.
        ::GetClientRect(H(window), &r);
        const bool bar = (::GetWindowLongPtrW(H(window), GWL_STYLE) & WS_VSCROLL) != 0;
        // The client area leaves out the bar, so its width is added back: 283 beside a bar of 17
        // gives 300, the same size with and without a bar.
        return {static_cast<int>(r.right) + (bar ? ShownBarWidth(H(window)) : 0),
                static_cast<int>(r.bottom)};
    }
    ::GetWindowRect(H(window), &r);
    // A control is measured with its border.
    return {static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)};
}

void Resize(CWnd* window, int width, int height) {
    ::HWND hwnd = H(window);
    if (IsTopLevel(window)) {
        // Width and height are meant as WindowSize measures them, while SetWindowPos takes the
        // outer size, so the difference is added. With a frame of 316 x 339 around 300 x 300,
        // asking for 400 x 200 sets 416 x 239.
        const Extent now = WindowSize(window);
        ::RECT frame{};
        ::GetWindowRect(hwnd, &frame);
        width += static_cast<int>(frame.right - frame.left) - now.width;
        height += static_cast<int>(frame.bottom - frame.top) - now.height;
    }
    ::SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

Extent MinimumSize(CWnd* window) {
    ::MINMAXINFO limits{};
    ::SendMessageW(H(window), WM_GETMINMAXINFO, 0, reinterpret_cast<::LPARAM>(&limits));
    // The limits start as zeros, so one that no handler fills in reads as 0. They are for the
    // whole window with its frame.
    return {static_cast<int>(limits.ptMinTrackSize.x), static_cast<int>(limits.ptMinTrackSize.y)};
}

CRect FrameRect(CWnd* window) {
    ::RECT r{};
    ::GetWindowRect(H(window), &r);
    return afx::native::FromRect(r);
}

// Wine gives every monitor the one scale of its settings (LogPixels); Windows gives each its
// own.
namespace {

struct Screen {
    ::RECT work{};
    double scale = 1.0;
};

BOOL CALLBACK AddScreen(::HMONITOR monitor, ::HDC, ::RECT*, ::LPARAM data) {
    ::MONITORINFO info{};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(monitor, &info);
    ::UINT dpiX = USER_DEFAULT_SCREEN_DPI;
    ::UINT dpiY = USER_DEFAULT_SCREEN_DPI;
    using GetDpi = HRESULT(WINAPI*)(::HMONITOR, int, ::UINT*, ::UINT*);
    // Looked up once at run time, so the tests need not link to shcore.dll. If the function is
    // missing or fails, the system's DPI stands in for the monitor's.
    static const auto getDpi = reinterpret_cast<GetDpi>(reinterpret_cast<void*>(
        ::GetProcAddress(::LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor")));
    if (getDpi == nullptr || FAILED(getDpi(monitor, 0, &dpiX, &dpiY))) {
        dpiX = ::GetDpiForSystem();
    }
    // 120 dpi gives 1.25 and 144 dpi gives 1.5.
    reinterpret_cast<std::vector<Screen>*>(data)->push_back({info.rcWork, dpiX / 96.0});
    // Goes on to the next monitor.
    return TRUE;
}

std::vector<Screen> Screens() {
    std::vector<Screen> screens;
    ::EnumDisplayMonitors(nullptr, nullptr, &AddScreen, reinterpret_cast<::LPARAM>(&screens));
    return screens;
}

const Screen* ScreenAt(const std::vector<Screen>& screens, double scale) {
    for (const Screen& screen : screens) {
        // Compared exactly, which works for scales like 1.25, 1.5 and 2, as a double holds them
        // without rounding.
        if (screen.scale == scale) {
            return &screen;
        }
    }
    return nullptr;
}

} // namespace

bool HasScreenAt(double scale) {
    return ScreenAt(Screens(), scale) != nullptr;
}

void PutOn(CWnd* window, double scale) {
    // Kept in a variable because ScreenAt returns a pointer into it, here and in AvailableArea.
    // HasScreenAt just compares with null and can use a temporary.
    const std::vector<Screen> screens = Screens();
    const Screen* screen = ScreenAt(screens, scale);
    // Fails the test and leaves the window where it is.
    if (screen == nullptr) {
        ADD_FAILURE() << "no screen at " << scale;
        return;
    }
    ::SetWindowPos(RootOf(window), nullptr, screen->work.left, screen->work.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

CRect AvailableArea(double scale) {
    const std::vector<Screen> screens = Screens();
    const Screen* screen = ScreenAt(screens, scale);
    // An empty rectangle when no monitor has the scale.
    return screen != nullptr ? afx::native::FromRect(screen->work) : CRect{};
}

double ScaleOf(CWnd* window) {
    return ::GetDpiForWindow(H(window)) / 96.0;
}

DeviceRect DevicePlace(CWnd* window) {
    if (IsTopLevel(window)) {
        // A top-level window is its own origin. A control's two corners are mapped below from the
        // screen to its parent's client area.
        const Extent size = WindowSize(window);
        return {0, 0, static_cast<double>(size.width), static_cast<double>(size.height)};
    }
    ::RECT r{};
    ::GetWindowRect(H(window), &r);
    ::MapWindowPoints(nullptr, ::GetParent(H(window)), reinterpret_cast<::POINT*>(&r), 2);
    return {static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right),
            static_cast<double>(r.bottom)};
}

// The window as it shows now, frame and all for a control: painted at once, then copied from
// the window's own surface (Wine and Windows keep one per top-level window, so a window on top
// of it does not show).
Picture Paint(CWnd* window) {
    ::HWND hwnd = H(window);
    ::RedrawWindow(hwnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::RECT r{};
    // Chooses the rectangle here and the device context below, and the two must match: the client
    // area with GetDC, or the whole window with GetWindowDC. Otherwise the copy would be shifted
    // by the frame.
    const bool topLevel = IsTopLevel(window);
    if (topLevel) {
        ::GetClientRect(hwnd, &r);
    } else {
        ::GetWindowRect(hwnd, &r);
        ::OffsetRect(&r, -r.left, -r.top);
    }
    // Both branches leave the rectangle at 0, 0, so right and bottom are the size.
    Picture picture{static_cast<int>(r.right), static_cast<int>(r.bottom), {}};
    ::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    // A negative height puts the top row first in memory, in the order that Picture takes its
    // pixels.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    // Rows of 32-bit pixels need no padding, so the loop below can run through the bits as one
    // array.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    ::HDC source = topLevel ? ::GetDC(hwnd) : ::GetWindowDC(hwnd);
    ::HDC dc = ::CreateCompatibleDC(source);
    ::HBITMAP bitmap = ::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::HGDIOBJ previous = ::SelectObject(dc, bitmap);
    ::BitBlt(dc, 0, 0, picture.width, picture.height, source, 0, 0, SRCCOPY);
    ::ReleaseDC(hwnd, source);
    ::GdiFlush();
    // The bits belong to the bitmap, so they are read before it is deleted, and after GdiFlush, as
    // the copy may still be waiting in GDI's batch.
    const auto* pixels = static_cast<const ::DWORD*>(bits);
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) *
                           static_cast<std::size_t>(picture.height));
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const ::DWORD p = pixels[i]; // 0x00RRGGBB
        // 0x00FF8000 is split into red 0xFF, green 0x80 and blue 0.
        picture.pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return picture;
}

// Paints are seen as the window procedures get them: sent (an immediate repaint) or taken
// from the queue.
struct PaintWatch::Impl {
    std::function<void(CWnd*)> painted;
    ::HHOOK sent = nullptr;
    ::HHOOK taken = nullptr;
};

namespace {

// Hook procedures get no data of their own, so they find the callback here. There is one slot, so
// one PaintWatch can be active at a time. It is returned by reference for the constructor and
// destructor to set.
std::function<void(CWnd*)>*& ActiveWatch() {
    static std::function<void(CWnd*)>* watch = nullptr;
    return watch;
}

void Painted(::HWND hwnd) {
    if (CWnd* wnd = CWnd::FromHandle(afx::native::A(hwnd)); wnd != nullptr && ActiveWatch()) {
        (*ActiveWatch())(wnd);
    }
}

::LRESULT CALLBACK WatchSent(int code, ::WPARAM wParam, ::LPARAM lParam) {
    if (code == HC_ACTION) {
        // An immediate repaint, as from UpdateWindow, goes straight to the window procedure and
        // passes no queue, so the queue's hook would miss it.
        if (const auto* sent = reinterpret_cast<const ::CWPSTRUCT*>(lParam);
            sent->message == WM_PAINT) {
            Painted(sent->hwnd);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

::LRESULT CALLBACK WatchTaken(int code, ::WPARAM wParam, ::LPARAM lParam) {
    // A message that is just looked at stays in the queue and would be counted again when it is
    // taken out.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        if (const auto* taken = reinterpret_cast<const ::MSG*>(lParam);
            taken->message == WM_PAINT) {
            Painted(taken->hwnd);
        }
    }
    // Passes the message on, so that other hooks on the thread still see it.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

PaintWatch::PaintWatch(std::function<void(CWnd*)> painted) : m_pImpl(std::make_unique<Impl>()) {
    m_pImpl->painted = std::move(painted);
    // Both hooks are bound to the current thread, so the watch must be made on the thread whose
    // windows it observes.
    m_pImpl->sent =
        ::SetWindowsHookExW(WH_CALLWNDPROC, &WatchSent, nullptr, ::GetCurrentThreadId());
    m_pImpl->taken =
        ::SetWindowsHookExW(WH_GETMESSAGE, &WatchTaken, nullptr, ::GetCurrentThreadId());
    // Points into the Impl, which stays at its address until the destructor has cleared the slot.
    ActiveWatch() = &m_pImpl->painted;
}

PaintWatch::~PaintWatch() {
    // Cleared before the hooks go, so that none of them can reach the callback from here on.
    ActiveWatch() = nullptr;
    ::UnhookWindowsHookEx(m_pImpl->sent);
    ::UnhookWindowsHookEx(m_pImpl->taken);
}

// The text of the dialog's tooltip for the control, while the tooltip is active.
std::wstring ShownToolTip(CWnd* control) {
    ::HWND dialog = ::GetParent(H(control));
    auto tip = static_cast<::HWND>(::GetPropW(dialog, L"afxToolTip"));
    // The dialog keeps its tooltip window and the active mark as window properties; if either is
    // missing, no text is shown.
    if (tip == nullptr || ::GetPropW(dialog, L"afxToolTipActive") == nullptr) {
        return {};
    }
    wchar_t text[1024] = {};
    ::TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = dialog;
    // The tooltip knows a tool by the dialog and this id together, and the id is the control's
    // handle.
    tool.uId = reinterpret_cast<::UINT_PTR>(H(control));
    tool.lpszText = text;
    // Fails when the control has no tool in this tooltip, which reads as no text.
    if (!::SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<::LPARAM>(&tool))) {
        return {};
    }
    // Set again because the query above fills the structure and may have changed the pointer.
    tool.lpszText = text;
    ::SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<::LPARAM>(&tool));
    return text;
}

bool HasFocus(CWnd* control) {
    // GetFocus knows the windows of the calling thread alone, so a focus in another program reads
    // as none.
    return ::GetFocus() == H(control);
}

int ProgressPos(CWnd* bar) {
    return static_cast<int>(::SendMessageW(H(bar), PBM_GETPOS, 0, 0));
}

bool ShowsWaitCursor() {
    return afx::native::WaitCursor() != nullptr;
}

} // namespace test

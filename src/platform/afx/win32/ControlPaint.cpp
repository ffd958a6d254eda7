#include "platform/afx/Brush.h"
#include "platform/afx/win32/DialogImpl.h"
#include "platform/afx/win32/Native.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace afx {

namespace {

constexpr ::UINT_PTR kPaintSubclass = 0x7A43;
constexpr UINT kCtlColorStatic = 6;

double Luminance(COLORREF c) {
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) +
           0.0722 * channel(GetBValue(c));
}

double Contrast(COLORREF a, COLORREF b) {
    double la = Luminance(a);
    double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Dimmed text that keeps a contrast of 7 : 1 to its background: the window text moved toward
// the background only so far. Windows' grey text reaches about 3 : 1 on a light red.
} // namespace

COLORREF native::DimmedLegibleOn(COLORREF background) {
    const COLORREF ink = ::GetSysColor(COLOR_WINDOWTEXT);
    auto mixed = [&](double t) {
        auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
        return RGB(mix(GetRValue(ink), GetRValue(background)),
                   mix(GetGValue(ink), GetGValue(background)),
                   mix(GetBValue(ink), GetBValue(background)));
    };
    double legible = 0;
    double faint = 1;
    for (int step = 0; step < 16; ++step) {
        double t = (legible + faint) / 2;
        (Contrast(mixed(t), background) >= 7.0 ? legible : faint) = t;
    }
    return mixed(legible);
}

namespace {

bool IsStatic(::HWND control) {
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, 16);
    return ::lstrcmpiW(className, WC_STATICW) == 0;
}

std::vector<std::wstring> LinesOf(const std::wstring& text) {
    std::vector<std::wstring> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            continue;
        }
        if (text[i] == L'\n' || text[i] == L'\r') {
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// Draws the control's text as the static or edit would, in `ink` on `brush`: a static's
// SS_PATHELLIPSIS shortens each of its lines on its own, keeping the drive and the file name.
void PaintText(::HWND control, ::HDC dc, ::HBRUSH brush, COLORREF ink) {
    ::RECT client{};
    ::GetClientRect(control, &client);
    ::FillRect(dc, &client, brush);
    ::HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<::HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ink);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, 16);
    const std::wstring text = native::TextOf(control);
    if (::lstrcmpiW(className, WC_EDITW) == 0) {
        ::RECT format = client;
        ::SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<::LPARAM>(&format));
        ::UINT align = (style & ES_RIGHT) != 0    ? DT_RIGHT
                       : (style & ES_CENTER) != 0 ? DT_CENTER
                                                  : DT_LEFT;
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &format,
                    align | DT_SINGLELINE | DT_NOPREFIX | DT_EDITCONTROL);
    } else {
        ::UINT align = (style & SS_TYPEMASK) == SS_CENTER  ? DT_CENTER
                       : (style & SS_TYPEMASK) == SS_RIGHT ? DT_RIGHT
                                                           : DT_LEFT;
        if ((style & SS_PATHELLIPSIS) != 0) {
            ::TEXTMETRICW metrics{};
            ::GetTextMetricsW(dc, &metrics);
            ::RECT line = client;
            for (std::wstring& part : LinesOf(text)) {
                line.bottom = line.top + metrics.tmHeight;
                ::DrawTextW(dc, part.data(), static_cast<int>(part.size()), &line,
                            align | DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS);
                line.top = line.bottom;
            }
        } else {
            ::RECT all = client;
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &all,
                        align | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        }
    }
    ::SelectObject(dc, previous);
}

} // namespace

// Paints what Windows would not paint as the layer promises: a disabled static or edit on the
// colour hook's brush in dimmed text of 7 : 1 (Windows' grey reaches about 3 : 1 on a light
// red), and a static of several lines with SS_PATHELLIPSIS line by line (Windows shortens it
// as one line).
::LRESULT CALLBACK CDialogEx::Impl::PaintProc(::HWND control, ::UINT message, ::WPARAM wParam,
                                              ::LPARAM lParam, ::UINT_PTR /*id*/,
                                              ::DWORD_PTR /*data*/) {
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(control, &PaintProc, kPaintSubclass);
    } else if ((message == WM_SETTEXT || message == WM_ENABLE) && IsStatic(control)) {
        // A static paints a new text or state at once, past WM_PAINT: the text is stored and
        // the paint left to WM_PAINT, which comes at the next turn of the loop.
        ::LRESULT result = message == WM_SETTEXT
                               ? ::DefWindowProcW(control, message, wParam, lParam)
                               : ::DefSubclassProc(control, message, wParam, lParam);
        ::InvalidateRect(control, nullptr, TRUE);
        return result;
    } else if (message == WM_PAINT || message == WM_PRINTCLIENT) {
        ::HWND parent = ::GetParent(control);
        CDialogEx* dialog = DialogOf(parent);
        CWnd* window = CWnd::FromHandle(native::A(control));
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
        ::HBRUSH hooked = nullptr;
        if (dialog != nullptr && window != nullptr && !::IsWindowEnabled(control)) {
            hooked = reinterpret_cast<::HBRUSH>(dialog->CtlColor(window, kCtlColorStatic));
        }
        const bool lines = (style & SS_PATHELLIPSIS) != 0 && (style & SS_TYPEMASK) <= SS_RIGHT;
        if (hooked != nullptr || lines) {
            ::PAINTSTRUCT paint{};
            ::HDC dc = message == WM_PAINT ? ::BeginPaint(control, &paint)
                                           : reinterpret_cast<::HDC>(wParam);
            if (hooked != nullptr) {
                PaintText(
                    control, dc, hooked,
                    native::DimmedLegibleOn(CBrush::ColorOf(reinterpret_cast<HBRUSH>(hooked))));
            } else {
                auto brush = reinterpret_cast<::HBRUSH>(
                    ::SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<::WPARAM>(dc),
                                   reinterpret_cast<::LPARAM>(control)));
                PaintText(control, dc, brush != nullptr ? brush : ::GetSysColorBrush(COLOR_BTNFACE),
                          ::IsWindowEnabled(control) ? ::GetTextColor(dc)
                                                     : ::GetSysColor(COLOR_GRAYTEXT));
            }
            if (message == WM_PAINT) {
                ::EndPaint(control, &paint);
            }
            return 0;
        }
    }
    return ::DefSubclassProc(control, message, wParam, lParam);
}

void CDialogEx::Impl::WatchPaint(::HWND control) {
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, 16);
    if (::lstrcmpiW(className, WC_EDITW) == 0 || ::lstrcmpiW(className, WC_STATICW) == 0) {
        ::SetWindowSubclass(control, &PaintProc, kPaintSubclass, 0);
    }
}

} // namespace afx

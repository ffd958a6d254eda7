#pragma once

// What the dialog suites do to a dialog and read of it, in the layer's own terms: input as the
// window system delivers it (a click, keys, the wheel), waiting while the layer's messages are
// delivered, and what a control shows. Each half of the dialog layer defines these once
// (support/qt/DialogInputQt.cpp on Qt); what only one half can show stands in that half's own
// test files (<Suite>QtTest.cpp).

#include "platform/afx/AfxTypes.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace afx {
class CDialogEx;
class CWnd;
} // namespace afx

namespace test {

// Keys are virtual-key codes (afx::VK_…, 'A' to 'Z' for the letters); modifiers are added up.
enum KeyModifier : unsigned { kNoModifier = 0, kShift = 1, kControl = 2, kAlt = 4 };

// Makes a top-level window the active one, as a click on its title does.
void Activate(afx::CWnd* window);

// A left click where a user clicks the control: a check box on its box, anything else in its
// middle.
void Click(afx::CWnd* control);

// Gives the control the keyboard focus, and delivers what follows from it (the kill-focus of
// the control that had it).
void Focus(afx::CWnd* control);

// A key pressed or released with the focus in `in`, delivered to its top-level window as the
// window system delivers it (through the dialog's pre-translate hook). Between a press and
// its release the key is held.
void KeyDown(afx::CWnd* in, afx::UINT key);
void KeyUp(afx::CWnd* in, afx::UINT key);
// A key pressed and released in `in`, with these modifiers held, delivered to the control
// itself: what it and the dialog's own keys (Escape, Return) do with it, whether or not the
// pre-translate hook sees it.
void KeyPress(afx::CWnd* in, afx::UINT key, unsigned modifiers = kNoModifier);
// Types the text into `in`, a key per character.
void Type(afx::CWnd* in, const std::wstring& text);

// `notches` notches of the wheel (delta 120 up, -120 down each) with the pointer over a
// control, delivered to its top-level window as the window system delivers them.
void Wheel(afx::CWnd* over, int delta, int notches = 1);

// Closes a window as its frame's close button does.
void Close(afx::CWnd* window);

// Delivers what waits for the windows' thread: posted messages, notifications, timers due.
void Pump();
// Delivers what comes until `done` holds, at most for `milliseconds`; whether it held.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000);
// Calls `tick` at every turn of the messages until `window` goes.
void EveryTurn(afx::CWnd* window, std::function<void()> tick);

// A dialog's vertical scroll bar used as a user does: a step or a page up or down (SB_LINEUP,
// SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN), or its thumb dragged to `pos`.
void ScrollBy(afx::CDialogEx& dialog, afx::UINT code);
void DragThumb(afx::CDialogEx& dialog, int pos);
bool IsScrollBarEnabled(afx::CDialogEx& dialog);
// The width of the scroll bar along the dialog's right edge, in the window's pixels.
int ScrollBarWidth(afx::CDialogEx& dialog);

struct Extent {
    int width = 0;
    int height = 0;
};
// A top-level window's size (its client area, without the frame), in the window's pixels;
// Resize sets it (for a control, its size) and returns once the window has it.
Extent WindowSize(afx::CWnd* window);
void Resize(afx::CWnd* window, int width, int height);
// The least size that the window allows a user to give it.
Extent MinimumSize(afx::CWnd* window);
// The window with its frame, in screen pixels.
afx::CRect FrameRect(afx::CWnd* window);

// The screens of the test main have the scales 1, 1.25 (1366 x 768), 1.5 (1920 x 1080) and 2.
bool HasScreenAt(double scale);
// Brings a top-level window to the screen of that scale, as a user who drags it there.
void PutOn(afx::CWnd* window, double scale);
// The available area (without panels) of the screen of that scale, in screen pixels.
afx::CRect AvailableArea(double scale);
// The scale of the screen that the window is on (1.0 at 96 dpi).
double ScaleOf(afx::CWnd* window);

// A place in device pixels, which the window's scale does not round.
struct DeviceRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
};
// A control's place in its dialog, or a top-level window's size (at 0, 0), in device pixels.
DeviceRect DevicePlace(afx::CWnd* window);

// What a window shows: its pixels as painted now, in device pixels, row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<afx::COLORREF> pixels;
    afx::COLORREF At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};
Picture Paint(afx::CWnd* window);

// Calls `painted` at each paint of a window of the layer (a dialog or a control), with that
// window, for as long as the watch lives.
class PaintWatch {
public:
    explicit PaintWatch(std::function<void(afx::CWnd*)> painted);
    ~PaintWatch();
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// The tooltip that the control shows now (empty when none).
std::wstring ShownToolTip(afx::CWnd* control);
// Whether the control has the keyboard focus.
bool HasFocus(afx::CWnd* control);
// A progress bar's position.
int ProgressPos(afx::CWnd* bar);
// Whether the program shows the wait cursor over its windows.
bool ShowsWaitCursor();

} // namespace test
